#pragma once

#include "Shared/Models/Main/Archive.h"
#include "Shared/ViewModels/ReaderImageSet.h"
#include "Ui/Views/Items/ReaderImage.h"
#include "Ui/Views/Tabs/Content/ReaderFitting.h"
#include "Ui/Views/Tabs/Content/ReaderInput.h"
#include "Ui/Views/Tabs/Content/ReaderScroll.h"
#include "Ui/Views/Tabs/Content/ReaderStrip.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointingDevice>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Tavrel::Shared::Services {
class ImagesService;
class PlatformService;
class SettingsService;
class ArchivesService;
class EventsService;
} // namespace Tavrel::Shared::Services
namespace Tavrel::Shared::ViewModels {
class ArchivePageViewModel;
}
namespace Tavrel::Ui::Views::Tabs::Content {

// The page reader over an archive tab's page: opening and closing it with its fades, page turns, moving to
// another archive and rebuilding the spreads when the pairing changes. Its input is ReaderInput's, its fit and
// re-decoding ReaderFitting's, the vertical strip's pages ReaderStrip's. Its state lives in the tab's view model;
// this holds the transitions and their guards. UI thread only.
//
// Transitions (open, close, archive switches, a rebuild) never overlap: while one runs, page turns and the other
// transitions are refused, except a rebuild, which waits for the running one and then runs.
class ArchiveReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the archive tab's content")
    Q_PROPERTY(bool readerShown READ readerShown NOTIFY readerShownChanged)
    Q_PROPERTY(bool useVerticalReader READ useVerticalReader NOTIFY useVerticalReaderChanged)
    Q_PROPERTY(double zoomFactor READ zoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(int readerProgress READ readerProgress NOTIFY readerProgressChanged)
    Q_PROPERTY(int pages READ pages NOTIFY pagesChanged)
    Q_PROPERTY(QAbstractItemModel *spreads READ spreads CONSTANT)
    Q_PROPERTY(bool readerBusy READ readerBusy NOTIFY readerBusyChanged)
    Q_PROPERTY(bool changingPage READ changingPage NOTIFY changingPageChanged)
    // The strip's part in view (untransformed units, with a screen's margin): its pages load while inside.
    Q_PROPERTY(double stripWindowTop READ stripWindowTop NOTIFY stripWindowChanged)
    Q_PROPERTY(double stripWindowBottom READ stripWindowBottom NOTIFY stripWindowChanged)
    // The thumbnail overlay is shown; it closes on a press outside it and when the reader closes.
    Q_PROPERTY(bool overlayOpen READ overlayOpen NOTIFY overlayOpenChanged)

public:
    using DelayStarter = ReaderFitting::DelayStarter;

    static constexpr std::chrono::milliseconds redecodeDelay{500};

    explicit ArchiveReader(Shared::ViewModels::ArchivePageViewModel *viewModel, QObject *parent = nullptr,
                           DelayStarter startDelay = {});
    ~ArchiveReader() override;

    [[nodiscard]] Shared::ViewModels::ArchivePageViewModel *data() const { return m_viewModel; }
    [[nodiscard]] bool readerShown() const;
    [[nodiscard]] bool useVerticalReader() const;
    [[nodiscard]] double zoomFactor() const;
    [[nodiscard]] int readerProgress() const;
    [[nodiscard]] int pages() const;
    [[nodiscard]] QAbstractItemModel *spreads() const;
    [[nodiscard]] bool readerBusy() const { return m_readerBusy; }
    [[nodiscard]] bool changingPage() const { return m_changingPage; }
    [[nodiscard]] double stripWindowTop() const { return m_stripWindowTop; }
    [[nodiscard]] double stripWindowBottom() const { return m_stripWindowBottom; }
    [[nodiscard]] bool overlayOpen() const { return m_overlayOpen; }
    // The pointer rests in the overlay's hit area and its delay runs (or ran) to open it.
    [[nodiscard]] bool overlayHover() const { return m_input.overlayHover(); }

    // The archive page's column, faded during an archive switch without the reader.
    void setStackRoot(QQuickItem *stackRoot) { m_stackRoot = stackRoot; }
    // The view's layers; ArchiveReaderView calls it once it is complete.
    Q_INVOKABLE void attachView(QQuickItem *background, QQuickItem *scrollViewer, QQuickItem *transform,
                                QQuickItem *readerControl, Tavrel::Ui::Views::Items::ReaderImage *readerImage);
    // A page the vertical strip made; it is the strip's for as long as it lives.
    Q_INVOKABLE void addStripPage(Tavrel::Ui::Views::Items::ReaderImage *page);
    // The content is going: no more events, and no pending re-decode runs.
    void removeEvent();

    Q_INVOKABLE void openReader(int page);
    Q_INVOKABLE void closeReader();
    Q_INVOKABLE void focusReader();
    Q_INVOKABLE void nextArchive();
    Q_INVOKABLE void prevArchive();
    Q_INVOKABLE void randomClicked();
    Q_INVOKABLE void redrawReader();

    QCoro::Task<> openReaderAsync(int page);
    QCoro::Task<> closeReaderAsync();
    QCoro::Task<> hideReader();
    QCoro::Task<> showReader(int page);
    QCoro::Task<> nextPage(bool scrolled);
    QCoro::Task<> prevPage(bool scrolled);
    // One spread forward or back; the number of spreads moved (0 when nothing changed or another archive opened).
    QCoro::Task<int> goRight();
    QCoro::Task<int> goLeft();
    // Without fade the spread simply replaces the one shown (a spread decoded ahead, shown at once).
    QCoro::Task<> changePage(bool preload, bool fade = true);
    QCoro::Task<> preload(Shared::ViewModels::ReaderImageSet set);
    QCoro::Task<> nextArchiveAsync();
    QCoro::Task<> prevArchiveAsync();
    QCoro::Task<> random(bool newOnly);
    QCoro::Task<> rebuildReader();
    QCoro::Task<> openOverlay();
    Q_INVOKABLE void closeOverlay();
    void fitImages(bool force) { m_fitting.fitImages(force); }

    // Input from the view, handed to ReaderInput; each gives whether it took the event. `device` is the pointer
    // the event came from (none stands for a mouse).
    Q_INVOKABLE bool keyDown(int key, int modifiers) { return m_input.keyDown(key, modifiers); }
    Q_INVOKABLE bool keyUp(int key) const { return m_input.keyUp(key); }
    Q_INVOKABLE bool wheel(double deltaY, int modifiers, int buttons, const QPointingDevice *device = nullptr)
    {
        return m_input.wheel(deltaY, modifiers, buttons, device);
    }
    Q_INVOKABLE bool released(double x, int button, const QPointingDevice *device = nullptr)
    {
        return m_input.released(x, button, device);
    }
    Q_INVOKABLE bool doubleTapped(double x, int button = Qt::LeftButton) { return m_input.doubleTapped(x, button); }
    Q_INVOKABLE void hitAreaEntered(const QPointingDevice *device = nullptr) { m_input.hitAreaEntered(device); }
    Q_INVOKABLE void hitAreaExited() { m_input.hitAreaExited(); }
    Q_INVOKABLE void scrollViewerSizeChanged();
    Q_INVOKABLE void readerControlSizeChanged();
    // The scroller moved or its content changed size: its vertical position and content height as it has them.
    Q_INVOKABLE void viewChanged(double contentY, double contentHeight);
    // The strip's spread sizes, for its delegates (its model's width and height roles clash with an item's own).
    Q_INVOKABLE double spreadWidthAt(int index) const;
    Q_INVOKABLE double spreadHeightAt(int index) const;

    // The view as its parts see it: the scroller's position, the viewport, the content's size before the scale.
    [[nodiscard]] ReaderScroll verticalScroll() const;
    // Scrolls to `offset`, kept within the scroller's range.
    void setVerticalOffset(double offset);
    [[nodiscard]] QSizeF viewport() const;
    [[nodiscard]] QSizeF contentSize() const;
    [[nodiscard]] const ReaderStrip &strip() const { return m_strip; }
    [[nodiscard]] ReaderFitting &fitting() { return m_fitting; }

    // The first spread that shows `page` or a later one; -1 when none does.
    [[nodiscard]] static int spreadIndexFor(const QList<Shared::ViewModels::ReaderImageSet> &spreads, int page);

    // What a random switch draws from: every archive of the index but the one shown (only new ones when asked),
    // in the index's order.
    [[nodiscard]] static QList<Shared::Models::Main::Archive>
    randomCandidates(const QHash<QString, Shared::Models::Main::Archive> &index, const QString &current, bool newOnly);

    // Tests: runs as each spread change starts (a throw there stands for any failure inside a turn).
    void setTurnHook(std::function<void()> hook) { m_turnHook = std::move(hook); }
    [[nodiscard]] int pageChangeCount() const { return m_pageChangeCount; }
    [[nodiscard]] Items::ReaderImage *pagedImage() const;

Q_SIGNALS:
    void readerClosed();
    void readerShownChanged();
    void useVerticalReaderChanged();
    void zoomFactorChanged();
    void readerProgressChanged();
    void pagesChanged();
    void readerBusyChanged();
    void changingPageChanged();
    void stripWindowChanged();
    void overlayOpenChanged();
    // The scroller is asked to stand at this vertical position (already within its range).
    void verticalOffsetRequested(double offset);
    // A paged re-decode ran (tests wait for it, or for its absence).
    void redecoded(int height);

private:
    [[nodiscard]] bool animate() const;
    void setLayersOpacity(qreal opacity);
    void fadeLayers(bool in, int durationMs);
    QCoro::Task<> showSpreadAt(int index, bool preloadAfter);
    QCoro::Task<> turn(bool forward, bool scrolled);
    QCoro::Task<int> stepSpread(bool right);
    QCoro::Task<> switchArchive(int direction);
    // Fetches the three spreads after `index` into the cache and pre-decodes the next one; started detached once
    // the spread shows, it stops as soon as the reader is on another spread.
    QCoro::Task<> readAhead(int index);
    QCoro::Task<> waitUntilIdle();
    void setReaderBusy(bool busy);
    void setChangingPage(bool changing);
    void updateStripWindow();
    [[nodiscard]] int stripAnchorIndex() const;
    QCoro::Task<> run(QCoro::Task<> task, const char *where);

    QPointer<Shared::ViewModels::ArchivePageViewModel> m_viewModel;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
    std::shared_ptr<Shared::Services::ImagesService> m_images;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    std::shared_ptr<Shared::Services::EventsService> m_events;

    QPointer<QQuickItem> m_stackRoot;
    QPointer<QQuickItem> m_background;
    QPointer<QQuickItem> m_scrollViewer;
    QPointer<QQuickItem> m_transform;
    QPointer<QQuickItem> m_readerControl;
    QPointer<Items::ReaderImage> m_readerImage;

    ReaderStrip m_strip;
    ReaderFitting m_fitting;
    ReaderInput m_input;

    bool m_readerBusy = false;
    bool m_changingPage = false;
    bool m_readerFocusable = true;
    bool m_overlayOpen = false;
    int m_pageChangeCount = 0;
    // The scroller's vertical position and content height, as the view last reported them.
    double m_contentY = 0;
    double m_contentHeight = 0;
    double m_stripWindowTop = 0;
    double m_stripWindowBottom = 0;
    std::function<void()> m_turnHook;
    QList<QMetaObject::Connection> m_subscriptions;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
