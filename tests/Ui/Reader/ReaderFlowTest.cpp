#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Ui/Services/ImageDecoder.h"
#include "tests/Support/HeldPool.h"
#include "tests/Ui/Reader/ReaderFixture.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <vector>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;
using Shared::ViewModels::ReaderImageSet;
using Ui::Views::Items::ReaderImage;
using Ui::Views::Tabs::Content::ArchiveReader;

[[nodiscard]] ReaderImageSet spreadOf(Shared::ViewModels::ArchivePageViewModel &vm, int index)
{
    return vm.archiveImagesReader()->items().at(index);
}

TEST_F(ReaderFixture, QuickTurnsLoadInTheOrderTheyCame)
{
    open(0);
    m_server->http().setLatency(30ms);
    ReaderImage *image = pagedImage();
    QStringList shown;
    QObject::connect(image, &ReaderImage::pageChanged, image, [&] { shown << image->spread().leftImage; });
    std::vector<QCoro::Task<>> loads;
    QStringList expected;
    for (int i : {3, 1, 4}) {
        loads.push_back(image->changePage(spreadOf(*m_viewModel, i)));
        expected << spreadOf(*m_viewModel, i).leftImage;
    }
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return shown.size() == expected.size(); }));
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(image->spread().leftImage, expected.last());
}

TEST_F(ReaderFixture, ANewSpreadForAStripPageStopsTheLoadOfTheOldOne)
{
    m_server->http().setLatency(40ms);
    QQmlComponent component(m_harness->engine());
    component.setData("import Tavrel.Ui\nReaderImageView { autoLoad: true }\n", QUrl(QStringLiteral("qrc:/tests/StripPage.qml")));
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create()));
    auto *image = qobject_cast<ReaderImage *>(item.get());
    ASSERT_NE(image, nullptr) << component.errorString().toStdString();
    item->setParentItem(m_harness->window()->contentItem());
    QStringList shown;
    QObject::connect(image, &ReaderImage::pageChanged, image, [&] { shown << image->spread().leftImage; });

    const QString first = spreadOf(*m_viewModel, 1).leftImage;
    const QString second = spreadOf(*m_viewModel, 2).leftImage;
    image->setLeftSource(first);
    image->setSpreadHeight(300);
    // Its load is under way (waiting for the server) when the second spread arrives.
    MainWindowHarness::waitFor([] { return false; }, 10);
    image->setLeftSource(second);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !shown.isEmpty(); }));
    MainWindowHarness::waitFor([] { return false; }, 150);
    EXPECT_EQ(shown, QStringList{second});
    // A strip page stands at its spread's height, with its page's shape.
    EXPECT_EQ(image->leftImage()->height(), 300);
    EXPECT_GT(image->leftImage()->width(), 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, TheCurrentDecodeHeightAgainTakesNoLock)
{
    open(0);
    ReaderImage *image = pagedImage();
    const int current = image->decodeHeight();
    ASSERT_GT(current, 0);
    m_server->http().setLatency(100ms);
    // A load holds the lock while it waits for the server.
    auto load = image->changePage(spreadOf(*m_viewModel, 5));
    auto same = image->resizeHeight(current);
    auto other = image->resizeHeight(current + 10);
    EXPECT_TRUE(same.isReady());
    EXPECT_FALSE(other.isReady());
    runTask(std::move(other));
    EXPECT_TRUE(load.isReady());
    EXPECT_EQ(image->decodeHeight(), current + 10);
}

TEST_F(ReaderFixture, ARebuildWaitsForARunningOpen)
{
    auto opening = m_reader->openReaderAsync(3);
    ASSERT_TRUE(m_reader->readerBusy());
    m_viewModel->setTwoPages(true);
    // Still opening: the rebuild has not touched the spreads.
    EXPECT_EQ(m_viewModel->archiveImagesReader()->count(), pageCount);
    runTask(std::move(opening));
    ASSERT_TRUE(MainWindowHarness::waitFor(
        [this] { return settled() && m_viewModel->archiveImagesReader()->count() < pageCount && m_viewModel->readerContent(); }));
    EXPECT_EQ(index(), ArchiveReader::spreadIndexFor(m_viewModel->archiveImagesReader()->items(), 3));
    EXPECT_TRUE(m_reader->readerShown());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 1);
}

