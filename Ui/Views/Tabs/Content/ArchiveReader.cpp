/*
 * Runs the reader of one archive: opening, closing, turning spreads, switching archives and
 * rebuilding the spreads. The work is done in coroutines, which the plain methods start detached
 * through run(). m_readerBusy keeps the long operations apart: open, close, turns and switches
 * give up while it is set, whereas a rebuild waits for it to clear. The view model holds the
 * current spread index, so it is set first and the view is then brought to it, through
 * changePage() for paged reading or by scrolling the strip. The reader may be destroyed during a
 * wait, hence the QPointer tests after co_await before members are used again.
 */
#include "Ui/Views/Tabs/Content/ArchiveReader.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/EventsService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Views/Items/ReaderImage.h"

#include <QRandomGenerator>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Tavrel::Ui::Views::Tabs::Content {

using namespace std::chrono_literals;
using Extensions::resolveOrNull;
using Shared::ViewModels::ArchivePageViewModel;
using Shared::ViewModels::ReaderImageSet;

namespace {

// The fades are started and not awaited; the coroutines sleep for the same constant instead, so
// changing it moves the animation and the wait together.
constexpr int layerFadeMs = 200;
constexpr int pageFadeMs = 250;
// The test is strictly greater, so the counter runs from 1 to 20 and falls back to 0 on the 21st
// page change.
constexpr int reclaimEvery = 20;

// The view's items may be unset or already destroyed, in which case there is nothing to do.
void setOpacity(QQuickItem *item, qreal opacity)
{
    if (item)
        item->setOpacity(opacity);
}

} // namespace

