/*
 * Measures when pictures become visible in a Qt Quick window and drives the archive reader so that
 * there is something to measure. After the animation step of a frame the watch connects to picture
 * items it has not met yet and stamps them when they signal imageShown. The driver notes the
 * watch's clock, causes an action, then spins the event loop until an on-screen picture has a
 * later stamp; the difference is the result. Failures come back as a negative time or false, with
 * the reason in m_failure. The frame figures are shared with the render thread under a mutex, the
 * sets of pictures are not.
 */
#include "bench/support/ReaderDriver.h"

#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "Ui/Views/Items/ArchiveCell.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <cstring>
#include <vector>

namespace Tavrel::Bench {

namespace {

// Depth first, a parent before its children, appending to what `out` already holds. Hidden and
// off-screen items are taken too: they must be connected before they show anything, and onScreen()
// sorts them out later.
void collect(QQuickItem *root, QList<QQuickItem *> &out)
{
    if (!root)
        return;
    // By the type's static meta object, not its name: the watch asks this of every item of the window on every
    // frame, and a walk of name comparisons cost the UI thread it times a few per cent. A resting card drawn in
    // software shows its cover in a picture of the whole card instead.
    if (qobject_cast<Ui::Views::Controls::VirtualImage *>(root)
        || qobject_cast<Ui::Views::Items::ArchiveCell *>(root))
        out.append(root);
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

} // namespace

FrameWatch::FrameWatch(QQuickWindow *window)
    : m_window(window)
{
    m_clock.start();
    // Before the frame is synchronised with the scene graph: items made since the last frame are connected
    // before they can draw.
    connect(window, &QQuickWindow::afterAnimating, this, [this] {
        {
            // The lock covers the stamp alone and is released before the scan, so the render
            // thread never waits for a walk of the item tree.
            const std::lock_guard lock(m_framesMutex);
            m_animated = now();
        }
        scan();
    });
    // On the render thread where there is one. The frame synchronised is the one the UI thread last began (it
    // waits through the sync); a sync that changed nothing is swapped never, and the next sync replaces it.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            // The connection is direct because an automatic one would queue the call to the UI
            // thread, which might by then have stamped the next frame into m_animated.
            const std::lock_guard lock(m_framesMutex);
            m_frameStart = m_animated;
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            const std::lock_guard lock(m_framesMutex);
            m_lastFrame = now();
            // The start is used up by the swap, so a swap without a new sync counts no frame.
            // Animated at 100 ms and swapped at 112 ms adds one frame of 12 ms.
            if (m_frameStart >= 0) {
                const double took = m_lastFrame - m_frameStart;
                ++m_frames.count;
                m_frames.totalMs += took;
                m_frames.longestMs = std::max(m_frames.longestMs, took);
                m_frameStart = -1;
            }
        },
        Qt::DirectConnection);
}

double FrameWatch::lastFrame() const
{
    const std::lock_guard lock(m_framesMutex);
    return m_lastFrame;
}

FrameWatch::Frames FrameWatch::frames() const
{
    const std::lock_guard lock(m_framesMutex);
    return m_frames;
}

// Clears the count, the total and the longest only. A frame already synchronised keeps its start,
// so its swap is counted in the new figures with its full time.
void FrameWatch::resetFrames()
{
    const std::lock_guard lock(m_framesMutex);
    m_frames = {};
}

