#include "Shared/Extensions/PoolTask.h"
#include "Ui/Services/ImageDecoder.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "tests/Support/Async.h"
#include "tests/Support/HeldPool.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Services::ImageDecoder;
using Ui::Views::Controls::VirtualImage;

QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

QByteArray png(QSize size, QColor colour = Qt::darkCyan)
{
    return encoded(filled(size, colour));
}

quint32 crc32(QByteArrayView data)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real PNG whose header claims another size (with a valid checksum): what a hostile or broken server file
// looks like to a reader that trusts the header.
QByteArray pngClaiming(QSize claimed)
{
    QByteArray bytes = png(QSize(4, 4));
    // Signature (8), then the header chunk: length (4), "IHDR" (4), width (4), height (4), five bytes, CRC (4).
    qToBigEndian<quint32>(quint32(claimed.width()), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(claimed.height()), bytes.data() + 20);
    qToBigEndian<quint32>(crc32(QByteArrayView(bytes).sliced(12, 17)), bytes.data() + 29);
    return bytes;
}

// Decodes on the pool finish in any order: waits until none is left and every result has come back.
void settleDecodes()
{
    for (int round = 0; round < 3; ++round) {
        Shared::Extensions::PoolTask::workPool()->waitForDone();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

TEST(VirtualImageSizes, LayoutUnitsRoundHalvesToEvenDevicePixels)
{
    struct Case
    {
        int units;
        double scaling;
        int pixels;
    };
    const std::vector<Case> cases = {
        {275, 1.5, 412}, // 412.5
        {3, 1.5, 4},     // 4.5
        {5, 1.5, 8},     // 7.5
        {11, 2.5, 28},   // 27.5
        {10, 2.25, 22},  // 22.5
        {200, 1.0, 200},
        {7, 1.25, 9},    // 8.75
        {0, 1.5, 0},     // not set stays not set
        {-4, 2.0, 0},
        {1, 0.4, 1},     // a set size never turns into "not set"
        {100, 0.0, 100}, // no usable scaling counts as 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageDecoder::devicePixels(c.units, c.scaling), c.pixels) << c.units << " at " << c.scaling;
    EXPECT_EQ(ImageDecoder::deviceSize(QSize(0, 275), 1.5), QSize(0, 412));
}

TEST(VirtualImageSizes, DecodedSizeFollowsTheGivenSidesWithinTheCap)
{
    struct Case
    {
        QSize image;
        QSize target;
        QSize decoded;
    };
    const std::vector<Case> cases = {
        {{4000, 3000}, {0, 0}, {4000, 3000}},   // nothing set: own size
        {{4000, 3000}, {0, 412}, {549, 412}},   // the width follows
        {{4000, 3000}, {300, 0}, {300, 225}},   // the height follows
        {{4000, 3000}, {100, 100}, {100, 100}}, // both given: exactly that
        {{100, 50}, {0, 400}, {800, 400}},      // enlarging is allowed
        {{20000, 10}, {0, 0}, {16384, 8}},      // too long a side: reduced uniformly
        {{1000, 1000}, {0, 20000}, {8192, 8192}}, // too many pixels asked: reduced to the byte cap
        {{8192, 8192}, {0, 0}, {8192, 8192}},     // exactly at the byte cap
        {{8193, 8192}, {0, 0}, {8192, 8191}},     // just over it
        {{100000, 100000}, {0, 100}, {100, 100}},
        {{0, 0}, {0, 100}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageDecoder::decodedSize(c.image, c.target), c.decoded) << c.image.width() << "x"
                                                                           << c.image.height() << " to "
                                                                           << c.target.width() << "x"
                                                                           << c.target.height();
}

TEST(VirtualImageSizes, SourcesAreRefusedOverWhatADecodeWouldAllocate)
{
    struct Case
    {
        QSize image;
        bool scaledWhileDecoding;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{7016, 9921}, false, true},    // a 600 dpi scan of an A3 page, decoded whole
        {{8192, 16384}, false, true},   // exactly 512 MiB
        {{8193, 16384}, false, false},  // over it
        {{12000, 12000}, false, false}, // a bomb's header, for a reader that decodes whole
        {{12000, 12000}, true, true},   // the same size is fine where only the reduced pixels are made
        {{65535, 65535}, true, true},
        {{65536, 100}, true, false},
        {{0, 0}, false, false},
        {{0, 100}, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ImageDecoder::acceptsSource(c.image, c.scaledWhileDecoding), c.accepted)
            << c.image.width() << "x" << c.image.height() << (c.scaledWhileDecoding ? " scaled" : " whole");
}

TEST(VirtualImageSizes, FitsUniformlyAndCentred)
{
    constexpr double open = std::numeric_limits<double>::infinity();
    struct Case
    {
        QSizeF image;
        QSizeF offered;
        QSizeF fitted;
    };
    const std::vector<Case> cases = {
        {{4000, 3000}, {200, 275}, {200, 150}},
        {{4000, 3000}, {200, open}, {200, 150}},
        {{4000, 3000}, {open, open}, {4000, 3000}},
        {{4000, 3000}, {open, 300}, {400, 300}},
        {{100, 50}, {400, 400}, {400, 200}}, // enlarging
        {{50, 100}, {400, 400}, {200, 400}},
        {{0, 0}, {200, 275}, {0, 0}},
        {{0, 0}, {open, open}, {0, 0}},
        {{4000, 3000}, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VirtualImage::fitSize(c.image, c.offered), c.fitted)
            << c.image.width() << "x" << c.image.height() << " in " << c.offered.width() << "x" << c.offered.height();

    EXPECT_EQ(VirtualImage::fitRect(QSizeF(4000, 3000), QSizeF(200, 275)), QRectF(0, 62.5, 200, 150));
    EXPECT_EQ(VirtualImage::fitRect(QSizeF(100, 200), QSizeF(300, 300)), QRectF(75, 0, 150, 300));
    EXPECT_EQ(VirtualImage::fitRect(QSizeF(0, 0), QSizeF(300, 300)), QRectF(150, 150, 0, 0));
}

TEST(VirtualImageSizes, ADrawnImageSitsOnDevicePixelsAndKeepsItsOwnSizeWhenNearlyFitted)
{
    struct Case
    {
        QRectF fitted;
        QSizeF texture;
        qreal ratio;
        QRectF aligned;
    };
    const std::vector<Case> cases = {
        // A cover decoded for its band: centred half a pixel off, now copied at a whole pixel.
        {{2.5, 0, 195, 275}, {195, 275}, 1, {3, 0, 195, 275}},
        // At twice the density the half pixel is a whole device pixel already.
        {{2.5, 0, 195, 275}, {390, 550}, 2, {2.5, 0, 195, 275}},
        // Within half a device pixel of its own size: drawn at its own size.
        {{0, 0.2, 200.3, 274.8}, {200, 275}, 1, {0, 0, 200, 275}},
        // Truly scaled: only the position moves to the grid.
        {{0, 62.5, 200, 150}, {4000, 3000}, 1, {0, 63, 200, 150}},
        {{0, 62.5, 200, 150}, {4000, 3000}, 2, {0, 62.5, 200, 150}},
        {{10.25, 0, 100, 50}, {400, 200}, 1.5, {10, 0, 100, 50}},
    };
    for (const Case &c : cases) {
        const QRectF aligned = VirtualImage::pixelAligned(c.fitted, c.texture, c.ratio);
        EXPECT_NEAR(aligned.x(), c.aligned.x(), 1e-9) << c.ratio;
        EXPECT_NEAR(aligned.y(), c.aligned.y(), 1e-9) << c.ratio;
        EXPECT_NEAR(aligned.width(), c.aligned.width(), 1e-9) << c.ratio;
        EXPECT_NEAR(aligned.height(), c.aligned.height(), 1e-9) << c.ratio;
    }
}

// Drawn at its own size a picture is drawn unsmoothed; anything scaled keeps its smoothing.
TEST(VirtualImageSizes, OnlyAPictureAtItsOwnSizeCountsAsOwnSize)
{
    struct Case
    {
        QSizeF drawn;
        QSizeF texture;
        qreal ratio;
        bool own;
    };
    const std::vector<Case> cases = {
        {{183, 275}, {183, 275}, 1, true},
        {{183, 275}, {366, 550}, 2, true},
        {{122, 183.33333333333334}, {183, 275}, 1.5, true},
        {{122, 183.3}, {183, 275}, 1.5, false},
        // A ratio the window does not know yet counts as 1.
        {{183, 275}, {183, 275}, 0, true},
        {{200, 275}, {183, 275}, 1, false},
        {{183, 274}, {183, 275}, 1, false},
        {{91.5, 137.5}, {183, 275}, 1, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(VirtualImage::isOwnSize(c.drawn, c.texture, c.ratio), c.own)
            << c.drawn.width() << "x" << c.drawn.height() << " at " << c.ratio;
        // What pixelAligned() hands the node for a picture within half a pixel of its own size counts.
        const QRectF aligned = VirtualImage::pixelAligned(QRectF(QPointF(0.3, 0), c.texture / (c.ratio > 0 ? c.ratio : 1)
                                                                                      + QSizeF(0.2, -0.2)),
                                                          c.texture, c.ratio);
        EXPECT_TRUE(VirtualImage::isOwnSize(aligned.size(), c.texture, c.ratio)) << c.ratio;
    }
}

TEST(ImageDecoding, DecodesAtTheDeviceSizeOfTheDecodeSize)
{
    const QByteArray jpeg = encoded(filled(QSize(800, 600), Qt::darkRed), "JPEG");
    const QByteArray lossless = encoded(filled(QSize(800, 600), Qt::darkRed), "PNG");
    for (const QByteArray &bytes : {jpeg, lossless}) {
        EXPECT_EQ(ImageDecoder::decode(bytes, QSize(0, 275), 1.5).size(), QSize(549, 412));
        EXPECT_EQ(ImageDecoder::decode(bytes, QSize(0, 0), 1.5).size(), QSize(800, 600));
        EXPECT_EQ(ImageDecoder::decode(bytes, QSize(100, 0), 2.0).size(), QSize(200, 150));
        EXPECT_EQ(ImageDecoder::decode(bytes, QSize(0, 900), 1.0).size(), QSize(1200, 900)) << "enlarged";
    }
}

TEST(ImageDecoding, ReducesSmoothly)
{
    // Single-pixel stripes of black and white: a smooth reduction gives grey, picking pixels gives black or
    // white.
    QImage stripes(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(stripes.scanLine(y));
        for (int x = 0; x < stripes.width(); ++x)
            line[x] = x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    for (const char *format : {"PNG", "JPEG"}) {
        const QImage reduced = ImageDecoder::decode(encoded(stripes, format), QSize(0, 75), 1.0);
        ASSERT_EQ(reduced.size(), QSize(100, 75)) << format;
        for (const QPoint at : {QPoint(10, 10), QPoint(51, 40), QPoint(90, 70)})
            EXPECT_NEAR(qGray(reduced.pixel(at)), 128, 24) << format << " at " << at.x() << "," << at.y();
    }
}

TEST(ImageDecoding, KeepsTransparencyPremultiplied)
{
    const QByteArray bytes = encoded(filled(QSize(8, 8), QColor(255, 0, 0, 128), QImage::Format_ARGB32));
    const QImage image = ImageDecoder::decodePixels(bytes, QSize());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb pixel = image.pixel(4, 4);
    EXPECT_NEAR(qAlpha(pixel), 128, 1);
    // Premultiplied storage: the red channel carries the alpha's share.
    EXPECT_NEAR(qRed(reinterpret_cast<const QRgb *>(image.constScanLine(4))[4]), 128, 1);

    EXPECT_EQ(ImageDecoder::decodePixels(png(QSize(8, 8)), QSize()).format(), QImage::Format_RGB32);
}

TEST(ImageDecoding, BrokenAndOversizeBytesGiveNoImage)
{
    const QByteArray good = png(QSize(64, 48));
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"junk", QByteArrayLiteral("this is no image at all")},
        {"cut short", good.left(good.size() / 2)},
        {"header only", good.left(33)},
        {"a header claiming 100000 x 100000", pngClaiming(QSize(100000, 100000))},
        {"a header claiming 12000 x 12000", pngClaiming(QSize(12000, 12000))},
        {"a header claiming 9000 x 9000 over too little data", pngClaiming(QSize(9000, 9000))},
        {"a header claiming a zero width", pngClaiming(QSize(0, 100))},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(ImageDecoder::decodePixels(c.bytes, QSize()).isNull()) << c.name;
        EXPECT_TRUE(ImageDecoder::decodePixels(c.bytes, QSize(0, 100)).isNull()) << c.name;
    }
    // A long strip is shown, reduced to what a texture takes.
    EXPECT_EQ(ImageDecoder::decodePixels(png(QSize(20000, 10)), QSize()).size(), QSize(16384, 8));
}

TEST(ImageDecoding, ALargeJpegIsDecodedReducedInsteadOfRefused)
{
    // A JPEG whose frame header says 12000 x 12000: more than a whole decode may take, but JPEG reduces while
    // it decodes, so only the small result is made (the missing scan data decodes as grey).
    QByteArray bytes = encoded(filled(QSize(16, 16), Qt::gray), "JPEG");
    const qsizetype frame = bytes.indexOf(QByteArrayLiteral("\xff\xc0"));
    ASSERT_GT(frame, 0);
    qToBigEndian<quint16>(12000, bytes.data() + frame + 5);
    qToBigEndian<quint16>(12000, bytes.data() + frame + 7);
    EXPECT_EQ(ImageDecoder::decodePixels(bytes, QSize(0, 100)).size(), QSize(100, 100));
    // The same header in a format that decodes whole is refused.
    EXPECT_TRUE(ImageDecoder::decodePixels(pngClaiming(QSize(12000, 12000)), QSize(0, 100)).isNull());
}

// The control on its own, without a window: decodes, sizes, stale results.
class VirtualImageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        settleDecodes();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    QmlWarnings m_warnings;
    VirtualImage m_image;
};

TEST_F(VirtualImageTest, DecodesAtTheDecodeSizeAndMeasuresInPixels)
{
    const QByteArray bytes = png(QSize(64, 48));
    struct Case
    {
        int width;
        int height;
        QSize decoded;
    };
    const std::vector<Case> cases = {
        {0, 0, {64, 48}}, // both unset: full size
        {0, 24, {32, 24}},
        {16, 0, {16, 12}},
        {10, 10, {10, 10}},
    };
    ASSERT_EQ(m_image.renderScaling(), 1.0);
    for (const Case &c : cases) {
        m_image.clearSource();
        m_image.setDecodePixelWidth(c.width);
        m_image.setDecodePixelHeight(c.height);
        runTask(m_image.setSourceAsync(bytes));
        EXPECT_EQ(QSize(m_image.decodedWidth(), m_image.decodedHeight()), c.decoded) << c.width << "x" << c.height;
        EXPECT_EQ(QSizeF(m_image.implicitWidth(), m_image.implicitHeight()), QSizeF(c.decoded));
        EXPECT_EQ(m_image.image().size(), c.decoded);
        EXPECT_TRUE(m_image.hasSource());
        EXPECT_FALSE(m_image.missing());
    }
}

TEST_F(VirtualImageTest, ADecodeSizeChangeDecodesTheHeldBytesAgain)
{
    runTask(m_image.setSourceAsync(png(QSize(64, 48))));
    QSignalSpy sizes(&m_image, &VirtualImage::decodedSizeChanged);
    m_image.setDecodePixelHeight(12);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_image.decodedHeight() == 12; }));
    EXPECT_EQ(m_image.decodedWidth(), 16);
    EXPECT_TRUE(m_image.hasSource());
    m_image.setDecodePixelHeight(0);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_image.decodedHeight() == 48; }));
    EXPECT_FALSE(sizes.isEmpty());

    // Width and height set together: one decode at both, nothing at the width alone.
    std::vector<QSize> shown;
    QObject::connect(&m_image, &VirtualImage::imageChanged, [&] { shown.push_back(m_image.image().size()); });
    m_image.setDecodePixelWidth(20);
    m_image.setDecodePixelHeight(10);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_image.decodedHeight() == 10; }));
    settleDecodes();
    EXPECT_EQ(shown, std::vector<QSize>{QSize(20, 10)});
}

