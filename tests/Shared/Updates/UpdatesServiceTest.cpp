/*
 * Runs the updates service against a fake HTTP server on this machine and settings kept in memory.
 * It follows the supported version range from the server's reply to the store and back, and the
 * release notes from request to result. A range comes from a usable reply, or else from the store,
 * or else from the built-in 0.9.10 to 0.9.81; the tests pick different numbers for each source, so
 * the result tells which one was used. Server answers come from route options, or from faults that
 * take their place, and the request log shows what was asked. The last tests do without the server
 * and cover the language code, unusable addresses, the container and the JSON form of the records.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/CheckForUpdatesResult.h"
#include "Shared/Models/UpdateChangelog.h"
#include "Shared/Models/VersionSupportedRange.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Support/MemorySettingsStore.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeHttpServer.h"
#include "tools/FakeServer/UpdateRoutes.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Tools::Fault;
using Tavrel::Tools::FakeHttpServer;
using Tavrel::Tools::FakeRequest;
using Tavrel::Tools::UpdateRoutes;
namespace Json = Tavrel::Shared::Json;

namespace {

// A desktop build's version: four parts, as the platform reports it.
class VersionedPlatform : public StubPlatformService
{
public:
    // The same number has release notes in the fixture's options, and it is the version expected
    // in the range request.
    [[nodiscard]] Version version() const override { return Version(1, 2, 3, 4); }
};

// Paths without their query: requestsTo compares them whole, and tests read version and language
// from the query apart from that.
const QString compatRoute = QStringLiteral("/v1/tavrel/compat");
const QString changelogRoute = QStringLiteral("/v1/tavrel/upgrade/changelog");

// A prepared answer that takes the place of the route's own. It need not be an error, as several
// replies with status 200 are made this way.
Fault reply(int status, const QByteArray &body)
{
    Fault fault;
    fault.status = status;
    fault.body = body;
    return fault;
}

// Every try of the request: the transport may try again on a new connection.
Fault noReply()
{
    Fault fault;
    fault.dropConnection = true;
    return fault;
}

class UpdatesServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(http.start());
        // Both bounds differ from the built-in ones, so a test can see whether the reply was
        // taken.
        routes.setOptions(options(QStringLiteral("0.9.20"), QStringLiteral("0.9.90")));
    }

    // The default locale belongs to the whole process; a test that sets German would otherwise
    // change the language for those after it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    static UpdateRoutes::Options options(std::optional<QString> min, std::optional<QString> max)
    {
        UpdateRoutes::Options options;
        options.minSupported = std::move(min);
        options.maxSupported = std::move(max);
        options.changelogs.insert(QStringLiteral("1.2.3.4"), {QStringLiteral("Tavrel 1.2.3.4"),
                                                              QStringLiteral("## Fixes\n- Pages load again.")});
        return options;
    }

    // One run of the program: a new service over the settings that earlier runs left.
    [[nodiscard]] std::unique_ptr<StubUpdatesService> run(const QUrl &address)
    {
        // The store is shared between runs, while the range held in memory goes with each service.
        // An empty address makes the service look for a stored one.
        return std::make_unique<StubUpdatesService>(platform, store, address);
    }
    [[nodiscard]] std::unique_ptr<StubUpdatesService> run() { return run(http.baseUrl()); }

    // Keeps the order of the log, so asked[0] is the earlier request.
    [[nodiscard]] QList<FakeRequest> requestsTo(const QString &path) const
    {
        QList<FakeRequest> matching;
        for (const FakeRequest &request : http.requestLog()) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

    // Declared before the routes, which are built on it.
    FakeHttpServer http;
    UpdateRoutes routes{http};
    std::shared_ptr<MemorySettingsStore> store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<VersionedPlatform> platform = std::make_shared<VersionedPlatform>();
    NotificationLog notifications;
};

TEST_F(UpdatesServiceTest, TheRangeIsAskedForWithTheWholeProgramVersionAndStoredLowerBoundFirst)
{
    const auto updates = run();
    runTask(updates->updateSupportedRange());

    EXPECT_EQ(updates->minVersion(), Version(0, 9, 20));
    EXPECT_EQ(updates->maxVersion(), Version(0, 9, 90));
    // Comparing the whole journal also shows that each bound is written once and nothing else is.
    EXPECT_EQ(store->journal,
              (QStringList{QStringLiteral("local MinVersion=0.9.20"), QStringLiteral("local MaxVersion=0.9.90")}));

    const QList<FakeRequest> asked = requestsTo(compatRoute);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("version")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(asked[0].header("User-Agent"), QByteArrayLiteral("Tavrel"));
    EXPECT_TRUE(notifications.received().isEmpty());
}

TEST_F(UpdatesServiceTest, TheNextRunWithoutTheServiceUsesWhatThisRunStored)
{
    // The service is a temporary that lives until the end of this statement, by which time the
    // task has run. What it leaves behind is in the store.
    runTask(run()->updateSupportedRange());

    // The web service is gone; a new run starts from the built-in range and falls back to the stored one.
    http.stop();
    const auto nextRun = run();
    // Building a service does not yet apply the stored range. That happens in the update below,
    // when nobody answers.
    EXPECT_EQ(nextRun->minVersion(), Version(0, 9, 10));
    EXPECT_EQ(nextRun->maxVersion(), Version(0, 9, 81));
    runTask(nextRun->updateSupportedRange());
    EXPECT_EQ(nextRun->minVersion(), Version(0, 9, 20));
    EXPECT_EQ(nextRun->maxVersion(), Version(0, 9, 90));
}

TEST_F(UpdatesServiceTest, AFirstStartWithoutTheServiceKeepsTheBuiltInRange)
{
    http.addFault("", compatRoute, noReply());
    const auto updates = run();
    runTask(updates->updateSupportedRange());
    EXPECT_EQ(updates->minVersion(), Version(0, 9, 10));
    EXPECT_EQ(updates->maxVersion(), Version(0, 9, 81));
    // The built-in range is not written down, so the store holds only bounds that came from a
    // reply.
    EXPECT_TRUE(store->journal.isEmpty());
    EXPECT_TRUE(notifications.received().isEmpty());
}

struct RangeReply
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    std::string name;
    int status;
    QByteArray body;
    // None: the reply is no usable range, and the stored one applies.
    std::optional<std::pair<Version, Version>> range;
};

// Without this, googletest would show a failing parameter as raw bytes.
std::ostream &operator<<(std::ostream &out, const RangeReply &reply)
{
    return out << reply.name;
}

// Through the fixture each reply gets its own server and store, so no case sees what another one
// stored.
class RangeReplyTest : public UpdatesServiceTest, public ::testing::WithParamInterface<RangeReply>
{
};

TEST_P(RangeReplyTest, AReplyIsTakenWhenItHoldsAUsableRangeAndOtherwiseTheStoredRangeApplies)
{
    const RangeReply &answer = GetParam();
    // These bounds lie apart from both the built-in and the server's usual ones, so falling back
    // to the wrong source would show.
    store->storeObjectLocal(QStringLiteral("MinVersion"), QStringLiteral("0.9.30"));
    store->storeObjectLocal(QStringLiteral("MaxVersion"), QStringLiteral("0.9.70"));
    // Storing the two values wrote journal entries as well. From here on an entry can only come
    // from the service.
    store->journal.clear();
    http.addFault("GET", compatRoute, reply(answer.status, answer.body));

    const auto updates = run();
    runTask(updates->updateSupportedRange());

    // A case without a range expects both stored bounds.
    const auto [min, max] = answer.range.value_or(std::pair{Version(0, 9, 30), Version(0, 9, 70)});
    EXPECT_EQ(updates->minVersion(), min);
    EXPECT_EQ(updates->maxVersion(), max);
    // A range that is taken must also be stored, and a refused one must leave the store untouched.
    // The journal is printed when this fails.
    EXPECT_EQ(store->journal.isEmpty(), !answer.range.has_value()) << store->journal.join(u',').toStdString();
    EXPECT_TRUE(notifications.received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RangeReplyTest,
    ::testing::Values(
        RangeReply{"CaseOfNamesAndVersionSuffixesDoNotMatter", 200,
                   R"({"MINSUPPORTED": "v0.9.21-rc1", "maxsupported": "0.9.91.2", "note": [1, 2]})",
                   std::pair{Version(0, 9, 21), Version(0, 9, 91, 2)}},
        RangeReply{"AcceptedCountsAsSuccess", 202, R"({"minSupported": "0.9.22", "maxSupported": "0.9.92"})",
                   std::pair{Version(0, 9, 22), Version(0, 9, 92)}},
        RangeReply{"ASingleVersionRange", 200, R"({"minSupported": "0.9.50", "maxSupported": "0.9.50"})",
                   std::pair{Version(0, 9, 50), Version(0, 9, 50)}},
        RangeReply{"AnotherStatusWithARange", 500, R"({"minSupported": "0.9.22", "maxSupported": "0.9.92"})", {}},
        RangeReply{"AnHtmlPage", 200, "<html><body>Bad Gateway</body></html>", {}},
        RangeReply{"AnEmptyBody", 200, "", {}},
        RangeReply{"TheLiteralNull", 200, "null", {}},
        RangeReply{"AnArray", 200, R"(["0.9.22", "0.9.92"])", {}},
        RangeReply{"NoUpperBound", 200, R"({"minSupported": "0.9.22"})", {}},
        RangeReply{"ANullLowerBound", 200, R"({"minSupported": null, "maxSupported": "0.9.92"})", {}},
        RangeReply{"BoundsTheWrongWayRound", 200, R"({"minSupported": "0.9.92", "maxSupported": "0.9.22"})", {}},
        RangeReply{"ABoundThatIsNoVersion", 200, R"({"minSupported": "latest", "maxSupported": "0.9.92"})", {}},
        RangeReply{"ABoundOfSixParts", 200, R"({"minSupported": "0.9.2.2.2.2", "maxSupported": "0.9.92"})", {}},
        RangeReply{"ABoundAsANumber", 200, R"({"minSupported": 0.9, "maxSupported": "0.9.92"})", {}}),
    [](const ::testing::TestParamInfo<RangeReply> &param) { return param.param.name; });

TEST_F(UpdatesServiceTest, AFailedSaveOfTheRangeKeepsItForThisRun)
{
    // The range is in use even though it could not be written, and the store's failure must not
    // come out of the task.
    store->failSaves = true;
    const auto updates = run();
    EXPECT_NO_THROW(runTask(updates->updateSupportedRange()));
    EXPECT_EQ(updates->minVersion(), Version(0, 9, 20));
    EXPECT_EQ(updates->maxVersion(), Version(0, 9, 90));
}

TEST_F(UpdatesServiceTest, ReleaseNotesAreAskedForTheGivenVersionInTheInterfaceLanguage)
{
    // Set before the request, as the language is taken from the default locale: de_DE is sent as
    // "de".
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    const UpdateChangelog notes = runTask(run()->getChangelog(Version(1, 2, 3, 4)));
    EXPECT_EQ(notes.name, QStringLiteral("Tavrel 1.2.3.4"));
    EXPECT_EQ(notes.content, QStringLiteral("## Fixes\n- Pages load again."));

    // The server has no notes for this version, but the request is still logged. The version goes
    // out with its three parts, not filled up to four.
    runTask(run()->getChangelog(Version(0, 3, 1)));
    const QList<FakeRequest> asked = requestsTo(changelogRoute);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("version")), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(asked[0].queryValue(QStringLiteral("lang")), QStringLiteral("de"));
    EXPECT_EQ(asked[1].queryValue(QStringLiteral("version")), QStringLiteral("0.3.1"));
    EXPECT_EQ(asked[0].header("User-Agent"), QByteArrayLiteral("Tavrel"));
}

TEST_F(UpdatesServiceTest, WithoutAGivenAddressTheStoredOneIsAskedWhenItIsHttpsOrOnThisMachine)
{
    const QString local = http.baseUrl().toString();
    // Spaces around the address are ignored. The row with a user in it still points at the running
    // server, so a missing request there is the service's own refusal and not an unreachable host.
    const struct
    {
        QString stored;
        bool asked;
    } cases[] = {
        {local, true},
        {QStringLiteral("  ") + local + QStringLiteral(" "), true},
        {QString(local).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost")), true},
        // Plain HTTP off this machine, a user in the address, no address: nobody is asked.
        {QStringLiteral("http://updates.example/"), false},
        {QString(local).replace(QStringLiteral("http://"), QStringLiteral("http://me:secret@")), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        http.clearRequestLog();
        store->storeObjectLocal(QStringLiteral("UpdateServiceAddress"), c.stored);
        // An empty address stands for none given, so the stored one is looked at.
        const UpdateChangelog notes = runTask(run(QUrl())->getChangelog(Version(1, 2, 3, 4)));
        EXPECT_EQ(notes.name, c.asked ? QStringLiteral("Tavrel 1.2.3.4") : QString());
        // The name alone would not do: it is also empty after a request that failed, and here none
        // may be sent.
        EXPECT_EQ(requestsTo(changelogRoute).size(), c.asked ? 1 : 0);
    }
    // A given address wins over the stored one.
    http.clearRequestLog();
    // This stored address would be refused, so notes that arrive prove that the given one was
    // used.
    store->storeObjectLocal(QStringLiteral("UpdateServiceAddress"), QStringLiteral("http://updates.example/"));
    EXPECT_EQ(runTask(run()->getChangelog(Version(1, 2, 3, 4))).name, QStringLiteral("Tavrel 1.2.3.4"));
}

TEST_F(UpdatesServiceTest, FailedReleaseNotesAreTwoEmptyTextsAndNoNotification)
{
    const auto updates = run();
    const auto expectEmpty = [&](const char *what, Version version) {
        SCOPED_TRACE(what);
        const UpdateChangelog notes = runTask(updates->getChangelog(version));
        // A QString can be null or merely empty, and isEmpty() is true for both. Both are asked,
        // because a failure has to give texts that are empty but not null.
        EXPECT_FALSE(notes.name.isNull());
        EXPECT_FALSE(notes.content.isNull());
        EXPECT_TRUE(notes.name.isEmpty());
        EXPECT_TRUE(notes.content.isEmpty());
    };

    expectEmpty("a version without notes (404)", Version(9, 9, 9, 9));
    const struct
    {
        const char *what;
        Fault fault;
    } faults[] = {
        {"a broken body", reply(200, QByteArrayLiteral("{\"name\": \"Tavrel\", \"content\": "))},
        {"the literal null", reply(200, QByteArrayLiteral("null"))},
        {"an HTML page", reply(502, QByteArrayLiteral("<html><body>Bad Gateway</body></html>"))},
        {"no reply", noReply()},
    };
    for (const auto &c : faults) {
        // Takes away the previous round's fault, so that only this one is in place.
        http.clearFaults();
        http.addFault("", changelogRoute, c.fault);
        expectEmpty(c.what, Version(1, 2, 3, 4));
    }
    // With no fault left, the 503 comes from the route's own options.
    http.clearFaults();
    auto down = options(QStringLiteral("0.9.20"), QStringLiteral("0.9.90"));
    down.status = 503;
    routes.setOptions(down);
    expectEmpty("the service is down", Version(1, 2, 3, 4));

    EXPECT_TRUE(notifications.received().isEmpty());
}

TEST(UpdatesLanguage, TheLanguageIsTheInterfaceLocalesTwoLetterCodeOrEnglish)
{
    const struct
    {
        QString locale;
        QString code;
    } cases[] = {
        {QStringLiteral("de_DE"), QStringLiteral("de")},
        {QStringLiteral("pt_BR"), QStringLiteral("pt")},
        {QStringLiteral("zh_Hant_TW"), QStringLiteral("zh")},
        {QStringLiteral("en_US"), QStringLiteral("en")},
        // The C locale, and a language with no two-letter code (Hawaiian).
        {QStringLiteral("C"), QStringLiteral("en")},
        {QStringLiteral("haw_US"), QStringLiteral("en")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.toStdString());
        // The function takes no locale and goes by the default one, so each row sets that first.
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(UpdatesService::uiLanguageCode(), c.code);
    }
    // There is no fixture here to put the locale back.
    QLocale::setDefault(QLocale::c());
}

TEST(UpdatesServiceWithoutAddress, AsksNobodyAndKeepsTheStoredRange)
{
    auto store = std::make_shared<MemorySettingsStore>();
    // Only the lower bound is stored. The upper one stays at the built-in 0.9.81, so the stored
    // bounds are applied one by one, unlike those of a reply.
    store->storeObjectLocal(QStringLiteral("MinVersion"), QStringLiteral("0.9.30"));
    store->journal.clear();
    // The built-in address, which is empty, one without a scheme, and one whose scheme is not HTTP
    // or HTTPS.
    for (const QUrl &address : {UpdatesService::defaultServiceAddress(), QUrl(QStringLiteral("not an address")),
                                QUrl(QStringLiteral("ftp://updates.example/"))}) {
        SCOPED_TRACE(address.toString().toStdString());
        StubUpdatesService updates(std::make_shared<VersionedPlatform>(), store, address);

        // Nothing goes on the wire: each call is complete by the time it returns.
        QCoro::Task<> range = updates.updateSupportedRange();
        EXPECT_TRUE(range.isReady());
        EXPECT_EQ(updates.minVersion(), Version(0, 9, 30));
        EXPECT_EQ(updates.maxVersion(), Version(0, 9, 81));

        QCoro::Task<UpdateChangelog> notes = updates.getChangelog(Version(1, 2, 3, 4));
        ASSERT_TRUE(notes.isReady());
        // The task is moved in, since a QCoro task cannot be copied.
        EXPECT_EQ(runTask(std::move(notes)), (UpdateChangelog{QStringLiteral(""), QStringLiteral("")}));
        EXPECT_FALSE(runTask(updates.checkForUpdates()).result);
    }
    EXPECT_TRUE(UpdatesService::defaultServiceAddress().isEmpty());
    // Falling back to the stored bound only reads the store and writes nothing back.
    EXPECT_TRUE(store->journal.isEmpty());
}

TEST(UpdatesServiceRegistration, TheContainerGivesTheStubWithTheProgramsAddress)
{
    Service::buildServices();
    const auto updates = Service::resolve<UpdatesService>();
    ASSERT_TRUE(std::dynamic_pointer_cast<StubUpdatesService>(updates));
    EXPECT_FALSE(updates->canAutoUpdate());
    // The program's own address is empty, so there is no request to wait for and the range stays
    // the built-in one.
    QCoro::Task<> range = updates->updateSupportedRange();
    EXPECT_TRUE(range.isReady());
    EXPECT_EQ(updates->minVersion(), Version(0, 9, 10));
    EXPECT_EQ(updates->maxVersion(), Version(0, 9, 81));
    const UpdateResult install = runTask(updates->downloadAndInstall({}, {}));
    EXPECT_EQ(install, (UpdateResult{false, -1, QStringLiteral("Stub")}));
    // The container is shared by the whole process, so it is taken down for the next test that
    // builds one.
    Service::resetForTesting();
}

TEST(UpdateRecords, CheckResultsWriteTheirOwnMembersFirstAndReadWithoutRegardToCase)
{
    CheckForUpdatesResult found;
    found.result = true;
    found.target = Version(1, 3, 0, 0);
    found.link = QStringLiteral("https://example.org/tavrel");
    // The text is compared byte for byte, so the order counts: target and link before the result
    // fields. An error message that was not set is written as null and not left out.
    EXPECT_EQ(Json::write(found), QByteArray(R"({"target":"1.3.0.0","link":"https://example.org/tavrel",)"
                                             R"("result":true,"errorCode":0,"errorMessage":null})"));

    // Reading is more lenient than writing: names match in any case, the quoted "7" is taken as
    // the number 7, and a null target gives none.
    const auto read = Json::read<CheckForUpdatesResult>(
        QByteArrayView(R"({"RESULT": false, "ErrorCode": "7", "errormessage": "Hash mismatch.", "Target": null})"));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_FALSE(read->result);
    EXPECT_EQ(read->errorCode, 7);
    EXPECT_EQ(read->errorMessage, QStringLiteral("Hash mismatch."));
    EXPECT_FALSE(read->target.has_value());

    // Members the reply lacks stay absent.
    const auto partial = Json::read<UpdateChangelog>(QByteArrayView(R"({"Name": "Tavrel 1.3"})"));
    ASSERT_TRUE(partial.ok());
    EXPECT_EQ(partial->name, QStringLiteral("Tavrel 1.3"));
    EXPECT_TRUE(partial->content.isNull());
    // A version keeps the number of parts it was made with, and a bound that is not set is written
    // as null.
    EXPECT_EQ(Json::write(VersionSupportedRange{Version(0, 9, 10), std::nullopt}),
              QByteArray(R"({"minSupported":"0.9.10","maxSupported":null})"));
}

} // namespace