// The services come through resolveOrNull, so each use tests its pointer. The fitting and input
// helpers receive a reader whose constructor body has not run yet.
ArchiveReader::ArchiveReader(ArchivePageViewModel *viewModel, QObject *parent, DelayStarter startDelay)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_settings(resolveOrNull<Shared::Services::SettingsService>())
    , m_platform(resolveOrNull<Shared::Services::PlatformService>())
    , m_images(resolveOrNull<Shared::Services::ImagesService>())
    , m_archives(resolveOrNull<Shared::Services::ArchivesService>())
    , m_events(resolveOrNull<Shared::Services::EventsService>())
    , m_fitting(*this, std::move(startDelay))
    , m_input(*this)
{
    // Without a view model the reader stays inert: nothing is connected, and the getters below
    // answer with their defaults.
    if (!viewModel)
        return;
    // Connections kept in m_subscriptions are the ones removeEvent() cuts. The plain forwards
    // further down are not in the list and last as long as both objects do.
    m_subscriptions.append(
        connect(viewModel, &ArchivePageViewModel::zoomChangedEvent, this, [this] { m_fitting.fitImages(false); }));
    m_subscriptions.append(connect(viewModel, &ArchivePageViewModel::rebuildReader, this,
                                   [this] { run(rebuildReader(), "rebuilding the reader's spreads"); }));
    if (m_events) {
        // Queued, so the rebuild starts from the event loop of the reader's thread and not inside
        // the call that raised the event.
        m_subscriptions.append(connect(m_events.get(), &Shared::Services::EventsService::rebuildReaderImagesSetEvent,
                                       this, [this] { run(rebuildReader(), "rebuilding the reader's spreads"); },
                                       Qt::QueuedConnection));
    }
    connect(viewModel, &ArchivePageViewModel::showReaderChanged, this, &ArchiveReader::readerShownChanged);
    connect(viewModel, &ArchivePageViewModel::useVerticalReaderChanged, this, &ArchiveReader::useVerticalReaderChanged);
    connect(viewModel, &ArchivePageViewModel::zoomFactorChanged, this, &ArchiveReader::zoomFactorChanged);
    connect(viewModel, &ArchivePageViewModel::readerProgressChanged, this, &ArchiveReader::readerProgressChanged);
    connect(viewModel, &ArchivePageViewModel::pagesChanged, this, &ArchiveReader::pagesChanged);
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::readerShown() const
{
    return m_viewModel && m_viewModel->showReader();
}

bool ArchiveReader::useVerticalReader() const
{
    return m_viewModel && m_viewModel->useVerticalReader();
}

double ArchiveReader::zoomFactor() const
{
    // The default of 1.0 keeps updateStripWindow(), which divides by the factor without asking for
    // a view model, working on real numbers.
    return m_viewModel ? m_viewModel->zoomFactor() : 1.0;
}

int ArchiveReader::readerProgress() const
{
    return m_viewModel ? m_viewModel->readerProgress() : 0;
}

int ArchiveReader::pages() const
{
    return m_viewModel ? m_viewModel->pages() : 0;
}

QAbstractItemModel *ArchiveReader::spreads() const
{
    return m_viewModel ? m_viewModel->archiveImagesReader() : nullptr;
}

Items::ReaderImage *ArchiveReader::pagedImage() const
{
    return m_readerImage;
}

// Hands over the view's items; until then the methods that need one skip that step. The stack root
// is not among them.
void ArchiveReader::attachView(QQuickItem *background, QQuickItem *scrollViewer, QQuickItem *transform,
                               QQuickItem *readerControl, Items::ReaderImage *readerImage)
{
    m_background = background;
    m_scrollViewer = scrollViewer;
    m_transform = transform;
    m_readerControl = readerControl;
    m_readerImage = readerImage;
    // A view attached while the reader is already open must appear at once, since no opening fade
    // will follow.
    setLayersOpacity(readerShown() ? 1 : 0);
    if (m_readerImage) {
        // The image keeps this callback and may outlive the reader; it then gets an empty hint.
        QPointer self(this);
        m_readerImage->setDecodeHeightHint([self]() -> Items::ReaderImage::DecodeHeightHint {
            if (!self)
                return {};
            return self->m_fitting.decodeHeightHint();
        });
    }
}

void ArchiveReader::addStripPage(Items::ReaderImage *page)
{
    m_strip.add(page);
}

// Stops the helpers first, then cuts the stored connections. Clearing the list makes a second call
// harmless for the connections.
void ArchiveReader::removeEvent()
{
    m_fitting.stop();
    m_input.stop();
    for (const auto &subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
}

QCoro::Task<> ArchiveReader::run(QCoro::Task<> task, const char *where)
{
    return Shared::ViewModels::DetachedCommand::run(std::move(task), QString::fromLatin1(where));
}

void ArchiveReader::setReaderBusy(bool busy)
{
    // The signal fires only on a real change, and waitUntilIdle() sleeps on it.
    if (busy == m_readerBusy)
        return;
    m_readerBusy = busy;
    Q_EMIT readerBusyChanged();
}

void ArchiveReader::setChangingPage(bool changing)
{
    if (changing == m_changingPage)
        return;
    m_changingPage = changing;
    Q_EMIT changingPageChanged();
}

QCoro::Task<> ArchiveReader::waitUntilIdle()
{
    QPointer self(this);
    // A loop, because the signal also announces the flag being raised, and another waiter woken by
    // the same signal may have raised it again before this one looks.
    while (self && m_readerBusy)
        co_await qCoro(this, &ArchiveReader::readerBusyChanged);
}

// Asked again before each fade. A missing settings or platform service, or a platform service of
// another type, turns fades off; the opacity is then set directly and the fade's wait is skipped.
bool ArchiveReader::animate() const
{
    return m_settings && m_settings->readerAnimations()
        && dynamic_cast<Services::DesktopPlatformService *>(m_platform.get()) != nullptr;
}

// Returns the first spread whose page is at or after the wanted one, or -1. With spreads at pages
// 0, 2 and 4, page 3 gives index 2 and page 5 gives -1.
int ArchiveReader::spreadIndexFor(const QList<ReaderImageSet> &spreads, int page)
{
    const auto found =
        std::find_if(spreads.cbegin(), spreads.cend(), [page](const ReaderImageSet &set) { return set.page >= page; });
    return found == spreads.cend() ? -1 : int(found - spreads.cbegin());
}

double ArchiveReader::spreadWidthAt(int index) const
{
    // The index may come from a view that has not followed a shorter list yet; 0 stands for no
    // such spread.
    if (!m_viewModel || index < 0 || index >= m_viewModel->archiveImagesReader()->count())
        return 0;
    return m_viewModel->archiveImagesReader()->items().at(index).width;
}

double ArchiveReader::spreadHeightAt(int index) const
{
    if (!m_viewModel || index < 0 || index >= m_viewModel->archiveImagesReader()->count())
        return 0;
    return m_viewModel->archiveImagesReader()->items().at(index).height;
}

// ---- layers

void ArchiveReader::setLayersOpacity(qreal opacity)
{
    setOpacity(m_background, opacity);
    setOpacity(m_scrollViewer, opacity);
}

void ArchiveReader::fadeLayers(bool in, int durationMs)
{
    for (QQuickItem *item : {m_background.data(), m_scrollViewer.data()}) {
        if (!item)
            continue;
        if (in)
            Extensions::Animations::fadeIn(item, durationMs, QEasingCurve::InQuad);
        else
            Extensions::Animations::fadeOut(item, durationMs, QEasingCurve::InQuad);
    }
}

// Focus is taken only between the end of opening and the start of closing, the span in which
// m_readerFocusable is set.
void ArchiveReader::focusReader()
{
    if (readerShown() && m_readerFocusable && m_readerControl)
        m_readerControl->forceActiveFocus(Qt::OtherFocusReason);
}

void ArchiveReader::redrawReader()
{
    QPointer self(this);
    // Put off to the next turn of the event loop. The timer has the reader as its context, so it
    // does not fire once the reader is gone.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        for (QQuickItem *item : {self->m_background.data(), self->m_scrollViewer.data()}) {
            if (item)
                item->update();
        }
        // An item that is in no window returns null here.
        if (self->m_scrollViewer && self->m_scrollViewer->window())
            self->m_scrollViewer->window()->update();
    });
}