TEST_F(VirtualImageTest, BrokenOrOversizeBytesShowTheMissingState)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"junk", QByteArrayLiteral("<html>not found</html>")},
        {"cut short", png(QSize(64, 48)).left(60)},
        {"a bomb's header", pngClaiming(QSize(100000, 100000))},
    };
    for (const auto &c : cases) {
        m_image.setImage(filled(QSize(10, 10), Qt::blue));
        runTask(m_image.setSourceAsync(c.bytes));
        EXPECT_TRUE(m_image.missing()) << c.name;
        EXPECT_TRUE(m_image.image().isNull()) << c.name;
        EXPECT_FALSE(m_image.hasSource()) << c.name;
        EXPECT_EQ(m_image.decodedWidth(), 0) << c.name;
        EXPECT_EQ(m_image.implicitWidth(), 0) << c.name;
    }
    // A good image afterwards clears the state.
    runTask(m_image.setSourceAsync(png(QSize(8, 8))));
    EXPECT_FALSE(m_image.missing());
    EXPECT_EQ(m_image.decodedWidth(), 8);
}

TEST_F(VirtualImageTest, AResultOlderThanTheNewestSourceIsDropped)
{
    // The large first image takes longer; whichever finishes first, only the second may ever show.
    const QByteArray older = png(QSize(3000, 2000), Qt::red);
    const QByteArray newer = png(QSize(30, 20), Qt::green);
    std::vector<QSize> shown;
    QObject::connect(&m_image, &VirtualImage::imageChanged, [&] { shown.push_back(m_image.image().size()); });

    QCoro::Task<> first = m_image.setSourceAsync(older);
    QCoro::Task<> second = m_image.setSourceAsync(newer);
    runTask(std::move(second));
    runTask(std::move(first));
    settleDecodes();
    EXPECT_EQ(m_image.image().size(), QSize(30, 20));
    EXPECT_EQ(m_image.image().pixelColor(5, 5), QColor(Qt::green));
    for (const QSize &size : shown)
        EXPECT_EQ(size, QSize(30, 20));
}

