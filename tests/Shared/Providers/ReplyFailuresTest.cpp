/*
 * Runs provider calls against a failing server and checks that the user sees exactly one
 * notification, or none where the call is silent. A table of calls is crossed with the ways to
 * fail; for a row, expected() works out the result and the text, arrange() brings about the
 * failure, and the test compares the two. Decoder messages are not written out but made by the
 * same decoder from the same body. Two further tests check the wording of server messages and the
 * answer to a wrong key. Order matters in the table test: ids and expectations are read before the
 * failure is set up.
 */
#include "Shared/ApiExtensions.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveImages.h"
#include "Shared/Models/Main/ArchiveSearch.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/Main/CategoryId.h"
#include "Shared/Models/Main/DeleteArchiveResult.h"
#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/MinionStatus.h"
#include "Shared/Models/Main/ShinobuRescan.h"
#include "Shared/Models/Main/Plugin.h"
#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/Main/TankoubonsItem.h"
#include "Shared/Models/Main/UsePluginResult.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Providers/DatabaseProvider.h"
#include "Shared/Providers/SearchProvider.h"
#include "Shared/Providers/ServerProvider.h"
#include "Shared/Providers/ShinobuProvider.h"
#include "Shared/Providers/TankoubonsProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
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
// ResultRecord: a record that is itself a result record (it derives from GenericApiResult), so no body can be
// that record without being an error record too.
enum class Kind { Record, ResultRecord, List, YesNo, Silent, Download };

// Cut off after a colon, so it is no complete JSON value and fails for a record and a list alike.
const QByteArray brokenJson = QByteArrayLiteral("{\"arcid\": \"abc\", \"title\": ");
// Does double duty: it is the default 404 body, and arrange() compares against it to choose the
// content type.
const QByteArray htmlPage = QByteArrayLiteral("<html><body><h1>404 Not Found</h1></body></html>");
// Well-formed JSON, and an object. A call that expects a record or a yes or no can show its
// operation and error, while a call that expects a list fails on the missing array.
const QByteArray errorRecord =
    QByteArrayLiteral("{\"operation\":\"some_operation\",\"success\":0,\"error\":\"Something went wrong.\"}");
// What a real server in No-Fun mode answers every request without the key.
const QByteArray noFunBody = QByteArrayLiteral("{\"error\":\"This API is protected and requires login or an API Key.\"}");
const QString noFunText = QStringLiteral("This API is protected and requires login or an API Key.");

// Runs the decoder that the call itself is expected to use, because the message can depend on the
// target type. The check inside guards the table: if the body did decode, the message returned
// would be no expectation at all.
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

// The two members vary independently. A download that gets broken JSON with status 200 is {true,
// none}, a silent call that fails is {false, none}, and a reported failure is false with a
// notification.
struct Outcome
{
    bool value = false;          // a record, true, bytes or a payload came back
    std::optional<Shown> shown;  // the one notification expected
};

// The entries are filled by position, so a member added in the middle shifts the ones after it. An
// address may be left empty where expected() does not use it, and a decoder where it is not
// called. Silent and download entries have no decoder, and calling an empty std::function throws.
struct Endpoint
{
    // Becomes part of the test name, so it must be unique and hold only letters, digits and
    // underscores. expected() also looks for "GetServerInfo" by this text, so renaming that entry
    // changes its outcome.
    std::string name;
    // Decides the expected outcome for a given form of failure. It must fit the type the provider
    // call really decodes, or the row expects the wrong text.
    Kind kind;
    // Runs the call for the archive; true when it yielded something.
    std::function<QCoro::Task<bool>(FakeLanraragiServer &, QString)> call;
    // The address an "Error code" notification names, relative to the base address; "{id}", "{category}" and
    // "{tank}" stand for the archive, the first category and the first tankoubon.
    QString address;
    // For NotFound: a 404 body that is the expected record but no result record, where one exists.
    QByteArray notFoundBody = htmlPage;
    // The decoder's message for a body, as the expected record.
    std::function<QString(const QByteArray &)> decoder;
};

