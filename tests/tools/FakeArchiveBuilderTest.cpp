/*
 * Checks that the fake archive builder turns a library entry into the same pages, thumbnails and
 * zip file each time, and that it keeps what it has made. A FakeLibrary supplies the archives, the
 * builder lists their pages and encodes them on request, and the tests read the results back
 * through FakeZip and Qt's image readers. The builder's counters tell a file made anew from one
 * taken from its cache. Tests that need a library or a builder make their own, so none depends on
 * another having run.
 */
#include "tools/FakeServer/FakeArchiveBuilder.h"
#include "tools/FakeServer/FakeLibrary.h"
#include "tools/FakeServer/FakeZip.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <gtest/gtest.h>

using namespace Tavrel::Tools;

namespace {

// The fixed seed settles what the library holds. The test of mixed formats and paths relies on
// that: with another seed or fewer archives, a format or path form it expects may not turn up.
FakeLibrary::Options libraryOptions(int count)
{
    FakeLibrary::Options o;
    o.seed = 11;
    o.archives = count;
    o.minPages = 4;
    o.maxPages = 12;
    return o;
}

// The format the bytes say they are, whatever the file name claims.
QByteArray sniff(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

// Only the page size is set and the other options keep their defaults, so a page need not measure
// exactly 200 by 300. Tests compare with the size that each FakePage states.
FakeArchiveBuilder::Options smallPages()
{
    FakeArchiveBuilder::Options o;
    o.pageSize = QSize(200, 300);
    return o;
}

} // namespace

TEST(FakeArchiveBuilderTest, ZipHoldsEveryPageInOrderAsDecodableImages)
{
    const FakeLibrary library(libraryOptions(6));
    FakeArchiveBuilder builder(smallPages());
    for (const FakeArchive &archive : library.archives()) {
        SCOPED_TRACE(archive.id.toStdString());
        const QList<FakePage> pages = builder.pages(archive);
        ASSERT_EQ(pages.size(), archive.pageCount);
        const QByteArray zip = builder.archiveBytes(archive);
        const auto entries = FakeZip::read(zip);
        ASSERT_TRUE(entries.has_value());
        const QList<QString> others = builder.otherEntries(archive);
        // Pages and declared extras must account for the whole zip, so an entry that neither list
        // knows fails here.
        ASSERT_EQ(entries->size(), pages.size() + others.size());

        QList<QString> imageNames;
        for (const FakeZip::Entry &entry : *entries) {
            if (others.contains(entry.name)) {
                EXPECT_TRUE(entry.data.startsWith("<?xml"));
                continue;
            }
            // With the extras skipped, the image names stay in the order of the zip, to be
            // compared with the page list by position.
            imageNames << entry.name;
            EXPECT_FALSE(entry.compress) << "pages are stored, not deflated";
        }
        for (qsizetype i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE(pages[i].path.toStdString());
            // value() gives an empty string past the end of the list, so a missing image fails the
            // comparison instead of reading out of range.
            EXPECT_EQ(imageNames.value(i), pages[i].path);
            const FakeZip::Entry &entry = *std::find_if(entries->cbegin(), entries->cend(),
                                                       [&](const FakeZip::Entry &e) { return e.name == pages[i].path; });
            QImage image;
            ASSERT_TRUE(image.loadFromData(entry.data));
            EXPECT_EQ(image.size(), pages[i].size);
            // The zip holds the same bytes the page endpoint serves.
            EXPECT_EQ(entry.data, builder.pageBytes(archive, pages[i]));
        }
    }
}

TEST(FakeArchiveBuilderTest, LibraryMixesFormatsSpreadsAndPathForms)
{
    const FakeLibrary library(libraryOptions(40));
    FakeArchiveBuilder builder(smallPages());
    QSet<FakePageFormat> formats;
    int spreads = 0;
    // Each of these has to turn true just once over all 40 archives; no single archive must show
    // every form.
    bool nested = false, nonAscii = false, blanks = false, withExtras = false;
    for (const FakeArchive &archive : library.archives()) {
        const QList<FakePage> pages = builder.pages(archive);
        EXPECT_LT(pages.first().size.width(), pages.first().size.height()) << "a cover is a single page";
        for (const FakePage &page : pages) {
            formats.insert(page.format);
            spreads += page.size.width() > page.size.height() ? 1 : 0;
            EXPECT_TRUE(page.path.endsWith(QLatin1Char('.') + FakeArchiveBuilder::extensionOf(page.format)));
            nested = nested || page.path.contains(QLatin1Char('/'));
            // The two encodings agree only on ASCII: ü is the one byte FC in Latin-1 and the two
            // bytes C3 BC in UTF-8.
            nonAscii = nonAscii || page.path.toLatin1() != page.path.toUtf8();
            blanks = blanks || page.path.contains(QLatin1Char(' '));
        }
        withExtras = withExtras || !builder.otherEntries(archive).isEmpty();
    }
    EXPECT_TRUE(formats.contains(FakePageFormat::Jpeg));
    EXPECT_TRUE(formats.contains(FakePageFormat::Png));
    EXPECT_TRUE(formats.contains(FakePageFormat::WebP));
    EXPECT_GT(spreads, 0);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(nonAscii);
    EXPECT_TRUE(blanks);
    EXPECT_TRUE(withExtras);

    // The bytes are what the extension says.
    const FakeArchive archive = library.archives().first();
    // The loop above looked at page descriptions only; here one archive's pages are encoded as
    // well. Whatever is neither JPEG nor PNG is expected to be WebP, so a further default format
    // would need a case of its own.
    for (const FakePage &page : builder.pages(archive)) {
        const QByteArray expected = page.format == FakePageFormat::Jpeg ? QByteArray("jpeg")
            : page.format == FakePageFormat::Png                        ? QByteArray("png")
                                                                        : QByteArray("webp");
        EXPECT_EQ(sniff(builder.pageBytes(archive, page)), expected) << page.path.toStdString();
    }
}

TEST(FakeArchiveBuilderTest, PagesDifferFromEachOtherButRepeatExactly)
{
    const FakeArchive archive = FakeLibrary(libraryOptions(1)).archives().first();
    const QImage one = FakeArchiveBuilder::renderPage(archive.id, 1, QSize(200, 300));
    const QImage two = FakeArchiveBuilder::renderPage(archive.id, 2, QSize(200, 300));
    const QImage otherArchive = FakeArchiveBuilder::renderPage(FakeLibrary::archiveIdFor(99, 0), 1, QSize(200, 300));
    EXPECT_NE(one, two);
    EXPECT_NE(one, otherArchive);
    EXPECT_EQ(one, FakeArchiveBuilder::renderPage(archive.id, 1, QSize(200, 300)));

    // Two builders (two runs) give byte-identical files.
    FakeArchiveBuilder first(smallPages());
    // Its cache is its own and starts empty, so equal bytes mean that encoding and zipping repeat
    // exactly, not that a kept file was handed out twice.
    FakeArchiveBuilder second(smallPages());
    EXPECT_EQ(first.archiveBytes(archive), second.archiveBytes(archive));
    EXPECT_EQ(first.thumbnailBytes(archive, 1), second.thumbnailBytes(archive, 1));
}

TEST(FakeArchiveBuilderTest, FilesAreMadeOnceAndKeptUntilTheCacheIsCleared)
{
    const FakeArchive archive = FakeLibrary(libraryOptions(1)).archives().first();
    FakeArchiveBuilder builder(smallPages());
    EXPECT_EQ(builder.encodedPages(), 0) << "nothing is drawn before it is asked for";
    const FakePage page = builder.pages(archive).first();
    const QByteArray bytes = builder.pageBytes(archive, page);
    // The counter rises when a page is encoded, not when it is served, which is why the second
    // request leaves it at 1.
    EXPECT_EQ(builder.encodedPages(), 1);
    EXPECT_EQ(builder.pageBytes(archive, page), bytes);
    EXPECT_EQ(builder.encodedPages(), 1);

    (void)builder.archiveBytes(archive);
    EXPECT_EQ(builder.encodedPages(), archive.pageCount) << "the zip reuses the page already made";
    (void)builder.archiveBytes(archive);
    EXPECT_EQ(builder.builtArchives(), 1);

    // Clearing drops the files but not the counters. For an archive of 6 pages the count goes from
    // 1 to 6 with the zip, then to 7 for the one page made again.
    builder.clearCache();
    (void)builder.pageBytes(archive, page);
    EXPECT_EQ(builder.encodedPages(), archive.pageCount + 1);
}

TEST(FakeArchiveBuilderTest, OptionsSetPageSizeThumbnailWidthAndExtraFormats)
{
    const FakeArchive archive = FakeLibrary(libraryOptions(1)).archives().first();
    FakeArchiveBuilder::Options options;
    options.pageSize = QSize(1000, 2000);
    // With jitter and spreads off, every page keeps to the set size within the few pixels allowed
    // below.
    options.sizeJitterPercent = 0;
    options.spreadPercent = 0;
    options.thumbnailWidth = 120;
    options.formats = {FakePageFormat::JpegXl};
    FakeArchiveBuilder builder(options);

    // Without an encoder the format is left out and pages fall back to JPEG.
    for (const FakePage &page : builder.pages(archive)) {
        EXPECT_EQ(page.format, FakePageFormat::Jpeg);
        EXPECT_NEAR(page.size.width(), 1000, 3);
        EXPECT_NEAR(page.size.height(), 2000, 3);
    }
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(builder.thumbnailBytes(archive, 1)));
    EXPECT_EQ(thumbnail.width(), 120);
    // The thumbnail keeps the page's proportions: 2000 * 120 / 1000 = 240.
    EXPECT_NEAR(thumbnail.height(), 240, 2);
    // Page numbers start at 1, so 0 and pageCount + 1 are the nearest ones outside the archive;
    // both give empty bytes.
    EXPECT_TRUE(builder.thumbnailBytes(archive, 0).isEmpty());
    EXPECT_TRUE(builder.thumbnailBytes(archive, archive.pageCount + 1).isEmpty());

