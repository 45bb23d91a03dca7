/*
 * Checks how the archives service loads a library through its cache: three files for index, tags
 * and namespaces, valid while the profile's stamp is at most a day old. Many tests follow one
 * path: a first reload fills the cache, then the files, the clock or the fake server are changed
 * and the request log is cleared, and a second reload is judged by its requests and the index it
 * leaves. Time is m_now, moved by hand. Other tests cover damaged files, caches decoded ahead,
 * overtaken and failed reloads, malformed ids and lookups of single archives.
 */
#include "tests/Shared/Archives/ArchivesFixture.h"

#include "Shared/Models/Main/TagStats.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Messages::NotificationSeverity;
using Tavrel::Tools::Fault;

namespace {

using ArchivesCacheTest = ArchivesFixture;

// Two tag lists are compared through their JSON text, which covers every member that is written
// and shows the difference when a check fails.
QByteArray tagsText(const QList<Models::Main::TagStats> &tags)
{
    return Json::write(tags);
}

// Files under the folder other than the three cache files.
QStringList strayFiles(const QString &folder)
{
    QStringList found;
    // Hidden files and subfolders are searched as well, so that a leftover does not escape by its
    // name or place.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name != ArchivesService::indexFileName() && name != ArchivesService::tagsFileName()
            && name != ArchivesService::namespacesFileName())
            found << name;
    }
    return found;
}

