#include "tests/Ui/CrashReport/CrashReportFixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;
using Tools::EnvelopeRoutes;
using Ui::Services::CrashReportClient;

struct NotAStdException
{
};

class CrashReportClientTest : public CrashReportFixture
{
};

TEST_F(CrashReportClientTest, ACapturedExceptionArrivesWithTheOptionsAndWithoutSecrets)
{
    // The endpoint carries an old-style secret too; it must not travel anywhere.
    auto options = this->options();
    options.endpoint = QStringLiteral("http://%1:oldsecret@127.0.0.1:%2/42")
                           .arg(QString::fromLatin1(publicKey))
                           .arg(m_service->port());
    CrashReportClient client;
    ASSERT_TRUE(client.init(options));

    const QString message =
        QStringLiteral("Could not reach http://user:hunter2@nas.local:3000/api/info (Authorization: Bearer dG9rZW4=)\n"
                       "second line \u00fc\u2014");
    const QString id = client.capture(std::make_exception_ptr(std::runtime_error(message.toStdString())), false,
                                      QStringLiteral("Application.UnhandledException"), QStringLiteral("loading"));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
    ASSERT_TRUE(client.flush(10s));

    const QList<EnvelopeRoutes::Envelope> received = m_routes->received();
    ASSERT_EQ(received.size(), 1);
    const EnvelopeRoutes::Envelope &envelope = received.constFirst();
    EXPECT_TRUE(envelope.accepted) << envelope.error.toStdString();
    EXPECT_EQ(envelope.project, QStringLiteral("42"));
    EXPECT_EQ(envelope.auth, QByteArray("Sentry sentry_version=7, sentry_key=") + publicKey +
                                 ", sentry_client=tavrel/1.9.8.1002");
    EXPECT_EQ(envelope.contentType, QByteArray("application/x-sentry-envelope"));
    EXPECT_EQ(envelope.header.value(QStringLiteral("event_id")).toString(), id);
    EXPECT_EQ(envelope.header.value(QStringLiteral("dsn")).toString(),
              QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QString::fromLatin1(publicKey)).arg(m_service->port()));
    for (const QByteArray &secret : {QByteArray("oldsecret"), QByteArray("hunter2"), QByteArray("dG9rZW4")})
        EXPECT_FALSE(envelope.raw.contains(secret)) << secret.constData();

    const QList<EnvelopeRoutes::Item> events = envelope.itemsOfType(QStringLiteral("event"));
    ASSERT_EQ(events.size(), 1);
    const QJsonObject event = events.constFirst().json();
    EXPECT_EQ(event.value(QStringLiteral("event_id")).toString(), id);
    EXPECT_EQ(event.value(QStringLiteral("platform")).toString(), QStringLiteral("native"));
    EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QStringLiteral("fatal"));
    EXPECT_EQ(event.value(QStringLiteral("release")).toString(), QStringLiteral("1.9.8.1002"));
    EXPECT_EQ(event.value(QStringLiteral("environment")).toString(), QStringLiteral("nightly"));
    EXPECT_EQ(event.value(QStringLiteral("dist")).toString(), QStringLiteral("appimage"));
    EXPECT_FALSE(event.value(QStringLiteral("timestamp")).toString().isEmpty());

    const QJsonObject exception =
        event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
    EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(exception.value(QStringLiteral("value")).toString(),
              QStringLiteral("Could not reach http://nas.local:3000/api/info (Authorization: Bearer [Filtered])\n"
                             "second line \u00fc\u2014"));
    const QJsonObject mechanism = exception.value(QStringLiteral("mechanism")).toObject();
    EXPECT_EQ(mechanism.value(QStringLiteral("type")).toString(), QStringLiteral("Application.UnhandledException"));
    EXPECT_EQ(mechanism.value(QStringLiteral("handled")), QJsonValue(false));

    const QJsonObject contexts = event.value(QStringLiteral("contexts")).toObject();
    EXPECT_EQ(contexts.value(QStringLiteral("os")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Debian GNU/Linux 12 (bookworm)"));
    const QJsonObject device = contexts.value(QStringLiteral("device")).toObject();
    EXPECT_EQ(device.value(QStringLiteral("arch")).toString(), QStringLiteral("X64"));
    EXPECT_EQ(device.value(QStringLiteral("processor_count")).toInt(), 12);
    EXPECT_EQ(event.value(QStringLiteral("tags")).toObject().value(QStringLiteral("operation")).toString(),
              QStringLiteral("loading"));

    // What is sent is no longer kept.
    EXPECT_TRUE(waitingReports().isEmpty());
}

TEST_F(CrashReportClientTest, TheLevelAndTextFollowWhatWasCaught)
{
    struct Case
    {
        std::exception_ptr error;
        bool handled;
        const char *type;
        const char *value;
        const char *level;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::invalid_argument("bad page")), true, "std::invalid_argument", "bad page",
         "error"},
        {std::make_exception_ptr(NotAStdException{}), false, "unknown", "Unknown error", "fatal"},
    };
    auto client = startedClient();
    for (const Case &c : cases) {
        m_routes->clear();
        ASSERT_FALSE(client->capture(c.error, c.handled, QStringLiteral("generic")).isEmpty());
        ASSERT_TRUE(client->flush(10s));
        const QList<EnvelopeRoutes::Item> events = m_routes->items(QStringLiteral("event"));
        ASSERT_EQ(events.size(), 1) << c.type;
        const QJsonObject event = events.constFirst().json();
        const QJsonObject exception =
            event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().at(0).toObject();
        EXPECT_EQ(exception.value(QStringLiteral("type")).toString(), QLatin1String(c.type));
        EXPECT_EQ(exception.value(QStringLiteral("value")).toString(), QLatin1String(c.value));
        EXPECT_EQ(event.value(QStringLiteral("level")).toString(), QLatin1String(c.level));
        EXPECT_EQ(exception.value(QStringLiteral("mechanism")).toObject().value(QStringLiteral("handled")),
                  QJsonValue(c.handled));
    }
}