// ---- open and close

void ArchiveReader::openReader(int page)
{
    run(openReaderAsync(page), "opening the reader");
}

void ArchiveReader::closeReader()
{
    run(closeReaderAsync(), "closing the reader");
}

QCoro::Task<> ArchiveReader::openReaderAsync(int page)
{
    if (!m_viewModel)
        co_return;
    const int index = spreadIndexFor(m_viewModel->archiveImagesReader()->items(), page);
    // Refused before anything changes, so a page behind the last spread leaves the reader closed.
    // The task runs at once up to its first wait, so the flag is already raised when a second
    // request arrives.
    if (index < 0 || m_readerBusy)
        co_return;
    QPointer self(this);
    {
        const auto busy = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setReaderBusy);
        if (m_platform)
            Q_EMIT m_platform->immersiveModeChanged(true);
        // Set before the spread is shown: focusReader() asks for this flag, and changePage() shows
        // whatever content belongs to the index.
        m_viewModel->setShowReader(true);
        m_viewModel->setReaderIndex(index);
        // Opening does not read ahead; that begins with the first turn.
        co_await showSpreadAt(index, false);
        if (!self || !m_viewModel)
            co_return;
        if (animate()) {
            fadeLayers(true, layerFadeMs);
            co_await QCoro::sleepFor(std::chrono::milliseconds(layerFadeMs));
            if (!self)
                co_return;
        }
        // Set with or without a fade, so the layers end fully opaque either way.
        setLayersOpacity(1);
        m_readerFocusable = true;
        focusReader();
    }
}

// In paged mode the index is not used, because changePage() takes the view model's current spread;
// callers must have set it before. Only the strip looks its element up by index.
QCoro::Task<> ArchiveReader::showSpreadAt(int index, bool preloadAfter)
{
    QPointer self(this);
    if (!useVerticalReader()) {
        co_await changePage(preloadAfter);
        co_return;
    }
    // The strip's element is looked up only after this pause; if there is none by then, the scroll
    // position stays as it is.
    co_await QCoro::sleepFor(100ms);
    if (!self)
        co_return;
    // The strip's element for the spread, brought to the top of the view.
    if (QQuickItem *item = m_strip.pageAt(index)) {
        if (m_transform && m_scrollViewer) {
            // The position is measured inside the transform, before scaling, while the scroll
            // offset counts scaled units: a top of 1200 at zoom 0.5 scrolls to 600.
            const QPointF top = item->mapToItem(m_transform, QPointF(0, 0));
            setVerticalOffset(top.y() * zoomFactor());
        }
    }
}

