#pragma once

#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// The fake server, and the service container with an API service whose current client talks to it with the key,
// so that the endpoint groups reach it the way the program does. Notifications are collected from the start.
class ProvidersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = 11;
        options.library.archives = 6;
        options.library.minPages = 2;
        options.library.maxPages = 4;
        options.files.pageSize = QSize(48, 64);
        // Jobs end only by polls, so a test steps through them without depending on time.
        options.jobs.pollsToFinish = 2;
        options.jobs.finishAfter = std::chrono::milliseconds(-1);
        adjust(options);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());

        m_settings = std::make_shared<Shared::Services::SettingsService>(
            std::make_shared<Shared::Services::StubSettingsStorageService>(), nullptr, nullptr);
        m_api = std::make_shared<Shared::Services::ApiService>(m_settings);
        Shared::Services::Service::buildServices([this](Shared::Services::ServiceCollection &services) {
            services.replaceSingleton<Shared::Services::SettingsService>(m_settings);
            services.replaceSingleton<Shared::Services::ApiService>(m_api);
        });
        connectWith(true);
    }

    void TearDown() override
    {
        Shared::Services::Service::resetForTesting();
        m_api.reset();
        m_settings.reset();
        m_server.reset();
    }

    // Lets a test change the server's options before it is made.
    virtual void adjust(Tools::FakeLanraragiServer::Options &) {}

    // Makes a profile for the fake server current and builds its client.
    void connectWith(bool withKey)
    {
        auto profile = std::make_shared<Shared::Models::ServerProfile>(
            QStringLiteral("Fake"), m_server->baseUrl().toString(), withKey ? m_server->apiKey() : QString(), false);
        m_settings->setProfile(profile);
        ASSERT_TRUE(m_api->refreshSettings(*profile, QStringLiteral("en")));
    }

    // The feature flags as a connection to a server of that version would set them.
    void connectedToVersion(const QString &version)
    {
        Shared::Models::Main::ServerInfo info;
        info.version = Shared::Models::Version::parse(version);
        m_api->controlFlags()->check(info);
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task), std::chrono::seconds(20));
    }

    // Requests that reached the server, and the last of them.
    [[nodiscard]] QList<Tools::FakeRequest> requests() const { return m_server->http().requestLog(); }
    [[nodiscard]] Tools::FakeRequest lastRequest() const
    {
        const QList<Tools::FakeRequest> log = requests();
        return log.isEmpty() ? Tools::FakeRequest() : log.last();
    }

    [[nodiscard]] Tools::FakeArchive firstArchive() const { return m_server->library().archives().first(); }

    Tools::FakeLanraragiServer &server() { return *m_server; }
    Tools::FakeLibrary &library() { return m_server->library(); }
    Shared::Services::ApiService &api() { return *m_api; }

    NotificationLog m_notifications;
    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ApiService> m_api;
};

} // namespace Tavrel::Testing
