/*
 * Starts one category fetch when the base class reports the view as showing, then turns each
 * clicked row into a selection change on the view model. Rows arrive as positions in the shown
 * list and are translated to category ids here. Closing sets m_suppressed, which is never cleared,
 * so an instance that has closed once ignores later clicks.
 */
#include "Ui/Views/Dialogs/CategoryArchive.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

#include <QPointer>
#include <utility>

namespace Tavrel::Ui::Views::Dialogs {

using Shared::ViewModels::CategoryArchiveViewModel;

CategoryArchive::CategoryArchive(QString archiveId, QString title)
    : m_data(new CategoryArchiveViewModel(std::move(archiveId), this))
{
    setTitle(title);
    setPrimaryButtonText(
        Resources::ResourceLoader::lookUp(QStringLiteral("Dialogs/CategoryArchive/Dialog/PrimaryButtonText")));
    // The signal fires again when the view is torn down, hence the showing() test; m_loadStarted
    // keeps a second showing from fetching again.
    connect(this, &ContentDialog::showingChanged, this, [this] {
        if (!showing())
            return;
        if (m_loadStarted)
            return;
        m_loadStarted = true;
        Shared::ViewModels::DetachedCommand::run(load(), QStringLiteral("category dialog load"));
    });
}

CategoryArchive::~CategoryArchive() = default;

QUrl CategoryArchive::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/CategoryArchiveView.qml"));
}

QCoro::Task<> CategoryArchive::load()
{
    // Released on every way out, a failed fetch included.
    const auto loading = Shared::Extensions::ScopeGuard::raise(this, &CategoryArchive::setLoading);
    co_await m_data->load();
}

void CategoryArchive::toggleRow(int row)
{
    if (m_suppressed)
        return;
    const auto &shown = m_data->categories()->categories();
    if (row < 0 || row >= shown.size())
        return;
    // Copied out of the list, so the id does not depend on the list staying unchanged during the
    // call.
    const QString id = shown.at(row).id;
    m_data->setSelected(id, !m_data->isSelected(id));
}

void CategoryArchive::suppressChanges()
{
    if (m_suppressed)
        return;
    m_suppressed = true;
    Q_EMIT suppressedChanged();
}

void CategoryArchive::aboutToClose(Shared::Models::IDialogResult)
{
    // done() calls this before it emits finished, so toggles are already off when showAsync()
    // resumes.
    suppressChanges();
}

void CategoryArchive::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace Tavrel::Ui::Views::Dialogs