QCoro::Task<> ArchiveReader::closeReaderAsync()
{
    if (m_readerBusy || !m_viewModel)
        co_return;
    QPointer self(this);
    {
        const auto busy = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setReaderBusy);
        // A hidden page stack is shown again, with a short pause, before the reader above it fades
        // away.
        if (m_stackRoot && !m_stackRoot->isVisible()) {
            m_stackRoot->setVisible(true);
            co_await QCoro::sleepFor(100ms);
            if (!self)
                co_return;
        }
        if (!useVerticalReader() && m_readerImage)
            m_readerImage->setSkipFadeOut(true);
        // Cleared before the first fade, so focusReader() cannot hand the focus back to a reader
        // that is closing.
        m_readerFocusable = false;
        co_await QCoro::sleepFor(50ms);
        if (!self)
            co_return;
        if (animate()) {
            fadeLayers(false, layerFadeMs);
            // Waits 400 ms, twice the length of the fade, before the layers are set to 0.
            co_await QCoro::sleepFor(std::chrono::milliseconds(2 * layerFadeMs));
            if (!self)
                co_return;
        }
        setLayersOpacity(0);
        closeOverlay();
        if (!m_viewModel)
            co_return;
        // Hidden, its data saved with the tab's new flag, the pages turned counted afresh.
        co_await m_viewModel->closeReader();
        if (!self)
            co_return;
        // Immersive mode ends only after the view model has finished closing, the mirror of
        // opening, where it starts first.
        if (m_platform)
            Q_EMIT m_platform->immersiveModeChanged(false);
        m_pageChangeCount = 0;
        if (m_viewModel)
            m_viewModel->pagesAdvanced = 0;
    }
    // Emitted outside the guarded block, so a listener that opens the reader again is not turned
    // away as busy.
    Q_EMIT readerClosed();
}

// Fades out whatever is on screen before the archive or its spreads change: the page stack while
// the reader is closed, otherwise the scroll viewer alone, leaving the background in place. It
// does not test m_readerBusy, as its callers already hold it.
QCoro::Task<> ArchiveReader::hideReader()
{
    QPointer self(this);
    if (!readerShown()) {
        if (animate() && m_stackRoot) {
            Extensions::Animations::fadeOut(m_stackRoot, pageFadeMs, QEasingCurve::OutQuad);
            co_await QCoro::sleepFor(std::chrono::milliseconds(pageFadeMs));
            if (!self)
                co_return;
        }
        setOpacity(m_stackRoot, 0);
        co_return;
    }
    if (m_viewModel)
        co_await m_viewModel->leaveReader();
    if (!self)
        co_return;
    if (animate() && m_scrollViewer) {
        Extensions::Animations::fadeOut(m_scrollViewer, layerFadeMs, QEasingCurve::InQuad);
        co_await QCoro::sleepFor(std::chrono::milliseconds(layerFadeMs));
        if (!self)
            co_return;
    }
    setOpacity(m_scrollViewer, 0);
}

