#pragma once

#include "Shared/Models/Main/ServerInfo.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "tests/Shared/Api/ApiServiceFixture.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QUrl>

#include <chrono>

namespace Tavrel::Testing {

// The page path of the archive's first page, as the reader asks for it.
inline QString pagePath(Tools::FakeLanraragiServer &server, const QString &id)
{
    const Tools::FakeArchive archive = *server.library().archive(id);
    const Tools::FakePage page = server.files().pages(archive).first();
    return QStringLiteral("/api/archives/") + id + QStringLiteral("/page?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(page.path, "/"));
}

// A category of the fake library that holds archives rather than a search; empty when it has none.
inline QString staticCategory(Tools::FakeLanraragiServer &server)
{
    for (const Tools::FakeCategory &category : server.library().categories()) {
        if (category.search.isEmpty())
            return category.id;
    }
    return QString();
}

// A sign-in page on another origin, as a captive portal shows, and the fault that sends a request there.
class SignInElsewhere
{
public:
    SignInElsewhere()
    {
        m_server.route("GET", QStringLiteral("{*rest}"), [](const Tools::FakeRequest &) {
            return Tools::FakeResponse::html("<form>Sign in to the network</form>");
        });
    }

    [[nodiscard]] bool start() { return m_server.start(); }
    [[nodiscard]] Tools::Fault redirect() const
    {
        Tools::Fault fault;
        fault.redirectTo = m_server.baseUrl().toString() + QStringLiteral("signin");
        return fault;
    }
    [[nodiscard]] QList<Tools::FakeRequest> requestLog() const { return m_server.requestLog(); }

private:
    Tools::FakeHttpServer m_server;
};

// The fake server, and the service container with an API service whose current client talks to it with the key,
// so that the endpoint groups reach it the way the program does. Notifications are collected from the start.
class ProvidersFixture : public ApiServiceFixture
{
protected:
    void SetUp() override
    {
        Tools::FakeLanraragiServer::Options options = smallLibrary(11, QSize(48, 64));
        // Jobs end only by polls, so a test steps through them without depending on time.
        options.jobs.pollsToFinish = 2;
        options.jobs.finishAfter = std::chrono::milliseconds(-1);
        adjust(options);
        startServer(options);
        if (HasFatalFailure())
            return;

        Shared::Services::Service::buildServices([this](Shared::Services::ServiceCollection &services) {
            services.replaceSingleton<Shared::Services::SettingsService>(m_settings);
            services.replaceSingleton<Shared::Services::ApiService>(m_api);
        });
        connectWith(true);
    }

    void TearDown() override
    {
        Shared::Services::Service::resetForTesting();
        ApiServiceFixture::TearDown();
        // A request still on its way when the client went is answered "cancelled" through the event loop; handled
        // now, its notification stays in this test's log rather than landing in the next test's.
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    // Lets a test change the server's options before it is made.
    virtual void adjust(Tools::FakeLanraragiServer::Options &) {}

    using ApiServiceFixture::connectWith;
    // Makes a profile for the fake server current and builds its client.
    void connectWith(bool withKey) { connectWith(profile(withKey)); }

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

    NotificationLog m_notifications;
};

} // namespace Tavrel::Testing
