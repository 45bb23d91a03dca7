/*
 * Tests the index of thumbnails that the disk cache may hold, first by itself and then inside the
 * image service with real files. Until the folder has been listed the index answers that any
 * thumbnail may be there, so the service tries the disk; once init has listed it, a no sends the
 * request straight to the server. Files are written on a pool and may still be under way when the
 * bytes are handed out, so tests wait for the writes before they look at a fetched file. Deleting
 * the cache has to cope with such writes as well.
 */
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/ThumbnailFolderIndex.h"
#include "tests/Shared/Images/ImagesFixture.h"

#include <QDirIterator>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

TEST(ThumbnailFolderIndex, KnowsWhatWasListedAddedOrEmptiedUntilItForgets)
{
    const QString a = QStringLiteral("a.1");
    const QString b = QStringLiteral("b.0");
    const QString never = QStringLiteral("c.2");
    struct Step
    {
        const char *name;
        std::function<void(ThumbnailFolderIndex &)> apply;
        bool known;
        bool mayHoldA;
        bool mayHoldB;
    };
    // The steps act on one index in turn, so a row's answers depend on the rows before it. A
    // listing adds to what is known: with a already there, listing b leaves both. Forgetting drops
    // everything, which is why listing nothing right after it leaves neither.
    const std::vector<Step> steps{
        {"unknown at first", [](ThumbnailFolderIndex &) {}, false, true, true},
        // Added while unknown (a write that lands while the folder is listed): still there after the listing.
        {"add a, unknown", [&](ThumbnailFolderIndex &i) { i.add(a); }, false, true, true},
        {"listed b", [&](ThumbnailFolderIndex &i) { i.listed({b}); }, true, true, true},
        {"emptied", [](ThumbnailFolderIndex &i) { i.emptied(); }, true, false, false},
        {"add b", [&](ThumbnailFolderIndex &i) { i.add(b); }, true, false, true},
        {"forget", [](ThumbnailFolderIndex &i) { i.forget(); }, false, true, true},
        {"listed nothing", [](ThumbnailFolderIndex &i) { i.listed({}); }, true, false, false},
        {"add a", [&](ThumbnailFolderIndex &i) { i.add(a); }, true, true, false},
        {"listed b again", [&](ThumbnailFolderIndex &i) { i.listed({b}); }, true, true, true},
    };
    ThumbnailFolderIndex index;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.apply(index);
        EXPECT_EQ(index.isKnown(), step.known);
        EXPECT_EQ(index.mayHold(a), step.mayHoldA);
        EXPECT_EQ(index.mayHold(b), step.mayHoldB);
        // This key is never added or listed, so the index may claim it only while it does not know
        // the folder.
        EXPECT_EQ(index.mayHold(never), !step.known);
    }
}

class ThumbnailIndexTest : public ImagesFixture
{
protected:
    void TearDown() override
    {
        // The sink captures this fixture, so it has to be taken out before the fixture goes away.
        CrashReporter::setSink({});
        ImagesFixture::TearDown();
    }

    [[nodiscard]] bool mayHold(const QString &id, int page) const
    {
        return m_images->folderIndex().mayHold(ImagesService::thumbnailKey(id, page));
    }

    // Every file below the thumbnail folder, relative.
    [[nodiscard]] QStringList files() const
    {
        QStringList found;
        // Hidden files are included, so that a leftover shows up whatever its name.
        QDirIterator it(m_images->thumbnailFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(m_images->thumbnailFolder()).relativeFilePath(it.next()));
        return found;
    }

    // The operations the crash reporter was given; the writes report from the pool.
    void recordCrashReports()
    {
        // The reports are appended on a pool thread and read on the test's own, hence the mutex on
        // both sides.
        CrashReporter::setSink([this](std::exception_ptr, const QString &where) {
            const QMutexLocker locked(&m_reportsMutex);
            m_reports.append(where);
        });
    }
    [[nodiscard]] QStringList crashReports()
    {
        const QMutexLocker locked(&m_reportsMutex);
        return m_reports;
    }

private:
    QMutex m_reportsMutex;
    QStringList m_reports;
};