TEST_F(ArchivesCacheTest, FirstReloadAsksTheServerAndWritesTheCache)
{
    // -1 means that nothing was ever cached, so the reload below has to go to the server.
    ASSERT_EQ(m_profile->cacheTimestamp(), -1);
    // Connected before the reload, or the emptying at its start would be missed.
    QSignalSpy changed(m_service.get(), &ArchivesService::archivesChanged);

    reload();

    EXPECT_EQ(indexIds(), serverIds());
    EXPECT_EQ(archiveListRequests(), 1);
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/database/stats")), 1);
    EXPECT_FALSE(m_service->tagStats().isEmpty());
    EXPECT_FALSE(m_service->namespaces().isEmpty());
    EXPECT_EQ(m_service->bookmarkLink(), m_server->library().bookmarkLink());
    EXPECT_EQ(m_profile->cacheTimestamp(), startTime);
    EXPECT_GE(changed.count(), 2) << "emptied, then filled";

    for (const QString &name :
         {ArchivesService::indexFileName(), ArchivesService::tagsFileName(), ArchivesService::namespacesFileName()})
        EXPECT_TRUE(QFileInfo::exists(cacheFile(name))) << name.toStdString();
    // The index file is an object of id -> record.
    const QJsonObject index = QJsonDocument::fromJson(fileBytes(cacheFile(ArchivesService::indexFileName()))).object();
    QStringList keys = index.keys();
    // Brings the keys into the sorted order of serverIds(), as the lists are compared element by
    // element.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, serverIds());
    // Each record repeats its id inside, and the first one is checked as a sample. The key and the
    // inner id are read separately, which matters when a file has them differ.
    EXPECT_EQ(index.value(keys.first()).toObject().value(QStringLiteral("arcid")).toString(), keys.first());
    // An ordinary first load shows the user nothing.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesCacheTest, ReloadWithinADayComesFromTheCacheFilesAlone)
{
    reload();
    // Holding this pointer keeps the first index alive across the second reload, both for the
    // comparison and to show that a reload replaces the index instead of editing it.
    const std::shared_ptr<const ArchivesService::Index> fromServer = m_service->archives();
    const QList<Models::Main::TagStats> tags = m_service->tagStats();
    const QStringList namespaces = m_service->namespaces();
    m_server->http().clearRequestLog();
    // One hour, well inside the 86400 seconds for which the cache counts as fresh.
    m_now += 3600;

    reload();

    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/database/stats")), 0);
    EXPECT_EQ(m_profile->cacheTimestamp(), startTime) << "only a refresh from the server renews the stamp";
    const std::shared_ptr<const ArchivesService::Index> fromCache = m_service->archives();
    ASSERT_EQ(fromCache->size(), fromServer->size());
    for (auto it = fromServer->cbegin(); it != fromServer->cend(); ++it) {
        // Ends the test on a missing id, since value() would otherwise hand back an empty record
        // and the comparisons would report a misleading difference.
        ASSERT_TRUE(fromCache->contains(it.key()));
        EXPECT_EQ(recordText(fromCache->value(it.key())), recordText(it.value()));
        EXPECT_EQ(fromCache->value(it.key()).tagsClean(), it.value().tagsClean()) << "tags parsed again on reading";
    }
    EXPECT_EQ(tagsText(m_service->tagStats()), tagsText(tags));
    EXPECT_EQ(m_service->namespaces(), namespaces);
    // The snapshot handed out before the reload is untouched by it.
    EXPECT_EQ(fromServer->size(), serverIds().size());
}

// One way of changing the state between two reloads, with the expected source of the second one.
struct Staleness
{
    const char *name;
    qint64 age;           // seconds between the first reload and the second
    qint64 stampShift;    // added to the stored stamp after the first reload
    bool deleteFolder;
    bool force;
    // The expected outcome: true when the second reload must ask the server.
    bool fromServer;
};

// googletest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const Staleness &c, std::ostream *os)
{
    *os << c.name;
}

class ArchivesStalenessTest : public ArchivesFixture, public ::testing::WithParamInterface<Staleness>
{
};

TEST_P(ArchivesStalenessTest, CacheIsUsedOnlyWhileFresh)
{
    const Staleness c = GetParam();
    reload();
    ASSERT_EQ(indexIds(), serverIds());
    // Moves the stamp away from the time of the first reload, as a clock that was once set wrong
    // would.
    m_profile->setCacheTimestamp(m_profile->cacheTimestamp() + c.stampShift);
    if (c.deleteFolder) {
        ASSERT_TRUE(QDir(cacheFolder()).removeRecursively());
    }
    m_server->http().clearRequestLog();
    // Counted from startTime, which is also the stamp of the first reload, so the cache's age at
    // the second one is age minus stampShift.
    m_now = startTime + c.age;

    reload(c.force);

    EXPECT_EQ(archiveListRequests(), c.fromServer ? 1 : 0);
    EXPECT_EQ(indexIds(), serverIds());
    // A refresh stamps the profile with the current time; a reload from the files leaves even a
    // shifted stamp alone.
    EXPECT_EQ(m_profile->cacheTimestamp(), c.fromServer ? m_now : startTime + c.stampShift);
    EXPECT_TRUE(QFileInfo::exists(cacheFile(ArchivesService::indexFileName())));
}

// The limit is inclusive: 86400 seconds is fresh, 86401 is not. A stamp ahead of the clock is
// stale even by one second. Otherwise the row with 30 days and age 60 would have an age of
// -2591940 and pass as fresh for a month. The lambda turns each row's name into the test name, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ages, ArchivesStalenessTest,
    ::testing::Values(Staleness{"ExactlyOneDay", 86400, 0, false, false, false},
                      Staleness{"OneSecondOlder", 86401, 0, false, false, true},
                      Staleness{"StampInTheFuture", 0, 1, false, false, true},
                      Staleness{"StampFarInTheFuture", 60, 86400 * 30, false, false, true},
                      Staleness{"FolderDeletedByHand", 60, 0, true, false, true},
                      Staleness{"ForcedWhileFresh", 60, 0, false, true, true}),
    [](const ::testing::TestParamInfo<Staleness> &param) { return std::string(param.param.name); });

TEST_F(ArchivesCacheTest, AnOvertakenReloadPutsNothingInPlace)
{
    // The first reload's list is made now and held back; by the time it arrives a second reload has loaded the
    // library without one archive.
    Fault slow;
    slow.delay = std::chrono::milliseconds(1500);
    // The delay applies to one request, so the second reload is answered at once and overtakes the
    // first.
    slow.times = 1;
    m_server->http().addFault("GET", QStringLiteral("/api/archives"), slow);
    // The task starts running on the call and is finished further down; until then both reloads
    // are under way.
    QCoro::Task<> first = m_service->reloadArchives(true);
    // The library may change only after the first request has arrived. Removed sooner, the archive
    // would be absent from both lists and the test would prove nothing.
    ASSERT_TRUE(spinUntil([this] { return archiveListRequests() == 1; }));
    const QString removed = serverIds().first();
    m_server->library().removeArchive(removed);

    reload(true);
    const QStringList second = indexIds();
    EXPECT_EQ(second, serverIds());
    // Waits for the delayed list to arrive; before that the checks below would pass without
    // testing anything. A task can only be moved, not copied.
    run(std::move(first));

    EXPECT_EQ(indexIds(), second);
    EXPECT_FALSE(m_service->getArchive(removed).has_value());
    const QJsonObject index = QJsonDocument::fromJson(fileBytes(cacheFile(ArchivesService::indexFileName()))).object();
    EXPECT_FALSE(index.contains(removed)) << "the late list must not be written over the newer one";
}

