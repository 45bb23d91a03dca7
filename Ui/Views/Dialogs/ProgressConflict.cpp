/*
 * Offers two page numbers as ready-made texts and records which was picked. The view changes
 * m_selected freely while open; m_choice is written only in aboutToClose(), so the caller reads
 * choice() after showAsync() completes.
 */
#include "Ui/Views/Dialogs/ProgressConflict.h"

#include "Shared/ViewModels/Base/TextFormat.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

namespace Tavrel::Ui::Views::Dialogs {

using Resources::ResourceLoader;

ProgressConflict::ProgressConflict(int local, int remote, int pages)
{
    setTitle(ResourceLoader::lookUp(QStringLiteral("Dialogs/ProgressConflict/Title")));
    setPrimaryButtonText(ResourceLoader::lookUp(QStringLiteral("Dialogs/ProgressConflict/PrimaryButtonText")));
    // The page is the first argument and the page count the second: page 12 of 200 passes "12" and
    // "200".
    const auto fill = [pages](const QString &text, int page) {
        return Shared::ViewModels::TextFormat::format(text, {QString::number(page), QString::number(pages)});
    };
    m_localText = fill(ResourceLoader::lookUp(QStringLiteral("Dialogs/ProgressConflict/Local")), local);
    m_remoteText = fill(ResourceLoader::lookUp(QStringLiteral("Dialogs/ProgressConflict/Remote")), remote);
}

ProgressConflict::~ProgressConflict() = default;

QUrl ProgressConflict::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/ProgressConflictView.qml"));
}

void ProgressConflict::setSelected(int selected)
{
    // Undecided (-1) is refused as well, so one option is always marked.
    if (selected != keepLocal && selected != takeRemote)
        return;
    if (m_selected == selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
}

void ProgressConflict::aboutToClose(Shared::Models::IDialogResult result)
{
    // Primary with the second option marked gives 1; any other result gives -1, whatever was
    // marked.
    m_choice = result == Shared::Models::IDialogResult::Primary ? m_selected : undecided;
}

} // namespace Tavrel::Ui::Views::Dialogs