TEST_F(VirtualImageTest, ARedecodeOverrunByANewSourceIsDropped)
{
    runTask(m_image.setSourceAsync(png(QSize(3000, 2000), Qt::red)));
    std::vector<QSize> shown;
    QObject::connect(&m_image, &VirtualImage::imageChanged, [&] { shown.push_back(m_image.image().size()); });
    // Decodes the held red page again at another size, then a new page comes before that is done.
    m_image.setDecodePixelHeight(1000);
    QCoreApplication::processEvents();
    runTask(m_image.setSourceAsync(png(QSize(30, 20), Qt::green)));
    settleDecodes();
    EXPECT_EQ(m_image.image().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(m_image.image().size(), QSize(1500, 1000)) << "the new page at the size set";
    for (const QSize &size : shown)
        EXPECT_EQ(size, QSize(1500, 1000));
}

TEST_F(VirtualImageTest, ASizeChangeDuringANewSourcesDecodeStartsNoSecondDecode)
{
    runTask(m_image.setSourceAsync(png(QSize(64, 48), Qt::red)));
    std::vector<QSize> shown;
    QObject::connect(&m_image, &VirtualImage::imageChanged, [&] { shown.push_back(m_image.image().size()); });

    const QByteArray green = png(QSize(640, 480), Qt::green);
    HeldPool held;
    QCoro::Task<> decoding = m_image.setSourceAsync(green);
    EXPECT_FALSE(m_image.hasSource()) << "nothing to decode again until the new image is there";
    m_image.setDecodePixelWidth(32);
    held.release();
    runTask(std::move(decoding));
    settleDecodes();
    // Shown once, at the size captured when its decode started; the held bytes are the new page's.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), QSize(640, 480));
    EXPECT_EQ(m_image.image().pixelColor(5, 5), QColor(Qt::green));
    EXPECT_TRUE(m_image.hasSource());
    // The next change decodes the new page again.
    m_image.setDecodePixelWidth(64);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_image.decodedWidth() == 64; }));
    EXPECT_EQ(m_image.image().pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(VirtualImageTest, ClearSourceEmptiesAndDropsADecodeUnderWay)
{
    runTask(m_image.setSourceAsync(png(QSize(64, 48))));
    m_image.setDecodePixelHeight(10);
    QCoro::Task<> late = m_image.setSourceAsync(png(QSize(64, 48), Qt::green));
    m_image.clearSource();
    runTask(std::move(late));
    settleDecodes();
    EXPECT_TRUE(m_image.image().isNull());
    EXPECT_EQ(m_image.decodedWidth(), 0);
    EXPECT_EQ(m_image.decodedHeight(), 0);
    EXPECT_EQ(m_image.implicitHeight(), 0);
    EXPECT_FALSE(m_image.hasSource());
    EXPECT_FALSE(m_image.missing());
    // Without bytes a size change has nothing to decode.
    m_image.setDecodePixelHeight(20);
    settleDecodes();
    EXPECT_TRUE(m_image.image().isNull());
}

TEST_F(VirtualImageTest, AnImageHandedOverReplacesTheBytesAndAnyDecode)
{
    runTask(m_image.setSourceAsync(png(QSize(64, 48))));
    QCoro::Task<> late = m_image.setSourceAsync(png(QSize(640, 480), Qt::red));
    const QImage thumbnail = filled(QSize(20, 30), Qt::yellow);
    m_image.setImage(thumbnail);
    runTask(std::move(late));
    settleDecodes();
    EXPECT_EQ(m_image.image().cacheKey(), thumbnail.cacheKey());
    EXPECT_EQ(QSize(m_image.decodedWidth(), m_image.decodedHeight()), QSize(20, 30));
    EXPECT_FALSE(m_image.hasSource());
    // A decode-size change has no bytes to work on: the handed image stays.
    m_image.setDecodePixelWidth(5);
    settleDecodes();
    EXPECT_EQ(m_image.image().cacheKey(), thumbnail.cacheKey());
}

// The control in a window of its own (offscreen): what is drawn where.
class VirtualImageWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import Tavrel.Ui
Rectangle {
    width: 300; height: 200
    color: "white"
    Rectangle {
        objectName: "beneath"
        x: 150; y: 0; width: 150; height: 200
        color: "#0000ff"
    }
    VirtualImage {
        objectName: "image"
        x: 0; y: 0; width: 300; height: 200
    }
}
)",
                          QUrl(QStringLiteral("qrc:/tests/VirtualImageScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_root, nullptr) << component.errorString().toStdString();
        m_window.resize(300, 200);
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_image = qobject_cast<VirtualImage *>(findItem(m_root.get(), QStringLiteral("image")));
        ASSERT_NE(m_image, nullptr);
    }

    void TearDown() override
    {
        settleDecodes();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // Waits for the frame that carried the new image, then reads what the window shows.
    QImage shownAfter(const std::function<void()> &change)
    {
        QSignalSpy shown(m_image, &VirtualImage::imageShown);
        change();
        EXPECT_TRUE(MainWindowHarness::waitFor([&] { return !shown.isEmpty(); }));
        return m_window.grabWindow().convertToFormat(QImage::Format_RGB32);
    }

    // A pixel of a grabbed frame at a point in layout units, whatever the device pixel ratio (a grab does not
    // always carry it).
    [[nodiscard]] QColor at(const QImage &frame, QPoint point) const
    {
        const double ratio = double(frame.width()) / m_window.width();
        return frame.pixelColor((QPointF(point) * ratio).toPoint());
    }

    QmlWarnings m_warnings;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    VirtualImage *m_image = nullptr;
};

bool near(QColor actual, QColor expected, int tolerance = 8)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST_F(VirtualImageWindowTest, DrawsTheDecodedImageFittedAndCentred)
{
    // 40 x 40 in 300 x 200: drawn 200 x 200 from x = 50.
    const QImage frame = shownAfter([&] { m_image->setSource(png(QSize(40, 40), QColor(0, 160, 0))); });
    EXPECT_EQ(m_image->decodedWidth(), 40);
    struct Probe
    {
        QPoint at;
        QColor colour;
    };
    const std::vector<Probe> probes = {
        {{100, 100}, QColor(0, 160, 0)}, {{200, 20}, QColor(0, 160, 0)}, {{55, 195}, QColor(0, 160, 0)},
        {{20, 100}, Qt::white},          {{280, 100}, Qt::blue},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(at(frame, p.at), p.colour))
            << p.at.x() << "," << p.at.y() << ": " << at(frame, p.at).name().toStdString();
}

TEST_F(VirtualImageWindowTest, TransparentPixelsShowWhatLiesBeneath)
{
    // Half-transparent red over the white left half and the blue right half.
    const QImage frame = shownAfter([&] {
        m_image->setSource(encoded(filled(QSize(30, 20), QColor(255, 0, 0, 128), QImage::Format_ARGB32)));
    });
    const QColor overWhite = at(frame, QPoint(100, 100));
    const QColor overBlue = at(frame, QPoint(200, 100));
    EXPECT_TRUE(near(overWhite, QColor(255, 127, 127))) << overWhite.name().toStdString();
    EXPECT_TRUE(near(overBlue, QColor(128, 0, 127))) << overBlue.name().toStdString();
}

TEST_F(VirtualImageWindowTest, AnImageHandedOverIsDrawnAndItsOpacityApplies)
{
    m_root->findChild<QQuickItem *>(QStringLiteral("beneath"))->setVisible(false);
    QImage frame = shownAfter([&] { m_image->setImage(filled(QSize(30, 20), Qt::black)); });
    EXPECT_TRUE(near(at(frame, QPoint(150, 100)), Qt::black));

    m_image->setOpacity(0.5);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] {
        return near(at(m_window.grabWindow(), QPoint(150, 100)), QColor(127, 127, 127));
    }));

    // Cleared: the window shows what lies beneath again.
    m_image->clearSource();
    ASSERT_TRUE(
        MainWindowHarness::waitFor([&] { return near(at(m_window.grabWindow(), QPoint(150, 100)), Qt::white); }));
}