TEST_F(ArchivesCacheTest, NamespacesAreTheFirstAppearancesOfNonEmptyOnes)
{
    // A fixed answer in place of the library's own: artist twice, series once and one tag with an
    // empty namespace.
    Fault stats;
    stats.body = QByteArrayLiteral(R"([{"namespace":"artist","text":"a","weight":9},{"namespace":"","text":"b","weight":5},)"
                                   R"({"namespace":"series","text":"c","weight":3},{"namespace":"artist","text":"d","weight":1}])");
    stats.contentType = "application/json";
    m_server->http().addFault("GET", QStringLiteral("/api/database/stats"), stats);

    reload();
    // The empty namespace is skipped and the second artist adds nothing, which leaves two names in
    // order of appearance.
    const QStringList expected{QStringLiteral("artist"), QStringLiteral("series")};
    EXPECT_EQ(m_service->namespaces(), expected);
    const QList<Models::Main::TagStats> tags = m_service->tagStats();
    // The tag list is not reduced in the same way: all four entries stay, and the one without a
    // namespace is shown without a colon.
    ASSERT_EQ(tags.size(), 4);
    EXPECT_EQ(tags.at(1).getNamespacedTag(), QStringLiteral("b"));
    EXPECT_EQ(tags.at(3).getNamespacedTag(), QStringLiteral("artist:d"));

    // The same lists come back from the files.
    m_server->http().clearFaults();
    m_now += 60;
    reload();
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/database/stats")), 1);
    EXPECT_EQ(m_service->namespaces(), expected);
    EXPECT_EQ(tagsText(m_service->tagStats()), tagsText(tags));
}

TEST_F(ArchivesCacheTest, IncrementalCachingGrowsTheIndexByLookups)
{
    // Has to be set before the reload, which then leaves out the archive list and starts from an
    // empty index.
    m_storage->storeObjectRoamed(QStringLiteral("UseIncrementalCaching"), true);
    reload(true);

    EXPECT_TRUE(m_service->archives()->isEmpty());
    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_FALSE(m_service->tagStats().isEmpty()) << "the tags are fetched all the same";
    // No list was fetched, so no index file may be written; an empty one would later pass for a
    // cached library.
    EXPECT_FALSE(QFileInfo::exists(cacheFile(ArchivesService::indexFileName())));

    const QString id = serverIds().first();
    const QString metadata = QStringLiteral("/api/archives/") + id + QStringLiteral("/metadata");
    // Taken before the lookup so that the check below can tell a replaced index from one changed
    // in place.
    const std::shared_ptr<const ArchivesService::Index> before = m_service->archives();
    // The id is not in the index, so the lookup fetches its metadata, adds the record and returns
    // it.
    const std::optional<Models::Main::Archive> first = run(m_service->getOrAddArchive(id));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->arcid, id);
    EXPECT_EQ(requestsTo("GET", metadata), 1);
    EXPECT_TRUE(m_service->getArchive(id).has_value());
    EXPECT_TRUE(before->isEmpty()) << "a snapshot never changes under its reader";

    const std::optional<Models::Main::Archive> again = run(m_service->getOrAddArchive(id));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(recordText(*again), recordText(*first));
    EXPECT_EQ(requestsTo("GET", metadata), 1) << "a known id does not reach the server again";
    // Asking twice for one id leaves one entry.
    EXPECT_EQ(m_service->archives()->size(), 1);

    // An id that is not a server id never becomes a request.
    const qsizetype requests = m_server->http().requestLog().size();
    // The id is turned down before any address is built from it, so the log does not grow by a
    // single request.
    EXPECT_FALSE(run(m_service->getOrAddArchive(QStringLiteral("../../etc"))).has_value());
    EXPECT_EQ(m_server->http().requestLog().size(), requests);
}

