/*
 * Checks how replies of the server decode into the result models, from bare error replies to job
 * statuses with members of varying type. decode() reads a literal and records a failure if the
 * read fails; replies that must be refused go to Json::read directly, since decode() would fail
 * the test.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/GenericApiResult.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/MinionStatus.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models::Main;
namespace Json = Tavrel::Shared::Json;

namespace {

// A failed read is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value. The caller then gets a default T and goes on with its own checks.
template<typename T>
T decode(const char *json)
{
    auto result = Json::read<T>(QByteArrayView(json));
    EXPECT_TRUE(result.ok()) << result.error().toStdString() << " in " << json;
    return result.ok() ? result.take() : T();
}

} // namespace

TEST(ApiResultsTest, AnErrorReplyWithOnlyAnErrorDecodes)
{
    // The entity in the text is decoded on reading, so &#39; becomes an apostrophe. Members
    // missing from the reply keep their defaults.
    const auto result = decode<GenericApiResult>(R"({"error": "This ID doesn&#39;t exist on the server."})");
    EXPECT_TRUE(result.operation.isNull());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, QStringLiteral("This ID doesn't exist on the server."));

    // The key here is errors, not error; the read skips it and passes, and error stays null.
    const auto openApi = decode<GenericApiResult>(
        R"({"errors": [{"message": "Unauthorized", "path": "/security/0/api_key"}], "status": 401})");
    EXPECT_TRUE(openApi.error.isNull());

    const auto done = decode<GenericApiResult>(R"({"operation": "add_toc", "success": 1, "successMessage": "ok"})");
    EXPECT_EQ(done.operation, QStringLiteral("add_toc"));
    EXPECT_TRUE(done.success);
    EXPECT_TRUE(decode<GenericApiResult>(R"({"success": "1"})").success);
    EXPECT_FALSE(decode<GenericApiResult>(R"({"success": 0})").success);

    // success takes 1, 0 and "1", but neither null nor an object; operation must be a string, and
    // the reply itself an object.
    for (const char *json : {R"({"success": null})", R"({"success": {}})", R"({"operation": 1})", "[]"}) {
        SCOPED_TRACE(json);
        EXPECT_TRUE(Json::read<GenericApiResult>(QByteArrayView(json)).failed());
    }
}

TEST(ApiResultsTest, AJobReplyListsItsOwnMemberFirst)
{
    const auto job = decode<MinionJob>(R"({"job": "42", "operation": "regen_thumbnails", "success": 1})");
    EXPECT_EQ(job.job, 42);
    EXPECT_EQ(job.operation, QStringLiteral("regen_thumbnails"));
    EXPECT_TRUE(job.success);
    EXPECT_EQ(decode<MinionJob>(R"({"operation": "x"})").job, 0);
    EXPECT_TRUE(Json::read<MinionJob>(QByteArrayView(R"({"job": "forty-two"})")).failed());

    // The job number came as a string and leaves as a number, while success came as the number 1
    // and leaves as the string "1".
    EXPECT_EQ(Json::write(job), QByteArray(R"({"job":42,"operation":"regen_thumbnails","success":"1","error":null})"));
}

TEST(ApiResultsTest, AJobStatusKeepsItsUntypedMembersAsTheyCame)
{
    const auto status = decode<MinionStatus>(R"({
        "args": ["/tmp/x", "1"], "attempts": 1, "children": [], "created": "2024-01-01T00:00:00Z",
        "delayed": "2024-01-01T00:00:00Z", "expires": null, "finished": "2024-01-01T00:00:05Z", "id": 12, "lax": 0,
        "notes": {"1": "processed", "total_pages": 3, "id": "abc"}, "parents": [4, "x"], "priority": 0,
        "queue": "default", "result": {"success": 1, "message": "done"}, "retried": null, "retries": 0,
        "started": "2024-01-01T00:00:01Z", "state": "finished", "task": "page_thumbnails",
        "time": "2024-01-01T00:00:06Z", "worker": 3})");
    EXPECT_EQ(status.state, QStringLiteral("finished"));
    EXPECT_EQ(status.task, QStringLiteral("page_thumbnails"));
    EXPECT_EQ(status.args, (QStringList{QStringLiteral("/tmp/x"), QStringLiteral("1")}));
    EXPECT_EQ(status.id, 12);
    EXPECT_EQ(status.worker, 3);
    EXPECT_TRUE(status.expires.isNull());
    EXPECT_EQ(status.notes.toQJsonValue().toObject().value(QStringLiteral("total_pages")).toInt(), 3);
    // json() gives the value as JSON text without the blanks of the input, and a string, as in
    // parents below, keeps its quotes.
    EXPECT_EQ(status.result.json(), QByteArray(R"({"success":1,"message":"done"})"));
    ASSERT_EQ(status.parents.size(), 2);
    EXPECT_EQ(status.parents[1].json(), QByteArray("\"x\""));

    // An explicit null and a missing key both leave the optional empty, so neither can be mistaken
    // for a worker numbered 0.
    EXPECT_FALSE(decode<MinionStatus>(R"({"state": "active", "worker": null})").worker.has_value());
    EXPECT_FALSE(decode<MinionStatus>(R"({"state": "active"})").worker.has_value());
    for (const char *result : {"[1, 2]", "17", "\"text\"", "true"}) {
        SCOPED_TRACE(result);
        // The joined string is a temporary that lives until the whole expression ends, so the
        // pointer stays valid while decode() runs.
        const auto kept = decode<MinionStatus>((std::string(R"({"result": )") + result + "}").c_str());
        EXPECT_EQ(kept.result.json(), Json::read<Json::AnyValue>(QByteArrayView(result))->json());
    }

    // The short status a server gives without a key.
    const auto brief = decode<MinionStatus>(R"({"task": "build_stat_hashes", "state": "failed", "notes": {},
                                               "error": "boom"})");
    EXPECT_EQ(brief.state, QStringLiteral("failed"));
    EXPECT_EQ(brief.error.toQJsonValue().toString(), QStringLiteral("boom"));
    EXPECT_TRUE(status.error.isNull());

    // Only the untyped members take any kind of value: state must be a string and args a list.
    EXPECT_TRUE(Json::read<MinionStatus>(QByteArrayView(R"({"state": 1})")).failed());
    EXPECT_TRUE(Json::read<MinionStatus>(QByteArrayView(R"({"args": "x"})")).failed());
}