// With a corner radius the picture's corners are cut round as it is drawn, whatever its own size: what lies
// beneath shows in each corner, the picture everywhere else, its edges included.
TEST_F(VirtualImageWindowTest, ACornerRadiusRoundsTheDrawnCorners)
{
    m_root->findChild<QQuickItem *>(QStringLiteral("beneath"))->setVisible(false);
    // 100 x 100 drawn 200 x 200 from x = 50: a radius of 20 in layout units is 10 of the picture's pixels.
    m_image->setCornerRadius(20);
    const QImage frame = shownAfter([&] { m_image->setImage(filled(QSize(100, 100), Qt::black)); });
    struct Probe
    {
        QPoint at;
        QColor colour;
    };
    const std::vector<Probe> probes = {
        {{51, 1}, Qt::white},    {{248, 1}, Qt::white},    {{51, 198}, Qt::white}, {{248, 198}, Qt::white},
        {{150, 1}, Qt::black},   {{51, 100}, Qt::black},   {{150, 100}, Qt::black}, {{60, 10}, Qt::black},
        {{248, 100}, Qt::black}, {{150, 198}, Qt::black},
    };
    for (const Probe &p : probes)
        EXPECT_TRUE(near(at(frame, p.at), p.colour))
            << p.at.x() << "," << p.at.y() << ": " << at(frame, p.at).name().toStdString();

    // Square again without it.
    m_image->setCornerRadius(0);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return near(at(m_window.grabWindow(), QPoint(51, 1)), Qt::black); }));
}

