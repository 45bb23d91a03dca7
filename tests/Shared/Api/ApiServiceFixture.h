#pragma once

#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {

// A fake server with a small library, and an API service whose client talks to it.
class ApiServiceFixture : public ::testing::Test
{
protected:
    void SetUp() override { startServer(smallLibrary(7, QSize(64, 96))); }

    // Six archives of two to four pages.
    [[nodiscard]] static Tools::FakeLanraragiServer::Options smallLibrary(quint64 seed, QSize pageSize)
    {
        Tools::FakeLanraragiServer::Options options;
        options.library.seed = seed;
        options.library.archives = 6;
        options.library.minPages = 2;
        options.library.maxPages = 4;
        options.files.pageSize = pageSize;
        return options;
    }

    // Starts the server, then makes the settings and the API service; neither exists when the server fails.
    void startServer(const Tools::FakeLanraragiServer::Options &options)
    {
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());
        m_settings = std::make_shared<Shared::Services::SettingsService>(
            std::make_shared<Shared::Services::StubSettingsStorageService>(), nullptr, nullptr);
        m_api = std::make_shared<Shared::Services::ApiService>(m_settings);
    }

    void TearDown() override
    {
        m_api.reset();
        m_settings.reset();
        m_server.reset();
    }

    // A profile for the fake server, with its key or without one.
    [[nodiscard]] std::shared_ptr<Shared::Models::ServerProfile> profile(bool withKey) const
    {
        return std::make_shared<Shared::Models::ServerProfile>(QStringLiteral("Fake"), m_server->baseUrl().toString(),
                                                               withKey ? m_server->apiKey() : QString(), false);
    }

    // Makes the profile current and builds the client for it.
    void connectWith(const std::shared_ptr<Shared::Models::ServerProfile> &current)
    {
        m_settings->setProfile(current);
        ASSERT_TRUE(m_api->refreshSettings(*current, QStringLiteral("en")));
    }

    [[nodiscard]] QString firstArchiveId() const { return m_server->library().archives().first().id; }

    Tools::FakeLanraragiServer &server() { return *m_server; }
    Tools::FakeLibrary &library() { return m_server->library(); }
    Shared::Services::ApiService &api() { return *m_api; }
    Shared::Services::SettingsService &settings() { return *m_settings; }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ApiService> m_api;
};

} // namespace Tavrel::Testing
