/*
 * Keeps the list of tankoubons in step with deletions announced through the shared messenger. The
 * constructor's registration leads each DeleteTankoubonMessage to receive(), which has the removal
 * run on this object's thread, and the destructor unregisters.
 */
#include "Shared/ViewModels/TankoubonsViewModel.h"

#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Messages/DeleteTankoubonMessage.h"
#include "Shared/Messages/Messenger.h"

namespace Tavrel::Shared::ViewModels {

TankoubonsViewModel::TankoubonsViewModel(std::shared_ptr<Services::SettingsService> settings,
                                         std::shared_ptr<Services::ArchivesService> archives,
                                         std::shared_ptr<Services::ApiService> api,
                                         std::shared_ptr<Services::TabsService> tabs,
                                         std::shared_ptr<Services::IDispatcherService> dispatcher, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_api(std::move(api))
    , m_tabs(std::move(tabs))
    , m_dispatcher(std::move(dispatcher))
{
    // Registered in the body, when the list and services are already built, so a message that
    // comes in at once finds its members ready.
    Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteTankoubonMessage>(
        this,
        [](TankoubonsViewModel &self, const Messages::DeleteTankoubonMessage &message) { self.receive(message); });
}

TankoubonsViewModel::~TankoubonsViewModel()
{
    Messages::Messenger::defaultInstance().unregisterAll(this);
}

void TankoubonsViewModel::setLoading(bool value)
{
    // Setting the current value again is silent: the flag starts as true, so a first
    // setLoading(true) returns here, while setLoading(false) emits once.
    if (m_loading == value)
        return;
    // Stored before the signal, so a slot that calls loading() reads the new value.
    m_loading = value;
    Q_EMIT loadingChanged();
}

void TankoubonsViewModel::receive(const Messages::DeleteTankoubonMessage &message)
{
    // The list belongs to the UI thread; a sender elsewhere hands the removal over.
    Extensions::ThreadExtensions::runOnThreadOf(
        this, [this, tankoubon = message.value()] { m_tankoubons.remove(tankoubon); });
}

} // namespace Tavrel::Shared::ViewModels
