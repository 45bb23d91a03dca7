#include "Bindings/Avif/Avif.h"
#include "Bindings/Avif/AvifImageFormatDetector.h"
#include "Bindings/CodecModules.h"
#include "Bindings/JpegXL/JpegXLImageFormatDetector.h"
#include "Bindings/JpegXL/Jxl.h"
#include "tests/Shared/Images/ImagesFixture.h"

#include <QSet>

using namespace Tavrel::Testing;
using Tavrel::Bindings::Avif::AvifImageFormatDetector;
using Tavrel::Bindings::JpegXL::JpegXLImageFormatDetector;
using Tavrel::Shared::Providers::ArchivesProvider;
using Tavrel::Shared::Services::ImageProcessingService;
using Tavrel::Tools::FakePageFormat;

namespace {

// A server whose pages and thumbnails are JPEG XL and AVIF, made by Debian's encoders, read the way the program
// reads them: the image service fetches the bytes, identifies the page size through the image library, and the
// image processing decodes at the size a card or the reader asks for.
class FakeServerCodecsTest : public ImagesFixture
{
protected:
    void SetUp() override
    {
        // Before the image service is made, which configures the codecs.
        Tavrel::Bindings::CodecModules::registerDefault();
        ImagesFixture::SetUp();
        if (HasFatalFailure())
            return;
        const QList<FakePageFormat> encoders = server().files().useToolEncoders();
        if (!encoders.contains(FakePageFormat::JpegXl) || !encoders.contains(FakePageFormat::Avif))
            GTEST_SKIP() << "cjxl and avifenc are needed to make the pages";
        if (!Tavrel::Bindings::JpegXL::Jxl::isLoaded() || !Tavrel::Bindings::Avif::Avif::isLoaded())
            GTEST_SKIP() << "libjxl and libavif are needed to read them";
    }

    void adjust(Tavrel::Tools::FakeLanraragiServer::Options &options) override
    {
        options.files.formats = {FakePageFormat::JpegXl, FakePageFormat::Avif};
        options.files.thumbnailFormats = {FakePageFormat::JpegXl, FakePageFormat::Avif};
        options.files.thumbnailWidth = 40;
    }

    static const char *formatOf(const QByteArray &bytes)
    {
        const auto head = [&bytes](qint64 size) { return bytes.first(std::min<qsizetype>(bytes.size(), size)); };
        if (JpegXLImageFormatDetector::tryDetectFormat(head(JpegXLImageFormatDetector::HeaderSize)))
            return "jxl";
        if (AvifImageFormatDetector::tryDetectFormat(head(AvifImageFormatDetector::HeaderSize)))
            return "avif";
        return "other";
    }
};

TEST_F(FakeServerCodecsTest, PagesAndThumbnailsInBothFormatsAreSizedAndDecoded)
{
    QSet<QByteArray> pageFormats;
    QSet<QByteArray> thumbnailFormats;
    for (const Tavrel::Tools::FakeArchive &archive : library().archives()) {
        SCOPED_TRACE(archive.id.toStdString());
        const auto listing = run(ArchivesProvider::extractArchive(archive.id));
        ASSERT_TRUE(listing.has_value());
        const QList<Tavrel::Tools::FakePage> pages = server().files().pages(archive);
        ASSERT_EQ(listing->pages.size(), pages.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString path = listing->pages.at(i);
            // The reader's road: the page's size first (for the layout), then its bytes at the viewport's size.
            EXPECT_EQ(run(images().getImageSizeCached(path)), pages.at(i).size);
            const std::optional<QByteArray> bytes = run(images().getImageCached(path));
            ASSERT_TRUE(bytes.has_value());
            pageFormats << formatOf(*bytes);
            const QImage shown = ImageProcessingService::decode(*bytes, QSize(0, 50));
            EXPECT_EQ(shown.height(), 50);
            EXPECT_NEAR(shown.width(), 50 * pages.at(i).size.width() / pages.at(i).size.height(), 1);
        }
        // The card's road: the archive's own thumbnail.
        const std::optional<QByteArray> thumbnail = run(images().getThumbnailCached(archive.id, 0));
        ASSERT_TRUE(thumbnail.has_value());
        thumbnailFormats << formatOf(*thumbnail);
        EXPECT_EQ(ImageProcessingService::decode(*thumbnail, QSize()).width(), 40);
    }
    EXPECT_EQ(pageFormats, (QSet<QByteArray>{"jxl", "avif"}));
    EXPECT_EQ(thumbnailFormats, (QSet<QByteArray>{"jxl", "avif"}));
}

} // namespace