TEST(VirtualImageSizes, RoundedCornersAreClearOutsideTheArcAndUntouchedInside)
{
    const QImage opaque = filled(QSize(40, 30), QColor(10, 20, 30));
    const QImage rounded = VirtualImage::roundedCorners(opaque, 8);
    ASSERT_EQ(rounded.size(), opaque.size());
    EXPECT_TRUE(rounded.hasAlphaChannel());
    for (const QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29)})
        EXPECT_EQ(qAlpha(rounded.pixel(corner)), 0) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(20, 15), QPoint(0, 15), QPoint(20, 0), QPoint(39, 15), QPoint(5, 5)})
        EXPECT_EQ(rounded.pixelColor(inside), QColor(10, 20, 30)) << inside.x() << "," << inside.y();
    EXPECT_EQ(VirtualImage::roundedCorners(opaque, 0), opaque) << "no radius, no change";
    // A cover's four corners cut, the edge of each arc softened, the rest of the picture untouched.
    const QImage wide = VirtualImage::roundedCorners(filled(QSize(183, 275), QColor(10, 20, 30)), 4);
    for (const QPoint corner : {QPoint(0, 0), QPoint(182, 0), QPoint(0, 274), QPoint(182, 274)})
        EXPECT_EQ(qAlpha(wide.pixel(corner)), 0) << corner.x() << "," << corner.y();
    for (const QPoint arc : {QPoint(1, 1), QPoint(181, 1), QPoint(1, 273), QPoint(181, 273)}) {
        EXPECT_GT(qAlpha(wide.pixel(arc)), 0) << arc.x() << "," << arc.y();
        EXPECT_LT(qAlpha(wide.pixel(arc)), 255) << arc.x() << "," << arc.y();
    }
    for (const QPoint inside : {QPoint(5, 0), QPoint(0, 5), QPoint(177, 274), QPoint(182, 269), QPoint(90, 137)})
        EXPECT_EQ(wide.pixelColor(inside), QColor(10, 20, 30)) << inside.x() << "," << inside.y();
    // A picture hardly larger than its corners: every corner cut once, the middle untouched.
    const QImage small = VirtualImage::roundedCorners(filled(QSize(12, 10), QColor(10, 20, 30)), 4);
    for (const QPoint corner : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 9), QPoint(11, 9)})
        EXPECT_EQ(qAlpha(small.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(small.pixelColor(6, 5), QColor(10, 20, 30));
    EXPECT_EQ(qAlpha(small.pixel(1, 1)), qAlpha(wide.pixel(1, 1)));
}

TEST(VirtualImageSizes, RoundedCornersAreAlikeAtAllFourAndStayPremultiplied)
{
    struct Case
    {
        const char *what;
        QSize size;
        qreal radius;
    };
    const Case cases[] = {
        {"a radius within the sides", QSize(40, 30), 8.5},
        {"a radius larger than half a side is cut to it", QSize(12, 12), 100},
        {"an odd side", QSize(9, 21), 4.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage source = filled(c.size, QColor(200, 100, 50, 128), QImage::Format_ARGB32_Premultiplied);
        const QImage rounded = VirtualImage::roundedCorners(source, c.radius);
        ASSERT_EQ(rounded.format(), QImage::Format_ARGB32_Premultiplied);
        const int w = rounded.width();
        const int h = rounded.height();
        int partial = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb p = reinterpret_cast<const QRgb *>(rounded.constScanLine(y))[x];
                EXPECT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
                EXPECT_EQ(p, reinterpret_cast<const QRgb *>(rounded.constScanLine(y))[w - 1 - x]) << x << "," << y;
                EXPECT_EQ(p, reinterpret_cast<const QRgb *>(rounded.constScanLine(h - 1 - y))[x]) << x << "," << y;
                partial += qAlpha(p) > 0 && qAlpha(p) < 128 ? 1 : 0;
            }
        }
        EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
        EXPECT_EQ(rounded.pixelColor(w / 2, h / 2), source.pixelColor(w / 2, h / 2));
        EXPECT_GT(partial, 0) << "the arc is smoothed";
    }
}

