/*
 * Reads sample replies about the background worker, database cleaning and archive deletion into
 * their records. Numbers and flags may arrive as JSON numbers or strings, and flags also as
 * booleans, so the readers accept several forms but not values that do not fit. The first test
 * covers both sides of that for one record; the second takes a typical reply for each of the
 * others and writes a sparse one back.
 */
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/DatabaseCleanResult.h"
#include "Shared/Models/Main/DeleteArchiveResult.h"
#include "Shared/Models/Main/ShinobuRescan.h"
#include "Shared/Models/Main/ShinobuStatus.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models::Main;
namespace Json = Tavrel::Shared::Json;

TEST(WorkerRecordsTest, WorkerStatusInTheFormsServersSend)
{
    struct Case
    {
        const char *json;
        bool alive;
        int pid;
    };
    // The flag comes as 1, true or "0" and the pid as "4242" or 4242, and each form must give the
    // same C++ value. A pid that is absent reads as 0.
    const Case cases[] = {
        {R"({"operation": "shinobu_status", "success": 1, "is_alive": 1, "pid": "4242"})", true, 4242},
        {R"({"is_alive": true, "pid": 4242})", true, 4242},
        {R"({"is_alive": "0", "pid": 0})", false, 0},
        // No pid: the settings page shows the state as unknown even though the worker says it lives.
        {R"({"is_alive": 1})", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto status = Json::read<ShinobuStatus>(QByteArrayView(c.json));
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        EXPECT_EQ(status->is_alive, c.alive);
        EXPECT_EQ(status->pid, c.pid);
    }
    // A present but unusable value is an error, unlike an absent one: turning null into false or
    // "none" into 0 would look like a real report about the worker.
    for (const char *json : {R"({"is_alive": null})", R"({"pid": "none"})", R"({"pid": 1.5})", "null"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(Json::read<ShinobuStatus>(QByteArrayView(json)).ok());
    }
}

TEST(WorkerRecordsTest, RescanCleanAndDeletion)
{
    const auto rescan = Json::read<ShinobuRescan>(
        QByteArrayView(R"({"operation": "shinobu_rescan", "success": 1, "new_pid": "777"})"));
    ASSERT_TRUE(rescan.ok());
    EXPECT_EQ(rescan->new_pid, 777);
    EXPECT_TRUE(rescan->success);

    const auto clean = Json::read<DatabaseCleanResult>(
        QByteArrayView(R"({"operation": "clean_database", "success": 1, "deleted": 3, "unlinked": "2"})"));
    ASSERT_TRUE(clean.ok());
    EXPECT_EQ(clean->deleted, 3);
    EXPECT_EQ(clean->unlinked, 2);

    const auto deleted = Json::read<DeleteArchiveResult>(QByteArrayView(
        R"({"operation": "delete_archive", "id": "abc", "filename": "/home/koyomi/lanraragi/content/a.zip",
            "success": 1})"));
    ASSERT_TRUE(deleted.ok());
    EXPECT_EQ(deleted->id, QStringLiteral("abc"));
    EXPECT_EQ(deleted->filename, QStringLiteral("/home/koyomi/lanraragi/content/a.zip"));
    EXPECT_TRUE(deleted->success);

    const auto bare = Json::read<DeleteArchiveResult>(QByteArrayView(R"({"success": 1})"));
    ASSERT_TRUE(bare.ok());
    // Absent texts stay null instead of becoming empty, and that difference survives writing: they
    // come out as null, not as "".
    EXPECT_TRUE(bare->id.isNull());
    EXPECT_TRUE(bare->filename.isNull());
    // The flag was read from the number 1 but is written as the string "1". The record's own
    // members come before operation, success and error.
    EXPECT_EQ(Json::write(bare.value()),
              QByteArray(R"({"id":null,"filename":null,"operation":null,"success":"1","error":null})"));
}
