#include "Bindings/JpegXL/JpegXLDecoder.h"
#include "Bindings/JpegXL/JpegXLImageFormatDetector.h"
#include "tests/Bindings/CodecTest.h"

#include <QColorSpace>
#include <QColorTransform>

#include <cmath>

using namespace Tavrel::Testing;
using Tavrel::Bindings::JpegXL::JpegXLDecoder;
using Tavrel::Bindings::JpegXL::JpegXLImageFormatDetector;

namespace {

class JpegXLDecodingTest : public CodecTest
{
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        requireJpegXL();
    }

    static QByteArray lossless(const QImage &image) { return jxl(CodecFixtures::png(image), {QStringLiteral("-d"), QStringLiteral("0")}); }
};

// Headers made by hand: only the library is needed.
class JpegXLHeaderTest : public CodecTest
{
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        requireJpegXL(false);
    }
};

int greyAt(int x, int y)
{
    return (x * 31 + y * 7) % 256;
}

int alphaAt(int x, int y)
{
    return (x * 5 + y * 41 + 3) % 256;
}

// Lossless files, so every sample can be compared: the decoded image must be the source, in the format the
// identification announced, with alpha kept where the file has it.
TEST_F(JpegXLDecodingTest, LosslessFilesDecodeToTheirOwnPixels)
{
    const LosslessCase cases[] = {
        {"colour, odd size", CodecFixtures::pattern(QSize(37, 23), QImage::Format_RGB32), QImage::Format_RGBX8888},
        {"colour, one pixel", CodecFixtures::pattern(QSize(1, 1), QImage::Format_RGB32), QImage::Format_RGBX8888},
        {"colour, a strip", CodecFixtures::pattern(QSize(301, 3), QImage::Format_RGB32), QImage::Format_RGBX8888},
        {"grey", CodecFixtures::pattern(QSize(37, 23), QImage::Format_Grayscale8), QImage::Format_Grayscale8},
        // Rows of a grey image are padded to 32 bits in a QImage: 37 is not a multiple of 4.
        {"grey, odd width", CodecFixtures::pattern(QSize(5, 9), QImage::Format_Grayscale8), QImage::Format_Grayscale8},
        {"alpha", CodecFixtures::pattern(QSize(37, 23), QImage::Format_ARGB32), QImage::Format_RGBA8888},
    };
    for (const LosslessCase &c : cases)
        expectReadsBackExactly(lossless(c.source), c);
}

TEST_F(JpegXLDecodingTest, GreyWithAlphaKeepsItsAlpha)
{
    const QSize size(13, 7);
    const ReadResult result
        = read(jxl(CodecFixtures::greyAlphaPng(size, &greyAt, &alphaAt), {QStringLiteral("-d"), QStringLiteral("0")}));
    ASSERT_FALSE(result.image.isNull());
    EXPECT_EQ(result.image.format(), QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor pixel = result.image.pixelColor(x, y);
            ASSERT_EQ(pixel, QColor(greyAt(x, y), greyAt(x, y), greyAt(x, y), alphaAt(x, y))) << x << "," << y;
        }
    }
}

