#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ImagesService.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>

#include <utility>
#include <vector>

namespace Tavrel::Testing {
namespace {

using namespace Shared::Services;

// The names of this process's threads, as the system shows them.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names.append(QString::fromUtf8(comm.readAll().trimmed()));
    }
    return names;
}

const QString networkThread = QStringLiteral("tavrel-http");

class ServiceLifetimeTest : public HostTabPageFixture
{
};

TEST_F(ServiceLifetimeTest, OnceTheHostPageWasShownTheServicesGoWithTheContainerAndTheNetworkThreadEnds)
{
    openHostPage();
    ASSERT_TRUE(threadNames().contains(networkThread));

    std::vector<std::pair<const char *, std::weak_ptr<void>>> services = {
        {"PlatformService", Service::resolve<PlatformService>()},
        {"TabsService", Service::resolve<TabsService>()},
        {"SettingsService", Service::resolve<SettingsService>()},
        {"SessionService", Service::resolve<SessionService>()},
        {"ApiService", Service::resolve<ApiService>()},
        {"ArchivesService", Service::resolve<ArchivesService>()},
        {"ImagesService", Service::resolve<ImagesService>()},
        {"LoadingPageViewModel", Service::resolve<Shared::ViewModels::LoadingPageViewModel>()},
    };
    runTask(m_settings->flushProfileSave());
    m_settings.reset();
    m_tabs.reset();
    m_session.reset();
    m_storage.reset();
    m_platform.reset();

    m_harness->shutDown();
    // A reply still on its way holds its client, and with it the network thread, until it has come: the thread
    // ends with the last one.
    EXPECT_TRUE(spinUntil([] { return !threadNames().contains(networkThread); }))
        << threadNames().join(u' ').toStdString();

    for (const auto &[name, service] : services)
        EXPECT_TRUE(service.expired()) << name << " is still alive, held " << service.use_count() << " times";
}

} // namespace
} // namespace Tavrel::Testing