bool FrameWatch::isA(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (std::strcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

// The median gap between swaps while the window draws without pause, or -1 when too few came
// within 10 seconds. Three intervals need four swaps: 0, 16, 33 and 49 ms give gaps of 16, 17 and
// 16, so 16.
double FrameWatch::frameInterval(int intervals)
{
    std::vector<double> swaps;
    // Each swap asks for the next frame, since an idle window would stop swapping. With a render
    // thread this automatic connection is queued to the watch's own thread, so `swaps` needs no
    // lock.
    const QMetaObject::Connection next = connect(m_window, &QQuickWindow::frameSwapped, this, [this, &swaps] {
        swaps.push_back(now());
        m_window->update();
    });
    m_window->update();
    spinUntil([&swaps, intervals] { return int(swaps.size()) > intervals; }, 10s);
    disconnect(next);
    if (int(swaps.size()) <= intervals)
        return -1;
    std::vector<double> gaps;
    for (size_t i = 1; i < swaps.size(); ++i)
        gaps.push_back(swaps[i] - swaps[i - 1]);
    return median(gaps);
}

QList<QQuickItem *> FrameWatch::shownImages(QQuickItem *root)
{
    QList<QQuickItem *> out;
    collect(root, out);
    return out;
}

// Judged at the moment of the call. isVisible() already accounts for hidden parents, but opacity()
// is the item's own value, so the ancestors are walked for one that is fully transparent. In a
// window 800 wide an item starting at x = 799 counts, one at 800 does not.
bool FrameWatch::onScreen(QQuickItem *item)
{
    if (!item || !item->isVisible() || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (QQuickItem *up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0)
            return false;
    }
    const QRectF onWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return onWindow.intersects(QRectF(QPointF(0, 0), item->window()->size()));
}

QQuickItem *FrameWatch::findType(QQuickItem *root, const char *typeName)
{
    if (!root)
        return nullptr;
    // QML files' types are named after the file with a suffix ("ArchiveReaderView_QMLTYPE_12").
    const QByteArray name(typeName);
    for (const QMetaObject *meta = root->metaObject(); meta; meta = meta->superClass()) {
        const QByteArray own(meta->className());
        // Three spellings match: the bare name, a QML file's generated name, and a C++ class
        // inside a namespace, so "ArchiveCell" finds "Tavrel::Ui::Views::Items::ArchiveCell". Base
        // classes are tried as well.
        if (own == name || own.startsWith(name + "_QML") || own.endsWith("::" + name))
            return root;
    }
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findType(child, typeName))
            return found;
    }
    return nullptr;
}

void FrameWatch::scan()
{
    QQuickItem *root = m_root ? m_root() : m_window->contentItem();
    // The root may be null, as while no reader view exists; the list is then empty and nothing is
    // connected on this frame.
    const QList<QQuickItem *> found = shownImages(root);
    for (QQuickItem *item : found) {
        if (m_watched.contains(item))
            continue;
        // Remembered so that an item is connected once, however many frames it lives; a second
        // connection would run the slot twice for one signal.
        m_watched.insert(item);
        // By the signal's name: the benchmark needs none of the item's headers.
        connect(item, SIGNAL(imageShown()), this, SLOT(imageShown()));
        // Forgotten as it dies: onScreen() would otherwise follow a dangling pointer, and a new
        // item at the same address would pass for one already watched. The pointer serves only as
        // a key here, as the item's derived parts are already gone.
        connect(item, &QObject::destroyed, this, [this, item] {
            m_watched.remove(item);
            m_shown.remove(item);
        });
    }
}

void FrameWatch::imageShown()
{
    if (auto *item = qobject_cast<QQuickItem *>(sender())) {
        // A later picture in the same item replaces its time, so a reused item counts again after
        // a page turn.
        m_shown.insert(item, now());
        Q_EMIT shown();
    }
}

// The earliest stamp strictly after `since` among items on screen now, or -1. With `since` at 100
// and stamps of 90, 120 (off screen) and 130, the answer is 130.
double FrameWatch::firstShownAfter(double since) const
{
    double first = -1;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it.value() > since && onScreen(it.key()) && (first < 0 || it.value() < first))
            first = it.value();
    }
    return first;
}

QQuickItem *FrameWatch::firstShownItemAfter(double since) const
{
    QQuickItem *first = nullptr;
    double at = -1;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it.value() > since && onScreen(it.key()) && (at < 0 || it.value() < at)) {
            at = it.value();
            first = it.key();
        }
    }
    return first;
}

// `last` may be null; otherwise it gets the latest of the counted stamps, or -1 when none counted.
int FrameWatch::shownOnScreenAfter(double since, double *last) const
{
    int count = 0;
    double latest = -1;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (it.value() > since && onScreen(it.key())) {
            ++count;
            latest = std::max(latest, it.value());
        }
    }
    if (last)
        *last = latest;
    return count;
}

int FrameWatch::onScreenCount() const
{
    int count = 0;
    for (QQuickItem *item : m_watched)
        count += onScreen(item) ? 1 : 0;
    return count;
}

