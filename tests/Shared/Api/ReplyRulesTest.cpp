#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/GenericApiResult.h"
#include "tests/Shared/Api/ApiServiceFixture.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Support/Async.h"

#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

// The three shapes of call: one record, a list, and a yes/no operation.
enum class Call { Record, List, YesNo };

struct Expected
{
    QString title;
    // None: any text that is not empty (the transport's own wording).
    std::optional<QString> content;
};

struct Scenario
{
    std::string name;
    Call call = Call::Record;
    // Faults and server switches; also gets the fixture to read addresses from.
    std::function<void(FakeLanraragiServer &)> arrange;
    // None: the call succeeds and shows nothing.
    std::function<std::optional<Expected>(FakeLanraragiServer &)> expected;
    std::optional<std::chrono::milliseconds> timeout;
    bool refusedConnection = false;
    bool credentialsInAddress = false;
};

template<typename T>
QString decoderMessage(const QByteArray &body)
{
    const Json::Result<T> result = Json::read<T>(body);
    EXPECT_FALSE(result.ok()) << "the body decodes after all: " << body.constData();
    return result.error();
}

Fault replyWith(int status, const QByteArray &body, const QByteArray &type = QByteArrayLiteral("application/json"))
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = type;
    return fault;
}

std::function<void(FakeLanraragiServer &)> fault(Fault f)
{
    return [f](FakeLanraragiServer &server) { server.http().addFault({}, QStringLiteral("*"), f); };
}

std::optional<Expected> succeeds(FakeLanraragiServer &)
{
    return std::nullopt;
}

std::function<std::optional<Expected>(FakeLanraragiServer &)> shows(QString title, std::optional<QString> content)
{
    return [title, content](FakeLanraragiServer &) { return std::optional<Expected>(Expected{title, content}); };
}

const QByteArray brokenJson = QByteArrayLiteral("{\"arcid\": \"abc\", \"title\": ");
const QByteArray htmlPage = QByteArrayLiteral("<!DOCTYPE html><html><body><h1>Internal Server Error</h1></body></html>");
const QByteArray errorRecord =
    QByteArrayLiteral("{\"operation\":\"get_metadata\",\"success\":0,\"error\":\"This ID does not exist.\"}");

// The last three members of a scenario are rarely set: rows leave them out and the few that need them set them.
struct Row
{
    std::string name;
    Call call;
    std::function<void(FakeLanraragiServer &)> arrange;
    std::function<std::optional<Expected>(FakeLanraragiServer &)> expected;
};