// A page tagged with a wide-gamut profile must show in sRGB: lossy files are XYB-coded and converted by libjxl
// once sRGB is asked for (left alone it would give samples in the file's own space, or linear light); lossless
// ones keep their own space, which the decoder converts afterwards.
TEST_F(JpegXLDecodingTest, PagesInAnotherColourSpaceComeOutInSrgb)
{
    QImage source = CodecFixtures::flat(QSize(24, 16), QColor(200, 60, 40));
    source.setColorSpace(QColorSpace::DisplayP3);
    const QColor expected = QColorSpace(QColorSpace::DisplayP3)
                                .transformationToColorSpace(QColorSpace::SRgb)
                                .map(QColor(200, 60, 40));
    // Otherwise the test could not tell a converted page from an unconverted one.
    ASSERT_GT(std::abs(expected.red() - 200) + std::abs(expected.green() - 60) + std::abs(expected.blue() - 40), 20);

    struct Case
    {
        const char *name;
        QStringList arguments;
        int tolerance;
    };
    const Case cases[] = {
        {"lossless", {QStringLiteral("-d"), QStringLiteral("0")}, 2},
        {"lossy", {QStringLiteral("-d"), QStringLiteral("1")}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult result = read(jxl(CodecFixtures::png(source), c.arguments));
        ASSERT_FALSE(result.image.isNull());
        const QColor centre = result.image.pixelColor(12, 8);
        EXPECT_NEAR(centre.red(), expected.red(), c.tolerance);
        EXPECT_NEAR(centre.green(), expected.green(), c.tolerance);
        EXPECT_NEAR(centre.blue(), expected.blue(), c.tolerance);
    }
}

// A profile with a tone curve that no named colour space has stays an ICC profile in the file. For such an
// XYB-coded page libjxl's default output is linear sRGB, and eight linear bits lose the shadows: sRGB has to be
// asked for.
TEST_F(JpegXLDecodingTest, ALossyPageWithAnEmbeddedProfileKeepsItsShadows)
{
    QList<uint16_t> curve;
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        const double knee = std::pow(0.5, 2.2);
        const double linear = v < 0.5 ? std::pow(v, 2.2) : knee + (v - 0.5) * (1 - knee) / 0.5;
        curve.append(uint16_t(std::lround(linear * 65535)));
    }
    const QColorSpace space(QColorSpace::Primaries::SRgb, curve);
    ASSERT_TRUE(space.isValid());
    const QColorTransform toSrgb = space.transformationToColorSpace(QColorSpace::SRgb);
    for (const int level : {6, 12, 30, 128}) {
        SCOPED_TRACE(level);
        QImage source = CodecFixtures::flat(QSize(32, 32), QColor(level, level, level));
        source.setColorSpace(space);
        const ReadResult result = read(jxl(CodecFixtures::png(source), {QStringLiteral("-d"), QStringLiteral("1")}));
        ASSERT_FALSE(result.image.isNull());
        EXPECT_NEAR(result.image.pixelColor(16, 16).red(), toSrgb.map(QColor(level, level, level)).red(), 1);
    }
}

TEST_F(JpegXLDecodingTest, SixteenBitSamplesIdentifyAsSuchAndDecodeToEightBits)
{
    const QImage source = CodecFixtures::pattern(QSize(19, 11), QImage::Format_RGBX64);
    const QByteArray file = lossless(source);
    const std::optional<Tavrel::Bindings::ImageInfo> info = JpegXLDecoder::identify(file);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->bitsPerSample, 16);
    EXPECT_EQ(info->size, source.size());
    const ReadResult result = read(file);
    EXPECT_EQ(result.image.format(), QImage::Format_RGBX8888);
    EXPECT_LE(CodecFixtures::maxDifference(result.image, source), 1);
}

TEST_F(JpegXLDecodingTest, AnAnimationShowsItsFirstFrame)
{
    const QSize size(16, 12);
    const QByteArray animation = CodecFixtures::animatedPng(
        {CodecFixtures::flat(size, Qt::red), CodecFixtures::flat(size, Qt::blue), CodecFixtures::flat(size, Qt::green)});
    const ReadResult result = read(jxl(animation, {QStringLiteral("-d"), QStringLiteral("0")}));
    EXPECT_EQ(result.size, size);
    ASSERT_FALSE(result.image.isNull());
    EXPECT_EQ(CodecFixtures::maxDifference(result.image, CodecFixtures::flat(size, Qt::red)), 0);
}

