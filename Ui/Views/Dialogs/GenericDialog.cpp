/*
 * Supplies a dialog view with one variant as its content, read by the view as a string.
 */
#include "Ui/Views/Dialogs/GenericDialog.h"

#include "Ui/Resources/ModuleUrl.h"

namespace Tavrel::Ui::Views::Dialogs {

GenericDialog::GenericDialog(QObject *parent) : ContentDialog(parent) {}

GenericDialog::~GenericDialog() = default;

QUrl GenericDialog::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/GenericDialogView.qml"));
}

void GenericDialog::setContent(const QVariant &content)
{
    // Variants of different numeric types can compare equal: int 1 equals double 1.0, so the type
    // is compared too and such a swap still emits.
    if (m_content == content && m_content.metaType() == content.metaType())
        return;
    m_content = content;
    Q_EMIT contentChanged();
}

QString GenericDialog::contentText() const
{
    if (!m_content.isValid() || m_content.isNull())
        return {};
    return m_content.toString();
}

} // namespace Tavrel::Ui::Views::Dialogs