// The counterpart of hideReader(), choosing its target by the same test. With the reader closed
// only the page stack comes back and `page` plays no part.
QCoro::Task<> ArchiveReader::showReader(int page)
{
    QPointer self(this);
    if (!readerShown()) {
        if (animate() && m_stackRoot) {
            Extensions::Animations::fadeIn(m_stackRoot, pageFadeMs, QEasingCurve::InQuad);
            co_await QCoro::sleepFor(std::chrono::milliseconds(pageFadeMs));
            if (!self)
                co_return;
        }
        setOpacity(m_stackRoot, 1);
        co_return;
    }
    if (!m_viewModel)
        co_return;
    const auto &spreads = m_viewModel->archiveImagesReader()->items();
    // With an empty list the fallback below would yield index -1.
    if (spreads.isEmpty())
        co_return;
    int index = spreadIndexFor(spreads, page);
    // Nothing at or after the page (the spreads got fewer): the last spread rather than an empty reader.
    if (index < 0)
        index = int(spreads.size()) - 1;
    // The index goes first, since the paged path shows the content that belongs to it.
    m_viewModel->setReaderIndex(index);
    co_await showSpreadAt(index, true);
    if (!self)
        co_return;
    if (animate() && m_scrollViewer) {
        Extensions::Animations::fadeIn(m_scrollViewer, layerFadeMs, QEasingCurve::InQuad);
        co_await QCoro::sleepFor(std::chrono::milliseconds(layerFadeMs));
        if (!self)
            co_return;
    }
    setOpacity(m_scrollViewer, 1);
    focusReader();
}

// ---- page turns

QCoro::Task<> ArchiveReader::nextPage(bool scrolled)
{
    return turn(true, scrolled);
}

QCoro::Task<> ArchiveReader::prevPage(bool scrolled)
{
    return turn(false, scrolled);
}

// Turns reading order into a side. Forward by key with right-to-left reading gives true != true,
// so a step left and a count of -1; the same turn by scrolling gives true != false, a step right
// and +1.
QCoro::Task<> ArchiveReader::turn(bool forward, bool scrolled)
{
    if (m_readerBusy || !m_viewModel)
        co_return;
    QPointer self(this);
    // The guarded pointer is kept apart from the member because the count is written after the
    // wait, when either object may be gone.
    const QPointer<ArchivePageViewModel> viewModel = m_viewModel;
    int moved = 0;
    {
        const auto changing = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setChangingPage);
        // Right to left the keys and taps read leftwards; a scroll always reads down the spreads.
        const bool right = forward != (viewModel->readRtl() && !scrolled);
        auto step = stepSpread(right);
        moved = co_await std::move(step);
    }
    // Only a turn that showed another spread counts as reading: forward +1, back −1.
    if (self && viewModel && moved != 0)
        viewModel->pagesAdvanced += moved > 0 ? 1 : -1;
}

QCoro::Task<int> ArchiveReader::goRight()
{
    return stepSpread(true);
}

QCoro::Task<int> ArchiveReader::goLeft()
{
    return stepSpread(false);
}

// Moves one spread and returns +1 or -1, or 0 when the shown spread did not change by a step: in
// strip mode, while busy, at an end, or when the archive was switched instead. turn() counts only
// the nonzero results.
QCoro::Task<int> ArchiveReader::stepSpread(bool right)
{
    if (!m_viewModel || useVerticalReader() || m_readerBusy)
        co_return 0;
    const auto content = m_viewModel->readerContent();
    // Pages count from 0: in an archive of 10 the right edge is reached at page 9, as 9 + 1 >= 10.
    // No content means no edge.
    const bool atEdge = content && (right ? content->page + 1 >= m_viewModel->pages() : content->page == 0);
    if (m_settings && m_settings->openPrevOrNext() && atEdge) {
        co_await switchArchive(right ? 1 : -1);
        // Returns 0 even after a successful switch, because switchArchive() starts the count of
        // turned pages afresh.
        co_return 0;
    }
    const int index = m_viewModel->readerIndex();
    // Reached at an edge when switching is off in the settings: the first and the last spread
    // simply stay.
    if (right ? index >= m_viewModel->archiveImagesReader()->count() - 1 : index <= 0)
        co_return 0;
    const int moved = right ? 1 : -1;
    // Moved before any waiting, so readerContent() below already describes the spread to come.
    m_viewModel->setReaderIndex(index + moved);
    QPointer self(this);
    // A spread decoded ahead replaces the shown one at once: the fade-out only covers the wait for a spread
    // that still has to come.
    const auto next = m_viewModel->readerContent();
    // Both halves must be decoded; a spread without a right image needs only its left one.
    const bool ready = m_readerImage && next && m_readerImage->hasPredecoded(next->leftImage)
                       && (next->rightImage.isEmpty() || m_readerImage->hasPredecoded(next->rightImage));
    if (m_readerImage && !ready)
        co_await m_readerImage->fadeOutPage();
    // The index has already moved, so the step is reported although nothing is left to draw.
    if (!self)
        co_return moved;
    // The new spread starts at its top, whichever way the turn went.
    setVerticalOffset(0);
    // The fade-in matches the fade-out above: a spread that was ready had none, so it gets none.
    co_await changePage(true, !ready);
    co_return moved;
}