Scenario &add(std::vector<Scenario> &list, Row row)
{
    Scenario scenario;
    scenario.name = std::move(row.name);
    scenario.call = row.call;
    scenario.arrange = std::move(row.arrange);
    scenario.expected = std::move(row.expected);
    list.push_back(std::move(scenario));
    return list.back();
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const QString decoding = ApiExtensions::decodingErrorTitle();

    Fault drop;
    drop.dropConnection = true;
    for (const Call call : {Call::Record, Call::YesNo})
        add(list, {call == Call::Record ? "NoReplyRecord" : "NoReplyYesNo", call, fault(drop),
                        shows(QStringLiteral("Network Error"), std::nullopt)});

    add(list, {"RefusedConnection", Call::Record, {}, shows(QStringLiteral("Network Error"), std::nullopt)})
        .refusedConnection = true;

    Fault hang;
    hang.hang = true;
    add(list, {"TimedOut", Call::List, fault(hang),
                    shows(QStringLiteral("Network Error"), QStringLiteral("The request timed out."))})
        .timeout = 300ms;

    add(list, {"UndecodableBody", Call::Record, fault(replyWith(200, brokenJson)),
                    shows(decoding, decoderMessage<Archive>(brokenJson))});
    add(list, {"HtmlError500", Call::Record,
                    fault(replyWith(500, htmlPage, QByteArrayLiteral("text/html"))),
                    shows(decoding, decoderMessage<Archive>(htmlPage))});
    add(list, {"EmptyBody200Record", Call::Record, fault(replyWith(200, QByteArray())),
                    shows(decoding, decoderMessage<Archive>(QByteArray()))});
    add(list, {"EmptyBody200YesNo", Call::YesNo, fault(replyWith(200, QByteArray())),
                    shows(decoding, decoderMessage<GenericApiResult>(QByteArray()))});
    add(list, {"NullBodyRecord", Call::Record, fault(replyWith(200, QByteArrayLiteral("null"))),
                    shows(decoding, QStringLiteral(""))});
    add(list, {"NonObjectYesNo", Call::YesNo, fault(replyWith(200, QByteArrayLiteral("[1,2]"))),
                    shows(decoding, decoderMessage<GenericApiResult>(QByteArrayLiteral("[1,2]")))});

    // An error object where a list is expected does not decode: the decoder speaks, not the server.
    add(list, {"ErrorRecordForList", Call::List, fault(replyWith(404, errorRecord)),
                    shows(decoding, decoderMessage<QList<Archive>>(errorRecord))});
    // Where one record is expected the object decodes, and the status makes it the server's error.
    add(list, {"ErrorRecordForRecord", Call::Record, fault(replyWith(400, errorRecord)),
                    shows(QStringLiteral("get_metadata"), QStringLiteral("This ID does not exist."))});
    add(list, {"ErrorRecordWithoutOperation", Call::YesNo,
                    fault(replyWith(423, QByteArrayLiteral("{\"success\":0,\"error\":\"Locked.\"}"))),
                    shows(QStringLiteral("Error code: 423 Locked"), QStringLiteral("Locked."))});

    // The real server's answers to a missing key: the title is "Unauthorized" whatever the body names.
    add(list, {"UnauthorizedNoFunMode", Call::Record,
                    [](FakeLanraragiServer &server) {
                        server.updateSettings([](FakeServerSettings &s) { s.noFunMode = true; });
                    },
                    shows(QStringLiteral("Unauthorized"),
                          QStringLiteral("This API is protected and requires login or an API Key."))});
    add(list, {"UnauthorizedWithOperation", Call::YesNo,
                    fault(replyWith(401, QByteArrayLiteral(
                                             "{\"operation\":\"clear_new\",\"success\":0,\"error\":\"No key.\"}"))),
                    shows(QStringLiteral("Unauthorized"), QStringLiteral("No key."))});

    // A body that is the expected list but no result record: status and reason with the address.
    add(list, {"ErrorCodeWithAddress", Call::List, fault(replyWith(404, QByteArrayLiteral("[]"))),
                    [](FakeLanraragiServer &server) {
                        return std::optional<Expected>(
                            Expected{QStringLiteral("Error code: 404 Not Found"),
                                     QStringLiteral("http://127.0.0.1:%1/api/archives").arg(server.port())});
                    }});
    Fault teapot = replyWith(418, QByteArrayLiteral("[]"));
    teapot.reason = QByteArrayLiteral("Short And Stout");
    add(list, {"ErrorCodeOwnReasonNoCredentials", Call::List, fault(teapot),
                    [](FakeLanraragiServer &server) {
                        return std::optional<Expected>(
                            Expected{QStringLiteral("Error code: 418 Short And Stout"),
                                     QStringLiteral("http://127.0.0.1:%1/api/archives").arg(server.port())});
                    }})
        .credentialsInAddress = true;

    Fault accepted;
    accepted.status = 202;
    add(list, {"Accepted202Record", Call::Record, fault(accepted), succeeds});
    add(list, {"Accepted202YesNo", Call::YesNo, fault(accepted), succeeds});
    add(list, {"PlainSuccessYesNo", Call::YesNo, {}, succeeds});
    add(list, {"ObjectWithoutSuccessYesNo", Call::YesNo,
                    fault(replyWith(200, QByteArrayLiteral("{\"operation\":\"clear_new\"}"))), succeeds});

    // A result that decodes but says it failed is a failure, in each of the server's spellings.
    const char *const falseForms[] = {"0", "\"0\"", "false"};
    for (const char *form : falseForms) {
        const QByteArray body = QByteArrayLiteral("{\"operation\":\"clear_new\",\"success\":") + form
            + QByteArrayLiteral(",\"error\":\"Nothing to clear.\"}");
        add(list, {std::string("SuccessFalse_") + (form[0] == '"' ? "text" : form), Call::YesNo,
                        fault(replyWith(200, body)),
                        shows(QStringLiteral("clear_new"), QStringLiteral("Nothing to clear."))});
    }
    return list;
}

