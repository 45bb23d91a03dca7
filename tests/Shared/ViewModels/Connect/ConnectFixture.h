#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Ui/Services/FilesService.h"
#include "tests/Shared/Support/MemorySettingsStore.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <gtest/gtest.h>

#include <QList>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace Tavrel::Testing {

// An updater whose check and installation answer as the test says, and which can install by itself.
class ScriptedUpdatesService : public Shared::Services::StubUpdatesService
{
public:
    using StubUpdatesService::StubUpdatesService;

    QCoro::Task<Shared::Models::CheckForUpdatesResult> checkForUpdates() override
    {
        ++checks;
        co_return check;
    }
    QCoro::Task<Shared::Models::UpdateResult> downloadAndInstall(ProgressSink progress,
                                                                 Shared::Models::CheckForUpdatesResult update) override
    {
        installedUpdate = update;
        if (duringInstall)
            duringInstall();
        if (reportFromWorker) {
            // As a downloader does: the reports come from its own thread.
            std::unique_ptr<QThread> worker(QThread::create([&progress] { progress(0.5); }));
            worker->start();
            worker->wait();
        } else {
            for (double fraction : {0.25, 1.0})
                progress(fraction);
        }
        co_return install;
    }
    [[nodiscard]] bool canAutoUpdate() const override { return true; }

    Shared::Models::CheckForUpdatesResult check;
    Shared::Models::UpdateResult install;
    std::function<void()> duringInstall;
    bool reportFromWorker = false;
    std::optional<Shared::Models::CheckForUpdatesResult> installedUpdate;
    int checks = 0;
};

// The desktop adds its image processing to the container; the loading page never decodes a picture.
class StandInImageProcessing : public Shared::Services::ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

// The connect flow as the program builds it, with the fake server, real files, a settings store in memory and
// pauses that end at once: each pause is noted with what the page showed when it began, and a test may act in it.
class ConnectFixture : public ::testing::Test
{
protected:
    struct Pause
    {
        std::chrono::milliseconds length;
        QString status;
        QString statusSub;
        bool active;
        bool retry;
    };

    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 31;
        options.library.archives = 4;
        options.library.minPages = 2;
        options.library.maxPages = 3;
        options.files.pageSize = QSize(32, 48);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());

        m_store = std::make_shared<MemorySettingsStore>();
        m_platform = std::make_shared<RecordingPlatform>();
        m_updates = makeUpdates(m_platform, m_store);
        Shared::Services::Service::buildServices([this](Shared::Services::ServiceCollection &services) {
            services.replaceSingleton<Shared::Services::ISettingsStorageService>(m_store);
            services.replaceSingleton<Shared::Services::IFilesService>(std::make_shared<Ui::Services::FilesService>());
            services.replaceSingleton<Shared::Services::PlatformService>(m_platform);
            services.replaceSingleton<Shared::Services::UpdatesService>(m_updates);
            services.addSingleton<Shared::Services::ImageProcessingService>(std::make_shared<StandInImageProcessing>());
        });
        runTask(Shared::Services::Service::initServices());
        m_settings = Shared::Services::Service::resolve<Shared::Services::SettingsService>();
        m_api = Shared::Services::Service::resolve<Shared::Services::ApiService>();
        m_model = Shared::Services::Service::resolve<Shared::ViewModels::LoadingPageViewModel>();
        m_model->setDelay([this](std::chrono::milliseconds length) -> QCoro::Task<> {
            m_pauses.append({length, m_model->status(), m_model->statusSub(), m_model->active(), m_model->retry()});
            if (m_duringPause) {
                // Only the first pause acts, so a test can overtake a pass once.
                auto act = std::exchange(m_duringPause, {});
                act();
            }
            co_return;
        });
    }

    void TearDown() override
    {
        // The profiles file is written behind the test's back; it must be done before the test's HOME goes.
        if (m_settings)
            runTask(m_settings->flushProfileSave());
        m_model.reset();
        m_api.reset();
        m_settings.reset();
        Shared::Services::Service::resetForTesting();
        m_updates.reset();
        m_platform.reset();
        m_store.reset();
        m_server.reset();
    }

    // The update service the container gets; the stub unless a test fixture says otherwise.
    virtual std::shared_ptr<Shared::Services::UpdatesService>
    makeUpdates(std::shared_ptr<Shared::Services::PlatformService> platform,
                std::shared_ptr<Shared::Services::ISettingsStorageService> store)
    {
        return std::make_shared<Shared::Services::StubUpdatesService>(std::move(platform), std::move(store));
    }

    // Adds a profile and makes it current. An empty address stands for the fake server's.
    std::shared_ptr<Shared::Models::ServerProfile> useProfile(QString address = {}, bool withKey = true)
    {
        if (address.isEmpty())
            address = m_server->baseUrl().toString();
        std::shared_ptr<Shared::Models::ServerProfile> profile =
            m_settings->addProfile(QStringLiteral("Fake"), address, withKey ? m_server->apiKey() : QString(), false);
        m_settings->setProfile(profile);
        return profile;
    }

    // An address on the loopback interface where nothing listens: a server that was there and has gone.
    [[nodiscard]] static quint16 closedPort()
    {
        Tools::FakeLanraragiServer gone;
        EXPECT_TRUE(gone.start());
        const quint16 port = gone.port();
        gone.stop();
        return port;
    }

    void startup() { runTask(m_model->startup(), std::chrono::seconds(30)); }
    void connect() { runTask(m_model->connect(), std::chrono::seconds(30)); }

    [[nodiscard]] int infoRequests() const
    {
        int count = 0;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            count += request.path == QLatin1String("/api/info") ? 1 : 0;
        return count;
    }

    [[nodiscard]] QList<Shared::Models::Pages> pages() const
    {
        QList<Shared::Models::Pages> out;
        for (const RecordingPlatform::PageRequest &request : m_platform->pages) {
            // Every page change of the loading page drills in, without a parameter.
            EXPECT_EQ(request.transition, Shared::Models::PagesTransition::DrillIn);
            EXPECT_FALSE(request.hasParameter);
            out.append(request.page);
        }
        return out;
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::shared_ptr<MemorySettingsStore> m_store;
    std::shared_ptr<RecordingPlatform> m_platform;
    std::shared_ptr<Shared::Services::UpdatesService> m_updates;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ApiService> m_api;
    std::shared_ptr<Shared::ViewModels::LoadingPageViewModel> m_model;
    QList<Pause> m_pauses;
    std::function<void()> m_duringPause;
};

} // namespace Tavrel::Testing
