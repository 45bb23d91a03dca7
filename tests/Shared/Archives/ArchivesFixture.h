#pragma once

#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"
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
#include "tests/Shared/Api/ApiServiceFixture.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Support/Tabs/StandInTabs.h"
#include "tests/Support/Async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace Tavrel::Testing {

// The archive cache over real files in the test's XDG tree, a settings service with real settings and profiles
// files, and a fake server with a small library, connected with the key. The cache's clock stands still until a
// test moves it.
class ArchivesFixture : public ApiServiceFixture
{
protected:
    static constexpr qint64 startTime = 1800000000;

    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options = smallLibrary(23, QSize(32, 48));
        adjust(options);
        startServer(options);
        if (HasFatalFailure())
            return;

        m_files = std::make_shared<Ui::Services::FilesService>();
        m_storage = std::make_shared<Ui::Services::SettingsStorageService>(m_files);
        m_settings = std::make_shared<Shared::Services::SettingsService>(m_storage, m_files, nullptr);
        m_api = std::make_shared<Shared::Services::ApiService>(m_settings);
        m_tabs = std::make_shared<Shared::Services::TabsService>(m_dispatcher);
        mapStandInTabs(*m_tabs);
        Shared::Services::Service::buildServices([this](Shared::Services::ServiceCollection &services) {
            services.replaceSingleton<Shared::Services::IFilesService>(m_files);
            services.replaceSingleton<Shared::Services::ISettingsStorageService>(m_storage);
            services.replaceSingleton<Shared::Services::IDispatcherService>(m_dispatcher);
            services.replaceSingleton<Shared::Services::SettingsService>(m_settings);
            services.replaceSingleton<Shared::Services::ApiService>(m_api);
            services.replaceSingleton<Shared::Services::TabsService>(m_tabs);
        });
        run(m_settings->init());
        connectWithKey(true);
        if (HasFatalFailure())
            return;
        makeService();
    }

    void TearDown() override
    {
        m_service.reset();
        Shared::Services::Service::resetForTesting();
        m_tabs.reset();
        m_storage.reset();
        m_files.reset();
        ApiServiceFixture::TearDown();
    }

    // Lets a test change the server's options before it is made.
    virtual void adjust(Tools::FakeLanraragiServer::Options &) {}

    // A new current profile for the fake server, with the key or without, and a connection as the connect flow
    // makes it: the client, the server's report and the flags from it.
    void connectWithKey(bool withKey)
    {
        m_profile = m_settings->addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString(),
                                           withKey ? m_server->apiKey() : QString(), false);
        connectWith(m_profile);
        if (HasFatalFailure())
            return;
        reportServer();
    }

    // Takes the server's report again (after a test changed its settings).
    void reportServer()
    {
        const std::optional<Shared::Models::Main::ServerInfo> info = run(Shared::Providers::ServerProvider::getServerInfo());
        ASSERT_TRUE(info.has_value());
        m_api->setServerInfo(*info);
        m_api->controlFlags()->check(*info);
    }

    void makeService()
    {
        m_service = std::make_shared<Shared::Services::ArchivesService>(m_files, m_storage, m_settings, m_tabs, m_api);
        m_service->setClock([this] { return m_now; });
    }

    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task), std::chrono::seconds(30));
    }

    void reload(bool force = false) { run(m_service->reloadArchives(force)); }

    [[nodiscard]] QString cacheFolder() const { return *m_service->cacheFolder(m_profile->uid()); }
    [[nodiscard]] QString cacheFile(const QString &name) const { return cacheFolder() + QLatin1Char('/') + name; }

    [[nodiscard]] static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Requests that reached the server with this method and path.
    [[nodiscard]] qsizetype requestsTo(const QByteArray &method, const QString &path) const
    {
        const QList<Tools::FakeRequest> log = m_server->http().requestLog();
        return std::count_if(log.cbegin(), log.cend(), [&](const Tools::FakeRequest &request) {
            return request.method == method && request.path == path;
        });
    }
    [[nodiscard]] qsizetype archiveListRequests() const { return requestsTo("GET", QStringLiteral("/api/archives")); }

    [[nodiscard]] QStringList serverIds() const
    {
        QStringList ids;
        for (const Tools::FakeArchive &archive : m_server->library().archives())
            ids << archive.id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    [[nodiscard]] QStringList indexIds() const
    {
        QStringList ids = m_service->archives()->keys();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A record in its JSON form: every server member, so two records compare member by member.
    [[nodiscard]] static QByteArray recordText(const Shared::Models::Main::Archive &archive)
    {
        return Shared::Json::write(archive);
    }

    qint64 m_now = startTime;
    std::shared_ptr<Ui::Services::FilesService> m_files;
    std::shared_ptr<Ui::Services::SettingsStorageService> m_storage;
    std::shared_ptr<Shared::Services::IDispatcherService> m_dispatcher =
        std::make_shared<Shared::Services::StubDispatcherService>();
    std::shared_ptr<Shared::Services::TabsService> m_tabs;
    std::shared_ptr<Shared::Models::ServerProfile> m_profile;
    std::shared_ptr<Shared::Services::ArchivesService> m_service;
    NotificationLog m_notifications;
};

} // namespace Tavrel::Testing