class ReplyRulesTest : public ApiServiceFixture, public ::testing::WithParamInterface<Scenario>
{
protected:
    RestRequest request(Call call) const
    {
        RestRequest r;
        switch (call) {
        case Call::Record:
            r = RestRequest(QStringLiteral("api/archives/{id}/metadata"));
            r.addUrlSegment(QStringLiteral("id"), firstArchiveId());
            break;
        case Call::List:
            r = RestRequest(QStringLiteral("api/archives"));
            break;
        case Call::YesNo:
            r = RestRequest(QStringLiteral("api/archives/{id}/isnew"), QByteArrayLiteral("DELETE"));
            r.addUrlSegment(QStringLiteral("id"), firstArchiveId());
            break;
        }
        if (GetParam().timeout)
            r.setTimeout(*GetParam().timeout);
        return r;
    }

    // Runs the call in its loud form; true when it yielded a value (or true).
    bool runLoud(Call call)
    {
        const auto client = api().client();
        switch (call) {
        case Call::Record:
            return runTask(ApiExtensions::getResult<Archive>(client->send(request(call)))).has_value();
        case Call::List:
            return runTask(ApiExtensions::getResult<QList<Archive>>(client->send(request(call)))).has_value();
        case Call::YesNo:
            return runTask(ApiExtensions::getResult(client->send(request(call))));
        }
        return false;
    }

    bool runSilent(Call call)
    {
        const auto client = api().client();
        switch (call) {
        case Call::Record:
            return runTask(ApiExtensions::getResultNoError<Archive>(client->send(request(call)))).has_value();
        case Call::List:
        case Call::YesNo:
            return runTask(ApiExtensions::getResultNoError<QList<Archive>>(client->send(request(Call::List))))
                .has_value();
        }
        return false;
    }
};

