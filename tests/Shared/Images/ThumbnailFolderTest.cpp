/*
 * Checks how ImagesService looks after the thumbnail folder on disk: pruning in init(), deletion,
 * and size counting. The tests lay out files by hand, set some back in age, run one service call
 * through the fixture's run(), and compare the tree of entries left behind. Memory caches are
 * filled beforehand where a test wants to see them emptied. The last test goes through the Service
 * container instead and shows that its start-up does the same pruning.
 */
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/Service.h"
#include "tests/Shared/Images/ImagesFixture.h"

#include <QDateTime>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

// Birth times cannot be set, so an old file is made by moving its modification time back: the cache takes the
// earlier of the two as the file's age.
void makeOld(const QString &path, int days, int seconds = 0)
{
    // ReadWrite does not truncate, so the content written before stays. An ASSERT in this helper
    // leaves the helper alone; the calling test carries on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Days and seconds add up: (path, 15) is fifteen days back, (path, 0, 120) is two minutes
    // back.
    const QDateTime then = QDateTime::currentDateTimeUtc().addDays(-days).addSecs(-seconds);
    // QFile sets times through an open handle, so the file has to stay open until both calls are
    // done.
    ASSERT_TRUE(file.setFileTime(then, QFileDevice::FileModificationTime));
    ASSERT_TRUE(file.setFileTime(then, QFileDevice::FileAccessTime));
}

class ThumbnailFolderTest : public ImagesFixture
{
protected:
    [[nodiscard]] QString below(const QString &relative) const
    {
        return images().thumbnailFolder() + QLatin1Char('/') + relative;
    }
    // Declaring this overload hides the base's images(), so the using line after it brings that
    // back. The const helpers here get the const service, the test bodies the one on which they
    // can call init().
    [[nodiscard]] const ImagesService &images() const { return *m_images; }
    using ImagesFixture::images;

    // Every entry below the thumbnail folder, relative and sorted.
    [[nodiscard]] QStringList tree() const
    {
        // Folders are listed as well as files, so an empty folder left behind shows up in a
        // comparison.
        QStringList entries;
        QDirIterator it(images().thumbnailFolder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.append(QDir(images().thumbnailFolder()).relativeFilePath(it.next()));
        // QDirIterator promises no order; sorting makes the list comparable with a literal one.
        entries.sort();
        return entries;
    }
};

TEST_F(ThumbnailFolderTest, StartUpRemovesEmptyAndOldFilesAndTheFoldersTheyLeaveEmpty)
{
    const QString a = fakeId('a');
    const QString c = fakeId('c');
    const QString e = fakeId('e');
    const QString g = fakeId('7');
    const QString k = fakeId('b');
    writeFile(below(QStringLiteral("aa/%1/1.cache").arg(a)), "fresh");
    writeFile(below(QStringLiteral("aa/%1/2.cache").arg(a)), QByteArray());
    // Fifteen and thirteen days lie on either side of the age limit: the first file goes and takes
    // its folders with it, the second stays.
    writeFile(below(QStringLiteral("cc/%1/1.cache").arg(c)), "old");
    makeOld(below(QStringLiteral("cc/%1/1.cache").arg(c)), 15);
    writeFile(below(QStringLiteral("ee/%1/1.cache").arg(e)), "nearly old");
    makeOld(below(QStringLiteral("ee/%1/1.cache").arg(e)), 13);
    // Nothing under 77 is worth keeping, an empty file in one archive folder and no file in the
    // other, so 77 itself has to go too.
    writeFile(below(QStringLiteral("77/%1/3.cache").arg(g)), QByteArray());
    ASSERT_TRUE(QDir().mkpath(below(QStringLiteral("77/") + fakeId('8'))));
    // Things the cache never makes: a file beside the archive folders, a folder nested deeper.
    writeFile(below(QStringLiteral("bb/stray.txt")), "foreign");
    // The empty file and its archive folder go, but bb stays because stray.txt still lies in it.
    writeFile(below(QStringLiteral("bb/%1/0.cache").arg(k)), QByteArray());
    writeFile(below(QStringLiteral("dd/%1/deeper/0.cache").arg(fakeId('d'))), "foreign");
    // What a write killed half-way leaves beside a cache file; one written to a moment ago may still be in use.
    writeFile(below(QStringLiteral("aa/%1/1.cache.GvnPFI").arg(a)), "torn");
    // Three leftovers differ in one point each: six letters and two minutes old is removed, six
    // letters but fresh is kept, and equally old with a digit in the suffix is kept as a foreign
    // file.
    makeOld(below(QStringLiteral("aa/%1/1.cache.GvnPFI").arg(a)), 0, 120);
    writeFile(below(QStringLiteral("aa/%1/1.cache.KqWzTx").arg(a)), "being written");
    writeFile(below(QStringLiteral("aa/%1/1.cache.Gv1PFI").arg(a)), "foreign");
    makeOld(below(QStringLiteral("aa/%1/1.cache.Gv1PFI").arg(a)), 0, 120);

    // One entry in each memory cache, so that the zero counts after init() mean something.
    images().pageCache().insert(QStringLiteral("/page"), ImagesService::CachedBytes{"page", 1});
    images().sizeCache().insert(QStringLiteral("/page"), QSize(1, 2));
    images().thumbnailCache().insert(QStringLiteral("x.0"), ImagesService::CachedBytes{"thumb", 2});

    run(images().init());

    // Fourteen entries. A folder sorts before what it holds, since a shorter path that begins a
    // longer one comes first.
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("aa"), QStringLiteral("aa/%1").arg(a),
                                   QStringLiteral("aa/%1/1.cache").arg(a),
                                   QStringLiteral("aa/%1/1.cache.Gv1PFI").arg(a),
                                   QStringLiteral("aa/%1/1.cache.KqWzTx").arg(a), QStringLiteral("bb"),
                                   QStringLiteral("bb/stray.txt"), QStringLiteral("dd"),
                                   QStringLiteral("dd/%1").arg(fakeId('d')),
                                   QStringLiteral("dd/%1/deeper").arg(fakeId('d')),
                                   QStringLiteral("dd/%1/deeper/0.cache").arg(fakeId('d')), QStringLiteral("ee"),
                                   QStringLiteral("ee/%1").arg(e), QStringLiteral("ee/%1/1.cache").arg(e)}));
    EXPECT_EQ(images().pageCache().count(), 0);
    EXPECT_EQ(images().sizeCache().count(), 0);
    EXPECT_EQ(images().thumbnailCache().count(), 0);

    // Pruning again finds nothing more to do.
    run(images().init());
    // The fresh leftover is still too young on this second run, so the count stays at fourteen.
    EXPECT_EQ(tree().size(), 14);
}

