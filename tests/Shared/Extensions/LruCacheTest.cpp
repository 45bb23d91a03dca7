/*
 * Checks an LRU cache's order of use, its limits on entry count and total bytes, its expiry times
 * and its behaviour under several threads. Most tests use string keys and byte array values, with
 * byteOptions supplying a size function. The order is read back through keys(), which lists the
 * most recently used first, and evictions() tells how many entries were pushed out. Expiry is
 * driven by a TestClock, so the tests can stand one nanosecond either side of a deadline.
 */
#include "Shared/Extensions/LruCache.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace Tavrel::Shared::Extensions;
using namespace std::chrono_literals;

namespace {

using Bytes = LruCache<QString, QByteArray>;

// A clock that moves only when the test moves it.
struct TestClock
{
    Bytes::Clock::time_point now{};
    // The function reads now through this, so the clock must stay in place for as long as the
    // cache uses it.
    std::function<Bytes::Clock::time_point()> function()
    {
        return [this] { return now; };
    }
};

// A memoryLimit of 0 leaves the total unbounded. Sizes count the value's bytes only, not the
// key's.
Bytes::Options byteOptions(qsizetype capacity, qsizetype evictionCount, qint64 memoryLimit = 0)
{
    Bytes::Options options;
    options.capacity = capacity;
    options.evictionCount = evictionCount;
    options.memoryLimit = memoryLimit;
    options.sizeOf = [](const QByteArray &bytes) { return static_cast<qint64>(bytes.size()); };
    return options;
}

QString key(int i)
{
    return QStringLiteral("k%1").arg(i);
}

TEST(LruCache, DropsTheLeastRecentlyUsedAndReadingCountsAsUse)
{
    Bytes cache(byteOptions(4, 1));
    for (int i = 0; i < 4; ++i)
        cache.insert(key(i), QByteArray(1, char('a' + i)));
    // Inserting leaves the order k3, k2, k1, k0; this read moves k0 to the front, which makes k1
    // the next to go.
    ASSERT_EQ(cache.get(key(0)), QByteArray("a"));
    // contains() only looks.
    EXPECT_TRUE(cache.contains(key(1)));
    EXPECT_EQ(cache.keys(), (QStringList{key(0), key(3), key(2), key(1)}));

    cache.insert(key(4), "e");
    EXPECT_EQ(cache.keys(), (QStringList{key(4), key(0), key(3), key(2)}));
    EXPECT_FALSE(cache.get(key(1)).has_value());
    EXPECT_EQ(cache.evictions(), 1);

    // Replacing a key makes it the most recent without growing the cache or evicting.
    cache.insert(key(2), "C");
    EXPECT_EQ(cache.keys(), (QStringList{key(2), key(4), key(0), key(3)}));
    EXPECT_EQ(cache.get(key(2)), QByteArray("C"));
    EXPECT_EQ(cache.evictions(), 1);
}

TEST(LruCache, AFullCacheDropsItsEvictionCountAtOnce)
{
    struct Case
    {
        const char *what;
        qsizetype capacity;
        qsizetype evictionCount;
    };
    // The image service's three caches, and the edges of the rule.
    const Case cases[] = {
        {"pages", 1000, 25},
        {"sizes", 10000, 100},
        {"thumbnails", 5000, 100},
        {"one at a time", 3, 1},
        {"all at once", 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes cache(byteOptions(c.capacity, c.evictionCount));
        for (int i = 0; i < c.capacity; ++i)
            cache.insert(key(i), "x");
        ASSERT_EQ(cache.count(), c.capacity);
        EXPECT_EQ(cache.evictions(), 0);

        cache.insert(QStringLiteral("new"), "y");
        // The batch goes before the new entry is added: for pages, 1000 - 25 + 1 = 976.
        EXPECT_EQ(cache.count(), c.capacity - c.evictionCount + 1);
        EXPECT_EQ(cache.evictions(), c.evictionCount);
        // The oldest went, the next oldest stayed, the newest is in.
        EXPECT_FALSE(cache.contains(key(0)));
        // With 25 dropped, k24 is the last to go and k25 the first to stay. When the whole
        // capacity is dropped no old entry stays, hence the condition below.
        EXPECT_FALSE(cache.contains(key(static_cast<int>(c.evictionCount) - 1)));
        if (c.evictionCount < c.capacity) {
            EXPECT_TRUE(cache.contains(key(static_cast<int>(c.evictionCount))));
        }
        EXPECT_TRUE(cache.contains(QStringLiteral("new")));
    }
}

TEST(LruCache, TheMemoryLimitDropsSingleOldEntriesUntilTheNewOneFits)
{
    Bytes cache(byteOptions(100, 25, 100));
    cache.insert(QStringLiteral("a"), QByteArray(40, 'a'));
    cache.insert(QStringLiteral("b"), QByteArray(40, 'b'));
    cache.insert(QStringLiteral("c"), QByteArray(20, 'c'));
    // Exactly at the limit is still allowed, so nothing has been dropped yet.
    EXPECT_EQ(cache.totalSize(), 100);

    // 30 more bytes: "a" alone is enough room (not the 25 of a full cache).
    cache.insert(QStringLiteral("d"), QByteArray(30, 'd'));
    EXPECT_EQ(cache.keys(), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b")}));
    // Adding 30 to 100 would make 130; dropping the 40 bytes of "a" brings it to 90.
    EXPECT_EQ(cache.totalSize(), 90);

    // 75 bytes need "b" and "c" gone.
    cache.insert(QStringLiteral("e"), QByteArray(70, 'e'));
    EXPECT_EQ(cache.keys(), (QStringList{QStringLiteral("e"), QStringLiteral("d")}));
    // The new value has 70 bytes: 90 + 70 = 160, less 40 for "b" is 120, less 20 for "c" is
    // exactly 100, which fits.
    EXPECT_EQ(cache.totalSize(), 100);
    EXPECT_EQ(cache.evictions(), 3);

    // Replacing counts the new size only.
    cache.insert(QStringLiteral("d"), QByteArray(10, 'D'));
    // The old 30 bytes of "d" are taken off before the new 10 are added: 100 - 30 + 10 = 80.
    EXPECT_EQ(cache.totalSize(), 80);

    // Larger than the whole limit: not stored, and the older value under its key is not served either.
    EXPECT_FALSE(cache.insert(QStringLiteral("d"), QByteArray(101, 'x')));
    EXPECT_FALSE(cache.contains(QStringLiteral("d")));
    EXPECT_TRUE(cache.contains(QStringLiteral("e")));
    // The refused insert also took out the 10 bytes stored under "d", leaving the 70 of "e".
    EXPECT_EQ(cache.totalSize(), 70);

    cache.remove(QStringLiteral("e"));
    EXPECT_EQ(cache.totalSize(), 0);
    EXPECT_EQ(cache.count(), 0);
}

TEST(LruCache, EntriesExpireAfterTheirTimeToLive)
{
    TestClock clock;
    Bytes::Options options = byteOptions(10, 1);
    options.timeToLive = 15min;
    options.clock = clock.function();
    Bytes cache(options);

    // Without a third argument an entry gets the 15 minutes from the options; nullopt means it
    // does not expire, and a duration replaces the default.
    cache.insert(QStringLiteral("page"), "bytes");
    cache.insert(QStringLiteral("kept"), "forever", std::nullopt);
    cache.insert(QStringLiteral("short"), "briefly", 1s);

    clock.now += 1s - 1ns;
    EXPECT_TRUE(cache.get(QStringLiteral("short")).has_value());
    // The end is exclusive: at exactly one second the entry counts as expired.
    clock.now += 1ns;
    EXPECT_FALSE(cache.contains(QStringLiteral("short")));
    EXPECT_FALSE(cache.get(QStringLiteral("short")).has_value());

    // Reading does not extend the life: it runs from the store.
    clock.now = Bytes::Clock::time_point{} + 15min - 1ns;
    EXPECT_EQ(cache.get(QStringLiteral("page")), QByteArray("bytes"));
    clock.now += 1ns;
    EXPECT_FALSE(cache.get(QStringLiteral("page")).has_value());
    // Expired entries do not linger in the count once they have been asked for; only "kept" is
    // left.
    EXPECT_EQ(cache.count(), 1);

    clock.now += 24h * 365;
    EXPECT_EQ(cache.get(QStringLiteral("kept")), QByteArray("forever"));

    // Storing again starts a new life.
    cache.insert(QStringLiteral("page"), "again");
    // Within the 15 minutes of the second insert, though the first one's life ended long ago.
    clock.now += 14min;
    EXPECT_EQ(cache.get(QStringLiteral("page")), QByteArray("again"));
}

// By age alone, a full cache with an eviction count of 2 would drop k0 and k1. Removing the
// expired k1 already makes room, so k0 stays, and the removal does not count as an eviction.
TEST(LruCache, AFullCacheLetsExpiredEntriesGoBeforeLiveOnes)
{
    TestClock clock;
    Bytes::Options options = byteOptions(4, 2);
    options.clock = clock.function();
    Bytes cache(options);
    cache.insert(key(0), "live", std::nullopt);
    cache.insert(key(1), "dies", 1min);
    cache.insert(key(2), "live", std::nullopt);
    cache.insert(key(3), "live", std::nullopt);
    clock.now += 2min;

    cache.insert(key(4), "new", std::nullopt);
    EXPECT_EQ(cache.keys(), (QStringList{key(4), key(3), key(2), key(0)}));
    EXPECT_EQ(cache.evictions(), 0);
}

TEST(LruCache, ValuesWithoutAMemoryLimitAndClearing)
{
    LruCache<QString, QSize>::Options options;
    options.capacity = 3;
    LruCache<QString, QSize> sizes(options);
    sizes.insert(QStringLiteral("p1"), QSize(800, 1200));
    // A default QSize is invalid, yet it must come back as a stored value and not look like a
    // miss.
    sizes.insert(QStringLiteral("p2"), QSize());
    EXPECT_EQ(sizes.get(QStringLiteral("p1")), QSize(800, 1200));
    EXPECT_EQ(sizes.get(QStringLiteral("p2")), QSize()) << "an unknown size is a value like any other";
    // No size function was given, so entries add nothing to the total.
    EXPECT_EQ(sizes.totalSize(), 0);
    sizes.clear();
    EXPECT_EQ(sizes.count(), 0);
    EXPECT_FALSE(sizes.get(QStringLiteral("p1")).has_value());
}

TEST(LruCache, ManyThreadsKeepItsBoundsAndBooks)
{
    Bytes cache(byteOptions(64, 8, 2000));
    std::atomic<int> wrongValues{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&cache, &wrongValues, t] {
            for (int i = 0; i < 5000; ++i) {
                // 7 has no common factor with 200, so each thread passes through all 200 keys,
                // about three times what the cache can hold, and keeps evicting while others read.
                const int k = (i * 7 + t) % 200;
                if (i % 3 == 0) {
                    // Length and letter follow from the key, so a reader can check a value without
                    // knowing who stored it: key 123 has 24 bytes of 't'.
                    cache.insert(key(k), QByteArray(k % 50 + 1, char('a' + k % 26)));
                } else if (const auto value = cache.get(key(k))) {
                    if (value->size() != k % 50 + 1 || value->at(0) != char('a' + k % 26))
                        ++wrongValues;
                }
            }
        });
    }
    // Joined before the checks, so that the count, the keys and the total describe one settled
    // state.
    for (auto &worker : workers)
        worker.join();

    EXPECT_EQ(wrongValues.load(), 0);
    EXPECT_LE(cache.count(), 64);
    EXPECT_LE(cache.totalSize(), 2000);
    qint64 sum = 0;
    // A listed key without a value would add 0 and make the sum fall short of the cache's own
    // total.
    for (const QString &k : cache.keys())
        sum += cache.get(k).value_or(QByteArray()).size();
    EXPECT_EQ(sum, cache.totalSize());
}

} // namespace
