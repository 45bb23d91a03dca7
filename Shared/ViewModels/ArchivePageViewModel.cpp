/*
 * Drives one archive tab: it fetches the record and page list, pairs the pages into spreads,
 * tracks the spread on screen, and settles the new flag, bookmark and progress when the reader is
 * left. A reload runs loadArchive beside loadImages and then createImageSets, which reads the
 * overview loadImages filled. Coroutines that touch the object after an await hold a QPointer and
 * check it, since the tab may be gone by then. Busy flags turn away overlapping loads and leaves,
 * while a generation number lets a newer spread build replace a running one. Page positions are
 * 0-based in spreads and bookmarks, but 1-based towards the server and the view.
 */
#include "Shared/ViewModels/ArchivePageViewModel.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/MinionExtensions.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/IProgressConflictDialog.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace Tavrel::Shared::ViewModels {

ArchivePageViewModel::ArchivePageViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::ArchivesService> archives,
                                           std::shared_ptr<Services::IDispatcherService> dispatcher,
                                           std::shared_ptr<Services::ApiService> api,
                                           std::shared_ptr<Services::PlatformService> platform,
                                           std::shared_ptr<Services::TabsService> tabs,
                                           std::shared_ptr<Services::ImagesService> images, QObject *parent)
    : Base::ArchiveBaseViewModel(std::move(settings), std::move(archives), std::move(api), std::move(platform),
                           std::move(tabs), parent)
    , m_dispatcher(std::move(dispatcher))
    , m_images(std::move(images))
{
    // Written straight to the members, so no change signal or rebuildReader goes out during
    // construction. Without settings the header's defaults stay.
    if (m_settings) {
        m_zoomValue = m_settings->defaultZoom();
        m_fitToWidth = m_settings->fitToWidth();
        m_fitScaleLimit = m_settings->fitScaleLimit();
        m_options.readRtl = m_settings->readRtl();
        m_options.twoPages = m_settings->twoPages();
        m_options.setBuilder = m_settings->readerImageSetBuilder();
        m_options.verticalReader = m_settings->useVerticalReader();
    }
    // The shown page's number follows a new page count too, and the neighbours follow the current archive.
    connect(this, &Base::ArchiveBaseViewModel::pagesChanged, this, &ArchivePageViewModel::notifyPosition);
    connect(this, &Base::ArchiveBaseViewModel::archiveChanged, this, &ArchivePageViewModel::notifyNeighbours);
    // Seeds the value notifyPosition compares with, so its first signal means a real change.
    m_notifiedProgress = readerProgress();
}

ArchivePageViewModel::~ArchivePageViewModel() = default;

// Neighbours are looked up in the group on demand, so replacing it can switch both directions on
// or off. An empty group leaves neither.
void ArchivePageViewModel::setGroup(QList<Models::Main::Archive> group)
{
    m_group = std::move(group);
    notifyNeighbours();
}

// With three archives and the current one at index 2, a delta of 1 gives 3, the size, so there is
// no next; a delta of -1 gives index 1. An archive outside the group has no previous one, as -1 -
// 1 stays negative.
std::optional<Models::Main::Archive> ArchivePageViewModel::neighbour(int delta) const
{
    if (m_group.isEmpty())
        return std::nullopt;
    // Not in the group gives -1, so "next" then opens the group's first archive.
    const auto index = m_group.indexOf(archive()) + delta;
    if (index < 0 || index >= m_group.size())
        return std::nullopt;
    // Returned as a copy, so the caller's archive stays valid when the group is replaced.
    return m_group.at(index);
}

void ArchivePageViewModel::notifyNeighbours()
{
    const bool next = canGoNext();
    const bool prev = canGoPrev();
    // The remembered value is updated before its signal, so a slot that leads back here does not
    // send the same change twice.
    if (next != m_notifiedCanGoNext) {
        m_notifiedCanGoNext = next;
        Q_EMIT canGoNextChanged();
    }
    if (prev != m_notifiedCanGoPrev) {
        m_notifiedCanGoPrev = prev;
        Q_EMIT canGoPrevChanged();
    }
}

// Index and page number share one signal, so a move of either is enough. When the page count goes
// from 0 to 20 with no spread chosen, the index stays 0 but the progress goes from 0 to 1, and the
// views are told.
void ArchivePageViewModel::notifyPosition()
{
    const int progress = readerProgress();
    if (progress == m_notifiedProgress && m_readerIndex == m_notifiedIndex)
        return;
    m_notifiedProgress = progress;
    m_notifiedIndex = m_readerIndex;
    Q_EMIT readerProgressChanged();
}