TEST_F(ReaderFixture, TurningPastTheLastSpreadOpensTheNextArchiveWhenAsked)
{
    QList<Shared::Models::Main::Archive> group;
    for (const Tools::FakeArchive &a : m_server->library().archives()) {
        Shared::Models::Main::Archive archive;
        archive.arcid = a.id;
        group << archive;
    }
    m_viewModel->setGroup(group);
    ASSERT_TRUE(m_viewModel->canGoNext());
    const QString next = group.at(1).arcid;
    m_settings->setOpenPrevOrNext(true);
    open(pageCount - 1);
    m_viewModel->pagesAdvanced = 4;
    press(Qt::Key_Right);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return settled() && m_viewModel->archiveId() == next; }));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return settled() && m_viewModel->readerContent().has_value(); }));
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(m_viewModel->pagesAdvanced, 0);
    EXPECT_TRUE(m_reader->readerShown());
    EXPECT_EQ(item(QStringLiteral("ScrollViewer"))->opacity(), 1);
    // Back at the first page, Left goes to the previous archive again.
    press(Qt::Key_Left);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return settled() && m_viewModel->archiveId() == m_id; }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, TheStripScrollsItsSpreadsAndIgnoresPageTurns)
{
    m_viewModel->setUseVerticalReader(true);
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return settled() && m_viewModel->archiveImagesReader()->count() == pageCount; }));
    ASSERT_GT(spreadOf(*m_viewModel, 0).height, 0);
    open(2);
    EXPECT_EQ(index(), 2);
    QQuickItem *control = item(QStringLiteral("ReaderControl"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return control->implicitWidth() > 0; })) << "no strip page loaded";
    // The strip fills the window's width.
    EXPECT_NEAR(m_viewModel->zoomFactor(), 600 / control->implicitWidth(), 1e-9);
    // Brought into view: the spread opened stands at the top.
    QQuickItem *scroller = item(QStringLiteral("ScrollViewer"));
    EXPECT_GT(scroller->property("contentY").toDouble(), 0);
    press(Qt::Key_Right);
    EXPECT_EQ(index(), 2);
    // Scrolling back to the top makes the first spread the current one.
    scroller->setProperty("contentY", 0);
    EXPECT_EQ(index(), 0);
    // The strip zooms out to half.
    for (int i = 0; i < 6; ++i)
        m_reader->wheel(-120, Qt::ControlModifier, Qt::NoButton);
    EXPECT_EQ(m_viewModel->zoomValue(), 50);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A wheel notch as the mouse sends it, over the middle of the window.