TEST_P(ReplyRulesTest, GivesTheValueOrExactlyOneNotification)
{
    const Scenario &scenario = GetParam();
    auto current = profile(false);
    if (scenario.refusedConnection) {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        current->setServerAddress(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    } else if (scenario.credentialsInAddress) {
        current->setServerAddress(QStringLiteral("http://reader:s3cret@127.0.0.1:%1/").arg(server().port()));
    }
    connectWith(current);
    if (scenario.arrange)
        scenario.arrange(server());
    const std::optional<Expected> expected = scenario.expected(server());

    NotificationLog log;
    const bool value = runLoud(scenario.call);
    const QList<Notification> shown = log.received();

    if (!expected) {
        EXPECT_TRUE(value);
        EXPECT_TRUE(shown.isEmpty()) << shown.value(0).title.toStdString() << ": "
                                     << shown.value(0).content.toStdString();
        return;
    }
    EXPECT_FALSE(value);
    ASSERT_EQ(shown.size(), 1);
    const Notification &n = shown.first();
    EXPECT_EQ(n.title, expected->title);
    if (expected->content)
        EXPECT_EQ(n.content, *expected->content);
    else
        EXPECT_FALSE(n.content.isEmpty());
    EXPECT_FALSE(n.content.contains(QLatin1String("s3cret")));
    EXPECT_EQ(n.duration, 5000);
    EXPECT_EQ(n.severity, NotificationSeverity::Error);
}

TEST_P(ReplyRulesTest, SilentCallsShowNothing)
{
    const Scenario &scenario = GetParam();
    auto current = profile(false);
    if (scenario.refusedConnection) {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        current->setServerAddress(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    }
    connectWith(current);
    if (scenario.arrange)
        scenario.arrange(server());

    NotificationLog log;
    runSilent(scenario.call);
    EXPECT_TRUE(log.received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ReplyRulesTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &row) { return row.param.name; });

TEST_F(ApiServiceFixture, SilentCallsYieldTheRecordOnSuccess)
{
    connectWith(profile(false));
    NotificationLog log;
    const std::optional<QList<Archive>> archives =
        runTask(ApiExtensions::getResultNoError<QList<Archive>>(api().client()->send(RestRequest(QStringLiteral("api/archives")))));
    ASSERT_TRUE(archives.has_value());
    EXPECT_EQ(archives->size(), server().library().archives().size());
    EXPECT_TRUE(log.received().isEmpty());
}

TEST_F(ApiServiceFixture, DecodingRuleKeepsBodyAndStatus)
{
    connectWith(profile(false));
    Fault accepted;
    accepted.status = 202;
    server().http().addFault({}, QStringLiteral("*"), accepted);

    const HttpResponse reply = waitFor(api().client()->send(RestRequest(QStringLiteral("api/archives"))));
    const auto ok = runTask(ApiExtensions::getResultInternal<QList<Archive>>(reply));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.code, 202);
    ASSERT_TRUE(ok.data.has_value());
    EXPECT_FALSE(ok.error.has_value());
    EXPECT_EQ(ok.text(), QString::fromUtf8(reply.body));

    // The same body read as a record it is not: the status no longer matters, nothing of the body is kept.
    const auto wrong = runTask(ApiExtensions::getResultInternal<Archive>(reply));
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.code, 202);
    EXPECT_FALSE(wrong.data.has_value());
    EXPECT_FALSE(wrong.text().has_value());
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_EQ(wrong.error->operation, ApiExtensions::decodingErrorTitle());
    EXPECT_FALSE(wrong.error->success);
}

// Read before the event loop runs again: nothing but the caller may hold the list, or the worker that builds the
// index from it copies all of it first and the UI thread frees the original at its next turn.
QCoro::Task<bool> decodedListIsTheCallersAlone(HttpResponse reply)
{
    std::optional<QList<Archive>> archives = co_await ApiExtensions::getResult<QList<Archive>>(std::move(reply));
    co_return archives && !archives->isEmpty() && archives->isDetached();
}

TEST_F(ApiServiceFixture, ADecodedListIsHandedOverWithNoOtherHolder)
{
    connectWith(profile(false));
    const HttpResponse reply = waitFor(api().client()->send(RestRequest(QStringLiteral("api/archives"))));
    EXPECT_TRUE(runTask(decodedListIsTheCallersAlone(reply)));
}

TEST(ApiExtensionsTest, ErrorRecordOfATransportFailureNamesNoServerText)
{
    const HttpResponse failure =
        HttpResponse::transportError(QUrl(QStringLiteral("http://u:p@127.0.0.1:9/api/info")), QStringLiteral("x"));
    const GenericApiResult error = runTask(ApiExtensions::getError(failure));
    EXPECT_EQ(error.operation, QStringLiteral("Error code: 0 "));
    EXPECT_EQ(error.error, QStringLiteral("http://127.0.0.1:9/api/info"));
    EXPECT_FALSE(error.success);
}

TEST(ApiExtensionsTest, ShowNotificationSendsOneErrorOfFiveSeconds)
{
    NotificationLog log;
    ApiExtensions::showNotification(QStringLiteral("Title"), QStringLiteral("Content"));
    const QList<Notification> shown = log.received();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(),
              (Notification{QStringLiteral("Title"), QStringLiteral("Content"), 5000, NotificationSeverity::Error}));
}

} // namespace