void ArchivePageViewModel::setReaderIndex(int index)
{
    if (index < 0 || index >= m_archiveImagesReader.count())
        return;
    // The spreads only change all at once, and a rebuild drops the shown one: the same index with a spread shown
    // is the same spread.
    if (m_readerContent && index == m_readerIndex)
        return;
    // Content and index are both stored before the first signal, so a slot that reads the two gets
    // one and the same spread.
    m_readerContent = m_archiveImagesReader.items().at(index);
    m_readerIndex = index;
    Q_EMIT readerContentChanged();
    notifyPosition();
}

int ArchivePageViewModel::readerProgress() const
{
    const int count = pages();
    if (count <= 0)
        return 0;
    // The spread's own last page: counting spreads times two goes wrong as soon as a single page sits between
    // pairs.
    const int page = m_readerContent ? m_readerContent->page : 0;
    // The spread's page is 0-based: page 5 of 20 is shown as 6. Without a spread the result is 1,
    // and a page beyond the current count is held at the last one.
    return std::clamp(page, 0, count - 1) + 1;
}

void ArchivePageViewModel::setZoomValue(int value)
{
    if (value == m_zoomValue)
        return;
    m_zoomValue = value;
    Q_EMIT zoomValueChanged();
    // The property signal updates bindings; this second one asks the view to fit the page images
    // again.
    Q_EMIT zoomChangedEvent();
}

// Compared exactly, so even a tiny difference is notified. No new fit is requested from here,
// unlike with the other zoom values.
void ArchivePageViewModel::setZoomFactor(double value)
{
    if (value == m_zoomFactor)
        return;
    m_zoomFactor = value;
    Q_EMIT zoomFactorChanged();
}

void ArchivePageViewModel::setFitToWidth(bool value)
{
    if (value == m_fitToWidth)
        return;
    m_fitToWidth = value;
    Q_EMIT fitToWidthChanged();
    Q_EMIT zoomChangedEvent();
}

void ArchivePageViewModel::setFitScaleLimit(int value)
{
    if (value == m_fitScaleLimit)
        return;
    m_fitScaleLimit = value;
    Q_EMIT fitScaleLimitChanged();
    Q_EMIT zoomChangedEvent();
}

// One body for the four pairing options, given the field to write and the signal that belongs to
// it. The spreads are not touched here: the new value takes effect when the listener to
// rebuildReader runs createImageSets, which copies the options.
void ArchivePageViewModel::setOption(bool ReaderSpreadBuilder::Options::*member, bool value,
                                     void (ArchivePageViewModel::*changed)())
{
    if (m_options.*member == value)
        return;
    m_options.*member = value;
    Q_EMIT(this->*changed)();
    Q_EMIT rebuildReader();
}

void ArchivePageViewModel::setReadRtl(bool value)
{
    setOption(&ReaderSpreadBuilder::Options::readRtl, value, &ArchivePageViewModel::readRtlChanged);
}

void ArchivePageViewModel::setTwoPages(bool value)
{
    setOption(&ReaderSpreadBuilder::Options::twoPages, value, &ArchivePageViewModel::twoPagesChanged);
}

void ArchivePageViewModel::setSetBuilder(bool value)
{
    setOption(&ReaderSpreadBuilder::Options::setBuilder, value, &ArchivePageViewModel::setBuilderChanged);
}

void ArchivePageViewModel::setUseVerticalReader(bool value)
{
    setOption(&ReaderSpreadBuilder::Options::verticalReader, value,
              &ArchivePageViewModel::useVerticalReaderChanged);
}

// Used both while waiting for the server's extraction job and while a spread build measures pages,
// so each user has to lower it on its own way out.
void ArchivePageViewModel::setLoadingImages(bool value)
{
    if (value == m_loadingImages)
        return;
    m_loadingImages = value;
    Q_EMIT loadingImagesChanged();
}

void ArchivePageViewModel::setLoadingIndeterminate(bool value)
{
    if (value == m_loadingIndeterminate)
        return;
    m_loadingIndeterminate = value;
    Q_EMIT loadingIndeterminateChanged();
}