void wheelAt(QQuickWindow *window, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(window->width() / 2.0, window->height() / 2.0);
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

TEST_F(ReaderFixture, TheWheelScrollsATallSpreadAndTurnsAtItsEndWhenAsked)
{
    open(1);
    QQuickItem *scroller = item(QStringLiteral("ScrollViewer"));
    wheelAt(m_harness->window(), 120, Qt::ControlModifier);
    wheelAt(m_harness->window(), 120, Qt::ControlModifier);
    EXPECT_EQ(m_viewModel->zoomValue(), 124);
    ASSERT_GT(item(QStringLiteral("ReaderTransform"))->implicitHeight(), scroller->height());

    // A plain notch is left to the scroller.
    wheelAt(m_harness->window(), -120);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return scroller->property("contentY").toDouble() > 0; }));
    EXPECT_EQ(index(), 1);

    // At the top, with turning asked for, a notch up turns back and the new spread starts at its top.
    m_settings->setScrollToChangePage(true);
    scroller->setProperty("contentY", 0);
    wheelAt(m_harness->window(), 120);
    ASSERT_TRUE(waitSettled());
    EXPECT_EQ(index(), 0);
    EXPECT_EQ(scroller->property("contentY").toDouble(), 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, TheNextSpreadIsDecodedAheadAndATurnOnlyHandsItOver)
{
    open(0);
    press(Qt::Key_Right);
    const QString next = spreadOf(*m_viewModel, 2).leftImage;
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return pagedImage()->hasPredecoded(next); }));
    const int height = pagedImage()->decodeHeight();

    press(Qt::Key_Right);
    QQuickItem *left = pagedImage()->leftImage();
    // Shown at once at its display height, without a decode of its own.
    EXPECT_EQ(left->property("decodedHeight").toInt(), height);
    EXPECT_FALSE(left->property("hasSource").toBool());
    EXPECT_FALSE(pagedImage()->hasPredecoded(next));

    // A zoom decodes it again from its bytes.
    m_reader->wheel(120, Qt::ControlModifier, Qt::NoButton);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] {
        return left->property("hasSource").toBool() && left->property("decodedHeight").toInt() > height;
    }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, ATurnIsTakenWhileTheSpreadsAheadAreStillComing)
{
    open(0);
    // The next spread is already here; whatever the reader asks of the server from now on never comes.
    const auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();
    const ReaderImageSet next = spreadOf(*m_viewModel, 1);
    for (const QString &path : {next.leftImage, next.rightImage}) {
        if (!path.isEmpty()) {
            ASSERT_TRUE(runTask(images->getImageCached(path)).has_value());
        }
    }
    Tools::Fault hang;
    hang.hang = true;
    m_server->http().addFault("GET", QStringLiteral("/api/archives/{id}/page"), hang);

    press(Qt::Key_Right);
    EXPECT_EQ(index(), 1);
    // The reading ahead of the spreads after it is stuck on the server, and the way back is taken all the same.
    press(Qt::Key_Left);
    EXPECT_EQ(index(), 0);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Whether the server was asked for this page (its path as the page list gives it, query included).
[[nodiscard]] bool pageRequested(Tools::FakeLanraragiServer &server, const QString &page)
{
    const QList<Tools::FakeRequest> log = server.http().requestLog();
    return std::any_of(log.cbegin(), log.cend(),
                       [&page](const Tools::FakeRequest &request) { return QString::fromUtf8(request.target) == page; });
}

TEST_F(ReaderFixture, TheSpreadTurnedToIsDecodedBeforeAnythingIsReadAhead)
{
    open(0);
    // The next spread's bytes and size are here already: the turn has only its decode left.
    const auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();
    const QString next = spreadOf(*m_viewModel, 1).leftImage;
    ASSERT_GT(runTask(images->getImageSizeCached(next)).height(), 0);
    const QString ahead = spreadOf(*m_viewModel, 2).leftImage;
    Ui::Views::Controls::VirtualImage *left = pagedImage()->leftImage();
    const qint64 before = left->image().cacheKey();
    m_server->http().clearRequestLog();
    {
        HeldPool held;
        // Everything up to the decode runs within the key press. No event is handled while the pool is held:
        // the software renderer draws large pictures on the same pool. So the key is sent straight to the
        // window, where a test key click would run the event loop, and with it a frame.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(m_harness->window(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(m_harness->window(), &release);
        QDeadlineTimer deadline(150ms);
        while (!deadline.hasExpired() && !pageRequested(*m_server, ahead))
            QThread::msleep(5);
        EXPECT_FALSE(pageRequested(*m_server, ahead)) << "the spreads ahead were asked for before the decode ran";
        EXPECT_EQ(left->image().cacheKey(), before);
    }
    ASSERT_TRUE(waitSettled());
    EXPECT_NE(left->image().cacheKey(), before);
    QQuickItem *root = pagedImage()->imagesRoot();
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return pageRequested(*m_server, ahead) && root->opacity() == 1; }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, TheSpreadTurnedToIsDrawnWithoutWaitingForThePlatformsNextUpdate)
{
    open(0);
    ReaderImage *image = pagedImage();
    QQuickWindow *window = m_harness->window();
    const QString next = spreadOf(*m_viewModel, 1).leftImage;
    const qint64 before = image->leftImage()->image().cacheKey();
    // The turn, up to the moment its spread shows; nothing runs after that.
    QEventLoop turning;
    bool changed = false;
    QObject::connect(image, &ReaderImage::pageChanged, &turning, [&] {
        changed = true;
        turning.quit();
    });
    QTimer::singleShot(10s, &turning, &QEventLoop::quit);
    QTest::keyClick(window, Qt::Key_Right);
    if (!changed)
        turning.exec();
    ASSERT_TRUE(changed);
    ASSERT_EQ(image->spread().leftImage, next);
    EXPECT_NE(image->leftImage()->image().cacheKey(), before) << "the change ended before its page was decoded";
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    // Posted events only, no timer: the platform's own next update (a timer offscreen) cannot draw it here.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    EXPECT_EQ(swapped.count(), 1);
    ASSERT_TRUE(waitSettled());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, PagesNotMeasuredYetAreMeasuredAndDecodedAtTheirSpreadsHeightInOneGo)
{
    // Paired without measuring: no page's size is known before its spread is shown.
    m_viewModel->setTwoPages(true);
    ASSERT_TRUE(MainWindowHarness::waitFor([this] { return settled() && m_viewModel->archiveImagesReader()->count() < pageCount; }));
    const auto images = Shared::Services::Service::resolve<Shared::Services::ImagesService>();
    const ReaderImageSet spread = spreadOf(*m_viewModel, 1);
    ASSERT_TRUE(spread.twoPages);
    ASSERT_FALSE(images->knownImageSize(spread.leftImage).has_value());
    ASSERT_FALSE(images->knownImageSize(spread.rightImage).has_value());

    open(spread.page);
    ReaderImage *image = pagedImage();
    ASSERT_EQ(image->spread().leftImage, spread.leftImage);
    // At the height the spread is fitted to: both pages side by side at the window's height.
    const int height = m_reader->fitting().decodeHeightHint()(QSizeF(image->implicitWidth(), image->implicitHeight()));
    EXPECT_GT(height, image->implicitHeight());
    EXPECT_EQ(image->decodeHeight(), height);
    for (const auto &[element, path] : {std::pair(image->leftImage(), spread.leftImage),
                                        std::pair(image->rightImage(), spread.rightImage)}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<QByteArray> bytes = runTask(images->getImageCached(path));
        ASSERT_TRUE(bytes.has_value());
        const QSize pixels = Shared::Services::ImageProcessingService::identifySize(*bytes);
        EXPECT_EQ(images->knownImageSize(path), pixels);
        EXPECT_EQ(element->height(), image->implicitHeight());
        EXPECT_NEAR(element->width() / element->height(), double(pixels.width()) / pixels.height(), 0.02);
        EXPECT_EQ(element->decodePixelHeight(), height);
        EXPECT_EQ(element->decodedHeight(), Ui::Services::ImageDecoder::devicePixels(height, element->renderScaling()));
        EXPECT_FALSE(element->missing());
        // The bytes stay with the page, for a decode at another size.
        EXPECT_TRUE(element->hasSource());
    }
    const int decoded = image->rightImage()->decodedHeight();
    m_reader->wheel(120, Qt::ControlModifier, Qt::NoButton);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return image->rightImage()->decodedHeight() > decoded; }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ReaderFixture, HoverOverTheBottomStripOpensTheOverlayOnlyWhenItStays)
{
    open(0);
    QQuickItem *overlay = item(QStringLiteral("ReaderThumbnailOverlay"));
    ASSERT_NE(overlay, nullptr);
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    const QPointingDevice *touch = QTest::createTouchDevice();
    m_reader->hitAreaEntered(touch);
    m_reader->hitAreaEntered(mouse);
    m_reader->hitAreaExited();
    MainWindowHarness::waitFor([] { return false; }, 700);
    EXPECT_FALSE(m_reader->overlayOpen());
    m_reader->hitAreaEntered(touch);
    EXPECT_FALSE(m_reader->overlayHover()) << "touch never opens it";

    m_reader->hitAreaEntered(mouse);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_reader->overlayOpen(); }));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->width(), item(QStringLiteral("ScrollViewer"))->width());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