// Takes off-screen items in too. The value can also fall, as a destroyed item takes its stamp with
// it, so settle() compares for difference rather than for growth.
double FrameWatch::lastShown() const
{
    double last = -1;
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        last = std::max(last, it.value());
    return last;
}

// The order of the members matters: they are destroyed from the last to the first, so the view
// goes before the reader it shows, and the reader before the view model it was given as a bare
// pointer.
struct ReaderDriver::Hosted
{
    std::shared_ptr<Shared::ViewModels::ArchivePageViewModel> viewModel;
    std::unique_ptr<Ui::Views::Tabs::Content::ArchiveReader> reader;
    std::unique_ptr<QQuickItem> view;
};

ReaderDriver::ReaderDriver(ProgramWindow &program, Tools::FakeLanraragiServer &server)
    : m_program(program)
    , m_server(server)
    , m_watch(program.window())
{
    // A function rather than an item, because the view changes whenever host() replaces it or an
    // archive tab brings its own.
    m_watch.setRoot([this] { return readerView(); });
}

ReaderDriver::~ReaderDriver()
{
    // Both tests are needed: host() can fail after making m_hosted but before making its reader.
    if (m_hosted && m_hosted->reader)
        m_hosted->reader->removeEvent();
}

bool ReaderDriver::host(const Tools::FakeArchive &archive)
{
    using namespace Shared::Services;
    // No questions when the reader closes: a close only saves.
    auto settings = Service::resolve<SettingsService>();
    settings->setBookmarkReminder(false);
    settings->setRemoveBookmark(false);
    if (m_hosted && m_hosted->reader) {
        drive(m_hosted->reader->closeReaderAsync());
        m_hosted->reader->removeEvent();
    }
    m_hosted = std::make_unique<Hosted>();
    m_hosted->viewModel = Service::resolve<Shared::ViewModels::ArchivePageViewModel>();
    Shared::Models::Main::Archive record;
    record.arcid = archive.id;
    m_hosted->viewModel->setArchive(record);
    // Driven to its end before the rows are counted, as the spreads are built by the reload.
    drive(m_hosted->viewModel->reload(false));
    if (m_hosted->viewModel->archiveImagesReader()->rowCount() == 0) {
        m_failure = QStringLiteral("the archive's spreads were not built");
        return false;
    }
    m_hosted->reader = std::make_unique<Ui::Views::Tabs::Content::ArchiveReader>(m_hosted->viewModel.get());
    QQmlComponent component(m_program.engine());
    component.setData("import Tavrel.Ui\nArchiveReaderView {}\n", QUrl(QStringLiteral("qrc:/bench/ReaderScene.qml")));
    // The reader is given as an initial property so that the view's bindings find it from their
    // first evaluation.
    m_hosted->view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
        {{QStringLiteral("reader"), QVariant::fromValue(m_hosted->reader.get())}})));
    if (!m_hosted->view) {
        m_failure = component.errorString();
        return false;
    }
    QQuickItem *content = m_program.window()->contentItem();
    // This sets the visual parent only; m_hosted still owns the view. The parent and size must be
    // set before opening, since onScreen() rejects an item without a window or with an empty size.
    m_hosted->view->setParentItem(content);
    m_hosted->view->setZ(1000);
    m_hosted->view->setSize(content->size());
    const double start = m_watch.now();
    drive(m_hosted->reader->openReaderAsync(0));
    if (!spinUntil([this, start] { return m_watch.firstShownAfter(start) >= 0; }, 30s)) {
        m_failure = QStringLiteral("the reader showed no page when opened");
        return false;
    }
    return true;
}

// The hosted view comes first, otherwise the window's tree is searched. The watch calls this on
// every scan, so without a hosted view that search runs on each frame.
QQuickItem *ReaderDriver::readerView() const
{
    if (m_hosted && m_hosted->view)
        return m_hosted->view.get();
    return FrameWatch::findType(m_program.window()->contentItem(), "ArchiveReaderView");
}

QObject *ReaderDriver::reader() const
{
    QQuickItem *view = readerView();
    return view ? view->property("reader").value<QObject *>() : nullptr;
}