void ArchivePageViewModel::setBuildProgress(int value)
{
    if (value == m_buildProgress)
        return;
    m_buildProgress = value;
    Q_EMIT buildProgressChanged();
}

void ArchivePageViewModel::setBuildMax(int value)
{
    if (value == m_buildMax)
        return;
    m_buildMax = value;
    Q_EMIT buildMaxChanged();
}

// Raises m_wasNew but never lowers it; leaveReader stores the later value. The flag therefore
// survives when the archive's own new state is cleared while the reader is open.
void ArchivePageViewModel::setShowReader(bool value)
{
    // Asked when the reader closes: was this a new archive when the user started reading it?
    if (value && isNew())
        m_wasNew = true;
    if (value != m_showReader) {
        m_showReader = value;
        Q_EMIT showReaderChanged();
    }
    // The tab's own controls are off while the reader covers them, also when the view repeats itself.
    setControlsEnabled(!value);
}

void ArchivePageViewModel::setUseAutoplay(bool value)
{
    if (value == m_useAutoplay)
        return;
    m_useAutoplay = value;
    Q_EMIT useAutoplayChanged();
}

QCoro::Task<> ArchivePageViewModel::loadImages(bool animate)
{
    if (m_loadingImagesBusy)
        co_return;
    QPointer self(this);
    const auto busy = Extensions::ScopeGuard::raise(this, m_loadingImagesBusy);
    setRefreshOnErrorButton(false);
    m_archiveImages.clear();
    // Kept for the whole run, so the pages appended below carry the id they were requested for,
    // even if the tab's archive changes during an await.
    const QString id = archiveId();
    auto answer = co_await Providers::ArchivesProvider::extractArchive(id);
    if (!self)
        co_return;
    if (!answer) {
        // The provider has told the user already; the view offers its refresh button.
        setRefreshOnErrorButton(true);
        co_return;
    }
    // A job number of 1 or more means the server is still extracting and has to be waited for;
    // with a lower one the list is used at once.
    if (answer->job >= 1) {
        setLoadingImages(animate);
        setLoadingIndeterminate(animate);
        bool extracted = false;
        {
            // The inner block ends the spinner as soon as the wait is over, by success, failure or
            // a throw, before a failure is reported or pages are added.
            const Extensions::ScopeGuard spinner(this, [this] {
                setLoadingImages(false);
                setLoadingIndeterminate(false);
            });
            extracted = co_await Extensions::MinionExtensions::waitForMinionJob(*answer, {}, this);
        }
        if (!self)
            co_return;
        // The list came before the server had the pages out; after a failed extraction it names pages that are
        // not there, and a reader over them would show nothing but broken images.
        if (!extracted) {
            reportFailedExtraction();
            co_return;
        }
    }
    const QStringList paths = answer->pages;
    // The position in the list gives the 1-based page number: the first path becomes page 1.
    for (int i = 0; i < paths.size(); ++i) {
        // One trip to the UI thread per page, so the thumbnails appear as they come.
        Services::IDispatcherService::Action add = [self, id, path = paths.at(i), i] {
            if (self)
                self->m_archiveImages.append(ImagePageSet{id, path, i + 1});
        };
        // Without a dispatcher the page is added in place, on the thread this coroutine is running
        // on.
        if (!m_dispatcher) {
            add();
            continue;
        }
        // Awaited before the next page is handed over, which keeps the overview in list order. The
        // action holds a QPointer of its own because it may run after the tab is gone.
        auto added = m_dispatcher->runAsync(std::move(add));
        co_await std::move(added);
        if (!self)
            co_return;
    }
    // Set once, after the last page is in, so the position follows the final count and not each
    // page on its way.
    setPages(m_archiveImages.count());
}

// The message body is the title, or the archive id when no title is known. Without a platform
// service the text key itself serves as the heading.
void ArchivePageViewModel::reportFailedExtraction()
{
    setRefreshOnErrorButton(true);
    const QString titleKey = QStringLiteral("Tabs/Archive/ExtractionFailed");
    // Stays until the user closes it: the tab shows only its refresh button meanwhile.
    Messages::ShowNotification::send(m_platform ? m_platform->getLocalizedString(titleKey) : titleKey,
                                     title().isEmpty() ? archiveId() : title(), 0,
                                     Messages::NotificationSeverity::Error);
}