TEST_F(VirtualImageWindowTest, ImageShownComesOncePerNewImage)
{
    QSignalSpy shown(m_image, &VirtualImage::imageShown);
    m_image->setImage(filled(QSize(10, 10), Qt::red));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !shown.isEmpty(); }));
    // More frames without a new image announce nothing.
    auto *beneath = m_root->findChild<QQuickItem *>(QStringLiteral("beneath"));
    for (int i = 0; i < 3; ++i) {
        QSignalSpy swapped(&m_window, &QQuickWindow::frameSwapped);
        beneath->setX(beneath->x() + 1);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !swapped.isEmpty(); }));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown.size(), 1);
    m_image->setImage(filled(QSize(10, 10), Qt::green));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown.size() == 2; }));
}

// How many connections a window's frame swaps have: `receivers` is the object's own to ask.
int frameSwapListeners(QQuickWindow &window)
{
    struct Peek : QQuickWindow
    {
        static int count(QQuickWindow &w) { return (w.*(&Peek::receivers))(SIGNAL(frameSwapped())); }
    };
    return Peek::count(window);
}

TEST_F(VirtualImageWindowTest, OnlyAnImageWaitingForItsFrameListensForTheWindowsFrames)
{
    QQuickWindow bare;
    const int unwatched = frameSwapListeners(bare);
    // The scene's image has shown nothing yet, and a cleared one has nothing to announce.
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
    QSignalSpy shown(m_image, &VirtualImage::imageShown);
    m_image->setImage(filled(QSize(10, 10), Qt::red));
    EXPECT_GT(frameSwapListeners(m_window), unwatched);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
    m_image->setImage(filled(QSize(10, 10), Qt::green));
    m_image->setImage(QImage());
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
    // Shown again after leaving the window and coming back before its frame: still announced once drawn.
    m_image->setImage(filled(QSize(10, 10), Qt::blue));
    m_image->setParentItem(nullptr);
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
    m_image->setParentItem(m_root.get());
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown.size() == 2; }));
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
}