TEST_F(ThumbnailFolderTest, DeletingTheCacheEmptiesItAndTheNextRequestDownloadsAgain)
{
    const QList<FakeArchive> archives = library().archives();
    // Three covers and one page 1 are four different files, so the sum counts nothing twice.
    qint64 expected = 0;
    for (int i = 0; i < 3; ++i) {
        const auto bytes = run(images().getThumbnailCached(archives.at(i).id, 0));
        ASSERT_TRUE(bytes);
        expected += bytes->size();
    }
    const auto page = run(images().getThumbnailCached(archiveId(), 1));
    ASSERT_TRUE(page);
    expected += page->size();
    // No waitForThumbnailWrites() comes first, so the answer has to take in files whose writing
    // may still be under way.
    EXPECT_EQ(run(images().getThumbnailCacheSize()), expected);
    const QString path = pagePaths().first();
    // Asked for its side effect too: it gives the size cache something to lose.
    ASSERT_GT(run(images().getImageSizeCached(path)).width(), 0);

    run(images().deleteThumbnailCache());
    EXPECT_EQ(run(images().getThumbnailCacheSize()), 0);
    // The folder itself survives and just its content goes, so later writes find it in place.
    EXPECT_TRUE(QFileInfo(images().thumbnailFolder()).isDir());
    EXPECT_TRUE(tree().isEmpty());
    EXPECT_EQ(images().pageCache().count(), 0);
    EXPECT_EQ(images().sizeCache().count(), 0);
    EXPECT_EQ(images().thumbnailCache().count(), 0);

    // The request counts are taken from this log; clearing it makes the next count start at zero.
    server().http().clearRequestLog();
    EXPECT_EQ(run(images().getThumbnailCached(archiveId(), 1)), page);
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_EQ(run(images().getThumbnailCacheSize()), page->size());
}

TEST_F(ThumbnailFolderTest, TheSizeCountsEveryFileBelowTheFolder)
{
    EXPECT_EQ(run(images().getThumbnailCacheSize()), 0);
    writeFile(below(QStringLiteral("aa/%1/1.cache").arg(fakeId('a'))), QByteArray(1000, 'x'));
    writeFile(below(QStringLiteral("aa/%1/2.cache").arg(fakeId('a'))), QByteArray(24, 'x'));
    writeFile(below(QStringLiteral("stray")), QByteArray(3, 'x'));
    // 1000 + 24 + 3 = 1027: the stray file beside the archive folders counts as well.
    EXPECT_EQ(run(images().getThumbnailCacheSize()), 1027);

    // A folder that went away counts as empty.
    ASSERT_TRUE(QDir(images().thumbnailFolder()).removeRecursively());
    EXPECT_EQ(run(images().getThumbnailCacheSize()), 0);
    // Deleting has to cope with the missing folder too.
    run(images().deleteThumbnailCache());
}

// The container's start-up, as the desktop builds it: the image caches are initialised between the settings and
// the image-processing service, pruning the real folder.
class ImagesStartUpTest : public ::testing::Test
{
protected:
    // The container is reached through static calls, so without the reset this test's services
    // would still be there for the next one.
    void TearDown() override { Service::resetForTesting(); }
};

TEST_F(ImagesStartUpTest, TheContainersStartUpPrunesTheThumbnailFolder)
{
    Service::buildServices([](ServiceCollection &services) {
        services.replaceSingleton<IFilesService, Tavrel::Ui::Services::FilesService>();
        services.addSingleton<ImageProcessingService, LibraryImageProcessing>();
    });
    const std::shared_ptr<ImagesService> images = Service::resolve<ImagesService>();
    // Resolving twice gives the same object, so the instance looked at here is the one that
    // start-up initialises.
    EXPECT_EQ(images, Service::resolve<ImagesService>());
    const QString local = Service::resolve<IFilesService>()->localFolder();
    EXPECT_EQ(images->thumbnailFolder(), local + QStringLiteral("/Images/Thumbnails"));

    const QString empty = images->thumbnailFolder() + QStringLiteral("/aa/") + fakeId('a') + QStringLiteral("/1.cache");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(empty).absolutePath()));
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes,
    // which pruning has to remove.
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    runTask(Service::initServices());
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QDir(images->thumbnailFolder()).isEmpty());
}

} // namespace