QCoro::Task<> ArchivePageViewModel::createImageSets()
{
    QPointer self(this);
    // Each build takes the next number. If build 1 is measuring when an option changes, build 2
    // raises the counter to 2; build 1 then sees that its number is old, stops, reports no more
    // progress and returns without appending.
    const quint64 generation = ++m_buildGeneration;
    // The old spreads, index and content go before the first await, so nothing from the former
    // build can be shown or chosen while the new one runs.
    m_archiveImagesReader.clear();
    m_readerIndex = 0;
    if (m_readerContent) {
        m_readerContent.reset();
        Q_EMIT readerContentChanged();
    }
    notifyPosition();
    // Paths and options are copied, so a refilled overview or a changed setting during the
    // measuring cannot mix into this build.
    QStringList paths;
    for (const auto &page : m_archiveImages.items())
        paths.append(page.image);
    const auto options = m_options;
    // Progress arrives as an index, so the maximum is the last index: 12 pages give 11.
    setBuildMax(int(paths.size()) - 1);
    // Also lowers a spinner left up by a replaced build, whose guard no longer touches it once the
    // generation has moved on.
    setLoadingImages(ReaderSpreadBuilder::measures(options));
    // A build that throws must not leave the spinner up; a newer build owns it otherwise.
    const Extensions::ScopeGuard spinner(this, [this, generation] {
        if (m_buildGeneration == generation)
            setLoadingImages(false);
    });

    // The shared pointer is copied into the measuring function, which keeps the service alive
    // without the tab. With no service every page measures 0 by 0.
    auto images = m_images;
    ReaderSpreadBuilder::Measure measure = [images](QString path) -> QCoro::Task<QSize> {
        if (!images)
            co_return QSize(0, 0);
        co_return co_await images->getImageSizeCached(path);
    };
    // Ends the build when the tab is deleted, closed or overtaken by a newer build.
    ReaderSpreadBuilder::Stop stop = [self, generation] {
        return !self || self->m_disposed || self->m_buildGeneration != generation;
    };
    ReaderSpreadBuilder::Progress progress = [self, generation](int index) {
        if (self && self->m_buildGeneration == generation)
            self->setBuildProgress(index);
    };
    auto build = ReaderSpreadBuilder::build(paths, options, std::move(measure), std::move(stop), std::move(progress));
    const auto spreads = co_await std::move(build);
    // A newer build owns the reader now; this one's spreads would mix with its.
    if (!self || m_buildGeneration != generation)
        co_return;
    // Ahead of the guard, so the spinner is already down when the spreads appear.
    setLoadingImages(false);
    m_archiveImagesReader.append(spreads);
}

QCoro::Task<> ArchivePageViewModel::reload(bool animate)
{
    if (m_reloadBusy)
        co_return;
    QPointer self(this);
    const auto busy = Extensions::ScopeGuard::raise(this, m_reloadBusy);
    setControlsEnabled(false);
    // Back on every way out, a throw included: a tab whose controls stayed off could not even reload.
    const Extensions::ScopeGuard controls(this, [this] { setControlsEnabled(true); });
    // The record and the page list are asked for together: neither needs the other, and the reader waits for both.
    QCoro::Task<std::optional<Models::Main::GenericApiResult>> record = loadArchive();
    // A QCoro task starts when it is called, so the record request is already under way while this
    // waits for the pages.
    co_await loadImages(animate);
    if (!self)
        co_return;
    const std::optional<Models::Main::GenericApiResult> recordFailure = co_await std::move(record);
    if (!self)
        co_return;
    // A server that fails both requests is told of once: the page list has told it already.
    if (recordFailure && !refreshOnErrorButton())
        ApiExtensions::showFailure(*recordFailure);
    // Runs after a failed page list too: the overview is empty then, and building from it removes
    // the former archive's spreads.
    co_await createImageSets();
    if (!self)
        co_return;
    Q_EMIT iconChanged();
    Q_EMIT ratingChanged();
}

// The group is kept, so the user can move on from the new archive. The archive is set before the
// reload because the page list is requested by the current id.
QCoro::Task<> ArchivePageViewModel::prevNextArchive(int delta)
{
    const auto next = neighbour(delta);
    if (!next)
        co_return;
    setArchive(*next);
    co_await reload(true);
}