QCoro::Task<> ArchiveReader::changePage(bool preloadAfter, bool fade)
{
    if (!m_viewModel || useVerticalReader())
        co_return;
    // Called before the images change, while the old spread is still shown.
    if (m_turnHook)
        m_turnHook();
    QPointer self(this);
    const auto content = m_viewModel->readerContent();
    if (m_readerImage && content)
        co_await m_readerImage->changePage(*content);
    // Loading may take long enough for the tab to be closed, so both objects are tested again.
    if (!self || !m_viewModel)
        co_return;
    if (m_readerImage && fade)
        m_readerImage->fadeInPage();
    // Buffers are released as soon as nothing holds them; the count only marks the rhythm of the reclamation.
    if (++m_pageChangeCount > reclaimEvery)
        m_pageChangeCount = 0;
    // The spread is on screen: the next turn is taken at once, the reading ahead goes on without holding it.
    if (preloadAfter)
        run(readAhead(m_viewModel->readerIndex()), "reading the next spreads ahead");
}

// Loads up to three following spreads one after another, nearest first. From index 4 of 7 it takes
// 5 and 6, then stops because 4 + 3 is past the end.
QCoro::Task<> ArchiveReader::readAhead(int index)
{
    QPointer self(this);
    for (int k = 1; k <= 3; ++k) {
        // Read past meanwhile: the turn that went on reads ahead of its own spread.
        if (!self || !m_viewModel || m_viewModel->readerIndex() != index)
            co_return;
        // Fetched anew on each round, since the list may have been rebuilt during the last wait.
        const auto &spreads = m_viewModel->archiveImagesReader()->items();
        if (index + k >= spreads.size())
            break;
        // A copy, because a reference into the list could dangle while the images load.
        const ReaderImageSet next = spreads.at(index + k);
        co_await preload(next);
        // The next spread also decoded at its display height: turning to it only hands the images over.
        if (k == 1 && self && m_readerImage)
            co_await m_readerImage->predecode(next);
    }
}

QCoro::Task<> ArchiveReader::preload(ReaderImageSet set)
{
    // After the first wait the coroutine touches only this copy and its by-value parameter, so it
    // can finish even if the reader is gone.
    const auto images = m_images;
    if (!images)
        co_return;
    if (!set.leftImage.isEmpty())
        co_await images->getImageCached(set.leftImage);
    if (!set.rightImage.isEmpty())
        co_await images->getImageCached(set.rightImage);
}

// ---- archive switches

void ArchiveReader::nextArchive()
{
    run(nextArchiveAsync(), "opening the next archive");
}

void ArchiveReader::prevArchive()
{
    run(prevArchiveAsync(), "opening the previous archive");
}

void ArchiveReader::randomClicked()
{
    run(random(false), "opening a random archive");
}

QCoro::Task<> ArchiveReader::nextArchiveAsync()
{
    return switchArchive(1);
}

QCoro::Task<> ArchiveReader::prevArchiveAsync()
{
    return switchArchive(-1);
}

// Hides, swaps and shows under one busy guard, so no turn or second switch gets in between. A
// direction above 0 means next, anything else previous; without a neighbour on that side nothing
// is hidden.
QCoro::Task<> ArchiveReader::switchArchive(int direction)
{
    if (!m_viewModel || !(direction > 0 ? m_viewModel->canGoNext() : m_viewModel->canGoPrev()) || m_readerBusy)
        co_return;
    QPointer self(this);
    const auto busy = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setReaderBusy);
    co_await hideReader();
    if (!self || !m_viewModel)
        co_return;
    co_await m_viewModel->prevNextArchive(direction);
    if (!self || !m_viewModel)
        co_return;
    // Read after the swap, so the count is the new archive's: going back into one of 24 pages with
    // the setting on opens page 23, otherwise page 0.
    const bool last = direction < 0 && m_settings && m_settings->openPrevOrNextLastPage();
    co_await showReader(last ? m_viewModel->pages() - 1 : 0);
    if (self && m_viewModel)
        m_viewModel->pagesAdvanced = 0;
}