// An object that the plain records read (its member is none of theirs) but that is no result record.
const QByteArray recordButNoResult = QByteArrayLiteral("{\"operation\":[\"not\",\"text\"]}");

// Builds the table afresh on each call. Rows refer to entries by position, so the order must be
// the same every time. The lambdas capture nothing and take the id by value: a coroutine keeps its
// parameters in its own frame, but captures stay in the lambda object. The server is passed by
// reference and must outlive the call.
std::vector<Endpoint> endpoints()
{
    std::vector<Endpoint> list;
    list.push_back({"GetArchive", Kind::Record,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        // The record itself is dropped; the table needs to know just whether there
                        // was one, so the differing result types fit one signature.
                        co_return (co_await ArchivesProvider::getArchive(id)).has_value();
                    },
                    QStringLiteral("api/archives/{id}/metadata"),
                    recordButNoResult, &decoderMessage<Archive>});
    // An empty array is a valid list but no result record. With status 404 it therefore takes the
    // path that names the status and the address, not the one that reports a decoding error.
    list.push_back({"GetCategories", Kind::List,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await CategoriesProvider::getCategories()).has_value();
                    },
                    QStringLiteral("api/categories"), QByteArrayLiteral("[]"), &decoderMessage<QList<Category>>});
    // A yes or no call decodes a GenericApiResult, so a 404 body cannot be what it expects without
    // being a result record. It gets the HTML page and no address, or one that goes unused.
    list.push_back({"ClearNewArchive", Kind::YesNo,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return co_await ArchivesProvider::clearNewArchive(id);
                    },
                    QStringLiteral("api/archives/{id}/isnew"), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"AddArchiveToCategory", Kind::YesNo,
                    [](FakeLanraragiServer &server, QString id) -> QCoro::Task<bool> {
                        // Taken from the library object and not over HTTP, so the fault already in
                        // place does not touch it. The fake library must hold at least one
                        // category.
                        const QString category = server.library().categories().first().id;
                        co_return co_await CategoriesProvider::addArchiveToCategory(category, id);
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"GetArchives", Kind::List,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::getArchives()).has_value();
                    },
                    QStringLiteral("api/archives"), QByteArrayLiteral("[]"), &decoderMessage<QList<Archive>>});
    // The page list is itself a result record, so its 404 row expects the decoder's message for
    // ArchiveImages and needs no address.
    list.push_back({"ExtractArchive", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::extractArchive(id)).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<ArchiveImages>});
    list.push_back({"UpdateArchive", Kind::YesNo,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return co_await ArchivesProvider::updateArchive(id, QStringLiteral("T"), std::nullopt,
                                                                           std::nullopt);
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"DeleteArchive", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::deleteArchive(id)).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<DeleteArchiveResult>});
    list.push_back({"UpdateProgress", Kind::YesNo,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return co_await ArchivesProvider::updateProgress(id, 1);
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"RegenerateThumbnails", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::regenerateThumbnails(false)).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<MinionJob>});
    list.push_back({"GetCategory", Kind::Record,
                    [](FakeLanraragiServer &server, QString) -> QCoro::Task<bool> {
                        const QString category = server.library().categories().first().id;
                        co_return (co_await CategoriesProvider::getCategory(category)).has_value();
                    },
                    QStringLiteral("api/categories/{category}"), recordButNoResult, &decoderMessage<Category>});
    list.push_back({"RemoveArchiveFromCategory", Kind::YesNo,
                    [](FakeLanraragiServer &server, QString id) -> QCoro::Task<bool> {
                        const QString category = server.library().categories().first().id;
                        co_return co_await CategoriesProvider::removeArchiveFromCategory(category, id);
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"GetBookmarkLink", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await CategoriesProvider::getBookmarkLink()).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<CategoryId>});
    list.push_back({"SetBookmarkLink", Kind::ResultRecord,
                    [](FakeLanraragiServer &server, QString) -> QCoro::Task<bool> {
                        // Picks a category without a search, where the other category calls take
                        // the first one. The helper returns an empty id if there is none.
                        const QString category = staticCategory(server);
                        co_return (co_await CategoriesProvider::setBookmarkLink(category)).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<CategoryId>});
    list.push_back({"DeleteBookmarkLink", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await CategoriesProvider::deleteBookmarkLink()).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<CategoryId>});
    list.push_back({"GetTagStats", Kind::List,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await DatabaseProvider::getTagStats()).has_value();
                    },
                    QStringLiteral("api/database/stats"), QByteArrayLiteral("[]"), &decoderMessage<QList<TagStats>>});
    list.push_back({"ClearAllNew", Kind::YesNo,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return co_await DatabaseProvider::clearAllNew();
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    // The address is compared as a whole, so the query's order and spelling count. The offset 0,
    // the filter "a", the sort key "title" and the ascending order appear in it; the leading 10
    // and the absent category do not.
    list.push_back({"Search", Kind::Record,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await SearchProvider::search(10, 0, QStringLiteral("a"), std::nullopt, false,
                                                                   false, QStringLiteral("title"),
                                                                   Models::Order::Ascending))
                            .has_value();
                    },
                    QStringLiteral("api/search?start=0&newonly=false&untaggedonly=false&filter=a&sortby=title&order=asc"),
                    recordButNoResult, &decoderMessage<ArchiveSearch>});
    list.push_back({"DiscardCache", Kind::YesNo,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return co_await SearchProvider::discardCache();
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"GetPlugins", Kind::List,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ServerProvider::getPlugins(PluginType::Metadata)).has_value();
                    },
                    QStringLiteral("api/plugins/metadata"), QByteArrayLiteral("[]"), &decoderMessage<QList<Plugin>>});
    list.push_back({"UsePlugin", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ServerProvider::usePlugin(QStringLiteral("faketagger"), id, std::nullopt))
                            .has_value();
                    },
                    QString(), htmlPage, &decoderMessage<UsePluginResult>});
    list.push_back({"GetMinionStatus", Kind::Record,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ServerProvider::getMinionStatus(1)).has_value();
                    },
                    QStringLiteral("api/minion/1"), recordButNoResult, &decoderMessage<MinionStatus>});
    list.push_back({"RestartWorker", Kind::YesNo,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return co_await ShinobuProvider::restartWorker();
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    list.push_back({"StopWorker", Kind::YesNo,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return co_await ShinobuProvider::stopWorker();
                    },
                    QString(), htmlPage, &decoderMessage<GenericApiResult>});
    // Both query values in the address come from the provider call: the test passes 0 as the page
    // and leaves the full data switched off.
    list.push_back({"GetTankoubon", Kind::Record,
                    [](FakeLanraragiServer &server, QString) -> QCoro::Task<bool> {
                        const QString tank = server.library().tankoubons().first().id;
                        co_return (co_await TankoubonsProvider::getTankoubon(tank, 0)).has_value();
                    },
                    QStringLiteral("api/tankoubons/{tank}?include_full_data=0&page=0"), recordButNoResult,
                    &decoderMessage<TankoubonsItem>});
    // Silent calls have no decoder and no address, because expected() answers for them before it
    // looks at either.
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
    // The rescan's failure is told with its reason, like the worker's other commands.
    list.push_back({"Rescan", Kind::ResultRecord,
                    [](FakeLanraragiServer &, QString) -> QCoro::Task<bool> {
                        co_return (co_await ShinobuProvider::rescan()).has_value();
                    },
                    QString(), htmlPage, &decoderMessage<ShinobuRescan>});
    list.push_back({"GetThumbnail", Kind::Silent,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        // Page 1 is the one whose thumbnail the table test marks as present before
                        // it runs the call.
                        co_return (co_await ArchivesProvider::getThumbnail(id, 1)).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"GetImage", Kind::Silent,
                    [](FakeLanraragiServer &server, QString id) -> QCoro::Task<bool> {
                        // Kept in a local, which lives in the coroutine's frame until the awaited
                        // call is done. The path comes from the fake file store, so no request is
                        // spent on finding it.
                        const QString path = pagePath(server, id);
                        co_return (co_await ArchivesProvider::getImage(path)).has_value();
                    },
                    QString(), htmlPage, {}});
    list.push_back({"DownloadArchive", Kind::Download,
                    [](FakeLanraragiServer &, QString id) -> QCoro::Task<bool> {
                        co_return (co_await ArchivesProvider::downloadArchive(id)).has_value();
                    },
                    QStringLiteral("api/archives/{id}/download"), htmlPage, {}});
    // The backup is JSON, yet it counts as a download: it is handed on as a file, so even broken
    // JSON with status 200 is a success.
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
    // Has to come before the switch, whose branches call the decoder that silent entries lack.
    if (endpoint.kind == Kind::Silent) {
        // The one silent call that answers a refused key: with the stand-in for it.
        if (form == Form::Unauthorized && endpoint.name == "GetServerInfo")
            return {true, std::nullopt};
        // A thumbnail or page is not decoded here, but a body labelled as JSON is no picture: it gives nothing, so
        // that no cache keeps it.
        return {false, std::nullopt};
    }
    switch (form) {
    case Form::NoReply:
        return {false, Shown{ApiExtensions::networkErrorTitle(), std::nullopt}};
    case Form::UndecodableBody:
        // A download is not decoded: whatever came with status 200 is the file.
        if (endpoint.kind == Kind::Download)
            return {true, std::nullopt};
        // The decoder gets the very body that arrange() sends for this form, so the two places
        // must use the same constant.
        return {false, Shown{decoding, endpoint.decoder(brokenJson)}};
    case Form::ErrorRecord:
        // A list call looks for an array and is told that it found an object; the error text
        // inside the record does not reach the user.
        if (endpoint.kind == Kind::List)
            return {false, Shown{decoding, endpoint.decoder(errorRecord)}};
        // Holds for downloads too: with status 400 the body is read as an error record and not
        // kept as the file. The operation becomes the title and the error the content.
        return {false, Shown{QStringLiteral("some_operation"), QStringLiteral("Something went wrong.")}};
    case Form::Unauthorized:
        // Whatever the call expected: a refused key is not a reply the client failed to understand.
        return {false, Shown{ApiExtensions::unauthorizedTitle(), noFunText}};
    case Form::NotFound:
        // For these two kinds the HTML page cannot be read as the record they expect, and that is
        // what gets reported. The remaining kinds name the status and the full address, for
        // instance the base address followed by "api/categories".
        if (endpoint.kind == Kind::YesNo || endpoint.kind == Kind::ResultRecord)
            return {false, Shown{decoding, endpoint.decoder(endpoint.notFoundBody)}};
        return {false, Shown{QStringLiteral("Error code: 404 Not Found"), address}};
    }
    // Reached just by a value outside the enum, since each case above returns.
    return {};
}

