/*
 * Checks how encoded images are measured and decoded: finding a size in the bytes, working out the
 * target of a scaled decode, and turning away PNG data with a chunk length that runs past the end.
 * The test images are encoded in memory, so their true sizes are known. Unreadable input is
 * expected to give QSize(0, 0) or a null image, not an exception.
 */
#include "Shared/Services/ImageProcessingService.h"
#include "tests/Support/Async.h"

#include <QBuffer>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <limits>

using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// The least that makes the service concrete: byteToBitmap() hands its arguments straight to the
// inherited decode() on the calling thread, so the tests exercise the shared decoding.
class PlainImageProcessing : public ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

QByteArray encoded(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

TEST(ImageProcessingService, IdentifiesTheSizeOfEncodedBytes)
{
    PlainImageProcessing images;
    EXPECT_EQ(runTask(images.getImageSize(encoded(QSize(40, 20), "PNG"))), QSize(40, 20));
    EXPECT_EQ(runTask(images.getImageSize(encoded(QSize(17, 31), "JPEG"))), QSize(17, 31));

    const QByteArray png = encoded(QSize(40, 20), "PNG");
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // The 12 bytes of the last case cover the 8-byte PNG signature and the first chunk's length
    // field, so they end before the dimensions.
    const Case unreadable[] = {
        {"no bytes", QByteArray()},
        {"not an image", QByteArrayLiteral("<html>502 Bad Gateway</html>")},
        {"a cut-off header", png.left(12)},
    };
    for (const Case &c : unreadable) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runTask(images.getImageSize(c.bytes)), QSize(0, 0));
    }
}

TEST(ImageProcessingService, DecodeSizeAppliesOnlyTheGivenDimensions)
{
    struct Case
    {
        QSize image;
        QSize decode;
        QSize expected;
    };
    // A dimension of zero or less counts as not given and follows the image's proportions: 300x200
    // at height 275 gives 300 * 275 / 200 = 412.5, rounded to 413. A side never drops below 1, as
    // with 400x200 at width 1. When both are given they are taken as they are, even if that
    // distorts the image.
    const Case cases[] = {
        {{400, 200}, {0, 0}, {400, 200}},     {{400, 200}, {-5, -1}, {400, 200}}, {{400, 200}, {100, 0}, {100, 50}},
        {{400, 200}, {0, 50}, {100, 50}},     {{400, 200}, {100, 100}, {100, 100}}, {{400, 200}, {1, 0}, {1, 1}},
        {{1, 1000}, {0, 10}, {1, 10}},        {{300, 200}, {0, 275}, {413, 275}},
        // A side that follows a header's extreme proportions is held within int's range.
        {{1, 1 << 30}, {100, 0}, {100, std::numeric_limits<int>::max()}},
        {{1 << 30, 1}, {0, 100}, {std::numeric_limits<int>::max(), 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height() << " to " << c.decode.width()
                                        << "x" << c.decode.height());
        EXPECT_EQ(ImageProcessingService::scaledDecodeSize(c.image, c.decode), c.expected);
    }
}

TEST(ImageProcessingService, DecodesAtTheDecodeSize)
{
    PlainImageProcessing images;
    const QByteArray jpeg = encoded(QSize(400, 200), "JPEG");
    EXPECT_EQ(runTask(images.byteToBitmap(jpeg, QSize(0, 50))).size(), QSize(100, 50));
    // A default QSize is (-1, -1), so neither dimension is given and the image keeps its full
    // size.
    EXPECT_EQ(runTask(images.byteToBitmap(encoded(QSize(400, 200), "PNG"), QSize())).size(), QSize(400, 200));
    EXPECT_TRUE(runTask(images.byteToBitmap(QByteArray(), QSize(0, 50))).isNull());
    EXPECT_TRUE(runTask(images.byteToBitmap(QByteArrayLiteral("junk"), QSize(0, 50))).isNull());
}

} // namespace

// A chunk claiming 2 GiB that the file does not hold made libpng allocate the claim before it found the file
// short (a fuzzed page). Image data cut short is read piece by piece and keeps its size probe.
TEST(ImageProcessingService, RefusesAPngWhoseChunkClaimsMoreThanTheFileHolds)
{
    const QByteArray whole = encoded(QSize(8, 6), "PNG");
    // A PNG chunk starts with its 4-byte length, followed by the type name, so the chunk begins 4
    // bytes before the name. The assertion below also catches a name that was not found.
    const qsizetype imageEnd = whole.indexOf("IEND") - 4;
    ASSERT_GT(imageEnd, 8);
    const QByteArray claim("\x7e\x00\x00\x25", 4);
    // The literal macro keeps the zero byte between keyword and text, where a plain C string would
    // end.
    const QByteArray overlongText =
        whole.left(imageEnd) + claim + QByteArrayLiteral("tEXtComment\0short") + whole.mid(imageEnd);
    const qsizetype data = whole.indexOf("IDAT") - 4;
    const QByteArray overlongBeforeData = whole.left(data) + claim + "zTXtshort" + whole.mid(data);
    // Keeps the type name and 2 bytes of image data, so the header is complete and the size can
    // still be read.
    const QByteArray dataCutShort = whole.left(whole.indexOf("IDAT") + 6);

    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool refused;
    };
    for (const Case &c : {Case{"whole", whole, false}, Case{"text chunk after the data", overlongText, true},
                          Case{"chunk before the data", overlongBeforeData, true},
                          Case{"image data cut short", dataCutShort, false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageProcessingService::isCutShortPng(c.bytes), c.refused);
        if (c.refused) {
            EXPECT_EQ(ImageProcessingService::identifySize(c.bytes), QSize(0, 0));
            EXPECT_TRUE(ImageProcessingService::decode(c.bytes, QSize()).isNull());
        } else {
            // Only the size is compared here, because one of these two files lacks most of its
            // image data.
            EXPECT_EQ(ImageProcessingService::identifySize(c.bytes), QSize(8, 6));
        }
    }
}
