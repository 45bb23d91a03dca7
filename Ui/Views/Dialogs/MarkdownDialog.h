#pragma once

#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QQuickTextDocument>
#include <QString>
#include <QUrl>

class QTextDocument;

namespace Tavrel::Ui::Views::Dialogs {

// A title and a Markdown text with one "Ok" button: the release notes after an update, the licence and the
// privacy texts. The text comes from outside (the update service), so it is rendered here, with raw HTML off
// and images left out, and the view shows our document, never the text as markup of its own.
class MarkdownDialog : public Tavrel::Ui::Views::Dialogs::ContentDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    MarkdownDialog();
    MarkdownDialog(QString title, QString text);
    ~MarkdownDialog() override;

    [[nodiscard]] QUrl view() const override;

    [[nodiscard]] QString text() const { return m_text; }

    // Fills the view's text document with the rendered text.
    Q_INVOKABLE void render(QQuickTextDocument *document) const;
    // Opens a link of the text in the browser: only http and https addresses; false for any other.
    Q_INVOKABLE bool openLink(const QString &link) const;

    // The Markdown as a document: GitHub's dialect without raw HTML (tags stay literal text) and with every
    // image replaced by its alternative text, so nothing is fetched from an address the text names.
    static void renderMarkdown(QTextDocument &document, const QString &markdown);
    // Whether a link may be opened: an absolute http or https address with a host.
    [[nodiscard]] static bool isOpenableLink(const QUrl &link);
    // Opens an openable link in the browser without waiting for it; false for any other.
    static bool openInBrowser(const QString &link);

private:
    QString m_text;
};

} // namespace Tavrel::Ui::Views::Dialogs