TEST_F(ArchivesCacheTest, WithoutIncrementalCachingAMissNeverReachesTheServer)
{
    reload();
    m_server->http().clearRequestLog();
    // Forty hex digits are a well-formed id. It is therefore the setting, not the check of the id,
    // that keeps this lookup from the server.
    EXPECT_FALSE(run(m_service->getOrAddArchive(QStringLiteral("0123456789abcdef0123456789abcdef01234567"))).has_value());
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());
}

// A cache file and the bytes that take its place between two reloads.
struct Damage
{
    const char *name;
    const char *file;
    // A byte array instead of a C string, because one case contains a zero byte.
    QByteArray content;
};

void PrintTo(const Damage &c, std::ostream *os)
{
    *os << c.name;
}

// Holds the shared body of two tests. Both must end alike, whether the reload reads the damaged
// file itself or gets it from a prefetch.
class ArchivesDamagedCacheTest : public ArchivesFixture, public ::testing::WithParamInterface<Damage>
{
protected:
    // The second reload finds the damaged file, read by itself or decoded ahead of it.
    void expectMovedAsideAndTheServerAsked(bool prefetched)
    {
        const Damage c = GetParam();
        const QString name = QString::fromLatin1(c.file);
        reload();
        // Only the content is spoilt. The stamp stays fresh, so the reload would use the cache if
        // the file could be read.
        writeBytes(cacheFile(name), c.content);
        m_server->http().clearRequestLog();
        m_now += 60;

        // The prefetch sees the same bytes on disk. It must leave moving the file and warning
        // about it to happen once, not once for each reader.
        if (prefetched)
            m_service->prefetchCache(m_profile->uid(), &Tavrel::Ui::Services::FilesService::readFileBytesNow);
        reload();

        // One damaged file is enough to fetch everything again, even when the other two are good.
        EXPECT_EQ(archiveListRequests(), 1);
        EXPECT_EQ(indexIds(), serverIds());
        const QStringList aside = QDir(cacheFolder()).entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files);
        // The checks below use the first entry, so the test stops here if there is none.
        ASSERT_EQ(aside.size(), 1);
        // The file's own name comes first, with its dot escaped so that it matches only a dot,
        // then ".corrupt-", eight digits, a hyphen and six digits. The pattern is anchored, so
        // nothing may precede or follow.
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(name)
                                                                           + QStringLiteral("\\.corrupt-\\d{8}-\\d{6}")))
                        .match(aside.first())
                        .hasMatch())
            << aside.first().toStdString();
        EXPECT_EQ(fileBytes(cacheFolder() + QLatin1Char('/') + aside.first()), c.content) << "kept as it was";
        EXPECT_NE(fileBytes(cacheFile(name)), c.content) << "written anew from the server";

        const QList<Messages::Notification> shown = m_notifications.received();
        // Exactly one warning, which names both the damaged file and the one it was moved to, so
        // the user can find it.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().severity, NotificationSeverity::Warning);
        EXPECT_TRUE(shown.first().content.contains(name));
        EXPECT_TRUE(shown.first().content.contains(aside.first()));
    }
};

TEST_P(ArchivesDamagedCacheTest, DamagedFileIsMovedAsideAndTheServerAsked)
{
    expectMovedAsideAndTheServerAsked(false);
}

TEST_P(ArchivesDamagedCacheTest, DamagedFileDecodedAheadIsMovedAsideAndTheServerAsked)
{
    expectMovedAsideAndTheServerAsked(true);
}

// Damage is more than broken syntax: an array where an object belongs, or a page count of "many",
// counts as well, and one such record condemns the whole file. The binary row passes its length of
// 4, since the zero byte at its start would otherwise end the array at once. File names are
// spelled out, so a changed name in the service makes these tests fail.
INSTANTIATE_TEST_SUITE_P(
    Files, ArchivesDamagedCacheTest,
    ::testing::Values(Damage{"IndexNotJson", "Index-v4.json", QByteArrayLiteral("{\"abc\": {\"arcid\": ")},
                      Damage{"IndexAnArray", "Index-v4.json", QByteArrayLiteral("[1, 2, 3]")},
                      Damage{"IndexRecordOfWrongShape", "Index-v4.json",
                             QByteArrayLiteral("{\"0123456789abcdef0123456789abcdef01234567\": {\"pagecount\": \"many\"}}")},
                      Damage{"TagsAnObject", "Tags-v2.json", QByteArrayLiteral("{\"namespace\": \"artist\"}")},
                      Damage{"TagsBinary", "Tags-v2.json", QByteArray("\x00\x01\x02\xff", 4)},
                      Damage{"NamespacesOfObjects", "Namespaces-v2.json", QByteArrayLiteral("[{\"a\": 1}]")}),
    [](const ::testing::TestParamInfo<Damage> &param) { return std::string(param.param.name); });

