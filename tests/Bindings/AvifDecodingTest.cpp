#include "Bindings/Avif/AvifDecoder.h"
#include "Bindings/Avif/AvifImageFormatDetector.h"
#include "tests/Bindings/CodecTest.h"

#include <sys/resource.h>

#include <cstdlib>

using namespace Tavrel::Testing;
using Tavrel::Bindings::Avif::AvifDecoder;
using Tavrel::Bindings::Avif::AvifImageFormatDetector;

namespace {

class AvifDecodingTest : public CodecTest
{
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        requireAvif();
    }

    static QByteArray lossless(const QImage &image) { return avif({CodecFixtures::png(image)}, {QStringLiteral("-l")}); }
};

TEST_F(AvifDecodingTest, LosslessEightBitFilesDecodeToTheirOwnPixels)
{
    const LosslessCase cases[] = {
        {"colour, odd size", CodecFixtures::pattern(QSize(37, 23), QImage::Format_RGB32), QImage::Format_RGBX8888},
        {"colour, one pixel", CodecFixtures::pattern(QSize(1, 1), QImage::Format_RGB32), QImage::Format_RGBX8888},
        {"colour, a strip", CodecFixtures::pattern(QSize(3, 301), QImage::Format_RGB32), QImage::Format_RGBX8888},
        // Alpha stays unpremultiplied: colours under low alpha survive exactly.
        {"alpha", CodecFixtures::pattern(QSize(37, 23), QImage::Format_ARGB32), QImage::Format_RGBA8888},
    };
    for (const LosslessCase &c : cases)
        expectReadsBackExactly(lossless(c.source), c);
}

// The usual page: lossy, chroma at half resolution, odd dimensions (the last chroma sample covers one pixel).
TEST_F(AvifDecodingTest, LossySubsampledPagesAndGreyDecodeCloseToTheSource)
{
    struct Case
    {
        const char *name;
        QImage source;
        QStringList arguments;
    };
    QImage greyRamp(41, 17, QImage::Format_Grayscale8);
    for (int y = 0; y < greyRamp.height(); ++y) {
        for (int x = 0; x < greyRamp.width(); ++x)
            greyRamp.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
    }
    const Case cases[] = {
        {"4:2:0", CodecFixtures::flat(QSize(37, 23), QColor(30, 140, 200)),
         {QStringLiteral("-y"), QStringLiteral("420"), QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("4")}},
        {"grey (4:0:0)", greyRamp,
         {QStringLiteral("-y"), QStringLiteral("400"), QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("0")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = read(avif({CodecFixtures::png(c.source)}, c.arguments));
        ASSERT_FALSE(result.image.isNull());
        EXPECT_EQ(result.image.format(), QImage::Format_RGBX8888);
        EXPECT_LE(CodecFixtures::maxDifference(result.image, c.source), 4);
    }
}

// Deeper samples spread over the full 16-bit range, so a 10-bit page shows as bright as an 8-bit one.
TEST_F(AvifDecodingTest, DeeperFilesDecodeToSixteenBitsOverTheFullRange)
{
    QImage source(24, 8, QImage::Format_RGBX64);
    source.fill(QColor(Qt::white));
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            source.setPixelColor(x, y, Qt::black);
            source.setPixelColor(x + 8, y, QColor::fromRgba64(32768, 16384, 49152));
        }
    }
    for (const int depth : {10, 12}) {
        SCOPED_TRACE(depth);
        const QByteArray file
            = avif({CodecFixtures::png(source)}, {QStringLiteral("-d"), QString::number(depth), QStringLiteral("-y"), QStringLiteral("444"),
                                                 QStringLiteral("--min"), QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("0")});
        const std::optional<Tavrel::Bindings::ImageInfo> info = AvifDecoder::identify(file);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->bitsPerSample, depth);
        EXPECT_EQ(info->format, QImage::Format_RGBX64);

        const ReadResult result = read(file);
        ASSERT_FALSE(result.image.isNull());
        EXPECT_EQ(result.image.format(), QImage::Format_RGBX64);
        const QRgba64 white = result.image.pixelColor(20, 4).rgba64();
        EXPECT_EQ(white.red(), 65535);
        EXPECT_EQ(white.green(), 65535);
        EXPECT_EQ(white.blue(), 65535);
        EXPECT_EQ(white.alpha(), 65535);
        const QRgba64 black = result.image.pixelColor(2, 2).rgba64();
        EXPECT_LE(black.red() + black.green() + black.blue(), 3 * 256);
        const QRgba64 mid = result.image.pixelColor(12, 4).rgba64();
        EXPECT_NEAR(mid.red(), 32768, 512);
        EXPECT_NEAR(mid.green(), 16384, 512);
        EXPECT_NEAR(mid.blue(), 49152, 512);
    }
}

