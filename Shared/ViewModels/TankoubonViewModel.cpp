/*
 * Drops an archive from one tankoubon's list when its deletion is announced. The constructor
 * registers with the shared messenger, the registered lambda forwards each message to receive(),
 * and receive() has the removal run on this object's thread. The destructor ends the registration.
 */
#include "Shared/ViewModels/TankoubonViewModel.h"

#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"

namespace Tavrel::Shared::ViewModels {

TankoubonViewModel::TankoubonViewModel(std::shared_ptr<Services::SettingsService> settings,
                                       std::shared_ptr<Services::ArchivesService> archives,
                                       std::shared_ptr<Services::TabsService> tabs,
                                       std::shared_ptr<Services::ApiService> api,
                                       std::shared_ptr<Services::IDispatcherService> dispatcher,
                                       std::shared_ptr<Services::ImagesService> images, QObject *parent)
    : TankoubonBaseViewModel(std::move(settings), std::move(archives), std::move(tabs), parent)
    , m_api(std::move(api))
    , m_dispatcher(std::move(dispatcher))
    , m_images(std::move(images))
{
    Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteArchiveMessage>(
        this, [](TankoubonViewModel &self, const Messages::DeleteArchiveMessage &message) { self.receive(message); });
}

TankoubonViewModel::~TankoubonViewModel()
{
    // The body runs before the members are destroyed, so the messenger lets go of this object
    // while m_archiveList still exists.
    Messages::Messenger::defaultInstance().unregisterAll(this);
}

void TankoubonViewModel::setLoading(bool value)
{
    if (m_loading == value)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
}

// The closure takes its own copy of the archive, because the message is a reference that may be
// gone by the time a handed-over removal runs.
void TankoubonViewModel::receive(const Messages::DeleteArchiveMessage &message)
{
    // The list belongs to the UI thread; a sender elsewhere hands the removal over.
    Extensions::ThreadExtensions::runOnThreadOf(this,
                                                [this, archive = message.value()] { m_archiveList.remove(archive); });
}

} // namespace Tavrel::Shared::ViewModels
