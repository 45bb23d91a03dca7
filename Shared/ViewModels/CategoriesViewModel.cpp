/*
 * Drops a category from the shown list when a delete message for it arrives. The constructor
 * subscribes to the shared messenger and the destructor unsubscribes; in between, a message goes
 * through receive, which runs the removal on the thread this object belongs to. The loading flag
 * is separate state that callers change through setLoading.
 */
#include "Shared/ViewModels/CategoriesViewModel.h"

#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/DeleteCategoryMessage.h"
#include "Shared/Messages/Messenger.h"

namespace Tavrel::Shared::ViewModels {

CategoriesViewModel::CategoriesViewModel(std::shared_ptr<Services::SettingsService> settings,
                                         std::shared_ptr<Services::ArchivesService> archives,
                                         std::shared_ptr<Services::ApiService> api,
                                         std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_api(std::move(api))
    , m_tabs(std::move(tabs))
{
    Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteCategoryMessage>(
        this, [](CategoriesViewModel &self, const Messages::DeleteCategoryMessage &message) { self.receive(message); });
}

CategoriesViewModel::~CategoriesViewModel()
{
    // The messenger was given this object's address, so the registration must end here, before a
    // later message could be delivered to a destroyed view model.
    Messages::Messenger::defaultInstance().unregisterAll(this);
}

void CategoriesViewModel::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
}

void CategoriesViewModel::receive(const Messages::DeleteCategoryMessage &message)
{
    // The list belongs to the UI thread; a sender elsewhere hands the removal over.
    Extensions::ThreadExtensions::runOnThreadOf(this,
                                                [this, category = message.value()] { m_categories.remove(category); });
}

} // namespace Tavrel::Shared::ViewModels