    int calls = 0;
    // This encoder writes the image's width into its output, so the comparison below shows that it
    // was handed the page at its listed width. The call count shows that listing pages encodes
    // nothing.
    builder.setEncoder(FakePageFormat::JpegXl, [&calls](const QImage &image, int) {
        ++calls;
        return QByteArrayLiteral("\xff\x0a") + QByteArray::number(image.width());
    });
    // The list has to be asked for again, since the new encoder changes the format and the file
    // extension that pages() reports.
    const QList<FakePage> pages = builder.pages(archive);
    EXPECT_EQ(pages.first().format, FakePageFormat::JpegXl);
    EXPECT_TRUE(pages.first().path.endsWith(QLatin1String(".jxl")));
    EXPECT_EQ(builder.pageBytes(archive, pages.first()), QByteArrayLiteral("\xff\x0a") + QByteArray::number(pages.first().size.width()));
    EXPECT_EQ(calls, 1);
}

TEST(FakeArchiveBuilderTest, ZipReaderRefusesWhatIsNotAZip)
{
    EXPECT_FALSE(FakeZip::read(QByteArray()).has_value());
    // Begins with the signature of a zip entry, so a reader that checked only the first bytes
    // would accept it.
    EXPECT_FALSE(FakeZip::read(QByteArrayLiteral("PK\x03\x04 not really")).has_value());
    // The name has a folder and a non-ASCII letter, and both must come back unchanged.
    const auto zip = FakeZip::build({{QStringLiteral("a/ü.txt"), QByteArrayLiteral("hello"), true}});
    ASSERT_TRUE(zip.has_value());
    const auto entries = FakeZip::read(*zip);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().name, QStringLiteral("a/ü.txt"));
    EXPECT_EQ(entries->first().data, QByteArrayLiteral("hello"));
    // A zip keeps its central directory at the end, so the first half alone has lost it.
    EXPECT_FALSE(FakeZip::read(zip->left(zip->size() / 2)).has_value());
}
