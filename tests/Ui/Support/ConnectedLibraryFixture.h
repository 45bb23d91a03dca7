/*
 * Gives each test a running fake server and a set of services connected to it. SetUp() starts the
 * server, makes the services one over the other, hands the same instances to the container, and
 * then adds a profile with the server's address and key and loads the archives. Derived fixtures
 * step in through three virtual hooks, each called at a fixed point of that order. TearDown()
 * saves what is pending and lets the services go, dependents first and the server last.
 */
#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/SettingsStorageService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeLanraragiServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace Tavrel::Testing {

// A fake server with a generated library, connected with its key, and the container holding the services the
// archive views take (settings and profiles in the test's files, the archive index loaded).
class ConnectedLibraryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace Shared::Services;
        Tools::FakeLanraragiServer::Options options;
        options.library.minPages = 1;
        options.library.maxPages = 3;
        options.files.pageSize = QSize(32, 48);
        // Called after the defaults, so that an override's values win, and before the server is
        // made from the options.
        adjust(options);
        m_server = std::make_unique<Tools::FakeLanraragiServer>(options);
        ASSERT_TRUE(m_server->start());

        m_files = std::make_shared<Ui::Services::FilesService>();
        m_storage = std::make_shared<Ui::Services::SettingsStorageService>(m_files);
        m_settings = std::make_shared<SettingsService>(m_storage, m_files, nullptr);
        m_api = std::make_shared<ApiService>(m_settings);
        m_tabs = std::make_shared<TabsService>(m_dispatcher);
        mapTabs(*m_tabs);
        m_archives = std::make_shared<ArchivesService>(m_files, m_storage, m_settings, m_tabs, m_api);
        // The container gets the very objects the members hold, so a service resolved by the code
        // under test is the one the test changes and looks at.
        Service::buildServices([this](ServiceCollection &services) {
            services.replaceSingleton<IFilesService>(m_files);
            services.replaceSingleton<ISettingsStorageService>(m_storage);
            services.replaceSingleton<IDispatcherService>(m_dispatcher);
            services.replaceSingleton<SettingsService>(m_settings);
            services.replaceSingleton<ApiService>(m_api);
            services.replaceSingleton<TabsService>(m_tabs);
            services.replaceSingleton<ArchivesService>(m_archives);
            configure(services);
        });
        run(m_settings->init());
        m_profile = m_settings->addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString(), m_server->apiKey(),
                                           false);
        m_settings->setProfile(m_profile);
        ASSERT_TRUE(m_api->refreshSettings(*m_profile, QStringLiteral("en")));
        reportServer();
        run(m_archives->reloadArchives(true));
        // Compared with the options as adjust() left them: a fixture that asks for 30 archives has
        // 30 expected here without a check of its own.
        ASSERT_EQ(m_archives->archives()->size(), options.library.archives);
    }

    // The order is that of SetUp() turned round. The profile save is flushed first, while the
    // settings, the storage and the files it may need are all still held, and the server goes
    // after its clients.
    void TearDown() override
    {
        runTask(m_settings->flushProfileSave());
        m_archives.reset();
        // The container was given the same shared pointers, so resetting the members alone would
        // not end the services. It is reset while the members still hold those that the archives
        // service was built over.
        Shared::Services::Service::resetForTesting();
        m_tabs.reset();
        m_api.reset();
        m_settings.reset();
        m_storage.reset();
        m_files.reset();
        m_server.reset();
    }

    // The library of the fixture that derives (seed, size, settings), over small pages of one to three.
    virtual void adjust(Tools::FakeLanraragiServer::Options &) {}
    // Receives the tabs service before the archives service is made over it and before the
    // container is built, so an override has to work with its argument and cannot resolve the
    // fixture's services yet.
    virtual void mapTabs(Shared::Services::TabsService &) {}
    // Registrations of the test's own, after the fixture's.
    virtual void configure(Shared::Services::ServiceCollection &) {}

    // Fetches the server's info and passes it both to the API service and to its control flags, so
    // that the two agree. SetUp() does this before the archives are loaded.
    void reportServer()
    {
        const std::optional<Shared::Models::Main::ServerInfo> info =
            run(Shared::Providers::ServerProvider::getServerInfo());
        ASSERT_TRUE(info.has_value());
        m_api->setServerInfo(*info);
        m_api->controlFlags()->check(*info);
    }

    // Waits for the task and returns its result, with a limit of thirty seconds in place of
    // runTask()'s default. The task is moved on, since a QCoro task cannot be copied; for a
    // Task<void> this returns nothing.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task), std::chrono::seconds(30));
    }

    std::unique_ptr<Tools::FakeLanraragiServer> m_server;
    std::shared_ptr<Ui::Services::FilesService> m_files;
    std::shared_ptr<Ui::Services::SettingsStorageService> m_storage;
    // Made together with the fixture, before SetUp() runs, and not reset in TearDown(), so it
    // outlasts the members that are.
    std::shared_ptr<Shared::Services::IDispatcherService> m_dispatcher =
        std::make_shared<Shared::Services::StubDispatcherService>();
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ApiService> m_api;
    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    std::shared_ptr<Shared::Models::ServerProfile> m_profile;
    NotificationLog m_notifications;
};

} // namespace Tavrel::Testing
