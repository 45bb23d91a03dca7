/*
 * Checks the size at which images are decoded: the requested size times a render scaling, with a
 * null image for bytes that cannot be decoded. The first tests hand the service a fixed scaling
 * function and need no window. The later ones build the desktop container and override the
 * platform's scaling, then follow it through the container's service and an image control. The
 * container is global state, so that fixture sets it up and resets it around each test.
 */
#include "Shared/Services/IEntryPoint.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Ui/Init.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Services::Service;
using Ui::Services::DesktopImageProcessingService;

// Makes a single-colour image and encodes it in memory. A failed encode is reported without
// stopping, because ASSERT cannot be used in a function that returns a value.
QByteArray encoded(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, format).write(image));
    return bytes;
}

TEST(DesktopImageProcessing, DecodesAtTheDecodeSizeTimesTheRenderScaling)
{
    DesktopImageProcessingService images([] { return 1.5; });
    struct Case
    {
        // The requested size before scaling; a side of zero or less counts as not set and follows
        // from the picture's proportions.
        QSize decode;
        QSize decoded;
    };
    // The source is 800x600. Height 275 gives 275 * 1.5 = 412.5, rounded to 412, and the width is
    // 412 * 800 / 600 = 549.3, so 549. Rounding halves up would give 413 and 551 instead. With
    // both sides set, each is scaled by itself and the proportions are not kept: 100x100 becomes
    // 150x150.
    const std::vector<Case> cases = {
        {{0, 275}, {549, 412}}, // 412.5 rounds to the even 412; the width follows
        {{3, 0}, {4, 3}},       // 4.5 to 4
        {{5, 0}, {8, 6}},       // 7.5 to 8
        {{100, 100}, {150, 150}},
        {{0, 0}, {800, 600}}, // nothing set: full size, whatever the scaling
        {{-3, 0}, {800, 600}},
    };
    // Both formats must give the same sizes. Only sizes are compared, since JPEG does not keep
    // pixels exactly.
    for (const char *format : {"JPEG", "PNG"}) {
        const QByteArray bytes = encoded(QSize(800, 600), format);
        for (const Case &c : cases)
            EXPECT_EQ(runTask(images.byteToBitmap(bytes, c.decode)).size(), c.decoded)
                << format << " " << c.decode.width() << "x" << c.decode.height();
    }
}

TEST(DesktopImageProcessing, MissingBrokenOrOversizeBytesGiveANullImage)
{
    DesktopImageProcessingService images([] { return 2.0; });
    // Starts as a valid 4x4 bitmap whose header is then changed to claim 200000x200000 pixels. At
    // four bytes a pixel that would take 160 GB, so the claim has to be refused before memory is
    // set aside for it.
    QByteArray bomb = encoded(QSize(4, 4), "BMP");
    // The BMP header's width and height (32-bit little-endian at 18 and 22).
    qToLittleEndian<qint32>(200000, bomb.data() + 18);
    qToLittleEndian<qint32>(200000, bomb.data() + 22);
    const QByteArray good = encoded(QSize(64, 64), "PNG");
    // The first 40 bytes of the PNG hold its signature and whole header, 33 bytes together, but no
    // usable pixel data. Its size can be read and the decode still has to fail.
    for (const QByteArray &bytes : {QByteArray(), QByteArrayLiteral("not an image"), good.left(40), bomb})
        EXPECT_TRUE(runTask(images.byteToBitmap(bytes, QSize(0, 100))).isNull()) << bytes.left(8).toHex().toStdString();
    // The same service still decodes good bytes after the failures: 100 * 2 = 200 on each side of
    // a square picture.
    EXPECT_EQ(runTask(images.byteToBitmap(good, QSize(0, 100))).size(), QSize(200, 200));
}