TEST_F(CrashReportClientTest, TheSessionStartsCountsItsErrorsAndEndsAsExited)
{
    auto client = startedClient();
    client->startSession();
    ASSERT_TRUE(client->sessionRunning());
    ASSERT_TRUE(client->flush(10s));
    client->capture(std::make_exception_ptr(std::runtime_error("thumbnail")), true, QStringLiteral("generic"));
    ASSERT_TRUE(client->flush(10s));
    client->endSession(CrashReportClient::SessionStatus::Exited);
    EXPECT_FALSE(client->sessionRunning());
    ASSERT_TRUE(client->flush(10s));

    const QList<EnvelopeRoutes::Item> sessions = m_routes->items(QStringLiteral("session"));
    ASSERT_EQ(sessions.size(), 3);
    struct Expected
    {
        bool init;
        const char *status;
        int errors;
    };
    const Expected expected[] = {{true, "ok", 0}, {false, "ok", 1}, {false, "exited", 1}};
    const QString sid = sessions.constFirst().json().value(QStringLiteral("sid")).toString();
    EXPECT_EQ(sid.size(), 32);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject session = sessions.at(i).json();
        EXPECT_EQ(session.value(QStringLiteral("sid")).toString(), sid) << i;
        EXPECT_EQ(session.value(QStringLiteral("init")), QJsonValue(expected[i].init)) << i;
        EXPECT_EQ(session.value(QStringLiteral("status")).toString(), QLatin1String(expected[i].status)) << i;
        EXPECT_EQ(session.value(QStringLiteral("errors")).toInt(), expected[i].errors) << i;
        const QJsonObject attrs = session.value(QStringLiteral("attrs")).toObject();
        EXPECT_EQ(attrs.value(QStringLiteral("release")).toString(), QStringLiteral("1.9.8.1002")) << i;
        EXPECT_EQ(attrs.value(QStringLiteral("environment")).toString(), QStringLiteral("nightly")) << i;
    }
    // A session that has ended sends nothing more.
    m_routes->clear();
    client->endSession(CrashReportClient::SessionStatus::Exited);
    ASSERT_TRUE(client->flush(10s));
    EXPECT_TRUE(m_routes->received().isEmpty());
}