// Idle under a picture painted from its image: the image stays, nothing is drawn, nothing listens for frames
// and nothing is announced; back from idle the image shows and is announced once, a new one given meanwhile
// included.
TEST_F(VirtualImageWindowTest, AnIdleImageKeepsItsImageButDrawsNothingUntilItIsBack)
{
    QQuickWindow bare;
    const int unwatched = frameSwapListeners(bare);
    m_root->findChild<QQuickItem *>(QStringLiteral("beneath"))->setVisible(false);
    QSignalSpy shown(m_image, &VirtualImage::imageShown);
    QImage frame = shownAfter([&] { m_image->setImage(filled(QSize(30, 20), Qt::black)); });
    EXPECT_TRUE(near(at(frame, QPoint(150, 100)), Qt::black));

    m_image->setIdle(true);
    ASSERT_TRUE(
        MainWindowHarness::waitFor([&] { return near(at(m_window.grabWindow(), QPoint(150, 100)), Qt::white); }));
    const QImage red = filled(QSize(30, 20), Qt::red);
    m_image->setImage(red);
    EXPECT_EQ(m_image->image().cacheKey(), red.cacheKey());
    EXPECT_EQ(m_image->decodedWidth(), 30);
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
    for (int i = 0; i < 3; ++i) {
        QSignalSpy swapped(&m_window, &QQuickWindow::frameSwapped);
        m_window.update();
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !swapped.isEmpty(); }));
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(near(at(m_window.grabWindow(), QPoint(150, 100)), Qt::white));
    EXPECT_EQ(shown.size(), 1);

    m_image->setIdle(false);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown.size() == 2; }));
    EXPECT_TRUE(near(at(m_window.grabWindow(), QPoint(150, 100)), Qt::red));
    EXPECT_EQ(frameSwapListeners(m_window), unwatched);
}

TEST_F(VirtualImageWindowTest, FollowsTheWindowsDevicePixelRatio)
{
    EXPECT_EQ(m_image->renderScaling(), m_window.effectiveDevicePixelRatio());
}

} // namespace
} // namespace Tavrel::Testing
