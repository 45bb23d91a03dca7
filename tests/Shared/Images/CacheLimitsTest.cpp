/*
 * Pins the capacity, eviction batch, memory limit and lifetime of the image service's page,
 * thumbnail and size caches. The two byte caches run through the same parameterised tests: a row
 * reaches its cache through a function on a fresh service and carries the numbers that cache must
 * show. Expiry and the size cache's eviction are tested on caches built from the service's own
 * option functions, with the clock replaced by a local variable, so time moves without waiting.
 * Entries go straight into the caches, with no download behind them.
 */
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/StubFilesService.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

using namespace Tavrel::Shared::Services;
using namespace std::chrono_literals;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// One of the service's byte caches with the limits it must keep.
struct ByteCacheLimits
{
    const char *name;
    std::function<ImagesService::BytesCache &(ImagesService &)> cache;
    qsizetype capacity;
    // Entries removed together when an insert finds the cache at capacity, not the number removed
    // for the memory limit.
    qsizetype dropped;
    qint64 memoryLimit;
};

void PrintTo(const ByteCacheLimits &row, std::ostream *out)
{
    *out << row.name;
}

class ByteCacheLimitsTest : public ::testing::TestWithParam<ByteCacheLimits>
{
protected:
    // Memory only: the limits are those of the memory caches.
    std::shared_ptr<ImagesService> m_images =
        std::make_shared<ImagesService>(std::make_shared<StubFilesService>(), nullptr);
    ImagesService::BytesCache &cache() { return GetParam().cache(*m_images); }

    static QString key(qsizetype i) { return QStringLiteral("key %1").arg(i); }
};

TEST_P(ByteCacheLimitsTest, AFullCacheDropsItsLeastRecentlyUsedInOneGo)
{
    const ByteCacheLimits limits = GetParam();
    for (qsizetype i = 0; i < limits.capacity; ++i)
        ASSERT_TRUE(cache().insert(key(i), ImagesService::CachedBytes{QByteArray(8, 'x'), 0}));
    EXPECT_EQ(cache().count(), limits.capacity);
    EXPECT_EQ(cache().evictions(), 0);
    // The oldest entry was just used, so the next ones go instead.
    ASSERT_TRUE(cache().get(key(0)));

    ASSERT_TRUE(cache().insert(key(limits.capacity), ImagesService::CachedBytes{QByteArray(8, 'x'), 0}));
    // For the page row this is 1000 - 25 + 1 = 976, for the thumbnail row 5000 - 100 + 1 = 4901:
    // the new entry goes in after the batch is dropped.
    EXPECT_EQ(cache().count(), limits.capacity - limits.dropped + 1);
    EXPECT_EQ(cache().evictions(), limits.dropped);
    EXPECT_TRUE(cache().contains(key(0)));
    EXPECT_FALSE(cache().contains(key(1)));
    // Reading key 0 moved it to the recent end, so the page row loses keys 1 to 25 instead of 0 to
    // 24, and key 26 is the oldest one left untouched.
    EXPECT_FALSE(cache().contains(key(limits.dropped)));
    EXPECT_TRUE(cache().contains(key(limits.dropped + 1)));
}

TEST_P(ByteCacheLimitsTest, TheMemoryLimitCountsByteLengthsAndDropsSingleEntries)
{
    const ByteCacheLimits limits = GetParam();
    // One buffer shared by every entry: the cache counts each entry's length, the process holds it once.
    const QByteArray mebibyte(MiB, 'p');
    // 512 entries for the page row and 128 for the thumbnail row, both far below the entry
    // capacity, so only the memory limit can cause the eviction below.
    const qsizetype fit = limits.memoryLimit / MiB;
    for (qsizetype i = 0; i < fit; ++i)
        ASSERT_TRUE(cache().insert(key(i), ImagesService::CachedBytes{mebibyte, 0}));
    EXPECT_EQ(cache().totalSize(), limits.memoryLimit);
    EXPECT_EQ(cache().count(), fit);

    // One byte over the limit costs exactly the least recently used entry.
    ASSERT_TRUE(cache().insert(QStringLiteral("one byte"), ImagesService::CachedBytes{QByteArray(1, 'b'), 0}));
    EXPECT_EQ(cache().count(), fit);
    EXPECT_FALSE(cache().contains(key(0)));
    EXPECT_TRUE(cache().contains(key(1)));
    EXPECT_EQ(cache().totalSize(), limits.memoryLimit - MiB + 1);
}

TEST_P(ByteCacheLimitsTest, EntriesExpireFifteenMinutesAfterTheyWereStored)
{
    // The service's settings, on a clock the test moves.
    auto now = ImagesService::BytesCache::Clock::time_point{};
    // Comparing with a std::string compares the text; two plain char pointers would compare
    // addresses.
    ImagesService::BytesCache::Options options = GetParam().name == std::string("page")
        ? ImagesService::pageCacheOptions()
        : ImagesService::thumbnailCacheOptions();
    // The lambda holds a reference, so now has to be declared before the cache and outlive it.
    options.clock = [&now] { return now; };
    ImagesService::BytesCache cache(options);

    cache.insert(QStringLiteral("a"), ImagesService::CachedBytes{"bytes", 1});
    // The entry is still served at 14:59.999 and gone at exactly 15:00. The first read does not
    // extend its life, since time counts from the insert.
    now += 15min - 1ms;
    EXPECT_TRUE(cache.get(QStringLiteral("a")));
    now += 1ms;
    EXPECT_FALSE(cache.get(QStringLiteral("a")));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ByteCacheLimitsTest,
    ::testing::Values(ByteCacheLimits{"page", [](ImagesService &i) -> auto & { return i.pageCache(); }, 1000, 25,
                                      512 * MiB},
                      ByteCacheLimits{"thumbnail", [](ImagesService &i) -> auto & { return i.thumbnailCache(); },
                                      5000, 100, 128 * MiB}),
    [](const ::testing::TestParamInfo<ByteCacheLimits> &row) { return std::string(row.param.name); });

TEST(SizeCacheLimitsTest, TenThousandSizesThenAHundredGoAndNoneExpires)
{
    auto now = ImagesService::SizeCache::Clock::time_point{};
    ImagesService::SizeCache::Options options = ImagesService::sizeCacheOptions();
    options.clock = [&now] { return now; };
    ImagesService::SizeCache cache(options);

    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(cache.insert(QString::number(i), QSize(i, i)));
    EXPECT_EQ(cache.count(), 10000);
    cache.insert(QStringLiteral("one more"), QSize(1, 1));
    // 10000 - 100 + 1 = 9901. Nothing was read in between, so insertion order decides and the keys
    // "0" to "99" go.
    EXPECT_EQ(cache.count(), 9901);
    EXPECT_FALSE(cache.contains(QStringLiteral("99")));
    EXPECT_TRUE(cache.contains(QStringLiteral("100")));

    now += std::chrono::hours(24 * 365);
    EXPECT_EQ(cache.get(QStringLiteral("100")), QSize(100, 100));
    EXPECT_EQ(cache.count(), 9901);

    // The service's own cache has the same settings.
    auto images = std::make_shared<ImagesService>(std::make_shared<StubFilesService>(), nullptr);
    EXPECT_EQ(images->sizeCache().options().capacity, 10000);
    EXPECT_EQ(images->sizeCache().options().evictionCount, 100);
    EXPECT_EQ(images->sizeCache().options().memoryLimit, 0);
    EXPECT_FALSE(images->sizeCache().options().timeToLive);
}

} // namespace