// A reader that hands over the real files, the index cut down to its first `kept` records, and counts its reads.
struct CountingReader
{
    // Shared, because the reader is copied when it is handed over and each copy must count into
    // the same number. Atomic, so that the count holds on whichever thread the reading happens.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    int kept = 0;

    QByteArray operator()(const QString &path) const
    {
        // The call operator is const, yet the count can grow because it lies behind the pointer.
        ++*reads;
        QByteArray bytes = Tavrel::Ui::Services::FilesService::readFileBytesNow(path);
        // Tags and namespaces pass through unchanged; just the index is cut.
        if (QFileInfo(path).fileName() != ArchivesService::indexFileName())
            return bytes;
        const QJsonObject whole = QJsonDocument::fromJson(bytes).object();
        QJsonObject cut;
        // Stops at the end of the object or after `kept` records, whichever comes first; with the
        // default of 0 the result is an empty object.
        for (auto it = whole.constBegin(); it != whole.constEnd() && cut.size() < kept; ++it)
            cut.insert(it.key(), it.value());
        return QJsonDocument(cut).toJson(QJsonDocument::Compact);
    }
};

TEST_F(ArchivesCacheTest, CacheDecodedAheadServesTheNextReloadAlone)
{
    reload();
    m_server->http().clearRequestLog();
    m_now += 60;
    // Five records are fewer than the library has, so the size of the index tells which source the
    // reload used.
    const CountingReader reader{.kept = 5};

    m_service->prefetchCache(m_profile->uid(), reader);
    reload();

    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_EQ(indexIds().size(), 5) << "the index is the one the reader handed over";
    // Index, tags and namespaces make three. A higher number would mean that the reload had gone
    // back to the reader.
    EXPECT_EQ(reader.reads->load(), 3) << "each file read once, ahead";
    EXPECT_FALSE(m_service->tagStats().isEmpty());

    // Only once: the reload after it reads the files itself.
    reload();
    // The full index is back, so the shortened one was used for one reload and did not replace the
    // file on disk.
    EXPECT_EQ(indexIds(), serverIds());
    EXPECT_EQ(reader.reads->load(), 3);
}

// A reason for leaving a prefetched cache unused, with the expected source of the reload that
// follows.
struct AheadUnused
{
    const char *name;
    bool otherProfile;
    qint64 age;
    bool force;
    bool fromServer;
};

void PrintTo(const AheadUnused &c, std::ostream *os)
{
    *os << c.name;
}

class ArchivesAheadUnusedTest : public ArchivesFixture, public ::testing::WithParamInterface<AheadUnused>
{
};

// What was decoded ahead for another profile, for a cache that turns out stale or for a forced reload is let go:
// the reload goes on as it would without it, and a damaged file it did not use stays where it is.
TEST_P(ArchivesAheadUnusedTest, ReloadGoesOnAsWithoutIt)
{
    const AheadUnused c = GetParam();
    reload();
    m_server->http().clearRequestLog();
    m_now += c.age;
    // The other uid is well formed, so the prefetch is ignored because the profile differs and not
    // because the uid is rejected.
    const QString uid = c.otherProfile ? QStringLiteral("6f1c0d2e-3b4a-4c5d-8e9f-0a1b2c3d4e5f") : m_profile->uid();
    const CountingReader reader{.kept = 5};

    // Damaged tags, had they been taken, would move the good file on disk aside and say so.
    m_service->prefetchCache(uid, [reader](const QString &path) {
        // An object where a list belongs makes the tags damaged, while the index comes with five
        // records. Had either been used, a check below would show it: by a file moved aside, a
        // warning or a short index.
        return path.endsWith(ArchivesService::tagsFileName()) ? QByteArrayLiteral("{\"not\": \"a list\"}")
                                                              : reader(path);
    });
    reload(c.force);

    EXPECT_EQ(archiveListRequests(), c.fromServer ? 1 : 0);
    // The complete index, not the five records decoded ahead.
    EXPECT_EQ(indexIds(), serverIds());
    EXPECT_TRUE(m_notifications.received().isEmpty());
    EXPECT_TRUE(strayFiles(cacheFolder()).isEmpty());
    EXPECT_NE(m_service->tagStats().size(), 0);
}