QCoro::Task<> ArchiveReader::random(bool newOnly)
{
    if (m_readerBusy || !m_viewModel || !m_archives)
        co_return;
    // The candidates are chosen before the reader is hidden, so a missing index or an empty choice
    // leaves the view untouched.
    const auto index = m_archives->archives();
    if (!index)
        co_return;
    const QList<Shared::Models::Main::Archive> candidates = randomCandidates(*index, m_viewModel->archiveId(), newOnly);
    if (candidates.isEmpty())
        co_return;
    // bounded() leaves its argument out: 5 candidates give 0 to 4. The draw is copied because it
    // must last through the waits below.
    const auto drawn = candidates.at(int(QRandomGenerator::global()->bounded(qsizetype(candidates.size()))));
    QPointer self(this);
    const auto busy = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setReaderBusy);
    co_await hideReader();
    if (!self || !m_viewModel)
        co_return;
    co_await m_viewModel->openArchive(drawn);
    if (!self)
        co_return;
    co_await showReader(0);
}

QList<Shared::Models::Main::Archive> ArchiveReader::randomCandidates(
    const QHash<QString, Shared::Models::Main::Archive> &index, const QString &current, bool newOnly)
{
    // Each of them as likely, the last one included; the one shown is no switch at all.
    QList<Shared::Models::Main::Archive> candidates;
    for (auto it = index.cbegin(); it != index.cend(); ++it) {
        // The hash's order is arbitrary, which does not matter as the caller draws an entry
        // evenly.
        if ((!newOnly || it->isnew) && it.key() != current)
            candidates.append(*it);
    }
    return candidates;
}

// ---- rebuild

QCoro::Task<> ArchiveReader::rebuildReader()
{
    // Regroups the spreads and returns to the page being read. The page number is remembered, not
    // the spread index, because the same page may land at another index after regrouping.
    QPointer self(this);
    // After a running open, close or switch, never in the middle of one.
    co_await waitUntilIdle();
    if (!self || !m_viewModel)
        co_return;
    const QPointer<ArchivePageViewModel> viewModel = m_viewModel;
    // No wait lies between the idle test and this line, so two rebuilds released together cannot
    // both go on.
    const auto busy = Shared::Extensions::ScopeGuard::raise(this, &ArchiveReader::setReaderBusy);
    // With the reader closed nothing has to be hidden or restored.
    if (!readerShown()) {
        co_await viewModel->createImageSets();
        co_return;
    }
    const auto content = viewModel->readerContent();
    const int page = content ? content->page : 0;
    co_await hideReader();
    if (!self || !viewModel)
        co_return;
    co_await viewModel->createImageSets();
    if (!self || !viewModel)
        co_return;
    co_await showReader(page);
}

// ---- the view

QSizeF ArchiveReader::viewport() const
{
    // Without a view this is Qt's invalid size, -1 by -1, not a size of zero.
    return m_scrollViewer ? QSizeF(m_scrollViewer->width(), m_scrollViewer->height()) : QSizeF();
}

QSizeF ArchiveReader::contentSize() const
{
    return m_readerControl ? QSizeF(m_readerControl->implicitWidth(), m_readerControl->implicitHeight()) : QSizeF();
}

void ArchiveReader::scrollViewerSizeChanged()
{
    m_fitting.fitImages(true);
    // The strip window is measured in view heights, so a resize moves it even when the offset
    // stays.
    updateStripWindow();
}

void ArchiveReader::readerControlSizeChanged()
{
    m_fitting.fitImages(false);
}