double ReaderDriver::open(const Tools::FakeArchive &archive)
{
    using namespace Shared::Services;
    auto archives = Service::resolve<ArchivesService>();
    const std::optional<Shared::Models::Main::Archive> known = drive(archives->getOrAddArchive(archive.id));
    if (!known) {
        m_failure = QStringLiteral("the program does not know archive %1").arg(archive.id);
        return -1;
    }
    Service::resolve<SettingsService>()->setOpenReader(true);
    // Taken after the archive is looked up, so the time covers the tab's opening up to the first
    // picture, not the lookup.
    const double start = m_watch.now();
    archives->openTab(*known, true);
    if (!spinUntil([this, start] { return m_watch.firstShownAfter(start) >= 0; }, 30s)) {
        m_failure = readerView() ? QStringLiteral("the reader showed no page after its tab opened")
                                 : QStringLiteral("no reader view came with the archive tab");
        return -1;
    }
    noteDecodeSize(start);
    return m_watch.firstShownAfter(start) - start;
}

bool ReaderDriver::reopenAt(int page)
{
    QObject *shown = reader();
    if (!shown) {
        m_failure = QStringLiteral("no reader");
        return false;
    }
    QMetaObject::invokeMethod(shown, "closeReader");
    // Closed, its fades over.
    if (!spinUntil([shown] { return !shown->property("readerShown").toBool() && !shown->property("readerBusy").toBool(); },
                   10s)) {
        m_failure = QStringLiteral("the reader did not close");
        return false;
    }
    // Taken only once the reader has closed, so that a picture shown before or during the close
    // cannot pass for the reopened page.
    const double start = m_watch.now();
    if (!QMetaObject::invokeMethod(shown, "openReader", Q_ARG(int, page))) {
        m_failure = QStringLiteral("the reader has no openReader(int)");
        return false;
    }
    if (!spinUntil([this, start] { return m_watch.firstShownAfter(start) >= 0; }, 30s)) {
        m_failure = QStringLiteral("the reader showed nothing when opened at page %1").arg(page);
        return false;
    }
    return true;
}

void ReaderDriver::settle()
{
    // Quiet for longer than the reader's debounced re-decode: no transition, no request in flight, no new image.
    double quietSince = m_watch.now();
    double lastImage = m_watch.lastShown();
    QObject *shown = reader();
    // The quiet time starts anew at each sign of work: if the last request is seen in flight at
    // 2000 ms, the wait ends just after 2900. After 30 seconds it ends anyway, without setting a
    // failure.
    spinUntil(
        [&] {
            const double now = m_watch.now();
            const bool busy = shown && (shown->property("readerBusy").toBool() || shown->property("changingPage").toBool());
            if (busy || m_server.http().stats().inFlightRequests > 0 || m_watch.lastShown() != lastImage) {
                lastImage = m_watch.lastShown();
                quietSince = now;
            }
            return now - quietSince > 900;
        },
        30s);
}

// Any on-screen picture stamped after the key counts as the new page, so call settle() first, or a
// late picture from an earlier action may be timed instead.
double ReaderDriver::turn(int key)
{
    QQuickWindow *window = m_program.window();
    const double start = m_watch.now();
    QTest::keyClick(window, Qt::Key(key));
    if (!spinUntil([this, start] { return m_watch.firstShownAfter(start) >= 0; }, 20s)) {
        m_failure = QStringLiteral("no new page was shown after the key");
        return -1;
    }
    noteDecodeSize(start);
    return m_watch.firstShownAfter(start) - start;
}

// The size in device pixels of the first picture shown after `start`; without one the former value
// stays. A declared decode size wins even if one side is 0: 800 by 0 at a ratio of 1.5 gives 1200
// by 0. With neither side set, an item of 400 by 600 gives 600 by 900.
void ReaderDriver::noteDecodeSize(double start)
{
    if (QQuickItem *item = m_watch.firstShownItemAfter(start)) {
        const qreal ratio = m_program.window()->effectiveDevicePixelRatio();
        const int width = item->property("decodePixelWidth").toInt();
        const int height = item->property("decodePixelHeight").toInt();
        m_lastDecodeSize = width > 0 || height > 0 ? QSize(int(width * ratio), int(height * ratio))
                                                   : QSize(int(item->width() * ratio), int(item->height() * ratio));
    }
}

} // namespace Tavrel::Bench