// For another profile the reload still finds its own files, 60 seconds old, and asks nobody. Two
// days are 172800 seconds, past the limit of 86400, so the server is asked; the forced reload asks
// it although the files are fresh.
INSTANTIATE_TEST_SUITE_P(Cases, ArchivesAheadUnusedTest,
                         ::testing::Values(AheadUnused{"AnotherProfile", true, 60, false, false},
                                           AheadUnused{"StaleCache", false, 2 * 86400, false, true},
                                           AheadUnused{"ForcedReload", false, 60, true, true}),
                         [](const ::testing::TestParamInfo<AheadUnused> &param) { return std::string(param.param.name); });

TEST_F(ArchivesCacheTest, MissingCacheFileAsksTheServerWithoutAWord)
{
    reload();
    // One of three files is gone while the stamp is still fresh. The cache counts only as a whole,
    // so the archive list is fetched again too. Unlike a damaged file, a missing one brings no
    // warning and leaves nothing to move aside.
    ASSERT_TRUE(QFile::remove(cacheFile(ArchivesService::tagsFileName())));
    m_server->http().clearRequestLog();
    m_now += 60;

    reload();

    EXPECT_EQ(archiveListRequests(), 1);
    EXPECT_TRUE(QFileInfo::exists(cacheFile(ArchivesService::tagsFileName())));
    EXPECT_TRUE(m_notifications.received().isEmpty());
    EXPECT_TRUE(strayFiles(cacheFolder()).isEmpty());
}

TEST_F(ArchivesCacheTest, WhatAKilledWriteLeftBesideTheCacheFilesGoesAtTheNextReload)
{
    reload();
    // Names in the pattern of Qt's temporary files: the final name, a dot and six letters. The
    // third has the same pattern but does not begin with the name of a cache file.
    const QString settled = cacheFile(ArchivesService::indexFileName()) + QStringLiteral(".GvnPFI");
    const QString recent = cacheFile(ArchivesService::tagsFileName()) + QStringLiteral(".KqWzTx");
    const QString foreign = cacheFolder() + QStringLiteral("/notes.txt.AbCdEf");
    for (const QString &path : {settled, recent, foreign}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two of the files are set back by 120 seconds. This uses the real clock, as file times
        // come from the system and not from m_now.
        if (path != recent) {
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-120),
                                         QFileDevice::FileModificationTime));
        }
    }
    m_now += 60;

    reload();

    // To be removed, a file needs both a cache file's name in front and some age. The recent one
    // fails on age and the foreign one on its name.
    EXPECT_FALSE(QFileInfo::exists(settled));
    EXPECT_TRUE(QFileInfo::exists(recent)) << "another instance may still be writing it";
    EXPECT_TRUE(QFileInfo::exists(foreign));
}

TEST_F(ArchivesCacheTest, FailedRefreshKeepsTheOldFilesAndTheOldStamp)
{
    reload();
    const QByteArray oldIndex = fileBytes(cacheFile(ArchivesService::indexFileName()));
    Fault failing;
    failing.status = 500;
    // Only the archive list fails; the statistics are still answered, so the refresh succeeds in
    // part.
    m_server->http().addFault("GET", QStringLiteral("/api/archives"), failing);
    // Two days make the cache stale and force the refresh that is about to fail.
    m_now = startTime + 2 * 86400;

    reload();

    // The old index stays on disk but is not shown in place of the list that failed.
    EXPECT_TRUE(m_service->archives()->isEmpty());
    EXPECT_FALSE(m_service->tagStats().isEmpty()) << "the tags arrived";
    EXPECT_EQ(fileBytes(cacheFile(ArchivesService::indexFileName())), oldIndex);
    // A renewed stamp would make the old index look fresh for another day.
    EXPECT_EQ(m_profile->cacheTimestamp(), startTime);

    m_server->http().clearFaults();
    m_server->http().clearRequestLog();
    m_now += 60;
    // The stamp still dates from the first reload, so its age is now 172860 seconds and the server
    // is asked again without force.
    reload();
    EXPECT_EQ(archiveListRequests(), 1);
    EXPECT_EQ(indexIds(), serverIds());
    EXPECT_EQ(m_profile->cacheTimestamp(), m_now);
}