TEST_F(ThumbnailIndexTest, TheStartUpListsOnlyFilesOfTheCachesOwnShape)
{
    const QString a = fakeId('a');
    const QString root = images().thumbnailFolder() + QLatin1Char('/');
    struct File
    {
        QString relative;
        QByteArray bytes;
        // Made with thumbnailKey where the page number fits its parameter; the row whose number is
        // too large spells the key out.
        QString key; // the key a file of this name would stand for
        bool listed;
    };
    // In the last row the first folder does match the first two characters of the id, "a.", so it
    // is the id itself that rules the file out.
    const std::vector<File> cases{
        {QStringLiteral("aa/%1/0.cache").arg(a), "cover", ImagesService::thumbnailKey(a, 0), true},
        {QStringLiteral("aa/%1/12.cache").arg(a), "page", ImagesService::thumbnailKey(a, 12), true},
        // Pruned: an empty file is no thumbnail.
        {QStringLiteral("aa/%1/1.cache").arg(a), QByteArray(), ImagesService::thumbnailKey(a, 1), false},
        // Names the cache never reads for the key they look like.
        {QStringLiteral("bb/%1/2.cache").arg(a), "wrong first folder", ImagesService::thumbnailKey(a, 2), false},
        {QStringLiteral("aa/%1/03.cache").arg(a), "leading zero", ImagesService::thumbnailKey(a, 3), false},
        {QStringLiteral("aa/%1/-4.cache").arg(a), "sign", ImagesService::thumbnailKey(a, -4), false},
        {QStringLiteral("aa/%1/5.txt").arg(a), "other suffix", ImagesService::thumbnailKey(a, 5), false},
        {QStringLiteral("aa/%1/deeper/6.cache").arg(a), "nested", ImagesService::thumbnailKey(a, 6), false},
        {QStringLiteral("aa/%1/99999999999.cache").arg(a), "too large", a + QStringLiteral(".99999999999"), false},
        {QStringLiteral("a./a.%1/8.cache").arg(a), "no server id",
         ImagesService::thumbnailKey(QStringLiteral("a.") + a, 8), false},
    };
    for (const File &file : cases)
        writeFile(root + file.relative, file.bytes);

    // The files have to be in place before this call, because it is what lists the folder.
    run(images().init());
    // Checked first because an unknown index would say yes to every key, and the answers below
    // would mean nothing.
    EXPECT_TRUE(images().folderIndex().isKnown());
    for (const File &file : cases) {
        SCOPED_TRACE(file.relative.toStdString());
        EXPECT_EQ(images().folderIndex().mayHold(file.key), file.listed);
    }
}

TEST_F(ThumbnailIndexTest, TheDiskIsReadOnlyWhereTheFolderMayHoldTheThumbnail)
{
    const QString id = archiveId();
    for (const bool listedFirst : {false, true}) {
        SCOPED_TRACE(listedFirst ? "after the start-up listed the folder" : "before the folder was listed");
        // The second round must not find files from the first.
        ASSERT_TRUE(QDir(images().thumbnailFolder()).removeRecursively());
        writeFile(cacheFile(id, 1), "kept from an earlier run");
        // A new service starts with empty memory caches and a folder it has not listed, as after a
        // restart.
        m_images = std::make_shared<ImagesService>(m_files, std::make_shared<LibraryImageProcessing>());
        if (listedFirst)
            run(images().init());
        // Put in place behind the service's back: only a service that reads the disk sees it.
        writeFile(cacheFile(id, 2), "written after the listing");
        server().http().clearRequestLog();

        EXPECT_EQ(run(images().getThumbnailCached(id, 1)), QByteArray("kept from an earlier run"));
        EXPECT_EQ(thumbnailRequests(), 0);

        const auto bytes = run(images().getThumbnailCached(id, 2));
        ASSERT_TRUE(bytes);
        if (!listedFirst) {
            // With the folder unlisted the index cannot rule the file out, so the service reads it
            // and sends no request.
            EXPECT_EQ(*bytes, QByteArray("written after the listing"));
            EXPECT_EQ(thumbnailRequests(), 0);
            continue;
        }
        // Not an exact number: the server has no page thumbnails yet, so the service may have to
        // wait for a job and ask again.
        EXPECT_GT(thumbnailRequests(), 0);
        EXPECT_FALSE(QImage::fromData(*bytes).isNull());
        run(images().waitForThumbnailWrites());
        // The download replaced the file that the index did not know about.
        EXPECT_EQ(readAll(cacheFile(id, 2)), *bytes);
        EXPECT_TRUE(mayHold(id, 2));
    }
}

TEST_F(ThumbnailIndexTest, AfterDeletingTheCacheAFetchedThumbnailIsReadBackFromTheDisk)
{
    const QString id = archiveId();
    run(images().init());
    ASSERT_TRUE(run(images().getThumbnailCached(id, 0)));
    run(images().deleteThumbnailCache());
    EXPECT_FALSE(mayHold(id, 0));
    // Deleting leaves the folder known to be empty rather than unknown, so the next fetch skips
    // the disk.
    EXPECT_TRUE(images().folderIndex().isKnown());

    server().http().clearRequestLog();
    const auto bytes = run(images().getThumbnailCached(id, 0));
    ASSERT_TRUE(bytes);
    // The request shows that deleting emptied the memory cache too; otherwise the bytes would have
    // come from there.
    EXPECT_EQ(thumbnailRequests(), 1);
    run(images().waitForThumbnailWrites());
    EXPECT_TRUE(mayHold(id, 0));
    EXPECT_FALSE(mayHold(id, 1));

    // Left in memory, the thumbnail would be served from there and the disk would not be tested.
    images().thumbnailCache().clear();
    EXPECT_EQ(run(images().getThumbnailCached(id, 0)), bytes);
    EXPECT_EQ(thumbnailRequests(), 1);
}

