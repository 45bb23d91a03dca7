/*
 * Lets QML call MarkdownDialog's static functions and keeps no state of its own; render() does
 * nothing when the wrapper or its QTextDocument is null.
 */
#include "Ui/Views/Controls/MarkdownText.h"

#include "Ui/Views/Dialogs/MarkdownDialog.h"

#include <QTextDocument>

namespace Tavrel::Ui::Views::Controls {

void MarkdownText::render(QQuickTextDocument *document, const QString &markdown) const
{
    if (document && document->textDocument())
        Dialogs::MarkdownDialog::renderMarkdown(*document->textDocument(), markdown);
}

bool MarkdownText::openLink(const QString &link) const
{
    return Dialogs::MarkdownDialog::openInBrowser(link);
}

} // namespace Tavrel::Ui::Views::Controls
