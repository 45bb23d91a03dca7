#include "Shared/ApiExtensions.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Providers/ShinobuProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Models::Main;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

// The ways a call can fail, each turned into what the user is told, or nothing for the silent calls.
enum class Form { NoReply, UndecodableBody, ErrorRecord, Unauthorized, NotFound };
enum class Kind { Record, List, YesNo, Silent, Download };

const QByteArray brokenJson = QByteArrayLiteral("{\"arcid\": \"abc\", \"title\": ");
const QByteArray htmlPage = QByteArrayLiteral("<html><body><h1>404 Not Found</h1></body></html>");
const QByteArray errorRecord =
    QByteArrayLiteral("{\"operation\":\"some_operation\",\"success\":0,\"error\":\"Something went wrong.\"}");
// What a real server in No-Fun mode answers every request without the key.
const QByteArray noFunBody = QByteArrayLiteral("{\"error\":\"This API is protected and requires login or an API Key.\"}");
const QString noFunText = QStringLiteral("This API is protected and requires login or an API Key.");

template<typename T>
QString decoderMessage(const QByteArray &body)
{
    const Json::Result<T> result = Json::read<T>(body);
    EXPECT_FALSE(result.ok()) << "decodes after all: " << body.constData();
    return result.error();
}

struct Shown
{
    QString title;
    std::optional<QString> content; // none: any text that is not empty (the transport's own words)
};

struct Outcome
{
    bool value = false;          // a record, true, bytes or a payload came back
    std::optional<Shown> shown;  // the one notification expected
};

struct Endpoint
{
    std::string name;
    Kind kind;
    // Runs the call for the archive; true when it yielded something.
    std::function<QCoro::Task<bool>(FakeLanraragiServer &, QString)> call;
    // The address an "Error code" notification names, relative to the base address.
    QString address;
    // For NotFound: a 404 body that is the expected record but no result record, where one exists.
    QByteArray notFoundBody = htmlPage;
    // The decoder's message for a body, as the expected record.
    std::function<QString(const QByteArray &)> decoder;
};

QString pagePath(FakeLanraragiServer &server, const QString &id)
{
    const FakeArchive archive = *server.library().archive(id);
    const FakePage page = server.files().pages(archive).first();
    return QStringLiteral("/api/archives/") + id + QStringLiteral("/page?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(page.path, "/"));
}

std::vector<Endpoint> endpoints()
{
    std::vector<Endpoint> list;
    list.push_back({"GetArchive", Kind::Record,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::getArchive(id)).has_value();
                    },
                    QStringLiteral("api/archives/{id}/metadata"),
                    // An object the archive reads, but whose operation is no text: no result record.
                    QByteArrayLiteral("{\"operation\":[\"not\",\"text\"]}"), &decoderMessage<Archive>});
    list.push_back({"GetCategories", Kind::List,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await CategoriesProvider::getCategories()).has_value();
                    },
                    QStringLiteral("api/categories"), QByteArrayLiteral("[]"), &decoderMessage<QList<Category>>});
    list.push_back({"ClearNewArchive", Kind::YesNo,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return co_await ArchivesProvider::clearNewArchive(id);
                    },
                    QStringLiteral("api/archives/{id}/isnew"), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"AddArchiveToCategory", Kind::YesNo,
                    [](FakeLanraragiServer &server, QString id) -> QCoro::Task<bool> {
                        const QString category = server.library().categories().first().id;
                        co_return co_await CategoriesProvider::addArchiveToCategory(category, id);
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"GetServerInfo", Kind::Silent,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ServerProvider::getServerInfo()).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"GetShinobuStatus", Kind::Silent,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ShinobuProvider::getShinobuStatus()).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"Rescan", Kind::Silent,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ShinobuProvider::rescan()).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"GetThumbnail", Kind::Silent,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::getThumbnail(id, 1)).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"GetImage", Kind::Silent,
                    [](FakeLanraragiServer &server, QString id) -> QCoro::Task<bool> {
                        const QString path = pagePath(server, id);
                        co_return (co_await ArchivesProvider::getImage(path)).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"DownloadArchive", Kind::Download,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::downloadArchive(id)).has_value();
                    },
                    QStringLiteral("api/archives/{id}/download"), htmlPage, {}});
    list.push_back({"BackupJSON", Kind::Download,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await DatabaseProvider::backupJSON()).has_value();
                    },
                    QStringLiteral("api/database/backup"), htmlPage, {}});
    return list;
}