ReaderScroll ArchiveReader::verticalScroll() const
{
    if (!m_scrollViewer)
        return {};
    ReaderScroll scroll;
    // The offset last reported by the view or last asked for by setVerticalOffset(), whichever
    // came later.
    scroll.offset = m_contentY;
    // Laid out in whole pixels: a spread fitted to the view is as tall as the view, not a hair taller after the
    // scale's rounding, so that it stands at its top and its bottom at once.
    scroll.extent = std::round(m_transform ? m_transform->implicitHeight() : m_contentHeight);
    scroll.viewport = m_scrollViewer->height();
    return scroll;
}

void ArchiveReader::setVerticalOffset(double offset)
{
    if (!m_scrollViewer)
        return;
    // The furthest offset that still fills the view. Content of 3000 in a view of 800 gives 2200,
    // so 2500 is cut to 2200; content shorter than the view gives 0. A value that is not finite
    // also becomes 0.
    const double range = std::max(0.0, m_contentHeight - m_scrollViewer->height());
    // Taken at once: what reads the position next sees it even before the scroller has answered.
    m_contentY = std::clamp(std::isfinite(offset) ? offset : 0.0, 0.0, range);
    Q_EMIT verticalOffsetRequested(m_contentY);
}

// The view reports its scroll position here. The numbers are stored before anything else, since
// verticalScroll() and the strip calculations below read them.
void ArchiveReader::viewChanged(double contentY, double contentHeight)
{
    m_contentY = contentY;
    m_contentHeight = contentHeight;
    if (!m_viewModel || !m_transform)
        return;
    updateStripWindow();
    if (!m_viewModel->useVerticalReader()) {
        m_fitting.pagedViewChanged(m_transform->implicitHeight());
        return;
    }
    const int index = stripAnchorIndex();
    if (index < 0)
        return;
    // In strip mode scrolling decides the current spread, except during an open, close, switch or
    // rebuild: those set the index themselves, and a report from the moving view would overwrite
    // it.
    if (!m_readerBusy)
        m_viewModel->setReaderIndex(index);
    m_fitting.stripViewChanged(m_transform->implicitWidth(), index);
}

int ArchiveReader::stripAnchorIndex() const
{
    if (!m_transform || !m_viewModel)
        return -1;
    const double z = zoomFactor();
    // Guards the division below; -1 tells viewChanged() to leave the index alone.
    if (z <= 0)
        return -1;
    // The element at the top of the view, in the strip's own units.
    return m_strip.anchorIndex(verticalScroll().offset / z, m_viewModel->archiveImagesReader()->count());
}

// Keeps the stretch of the strip from one view height above the visible part to one below it, in
// unscaled units. Offset 1000, view 800 and zoom 0.5 give 400 to 5200; near the start the top is
// negative.
void ArchiveReader::updateStripWindow()
{
    const double z = zoomFactor();
    if (z <= 0 || !m_scrollViewer)
        return;
    const ReaderScroll s = verticalScroll();
    const double top = (s.offset - s.viewport) / z;
    const double bottom = (s.offset + 2 * s.viewport) / z;
    // An exact comparison is enough: the same inputs give the same numbers, and the signal is
    // spared.
    if (top == m_stripWindowTop && bottom == m_stripWindowBottom)
        return;
    m_stripWindowTop = top;
    m_stripWindowBottom = bottom;
    Q_EMIT stripWindowChanged();
}

// ---- the thumbnail overlay

QCoro::Task<> ArchiveReader::openOverlay()
{
    if (m_overlayOpen)
        co_return;
    // The flag is set before the wait, so a second call during the pause returns at once. The
    // caller goes on 50 ms after the signal, and no member is used after that.
    m_overlayOpen = true;
    Q_EMIT overlayOpenChanged();
    co_await QCoro::sleepFor(50ms);
}

void ArchiveReader::closeOverlay()
{
    // closeReaderAsync() calls this whether or not the overlay is open; the signal goes out only
    // if it was.
    if (!m_overlayOpen)
        return;
    m_overlayOpen = false;
    Q_EMIT overlayOpenChanged();
}

} // namespace Tavrel::Ui::Views::Tabs::Content