TEST_F(AvifDecodingTest, AnImageSequenceShowsItsFirstFrame)
{
    const QSize size(16, 12);
    const QByteArray sequence = avif({CodecFixtures::png(CodecFixtures::flat(size, Qt::red)),
                                      CodecFixtures::png(CodecFixtures::flat(size, Qt::blue))},
                                     {QStringLiteral("-l")});
    const ReadResult result = read(sequence);
    EXPECT_EQ(result.size, size);
    ASSERT_FALSE(result.image.isNull());
    EXPECT_EQ(CodecFixtures::maxDifference(result.image, CodecFixtures::flat(size, Qt::red)), 0);
}

TEST_F(AvifDecodingTest, TheFileTypeBoxIsRecognisedAndOthersAreNot)
{
    const QByteArray file = lossless(CodecFixtures::pattern(QSize(9, 9), QImage::Format_RGB32));
    EXPECT_TRUE(AvifImageFormatDetector::tryDetectFormat(file.first(AvifImageFormatDetector::HeaderSize)));
    EXPECT_FALSE(AvifImageFormatDetector::tryDetectFormat(file.first(8)));
    EXPECT_FALSE(AvifImageFormatDetector::tryDetectFormat(CodecFixtures::png(CodecFixtures::flat(QSize(4, 4), Qt::red))));
    EXPECT_FALSE(AvifImageFormatDetector::tryDetectFormat(QByteArrayView()));
    // An ISO file of another brand (an MP4 video).
    QByteArray mp4 = file.first(AvifImageFormatDetector::HeaderSize);
    mp4.replace(8, 4, "isom");
    for (qsizetype at = 16; at + 4 <= mp4.size() && at < 32; at += 4)
        mp4.replace(at, 4, "mp42");
    EXPECT_FALSE(AvifImageFormatDetector::tryDetectFormat(mp4));
}

// Identification parses the container only (libavif wants the image data's extent inside the file, not the data
// itself), so a file cut at its very end still gives its size; every cut file fails to decode, cleanly.
TEST_F(AvifDecodingTest, AFileCutShortOrDamagedFailsCleanly)
{
    const QImage source = CodecFixtures::pattern(QSize(64, 48), QImage::Format_RGB32);
    const QByteArray file = lossless(source);
    ASSERT_GT(file.size(), 1000);
    for (const qsizetype cut : {qsizetype(16), qsizetype(200), file.size() / 2, file.size() - 1}) {
        SCOPED_TRACE(cut);
        const ReadResult result = read(file.first(cut));
        EXPECT_TRUE(result.image.isNull());
        if (cut == file.size() - 1) {
            EXPECT_EQ(result.size, source.size());
        }
    }
    // The AV1 data carries no checksum: a damaged payload may decode to other pixels, but never crashes or gives
    // an image of another size.
    QByteArray damaged = file;
    for (qsizetype at = damaged.size() / 2; at < damaged.size(); at += 7)
        damaged[at] = char(~damaged.at(at));
    const ReadResult result = read(damaged);
    EXPECT_TRUE(result.image.isNull() || result.image.size() == source.size());
}

// libavif 0.11 aborts the process when an allocation fails, so the size is checked against the image library's
// limit before anything of that size is decoded: a container that claims a huge image, or a real one over the
// limit, gives an error.
TEST_F(AvifDecodingTest, ImagesOverTheAllocationLimitFailBeforeTheyAreDecoded)
{
    const QByteArray file = avif({CodecFixtures::png(CodecFixtures::flat(QSize(600, 600), Qt::darkCyan))}, {});
    QImageReader::setAllocationLimit(1);
    EXPECT_TRUE(read(file).image.isNull());
    QImageReader::setAllocationLimit(2);
    EXPECT_EQ(read(file).image.size(), QSize(600, 600));

    for (const quint32 side : {16000u, 30000u, 65535u}) {
        SCOPED_TRACE(side);
        EXPECT_TRUE(read(CodecFixtures::withSpatialExtents(file, side, side)).image.isNull());
    }
}

// The same with the process's address space capped, as memory runs out on a small machine: had libavif been left
// to allocate the planes or the RGB buffer, its allocator would abort the process instead of failing the decode.
TEST_F(AvifDecodingTest, AHostileSizeGivesAnErrorNotAnAbortWhenMemoryIsShort)
{
    const QByteArray file = avif({CodecFixtures::png(CodecFixtures::flat(QSize(64, 64), Qt::darkCyan))}, {});
    const QByteArray hostile = CodecFixtures::withSpatialExtents(file, 16000, 16000);
    // Qt's default limit: 128 MiB, below what the planes of a 16000 × 16000 image need.
    QImageReader::setAllocationLimit(128);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(CodecFixtures::addressSpaceInUse()) + (192u << 20);
            setrlimit(RLIMIT_AS, &limit);
            const bool failed = read(hostile).image.isNull();
            std::_Exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