// What the reply rules make of each failure, by kind of call.
Outcome expected(const Endpoint &endpoint, Form form, const QString &address)
{
    const QString decoding = ApiExtensions::decodingErrorTitle();
    if (endpoint.kind == Kind::Silent) {
        // The one silent call that answers a refused key: with the stand-in for it.
        if (form == Form::Unauthorized && endpoint.name == "GetServerInfo")
            return {true, std::nullopt};
        // Bytes are bytes: a thumbnail or page that is no JSON is still what the server sent.
        if (form == Form::UndecodableBody && (endpoint.name == "GetThumbnail" || endpoint.name == "GetImage"))
            return {true, std::nullopt};
        return {false, std::nullopt};
    }
    switch (form) {
    case Form::NoReply:
        return {false, Shown{ApiExtensions::networkErrorTitle(), std::nullopt}};
    case Form::UndecodableBody:
        // A download is not decoded: whatever came with status 200 is the file.
        if (endpoint.kind == Kind::Download)
            return {true, std::nullopt};
        return {false, Shown{decoding, endpoint.decoder(brokenJson)}};
    case Form::ErrorRecord:
        if (endpoint.kind == Kind::List)
            return {false, Shown{decoding, endpoint.decoder(errorRecord)}};
        return {false, Shown{QStringLiteral("some_operation"), QStringLiteral("Something went wrong.")}};
    case Form::Unauthorized:
        if (endpoint.kind == Kind::List)
            return {false, Shown{decoding, endpoint.decoder(noFunBody)}};
        return {false, Shown{ApiExtensions::unauthorizedTitle(), noFunText}};
    case Form::NotFound:
        if (endpoint.kind == Kind::YesNo)
            return {false, Shown{decoding, endpoint.decoder(endpoint.notFoundBody)}};
        return {false, Shown{QStringLiteral("Error code: 404 Not Found"), address}};
    }
    return {};
}

struct Row
{
    qsizetype endpoint = 0;
    Form form = Form::NoReply;
};

std::string formName(Form form);

// Names the row in test listings, instead of its bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << endpoints().at(row.endpoint).name << ' ' << formName(row.form);
}

std::string formName(Form form)
{
    switch (form) {
    case Form::NoReply:
        return "NoReply";
    case Form::UndecodableBody:
        return "UndecodableBody";
    case Form::ErrorRecord:
        return "ErrorRecord";
    case Form::Unauthorized:
        return "Unauthorized";
    case Form::NotFound:
        return "NotFound";
    }
    return "Unknown";
}

std::vector<Row> rows()
{
    std::vector<Row> list;
    const qsizetype count = qsizetype(endpoints().size());
    for (qsizetype i = 0; i < count; ++i) {
        for (const Form form :
             {Form::NoReply, Form::UndecodableBody, Form::ErrorRecord, Form::Unauthorized, Form::NotFound})
            list.push_back({i, form});
    }
    return list;
}

Fault replyWith(int status, const QByteArray &body, const QByteArray &type)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = type;
    return fault;
}

class ReplyFailuresTest : public ProvidersFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void arrange(const Endpoint &endpoint, Form form)
    {
        FakeHttpServer &http = server().http();
        switch (form) {
        case Form::NoReply: {
            Fault drop;
            drop.dropConnection = true;
            http.addFault({}, QStringLiteral("*"), drop);
            break;
        }
        case Form::UndecodableBody:
            http.addFault({}, QStringLiteral("*"), replyWith(200, brokenJson, "application/json"));
            break;
        case Form::ErrorRecord:
            http.addFault({}, QStringLiteral("*"), replyWith(400, errorRecord, "application/json"));
            break;
        case Form::Unauthorized:
            server().updateSettings([](FakeServerSettings &s) { s.noFunMode = true; });
            connectWith(false);
            break;
        case Form::NotFound: {
            const bool json = endpoint.notFoundBody != htmlPage;
            http.addFault({}, QStringLiteral("*"),
                          replyWith(404, endpoint.notFoundBody, json ? "application/json" : "text/html"));
            break;
        }
        }
    }
};

TEST_P(ReplyFailuresTest, NotifiesExactlyOnceOrStaysSilent)
{
    const std::vector<Endpoint> all = endpoints();
    const Endpoint &endpoint = all.at(GetParam().endpoint);
    const Form form = GetParam().form;
    const QString id = firstArchive().id;
    // The call's own request must see the fault, so anything it needs from the server is read first.
    library().updateArchive(id, [](FakeArchive &a) { a.pageThumbnails.insert(1); });
    QString address = endpoint.address;
    address.replace(QStringLiteral("{id}"), id);
    const Outcome want = expected(endpoint, form, server().baseUrl().toString() + address);

    arrange(endpoint, form);
    const bool value = run(endpoint.call(server(), id));

    EXPECT_EQ(value, want.value);
    const QList<Notification> shown = m_notifications.received();
    if (!want.shown) {
        EXPECT_TRUE(shown.isEmpty()) << "shown: " << shown.value(0).title.toStdString() << " / "
                                     << shown.value(0).content.toStdString();
        return;
    }
    ASSERT_EQ(shown.size(), 1);
    const Notification &notification = shown.first();
    EXPECT_EQ(notification.title, want.shown->title);
    if (want.shown->content)
        EXPECT_EQ(notification.content, *want.shown->content);
    else
        EXPECT_FALSE(notification.content.isEmpty());
    EXPECT_EQ(notification.duration, 5000);
    EXPECT_EQ(notification.severity, NotificationSeverity::Error);
}

INSTANTIATE_TEST_SUITE_P(Endpoints, ReplyFailuresTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &row) {
                             return endpoints().at(row.param.endpoint).name + "_" + formName(row.param.form);
                         });

} // namespace