// The group is emptied first: an archive outside a group that still had members would offer the
// group's first one as its next. The archive is taken by value so that it lives in the coroutine's
// frame.
QCoro::Task<> ArchivePageViewModel::openArchive(Models::Main::Archive archive)
{
    setGroup({});
    setArchive(archive);
    co_await reload(true);
}

void ArchivePageViewModel::reloadBookmarkedObject()
{
    setBookmarkedArchive(findBookmark());
    Q_EMIT iconChanged();
    Q_EMIT ratingChanged();
}

void ArchivePageViewModel::reloadCommand(bool animate)
{
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would live in the lambda object, which is gone at the end of
    // this statement while the coroutine may still be waiting.
    DetachedCommand::run(
        [](QPointer<ArchivePageViewModel> self, bool animateArg) -> QCoro::Task<> {
            if (self)
                co_await self->reload(animateArg);
        }(this, animate),
        QStringLiteral("reloading the archive tab"));
}

void ArchivePageViewModel::prevNextArchiveCommand(int delta)
{
    DetachedCommand::run(
        [](QPointer<ArchivePageViewModel> self, int deltaArg) -> QCoro::Task<> {
            if (self)
                co_await self->prevNextArchive(deltaArg);
        }(this, delta),
        QStringLiteral("moving to another archive"));
}

QCoro::Task<> ArchivePageViewModel::handleConflict()
{
    if (!m_api || !m_api->controlFlags()->serverTracksProgress() || !bookmarked() || !m_platform)
        co_return;
    // The bookmark is 0-based and the server's number 1-based, so a bookmark of 4 agrees with a
    // server progress of 5. A server value of 0 or less gives nothing to compare.
    const int local = bookmarkProgress();
    const int server = archive().serverProgress;
    if (local + 1 == server || server <= 0)
        co_return;
    QPointer self(this);
    const auto platform = m_platform;
    const QVariantList arguments{local + 1, server, pages()};
    const auto dialog =
        platform->createDialog<Services::IProgressConflictDialog>(Models::Dialog::ProgressConflict, arguments);
    co_await platform->showDialog(dialog);
    if (!self)
        co_return;
    // With a bookmark of 4 and a server progress of 9, choice 0 sends 5 to the server and choice 1
    // moves the bookmark to 8. Another result leaves both as they are, so the difference remains.
    switch (dialog->choice()) {
    case 0:
        co_await setProgress(local + 1);
        break;
    case 1:
        setBookmarkProgress(server - 1);
        break;
    default:
        break;
    }
}

QCoro::Task<bool> ArchivePageViewModel::clearNew()
{
    const QString id = archiveId();
    co_return co_await Providers::ArchivesProvider::clearNewArchive(id);
}

// Both arguments are 0-based. The settings are used unchecked here, so the caller must have made
// sure they exist, as saveReaderData does.
bool ArchivePageViewModel::clearsNew(int shown, int last) const
{
    const double m = shown;
    const double end = last;
    switch (m_settings->clearNew()) {
    // For 50 pages the last index is 49, a tenth rounds up to 5, and index 44 or later clears the
    // flag. For 200 pages the tenth would be 20 but is capped at 10, so it takes index 189.
    case Models::ClearNewMode::Original:
        // The last tenth of the archive, and never more than ten pages from its end.
        return end - std::min(std::ceil(end * 0.1), 10.0) <= m;
    // Any page reached is enough.
    case Models::ClearNewMode::Web:
        return true;
    case Models::ClearNewMode::Custom:
        // One enabled condition that holds is sufficient. The quarter rounds up: with a last index
        // of 49 it is met from index 13. The third counts net pages turned, not the position.
        return (m_settings->clearOnLastPage() && shown == last)
            || (m_settings->clearMoreThan25() && m >= std::ceil(end * 0.25))
            || (m_settings->clearAtLeast10() && pagesAdvanced >= 10);
    }
    // Reached only with a mode outside the three cases; the flag then stays.
    return false;
}

// Only the primary button counts as yes; closing the dialog or having no platform service counts
// as no. The texts are found under the key, for example Tabs/Archive/AddBookmark/Title.
QCoro::Task<bool> ArchivePageViewModel::askYesNo(QString key)
{
    const auto platform = m_platform;
    if (!platform)
        co_return false;
    const QString title = platform->getLocalizedString(key + QLatin1String("/Title"));
    const QString yes = platform->getLocalizedString(key + QLatin1String("/PrimaryButtonText"));
    const QString no = platform->getLocalizedString(key + QLatin1String("/CloseButtonText"));
    const Models::IDialogResult answer = co_await platform->openGenericDialog(title, yes, QString(), no, QVariant());
    co_return answer == Models::IDialogResult::Primary;
}