TEST_F(ThumbnailIndexTest, AWriteThatFailsStillHandsOutTheThumbnailAndReportsIt)
{
    const QString id = archiveId();
    run(images().init());
    // Set up after init and before the fetch, so that the list holds only what the failing write
    // reports.
    recordCrashReports();
    // A file where the archive's folders should go: no folder can be made there.
    writeFile(images().thumbnailFolder() + QLatin1Char('/') + id.left(2), QByteArrayLiteral("in the way"));

    const auto bytes = run(images().getThumbnailCached(id, 0));
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(QImage::fromData(*bytes).isNull());
    run(images().waitForThumbnailWrites());
    EXPECT_EQ(crashReports(), QStringList{QStringLiteral("writing a cached thumbnail")});
    // A failed write does not enter its key, so the index does not send later requests to a file
    // that is not there.
    EXPECT_FALSE(mayHold(id, 0));
    EXPECT_FALSE(QFileInfo(cacheFile(id, 0)).isFile());

    // Out of memory, it is fetched again rather than looked for on the disk.
    images().thumbnailCache().clear();
    server().http().clearRequestLog();
    EXPECT_EQ(run(images().getThumbnailCached(id, 0)), bytes);
    EXPECT_EQ(thumbnailRequests(), 1);
}

TEST_F(ThumbnailIndexTest, TheLastForcedDownloadIsTheFileThatStays)
{
    const QString id = archiveId();
    run(images().init());
    // Chooses which page the fake server hands out as the archive's cover, so that successive
    // downloads bring different bytes.
    const auto showing = [&](int page) {
        library().updateArchive(id, [page](FakeArchive &a) { a.thumbnailPage = page; });
    };
    showing(2);
    const auto second = run(images().getThumbnailRaw(id, 0));
    showing(1);
    ASSERT_TRUE(second);
    // If both covers had the same bytes, the test could not tell an old file from the last one.
    ASSERT_NE(run(images().getThumbnailRaw(id, 0)), second);

    // The cover changes between the downloads, each one's file still being written when the next one comes.
    std::optional<QByteArray> last;
    for (int round = 0; round < 8; ++round) {
        // Even rounds show page 1 and odd rounds page 2. The last round is 7, and 1 + 7 % 2 = 2,
        // so the final download has to equal second.
        showing(1 + round % 2);
        last = run(images().getThumbnailCached(id, 0, true));
        ASSERT_TRUE(last);
    }
    EXPECT_EQ(last, second);
    run(images().waitForThumbnailWrites());
    // An earlier write that finished late would leave the other cover's bytes here.
    EXPECT_EQ(readAll(cacheFile(id, 0)), *last);
}

// Every archive's cover asked for at once, then the cache deleted the moment the last one is handed out.
QCoro::Task<int> fetchAllThenDelete(ImagesService &images, QStringList ids)
{
    // The tasks start as they are created, so the downloads overlap and their file writes may
    // still be running when the delete begins.
    std::vector<QCoro::Task<std::optional<QByteArray>>> asking;
    for (const QString &id : std::as_const(ids))
        asking.push_back(images.getThumbnailCached(id, 0));
    int given = 0;
    for (QCoro::Task<std::optional<QByteArray>> &task : asking)
        given += (co_await std::move(task)) ? 1 : 0;
    co_await images.deleteThumbnailCache();
    co_return given;
}

TEST_F(ThumbnailIndexTest, DeletingTheCacheWaitsForTheWritesStillRunning)
{
    QStringList ids;
    const QList<FakeArchive> archives = library().archives();
    for (const FakeArchive &archive : archives) {
        // The fixture prepares only the first archive's cover. The loop runs over a local list
        // while updateArchive changes the library.
        library().updateArchive(archive.id, [](FakeArchive &a) { a.thumbnailReady = true; });
        ids.append(archive.id);
    }
    run(images().init());

    // Every cover has to arrive; with failed downloads there would be fewer writes to wait for,
    // and the empty folder would prove less.
    EXPECT_EQ(run(fetchAllThenDelete(images(), ids)), ids.size());
    // A write that landed after the delete would leave its file here.
    EXPECT_EQ(files(), QStringList());
    EXPECT_EQ(run(images().getThumbnailCacheSize()), 0);
    // Nor may a late write put its key back into the index, which would claim a file that has been
    // deleted.
    for (const QString &id : std::as_const(ids))
        EXPECT_FALSE(mayHold(id, 0)) << id.toStdString();
}

} // namespace