// Holds an index instead of the entry, so the test parameter stays small and cheap to copy. The
// index is valid for any table that endpoints() returns.
struct Row
{
    qsizetype endpoint = 0;
    Form form = Form::NoReply;
};

// Declared early because PrintTo uses it before its definition.
std::string formName(Form form);

// Names the row in test listings, instead of its bytes.
void PrintTo(const Row &row, std::ostream *out)
{
    *out << endpoints().at(row.endpoint).name << ' ' << formName(row.form);
}

// The words end up in test names, so they may hold only letters, digits and underscores.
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

// Crosses the 32 entries with 5 forms, which makes 160 rows. The form changes fastest: row 7 is
// entry 1 with ErrorRecord. A new Form value must be added to the inner list by hand, or it
// compiles without being tested.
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

// ProvidersFixture carries no parameter, so the parameter interface is mixed in beside it.
class ReplyFailuresTest : public ProvidersFixture, public ::testing::WithParamInterface<Row>
{
protected:
    // Puts the server or the client into the failing state. The faults name no method and match
    // "*", because the table mixes routes and methods. It must run after the expectation is built
    // and directly before the call.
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
            // Status 200 leaves the body as the sole fault, which is what separates a decoding
            // error from a refused request.
            http.addFault({}, QStringLiteral("*"), replyWith(200, brokenJson, "application/json"));
            break;
        case Form::ErrorRecord:
            http.addFault({}, QStringLiteral("*"), replyWith(400, errorRecord, "application/json"));
            break;
        case Form::Unauthorized:
            // No fault is used here: the server refuses by itself. Both steps are needed, as
            // No-Fun mode makes it ask for the key and the new client no longer sends one.
            server().updateSettings([](FakeServerSettings &s) { s.noFunMode = true; });
            connectWith(false);
            break;
        case Form::NotFound: {
            // The content type follows the body. Records and lists go out as JSON, so that the
            // label does not add a second failure to the one under test.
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
    // Must stay a named local: the entry below is a reference into this vector, and endpoints()
    // returns a temporary that would be gone after the statement.
    const std::vector<Endpoint> all = endpoints();
    const Endpoint &endpoint = all.at(GetParam().endpoint);
    const Form form = GetParam().form;
    const QString id = firstArchive().id;
    // The call's own request must see the fault, so anything it needs from the server is read first.
    library().updateArchive(id, [](FakeArchive &a) { a.pageThumbnails.insert(1); });
    // Works on a copy and fills in the ids of this run. Where a placeholder is missing, replace()
    // changes nothing, so one sequence serves the whole table.
    QString address = endpoint.address;
    address.replace(QStringLiteral("{id}"), id);
    address.replace(QStringLiteral("{category}"), library().categories().first().id);
    address.replace(QStringLiteral("{tank}"), library().tankoubons().first().id);
    // The table's addresses have no leading slash, so the base address must end in one.
    const Outcome want = expected(endpoint, form, server().baseUrl().toString() + address);

    arrange(endpoint, form);
    const bool value = run(endpoint.call(server(), id));

    EXPECT_EQ(value, want.value);
    // The log has collected since the fixture was set up, so a notification raised while
    // connecting would count here too.
    const QList<Notification> shown = m_notifications.received();
    if (!want.shown) {
        // value(0) gives a default notification when the list is empty, where first() would need
        // an element.
        EXPECT_TRUE(shown.isEmpty()) << "shown: " << shown.value(0).title.toStdString() << " / "
                                     << shown.value(0).content.toStdString();
        return;
    }
    // Stops the test here when the count is wrong, since first() below needs an entry.
    ASSERT_EQ(shown.size(), 1);
    const Notification &notification = shown.first();
    EXPECT_EQ(notification.title, want.shown->title);
    if (want.shown->content)
        EXPECT_EQ(notification.content, *want.shown->content);
    else
        EXPECT_FALSE(notification.content.isEmpty());
    // Duration and severity are the same for every notified failure, so they are checked here and
    // not kept in the table.
    EXPECT_EQ(notification.duration, 5000);
    EXPECT_EQ(notification.severity, NotificationSeverity::Error);
}

// The name generator makes names such as "GetArchive_NoReply", so a failing row can be picked with
// a test filter. Without it the rows would be plain numbers that shift as the table grows.
INSTANTIATE_TEST_SUITE_P(Endpoints, ReplyFailuresTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row> &row) {
                             return endpoints().at(row.param.endpoint).name + "_" + formName(row.param.form);
                         });