QCoro::Task<bool> ArchivePageViewModel::saveReaderData(bool wasNew)
{
    // Nothing was shown (no spread, or the page list failed): there is no page reached and nothing was read.
    if (!m_readerContent || refreshOnErrorButton() || !m_settings)
        co_return wasNew;
    QPointer self(this);
    const auto settings = m_settings;
    // Read before the first await: a rebuild during a request or a question drops the shown
    // spread, and the page reached would be lost with it.
    const int shown = m_readerContent->page;
    const int last = pages() - 1;

    if (clearsNew(shown, last)) {
        const bool cleared = co_await clearNew();
        if (!self)
            co_return wasNew;
        // A refusal was notified; the flag stays as the server still has it.
        if (cleared)
            setLocalIsNew(false);
        // Depends on the user's rule having been met, not on whether the server accepted the
        // clearing.
        if (bookmarked() && settings->removeBookmark()) {
            const bool remove = co_await askYesNo(QStringLiteral("Tabs/Archive/RemoveBookmark"));
            if (!self)
                co_return wasNew;
            if (remove)
                setBookmarked(false);
        }
    }

    // The caller's wasNew decides here, not the archive's present state, because the step above
    // may just have cleared the new flag.
    if (!bookmarked() && settings->bookmarkReminder()) {
        const Models::BookmarkReminderMode mode = settings->bookmarkReminderMode();
        if (mode == Models::BookmarkReminderMode::All || (mode == Models::BookmarkReminderMode::New && wasNew)) {
            const bool add = co_await askYesNo(QStringLiteral("Tabs/Archive/AddBookmark"));
            if (!self)
                co_return false;
            if (add)
                setBookmarked(true);
            // Either answer settles the question, so the New mode does not ask again at the next
            // leave unless setShowReader finds the archive still new.
            wasNew = false;
        }
    }

    // Looked up again, since the answers above may have added or removed the bookmark. Index 7 is
    // stored as 7 and sent as 8, the pair handleConflict regards as equal.
    if (bookmarked()) {
        setBookmarkProgress(shown);
        if (m_api && m_api->controlFlags()->serverTracksProgress())
            co_await setProgress(shown + 1);
    }
    co_return wasNew;
}

// Hiding comes first, which gives the tab its controls back before any question is asked. The
// turned pages are reset last because clearsNew reads them during the leave.
QCoro::Task<> ArchivePageViewModel::closeReader()
{
    QPointer self(this);
    setShowReader(false);
    co_await leaveReader();
    if (self)
        pagesAdvanced = 0;
}

QCoro::Task<> ArchivePageViewModel::leaveReader()
{
    // One set of questions at a time: a second leave while the first waits on the user would ask them twice.
    if (m_leavingReader)
        co_return;
    QPointer self(this);
    const auto busy = Extensions::ScopeGuard::raise(this, m_leavingReader);
    // The flag goes in by value and is written back only when the questions are done.
    const bool wasNewAfter = co_await saveReaderData(m_wasNew);
    if (self)
        m_wasNew = wasNewAfter;
}

void ArchivePageViewModel::handleConflictCommand()
{
    DetachedCommand::run(
        [](QPointer<ArchivePageViewModel> self) -> QCoro::Task<> {
            if (self)
                co_await self->handleConflict();
        }(this),
        QStringLiteral("settling the reading progress"));
}

// The coroutine runs up to its first real wait at once, so the reader is already hidden when this
// returns.
void ArchivePageViewModel::closeReaderCommand()
{
    DetachedCommand::run(
        [](QPointer<ArchivePageViewModel> self) -> QCoro::Task<> {
            if (self)
                co_await self->closeReader();
        }(this),
        QStringLiteral("closing the reader"));
}

// Unlike closing, this leaves showReader and the count of turned pages as they are, so reading can
// go on afterwards.
void ArchivePageViewModel::leaveReaderCommand()
{
    DetachedCommand::run(
        [](QPointer<ArchivePageViewModel> self) -> QCoro::Task<> {
            if (self)
                co_await self->leaveReader();
        }(this),
        QStringLiteral("leaving the reader"));
}

} // namespace Tavrel::Shared::ViewModels