TEST_F(CrashReportClientTest, AFlushPastItsDeadlineKeepsTheReportForTheNextStart)
{
    Tools::Fault slow;
    slow.delay = 5s;
    m_service->addFault("POST", QStringLiteral("/api/{project}/envelope/"), slow);

    QString id;
    {
        auto client = startedClient();
        id = client->capture(std::make_exception_ptr(std::runtime_error("late")), true, QStringLiteral("generic"));
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(client->flush(300ms));
        // It gave up at its deadline instead of waiting for the reply.
        EXPECT_LT(elapsed.elapsed(), 4000);
        EXPECT_EQ(waitingReports().size(), 1);
    } // the process ends with the request unanswered

    EXPECT_EQ(waitingReports().size(), 1);
    m_service->clearFaults();
    m_routes->clear();

    auto next = startedClient();
    ASSERT_TRUE(next->flush(10s));
    const QList<EnvelopeRoutes::Item> events = m_routes->items(QStringLiteral("event"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.constFirst().json().value(QStringLiteral("event_id")).toString(), id);
    EXPECT_TRUE(waitingReports().isEmpty());
}

TEST_F(CrashReportClientTest, WhatTheServiceAnswersDecidesWhetherAReportWaits)
{
    struct Case
    {
        int status;
        bool kept;
    };
    // A server error or a rate limit may pass; a refusal of the content will not.
    const Case cases[] = {{500, true}, {503, true}, {429, true}, {400, false}, {413, false}};
    auto client = startedClient();
    for (const Case &c : cases) {
        // The answer stays until cleared: the capture's own send may be answered before the flush sends again.
        Tools::Fault fault;
        fault.status = c.status;
        m_service->addFault("POST", QStringLiteral("/api/{project}/envelope/"), fault);
        client->capture(std::make_exception_ptr(std::runtime_error("refused")), true, QStringLiteral("generic"));
        EXPECT_EQ(client->flush(10s), !c.kept) << c.status;
        EXPECT_EQ(waitingReports().size(), c.kept ? 1 : 0) << c.status;
        // Once the service takes reports again, the next flush sends what waited.
        m_service->clearFaults();
        EXPECT_TRUE(client->flush(10s)) << c.status;
        EXPECT_TRUE(waitingReports().isEmpty()) << c.status;
    }
}

TEST_F(CrashReportClientTest, WithTheServiceOutOfReachTheNewestFiftyReportsWaitAndAFlushSendsNoMore)
{
    Tools::Fault fault;
    fault.status = 503;
    m_service->addFault("POST", QStringLiteral("/api/{project}/envelope/"), fault);
    auto client = startedClient();
    for (int i = 0; i < 60; ++i)
        client->capture(std::make_exception_ptr(std::runtime_error("report " + std::to_string(i))), true,
                        QStringLiteral("generic"));
    EXPECT_FALSE(client->flush(10s));
    EXPECT_EQ(waitingReports().size(), 50);

    m_service->clearFaults();
    m_routes->clear();
    ASSERT_TRUE(client->flush(10s));
    const QList<EnvelopeRoutes::Item> events = m_routes->items(QStringLiteral("event"));
    ASSERT_EQ(events.size(), 50);
    QStringList values;
    for (const EnvelopeRoutes::Item &event : events)
        values.append(event.json().value(QStringLiteral("exception")).toObject().value(QStringLiteral("values"))
                          .toArray().at(0).toObject().value(QStringLiteral("value")).toString());
    // The oldest ten gave way.
    EXPECT_FALSE(values.contains(QStringLiteral("report 9")));
    EXPECT_TRUE(values.contains(QStringLiteral("report 10")));
    EXPECT_TRUE(values.contains(QStringLiteral("report 59")));
}

TEST_F(CrashReportClientTest, AClientThatDidNotStartWritesAndSendsNothing)
{
    const QString port = QString::number(m_service->port());
    const QString key = QString::fromLatin1(publicKey);
    const QString endpoints[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("not an address"),
        QStringLiteral("/relative/42"),
        QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/42"),             // no public key
        QStringLiteral("http://") + key + QStringLiteral("@127.0.0.1:") + port,         // no project
        QStringLiteral("ftp://") + key + QStringLiteral("@127.0.0.1:") + port + QStringLiteral("/42"),
        QStringLiteral("http://") + key + QStringLiteral("@127.0.0.1:") + port + QStringLiteral("/42?x=1"),
        QStringLiteral("http://") + key + QStringLiteral("@127.0.0.1:") + port + QStringLiteral("/4 2"),
    };
    for (const QString &endpoint : endpoints) {
        auto options = this->options();
        options.endpoint = endpoint;
        CrashReportClient client;
        EXPECT_FALSE(client.init(options)) << endpoint.toStdString();
        EXPECT_FALSE(client.isEnabled());
        client.startSession();
        EXPECT_TRUE(client.capture(std::make_exception_ptr(std::runtime_error("x")), false, QStringLiteral("g"))
                        .isEmpty());
        client.endSession(CrashReportClient::SessionStatus::Exited);
        EXPECT_TRUE(client.flush(1s));
        EXPECT_FALSE(QFileInfo::exists(storeFolder())) << endpoint.toStdString();
    }
    EXPECT_TRUE(m_service->requestLog().isEmpty());
}

TEST_F(CrashReportClientTest, ReportsFromManyThreadsAllArrive)
{
    auto client = startedClient();
    client->startSession();
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&client, t] {
            for (int i = 0; i < 5; ++i)
                client->capture(std::make_exception_ptr(std::runtime_error(std::to_string(t * 10 + i))), true,
                                QStringLiteral("generic"));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    ASSERT_TRUE(client->flush(20s));
    EXPECT_EQ(m_routes->items(QStringLiteral("event")).size(), 20);
    int mostErrors = 0;
    for (const EnvelopeRoutes::Item &session : m_routes->items(QStringLiteral("session")))
        mostErrors = std::max(mostErrors, session.json().value(QStringLiteral("errors")).toInt());
    EXPECT_EQ(mostErrors, 20);
    for (const EnvelopeRoutes::Envelope &envelope : m_routes->received())
        EXPECT_TRUE(envelope.accepted) << envelope.error.toStdString();
}

} // namespace
} // namespace Tavrel::Testing