// What the server writes into its records reaches the user as text: HTML references decoded once, and the
// messages of its validation layer where a record has no error of its own.
class ServerTextsTest : public ProvidersFixture
{
};

// The title is the record's operation, or "Error code:" with the status when there is none. The
// content is the record's error, else the validation message with its path in brackets, else the
// address of the request. The cases go through these choices with real failures of the fake server
// and with prepared replies.
TEST_F(ServerTextsTest, NotificationsShowTheServersWordsDecoded)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<bool>(QString)> call;
        std::optional<Fault> fault; // none: the fake server's own failure
        bool withKey;
        QString title;
        QString content;
    };
    // Leaves the status at the fault's default. The case titled "Error code: 200 OK" shows that
    // this is a success status, so the failure lies in the record alone.
    const auto yesNoFailure = [](const char *body) {
        Fault f;
        f.body = QByteArray(body);
        f.contentType = QByteArrayLiteral("application/json");
        return f;
    };
    // Well-formed but unknown to the server. A short id would be stopped by validation first, as
    // "abc" is below.
    const QString unknownId = QStringLiteral("ffffffffffffffffffffffffffffffffffffffff");
    // References are decoded in a single pass. "&amp;lt;b&amp;gt;" becomes "&lt;b&gt;", where a
    // second pass would give "<b>"; "&#x263A;" becomes the character U+263A; the unknown "&bogus;"
    // and the bare "&" in "a&b" stay as they are. That case also sends success as the text "0",
    // which must count as failure just like the number 0.
    const Case cases[] = {
        {"record of an unknown archive",
         [](QString id) -> QCoro::Task<bool> { co_return (co_await ArchivesProvider::getArchive(id)).has_value(); },
         std::nullopt, true, QStringLiteral("metadata"), QStringLiteral("This ID doesn't exist on the server.")},
        {"yes/no call for an unknown archive",
         [](QString id) -> QCoro::Task<bool> {
             co_return co_await ArchivesProvider::updateArchive(id, QStringLiteral("T"), std::nullopt, std::nullopt);
         },
         std::nullopt, true, QStringLiteral("update_metadata"), QStringLiteral("This ID doesn't exist on the server.")},
        {"success false with references",
         [](QString) -> QCoro::Task<bool> { co_return co_await DatabaseProvider::clearAllNew(); },
         yesNoFailure(R"({"operation":"clear_new_all","success":0,"error":"Can&#39;t clear &quot;A &amp; B&quot;"})"),
         true, QStringLiteral("clear_new_all"), QStringLiteral("Can't clear \"A & B\"")},
        {"decoded once only",
         [](QString) -> QCoro::Task<bool> { co_return co_await DatabaseProvider::clearAllNew(); },
         yesNoFailure(R"({"operation":"clear_new_all","success":"0","error":"&amp;lt;b&amp;gt; &#x263A; &bogus; a&b"})"),
         true, QStringLiteral("clear_new_all"), QStringLiteral("&lt;b&gt; \u263A &bogus; a&b")},
        {"validation error of a malformed id",
         [](QString) -> QCoro::Task<bool> {
             // Ignores the id it is given: these 3 characters of the required 40 are what sets off
             // the validation message.
             co_return (co_await ArchivesProvider::getArchive(QStringLiteral("abc"))).has_value();
         },
         std::nullopt, true, QStringLiteral("Error code: 400 Bad Request"),
         QStringLiteral("String is too short: 3/40. (/id)")},
        {"the page list of an archive the server does not know",
         [](QString id) -> QCoro::Task<bool> { co_return (co_await ArchivesProvider::extractArchive(id)).has_value(); },
         std::nullopt, true, QStringLiteral("Error code: 500 Internal Server Error"),
         QStringLiteral("Expected string - got Mojo::Exception. (/body/error)")},
        {"a record without operation or error names the request",
         [](QString) -> QCoro::Task<bool> { co_return co_await DatabaseProvider::clearAllNew(); },
         [] {
             Fault f;
             f.status = 500;
             // An empty object decodes but says nothing, so the content falls back to the address
             // of the request.
             f.body = QByteArrayLiteral("{}");
             f.contentType = QByteArrayLiteral("application/json");
             return f;
         }(),
         true, QStringLiteral("Error code: 500 Internal Server Error"), QStringLiteral("{base}api/database/isnew")},
        {"a refusal without an operation",
         [](QString) -> QCoro::Task<bool> { co_return co_await DatabaseProvider::clearAllNew(); },
         yesNoFailure(R"({"success":0,"error":"No."})"), true, QStringLiteral("Error code: 200 OK"),
         QStringLiteral("No.")},
        {"a protected call without the key",
         [](QString) -> QCoro::Task<bool> { co_return co_await SearchProvider::discardCache(); }, std::nullopt,
         false, QStringLiteral("Unauthorized"), QStringLiteral("Unauthorized (/security/0/api_key)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearFaults();
        m_notifications.clear();
        // Builds a new client for each case, so the one without the key leaves nothing behind for
        // others.
        connectWith(c.withKey);
        if (c.fault)
            server().http().addFault({}, QStringLiteral("*"), *c.fault);

        EXPECT_FALSE(run(c.call(unknownId)));
        const QList<Notification> shown = m_notifications.received();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, c.title);
        QString content = c.content;
        // The port is known only at run time, so the table holds a placeholder. The contents
        // without it pass through unchanged.
        content.replace(QStringLiteral("{base}"), server().baseUrl().toString());
        EXPECT_EQ(shown.first().content, content);
    }
}

// A client with a key the server does not take: every call the server refuses says "Unauthorized" with the
// server's words, whether it expected a list, a yes or no, a result or a file. (The server reads its records
// without a key; the No-Fun rows of the table above refuse those too.)
TEST_F(ServerTextsTest, ARefusedKeyIsUnauthorizedForEveryKindOfCall)
{
    connectWith(std::make_shared<Models::ServerProfile>(QStringLiteral("Fake"), server().baseUrl().toString(),
                                                        QStringLiteral("not-the-key"), false));
    // Which calls the server refused: only those are checked, and every kind must have one.
    const auto refused = std::make_shared<std::atomic<int>>(0);
    // A fault that disturbs nothing: it hands each response back as it came and counts those with
    // status 401. The counter is shared with the lambda by value, so it lives as long as the fault
    // does, and it is atomic because the server need not answer on the test's thread.
    Fault watch;
    watch.transform = [refused](FakeResponse response) {
        if (response.status == 401)
            ++*refused;
        return response;
    };
    server().http().addFault({}, QStringLiteral("*"), watch);

    const QString id = firstArchive().id;
    std::set<Kind> kinds;
    for (const Endpoint &endpoint : endpoints()) {
        // Silent calls show no notification, so there would be no text to compare.
        if (endpoint.kind == Kind::Silent)
            continue;
        SCOPED_TRACE(endpoint.name);
        m_notifications.clear();
        // Reset for each entry, so a refusal of the previous call is not counted for this one.
        refused->store(0);
        const bool value = run(endpoint.call(server(), id));
        // The server accepted this call without a valid key, so its outcome says nothing about
        // refusals and is not judged.
        if (refused->load() == 0)
            continue;
        kinds.insert(endpoint.kind);
        EXPECT_FALSE(value);
        const QList<Notification> shown = m_notifications.received();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, ApiExtensions::unauthorizedTitle());
        EXPECT_EQ(shown.first().content, QStringLiteral("Unauthorized (/security/0/api_key)"));
    }
    // Keeps the loop from passing by skipping everything. Record is absent because those calls
    // were let through; if the server began to refuse one, the set would differ and the test would
    // fail as well.
    EXPECT_EQ(kinds, (std::set<Kind>{Kind::ResultRecord, Kind::List, Kind::YesNo, Kind::Download}));
}

} // namespace