TEST_F(ArchivesCacheTest, ArchiveListWithBadAndRepeatedIdsKeepsTheGoodOnes)
{
    const QString repeated = serverIds().first();
    Fault tampered;
    // Works on the real answer and adds three entries at its end: one with a path as its id, one
    // with an empty id and a second copy of a good archive under another title.
    tampered.transform = [repeated](Tavrel::Tools::FakeResponse response) {
        QJsonArray list = QJsonDocument::fromJson(response.body).array();
        QJsonObject evil = list.first().toObject();
        evil.insert(QStringLiteral("arcid"), QStringLiteral("../../Profiles"));
        list.append(evil);
        evil.insert(QStringLiteral("arcid"), QString());
        list.append(evil);
        // Loops over a copy, because the body appends to the list it would otherwise be walking
        // through.
        for (const QJsonValue &entry : QJsonArray(list)) {
            QJsonObject second = entry.toObject();
            if (second.value(QStringLiteral("arcid")).toString() == repeated) {
                second.insert(QStringLiteral("title"), QStringLiteral("The second copy"));
                list.append(second);
            }
        }
        response.body = QJsonDocument(list).toJson(QJsonDocument::Compact);
        return response;
    };
    m_server->http().addFault("GET", QStringLiteral("/api/archives"), tampered);
    const QString firstTitle = m_server->library().archive(repeated)->title;

    reload();

    EXPECT_EQ(indexIds(), serverIds());
    // In a list from the server the first of two equal ids wins. In a cached index file it is the
    // later one.
    EXPECT_EQ(m_service->getArchive(repeated)->title, firstTitle);
    EXPECT_FALSE(m_service->tagStats().isEmpty()) << "the reload went on";
    // Entries left out do not make the refresh a failure, so the stamp is set and the files are
    // written.
    EXPECT_EQ(m_profile->cacheTimestamp(), startTime);
    const QJsonObject index = QJsonDocument::fromJson(fileBytes(cacheFile(ArchivesService::indexFileName()))).object();
    EXPECT_EQ(index.size(), serverIds().size());
    EXPECT_FALSE(index.contains(QStringLiteral("../../Profiles")));
}

TEST_F(ArchivesCacheTest, CachedIndexWithABadKeyLeavesThatEntryOut)
{
    reload();
    QJsonObject index = QJsonDocument::fromJson(fileBytes(cacheFile(ArchivesService::indexFileName()))).object();
    // The record itself is good, so the key is the sole reason for leaving it out.
    index.insert(QStringLiteral("../x"), index.value(serverIds().first()));
    writeBytes(cacheFile(ArchivesService::indexFileName()), QJsonDocument(index).toJson(QJsonDocument::Compact));
    m_server->http().clearRequestLog();
    m_now += 60;

    reload();

    // A bad key costs its own entry and no more: the file still counts as readable and the server
    // is not asked.
    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_EQ(indexIds(), serverIds());
}