TEST_F(JpegXLDecodingTest, BareCodestreamAndContainerAreBothRecognised)
{
    const QByteArray png = CodecFixtures::png(CodecFixtures::pattern(QSize(9, 9), QImage::Format_RGB32));
    const QByteArray bare = jxl(png, {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("--container=0")});
    const QByteArray boxed = jxl(png, {QStringLiteral("-d"), QStringLiteral("0"), QStringLiteral("--container=1")});
    ASSERT_TRUE(bare.startsWith("\xff\x0a"));
    ASSERT_FALSE(boxed.startsWith("\xff\x0a"));
    for (const QByteArray &file : {bare, boxed}) {
        EXPECT_TRUE(JpegXLImageFormatDetector::tryDetectFormat(file.first(JpegXLImageFormatDetector::HeaderSize)));
        EXPECT_EQ(read(file).image.size(), QSize(9, 9));
    }
    // Too short to tell, and other formats.
    EXPECT_FALSE(JpegXLImageFormatDetector::tryDetectFormat(QByteArrayView("\xff", 1)));
    EXPECT_FALSE(JpegXLImageFormatDetector::tryDetectFormat(boxed.first(5)));
    EXPECT_FALSE(JpegXLImageFormatDetector::tryDetectFormat(png));
    EXPECT_FALSE(JpegXLImageFormatDetector::tryDetectFormat(QByteArrayView()));
}

// Identification reads the header only, so a file cut short after it still gives its size; its decode fails
// cleanly. Cut inside the header, nothing is known.
TEST_F(JpegXLDecodingTest, AFileCutShortIdentifiesFromItsHeaderAndFailsToDecode)
{
    const QImage source = CodecFixtures::pattern(QSize(64, 48), QImage::Format_RGB32);
    const QByteArray file = lossless(source);
    ASSERT_GT(file.size(), 200);

    const ReadResult half = read(file.first(file.size() / 2));
    EXPECT_EQ(half.size, source.size());
    EXPECT_TRUE(half.image.isNull());
    const ReadResult lastByteMissing = read(file.first(file.size() - 1));
    EXPECT_EQ(lastByteMissing.size, source.size());
    EXPECT_TRUE(lastByteMissing.image.isNull());

    const ReadResult signatureOnly = read(file.first(2));
    EXPECT_FALSE(signatureOnly.size.isValid());
    EXPECT_TRUE(signatureOnly.image.isNull());
}

// A header may claim any size up to 2^30 × 2^30. The decode fails at the size check, before libjxl or Qt
// allocates anything of that size; with the image library's limit switched off the 2^31-byte ceiling holds.
TEST_F(JpegXLHeaderTest, HeaderClaimingAHugeImageFailsBeforeAnyAllocation)
{
    const struct
    {
        quint32 width;
        quint32 height;
    } sizes[] = {{65536, 65536}, {1u << 30, 1u << 30}, {1u << 30, 1}, {23170, 23171}};
    for (const int limit : {QImageReader::allocationLimit(), 0}) {
        QImageReader::setAllocationLimit(limit);
        for (const auto &size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, limit %3").arg(size.width).arg(size.height).arg(limit).toStdString());
            const ReadResult result = read(CodecFixtures::jxlHeaderOnly(size.width, size.height));
            EXPECT_EQ(result.size, QSize(int(size.width), int(size.height)));
            EXPECT_TRUE(result.image.isNull());
        }
    }
}

// libjxl turns the image as its orientation says, so the size that identification gives is the shown one.
TEST_F(JpegXLHeaderTest, OrientationsThatTurnTheImageSwapItsSize)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QSize expected = orientation >= 5 ? QSize(50, 100) : QSize(100, 50);
        EXPECT_EQ(read(CodecFixtures::jxlHeaderOnly(100, 50, orientation)).size, expected);
    }
}

TEST_F(JpegXLDecodingTest, ThePixelCapIsTheImageLibrarysAllocationLimit)
{
    // 600 × 600 at four bytes is 1.4 MiB.
    const QByteArray file = jxl(CodecFixtures::png(CodecFixtures::flat(QSize(600, 600), Qt::darkCyan)),
                                {QStringLiteral("-d"), QStringLiteral("1")});
    QImageReader::setAllocationLimit(1);
    EXPECT_TRUE(read(file).image.isNull());
    QImageReader::setAllocationLimit(2);
    EXPECT_EQ(read(file).image.size(), QSize(600, 600));
}

} // namespace
