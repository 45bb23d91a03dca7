/*
 * Tests that JSON reads do not disturb each other, whether they overlap on several threads or one
 * starts inside another. Each pooled run writes chapter lists, reads them back and reports one
 * bool, and the nesting test lets a record's after-read step decode JSON held in its own string
 * member.
 */
#include "Shared/Extensions/PoolTask.h"
#include "tests/Shared/Json/JsonTestRecords.h"

#include "Shared/Json/Json.h"

#include <gtest/gtest.h>

using namespace Tavrel::Testing;
using Tavrel::Shared::Extensions::PoolTask;
namespace Json = Tavrel::Shared::Json;

namespace {

// A record whose after-read step reads JSON of its own while the outer document is still being read.
struct Nesting
{
    QString inner;
    int innerCount = -1;

    // A count of -1 means this step did not run and -2 that the inner read failed, so a failing
    // test shows which of the two happened.
    void onDeserialized()
    {
        auto nested = Json::read<Chapter>(inner.toUtf8());
        innerCount = nested.ok() ? nested->page : -2;
    }

    static const Json::Fields<Nesting> &jsonFields()
    {
        static const Json::Fields<Nesting> fields{Json::field("inner", &Nesting::inner)};
        return fields;
    }
};

QByteArray chapters(int count, int seed)
{
    QList<Chapter> list;
    for (int i = 0; i < count; ++i)
        list.append(Chapter{QStringLiteral("chapter %1").arg(seed * 1000 + i), seed * 1000 + i});
    return Json::write(list);
}

} // namespace

TEST(JsonThreadsTest, DocumentsDecodeOnSeveralThreadsAtOnce)
{
    QList<QFuture<bool>> runs;
    for (int seed = 0; seed < 8; ++seed) {
        runs.append(PoolTask::run([seed] {
            bool ok = true;
            for (int round = 0; round < 20; ++round) {
                // Sizes that differ from round to round make the thread's parser grow while others parse.
                const int count = 10 + (round * 37 + seed * 11) % 400;
                auto result = Json::read<QList<Chapter>>(chapters(count, seed));
                // Pages start at seed * 1000: with seed 2 and round 1 the count is 10 + 59 = 69
                // and the last page 2068. Counts stay below 410, which keeps the seeds' page
                // ranges apart, so data from another run would show.
                ok = ok && result.ok() && result->size() == count && result->last().page == seed * 1000 + count - 1;
            }
            return ok;
        }));
    }
    for (QFuture<bool> &run : runs)
        EXPECT_TRUE(run.result());
}

TEST(JsonThreadsTest, AReadInsideAReadGetsItsOwnParser)
{
    auto result = Json::read<QList<Nesting>>(QByteArrayView(R"([{"inner": "{\"page\": 7}"}, {"inner": "{\"page\": 8}"}])"));
    ASSERT_TRUE(result.ok()) << result.error().toStdString();
    ASSERT_EQ(result->size(), 2);
    EXPECT_EQ(result->at(0).innerCount, 7);
    EXPECT_EQ(result->at(1).innerCount, 8);
    EXPECT_EQ(result->at(1).inner, QStringLiteral("{\"page\": 8}"));
}
