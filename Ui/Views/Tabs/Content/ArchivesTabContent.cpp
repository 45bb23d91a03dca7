/*
 * Wires one archive list to the page view model resolved from the service container. The
 * constructor hands the list a refresh handler and a load hook that both forward to that view
 * model. Refreshing then goes through the list, not straight to the view model, and the command
 * form starts the same coroutine detached.
 */
#include "Ui/Views/Tabs/Content/ArchivesTabContent.h"

#include "Shared/Services/Service.h"
#include "Shared/ViewModels/ArchivesPageViewModel.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"

#include <QJSEngine>

namespace Tavrel::Ui::Views::Tabs::Content {

using Shared::ViewModels::ArchivesPageViewModel;

ArchivesTabContent::ArchivesTabContent(QObject *parent)
    : QObject(parent),
      m_page(Shared::Services::Service::resolve<ArchivesPageViewModel>()),
      m_list(new Controls::ArchiveList(this))
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    // The page view model is the program's one; the hooks hold it, not this content.
    const std::shared_ptr<ArchivesPageViewModel> page = m_page;
    m_refreshHandle = m_list->data()->addRefreshHandler([page]() { return page->refresh(); });
    m_list->setOnLoad([page]() { return page->loadBookmarks(); });
}

ArchivesTabContent::~ArchivesTabContent()
{
    // The handle from the constructor takes out this content's own handler. The list is a child
    // object, deleted by the QObject destructor after this body, so it is still alive here.
    m_list->data()->removeRefreshHandler(m_refreshHandle);
}

QCoro::Task<> ArchivesTabContent::refresh()
{
    return m_list->refresh();
}

void ArchivesTabContent::refreshCommand()
{
    Shared::ViewModels::DetachedCommand::run(refresh(), QStringLiteral("refreshing the library"));
}

} // namespace Tavrel::Ui::Views::Tabs::Content