TEST_F(ArchivesCacheTest, CachedIndexEntriesReadBackAsWrittenUnderTheirKeys)
{
    reload();
    const QString first = serverIds().first();
    // Forty equal hex digits have the form of an id, so these keys pass the check that "../y"
    // fails.
    const QString elsewhere = QStringLiteral("a").repeated(40);
    const QString named = QStringLiteral("b").repeated(40);
    const QString empty = QStringLiteral("c").repeated(40);
    QByteArray bytes = fileBytes(cacheFile(ArchivesService::indexFileName()));
    // The splice below relies on the file ending in the closing brace of the object.
    ASSERT_TRUE(bytes.endsWith('}'));
    // The entries are added as text because a QJsonObject holds each key once and could not
    // produce the repeated one.
    bytes.chop(1);
    // A record under a key other than its id, one under a key that is not an id, null, and a key given again.
    bytes += QStringLiteral(R"(,"%1":{"arcid":"%2","title":"Under another key"},"%3":{"arcid":"../x"},"%4":null,)"
                            R"("%5":{"arcid":"%5","title":"The later copy"}})")
                 .arg(elsewhere, named, QStringLiteral("../y"), empty, first)
                 .toUtf8();
    writeBytes(cacheFile(ArchivesService::indexFileName()), bytes);
    m_server->http().clearRequestLog();
    m_now += 60;

    reload();

    EXPECT_EQ(archiveListRequests(), 0);
    // Two keys are added to the server's own. "../y" is left out, and `named` is missing since it
    // appears only inside a record and never as a key.
    QStringList expected = serverIds();
    expected << elsewhere << empty;
    expected.sort();
    EXPECT_EQ(indexIds(), expected);
    const std::optional<Models::Main::Archive> moved = m_service->getArchive(elsewhere);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->arcid, named) << "the record keeps the id it holds";
    EXPECT_EQ(moved->title, QStringLiteral("Under another key"));
    // The repeated key comes last in the file and replaces the record read before it.
    EXPECT_EQ(m_service->getArchive(first)->title, QStringLiteral("The later copy"));
    const std::optional<Models::Main::Archive> blank = m_service->getArchive(empty);
    ASSERT_TRUE(blank);
    // A null entry is kept as a default record, with a null id and no pages, instead of making the
    // file count as damaged.
    EXPECT_TRUE(blank->arcid.isNull());
    EXPECT_EQ(blank->pagecount, 0);
}

TEST_F(ArchivesCacheTest, ProfileUidThatIsNoUuidNeverBecomesAPath)
{
    m_profile->setUid(QStringLiteral("../../escape"));
    // No folder is given for such a uid, so there is no path to read from or write to.
    EXPECT_FALSE(m_service->cacheFolder(m_profile->uid()).has_value());
    const QString root = *m_service->metadataFolder();

    reload();

    EXPECT_EQ(indexIds(), serverIds()) << "the library loads, uncached";
    // Nothing was written under the root either, not even under a changed name.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Where "Metadata/../../escape" would have led.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(m_files->localFolder() + QStringLiteral("/../escape"))));
}

TEST_F(ArchivesCacheTest, WithoutServerInformationTheListsStayEmpty)
{
    // Fills the lists first; otherwise their being empty at the end would say nothing about the
    // failed reload.
    reload();
    ASSERT_FALSE(m_service->archives()->isEmpty());
    Fault down;
    down.status = 500;
    // The reload depends on this answer. When it fails, the lists are emptied and the archive list
    // is not even requested.
    m_server->http().addFault("GET", QStringLiteral("/api/info"), down);
    m_server->http().clearRequestLog();

    // Forced, so that the fresh files from the first reload cannot fill the lists.
    reload(true);

    EXPECT_TRUE(m_service->archives()->isEmpty());
    EXPECT_TRUE(m_service->tagStats().isEmpty());
    EXPECT_TRUE(m_service->namespaces().isEmpty());
    EXPECT_TRUE(m_service->bookmarkLink().isEmpty());
    EXPECT_EQ(archiveListRequests(), 0);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesCacheTest, OldServerHasNoBookmarkLink)
{
    m_server->updateSettings([](Tavrel::Tools::FakeServerSettings &settings) { settings.version = QStringLiteral("0.9.39"); });
    reportServer();
    reload();
    EXPECT_TRUE(m_service->bookmarkLink().isEmpty());
    // The version alone decides: the address is not tried, so the link is not empty because of a
    // failed request.
    EXPECT_EQ(requestsTo("GET", QStringLiteral("/api/categories/bookmark_link")), 0);
    EXPECT_EQ(indexIds(), serverIds());
}

TEST_F(ArchivesCacheTest, LegacyStampSettingIsRemoved)
{
    // Any value will do, as the setting is removed and not carried over to the profile.
    m_storage->storeObjectLocal(QStringLiteral("CacheTimestamp"), 12345);
    reload();
    EXPECT_FALSE(m_storage->localValue(QStringLiteral("CacheTimestamp")).isValid());
    // The settings file is searched too, since the removal has to reach the disk and not just the
    // values in memory.
    EXPECT_FALSE(fileBytes(m_storage->localFile()).contains("CacheTimestamp"));
}

} // namespace