TEST(DesktopImageProcessing, AThumbnailComesThroughTheImagesServiceDecodedAsItsBytesAre)
{
    // The scaling of 2 turns height 50 into 100, and the 64x32 picture then becomes 200 wide.
    DesktopImageProcessingService decoding([] { return 2.0; });
    // No data folder: the thumbnails the test puts in memory are all the service has; ids with none get none.
    auto images = std::make_shared<Shared::Services::ImagesService>(nullptr, nullptr);
    const QString good(40, QLatin1Char('a'));
    const QString broken(40, QLatin1Char('b'));
    const QString none(40, QLatin1Char('c'));
    const QByteArray bytes = encoded(QSize(64, 32), "PNG");
    images->thumbnailCache().insert(Shared::Services::ImagesService::thumbnailKey(good, 0), {bytes, 1});
    images->thumbnailCache().insert(Shared::Services::ImagesService::thumbnailKey(broken, 0),
                                    {QByteArrayLiteral("not an image"), 2});

    const QImage picture = runTask(decoding.thumbnailToBitmap(images, good, 0, QSize(0, 50)));
    // Whole images are compared, so the thumbnail path must match the plain byte path in pixels as
    // well as in size.
    EXPECT_EQ(picture, runTask(decoding.byteToBitmap(bytes, QSize(0, 50))));
    EXPECT_EQ(picture.size(), QSize(200, 100));
    EXPECT_TRUE(runTask(decoding.thumbnailToBitmap(images, broken, 0, QSize(0, 50))).isNull());
    EXPECT_TRUE(runTask(decoding.thumbnailToBitmap(images, none, 0, QSize(0, 50))).isNull());
}

// Adds nothing to the interface; it only gives the container an entry point to be initialized
// with.
class MarkerEntryPoint : public Shared::Services::IEntryPoint
{
};

// The desktop container, with the main window's scaling under the test's control.
class PlatformScalingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ui::Init::earlyInit(std::make_shared<MarkerEntryPoint>());
        // The cast gives null if the container holds some other platform service, and the check
        // below then stops the test.
        m_platform = std::dynamic_pointer_cast<Ui::Services::DesktopPlatformService>(
            Service::resolve<Shared::Services::PlatformService>());
        ASSERT_NE(m_platform, nullptr);
        m_platform->setRoot(m_window.contentItem());
        // Fixes the scaling at 1.5, so the results do not depend on the screen of the machine that
        // runs the tests.
        m_platform->setScalingSource([](QQuickWindow *) { return 1.5; });
        ASSERT_EQ(m_platform->renderScaling(), 1.5);
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
        // Lets go of the fixture's share of the service before the container is reset, so that
        // this pointer does not keep it alive past the reset.
        m_platform.reset();
        Service::resetForTesting();
    }

    // Declared before the window, so it is constructed first and destroyed last.
    QmlWarnings m_warnings;
    QQuickWindow m_window;
    std::shared_ptr<Ui::Services::DesktopPlatformService> m_platform;
};

TEST_F(PlatformScalingTest, TheContainersServiceDecodesAtThePlatformsRenderScaling)
{
    EXPECT_EQ(DesktopImageProcessingService::platformRenderScaling(), 1.5);
    const auto images = Service::resolve<Shared::Services::ImageProcessingService>();
    // The numbers are those of the first test, reached here without passing a scaling function:
    // the service from the container has to find 1.5 by itself.
    EXPECT_EQ(runTask(images->byteToBitmap(encoded(QSize(800, 600), "JPEG"), QSize(0, 275))).size(), QSize(549, 412));
}

TEST_F(PlatformScalingTest, AnImageWithoutAWindowDecodesAtThePlatformsRenderScaling)
{
    // The control is not placed in any window, so it has no window to take a scaling from.
    Ui::Views::Controls::VirtualImage image;
    EXPECT_EQ(image.renderScaling(), 1.5);
    // Set before the source, so that the decode started by setSourceAsync already uses this
    // height.
    image.setDecodePixelHeight(275);
    runTask(image.setSourceAsync(encoded(QSize(800, 600), "PNG")));
    EXPECT_EQ(QSize(image.decodedWidth(), image.decodedHeight()), QSize(549, 412));
}

} // namespace
} // namespace Tavrel::Testing
