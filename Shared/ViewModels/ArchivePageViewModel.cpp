#include "Shared/ViewModels/ArchivePageViewModel.h"

#include "Shared/Extensions/MinionExtensions.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "Shared/Services/IDispatcherService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/SettingsService.h"

#include <QPointer>

#include <algorithm>

namespace Tavrel::Shared::ViewModels {

namespace {

// Clears a busy flag on every way out of an operation, throws included, unless the view model went first.
class BusyFlag
{
public:
    BusyFlag(QObject *owner, bool &flag) : m_owner(owner), m_flag(&flag) { flag = true; }
    ~BusyFlag()
    {
        if (m_owner)
            *m_flag = false;
    }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    QPointer<QObject> m_owner;
    bool *m_flag;
};

} // namespace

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
    if (m_settings) {
        m_zoomValue = m_settings->defaultZoom();
        m_fitToWidth = m_settings->fitToWidth();
        m_fitScaleLimit = m_settings->fitScaleLimit();
        m_options.readRtl = m_settings->readRtl();
        m_options.twoPages = m_settings->twoPages();
        m_options.setBuilder = m_settings->readerImageSetBuilder();
        m_options.verticalReader = m_settings->useVerticalReader();
    }
    // The shown page's number follows a new page count too.
    connect(this, &Base::ArchiveBaseViewModel::pagesChanged, this, &ArchivePageViewModel::readerProgressChanged);
}

ArchivePageViewModel::~ArchivePageViewModel() = default;

void ArchivePageViewModel::setGroup(QList<Models::Main::Archive> group)
{
    m_group = std::move(group);
    notifyNeighbours();
}

std::optional<Models::Main::Archive> ArchivePageViewModel::neighbour(int delta) const
{
    if (m_group.isEmpty())
        return std::nullopt;
    // Not in the group gives -1, so "next" then opens the group's first archive.
    const auto index = m_group.indexOf(archive()) + delta;
    if (index < 0 || index >= m_group.size())
        return std::nullopt;
    return m_group.at(index);
}

void ArchivePageViewModel::notifyNeighbours()
{
    Q_EMIT canGoNextChanged();
    Q_EMIT canGoPrevChanged();
}

void ArchivePageViewModel::setReaderIndex(int index)
{
    if (index < 0 || index >= m_archiveImagesReader.count())
        return;
    m_readerContent = m_archiveImagesReader.items().at(index);
    m_readerIndex = index;
    Q_EMIT readerContentChanged();
    Q_EMIT readerProgressChanged();
}

int ArchivePageViewModel::readerProgress() const
{
    const int count = pages();
    if (count <= 0)
        return 0;
    // The spread's own last page: counting spreads times two goes wrong as soon as a single page sits between
    // pairs.
    const int page = m_readerContent ? m_readerContent->page : 0;
    return std::clamp(page, 0, count - 1) + 1;
}

void ArchivePageViewModel::setZoomValue(int value)
{
    if (value == m_zoomValue)
        return;
    m_zoomValue = value;
    Q_EMIT zoomValueChanged();
    Q_EMIT zoomChangedEvent();
}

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

void ArchivePageViewModel::setShowReader(bool value)
{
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
    BusyFlag busy(this, m_loadingImagesBusy);
    setRefreshOnErrorButton(false);
    m_archiveImages.clear();
    const QString id = archiveId();
    auto answer = co_await Providers::ArchivesProvider::extractArchive(id);
    if (!self)
        co_return;
    if (!answer) {
        // The provider has told the user already; the view offers its refresh button.
        setRefreshOnErrorButton(true);
        co_return;
    }
    if (answer->job >= 1) {
        setLoadingImages(animate);
        setLoadingIndeterminate(animate);
        // Whatever the job's outcome, the list that came with it is what there is.
        co_await Extensions::MinionExtensions::waitForMinionJob(*answer, {}, this);
        if (!self)
            co_return;
        setLoadingImages(false);
        setLoadingIndeterminate(false);
    }
    const QStringList paths = answer->pages;
    for (int i = 0; i < paths.size(); ++i) {
        // One trip to the UI thread per page, so the thumbnails appear as they come.
        Services::IDispatcherService::Action add = [self, id, path = paths.at(i), i] {
            if (self)
                self->m_archiveImages.append(ImagePageSet{id, path, i + 1});
        };
        if (!m_dispatcher) {
            add();
            continue;
        }
        auto added = m_dispatcher->runAsync(std::move(add));
        co_await std::move(added);
        if (!self)
            co_return;
    }
    setPages(m_archiveImages.count());
}

QCoro::Task<> ArchivePageViewModel::createImageSets()
{
    QPointer self(this);
    const quint64 generation = ++m_buildGeneration;
    m_archiveImagesReader.clear();
    m_readerIndex = 0;
    if (m_readerContent) {
        m_readerContent.reset();
        Q_EMIT readerContentChanged();
        Q_EMIT readerProgressChanged();
    }
    QStringList paths;
    for (const auto &page : m_archiveImages.items())
        paths.append(page.image);
    const auto options = m_options;
    setBuildMax(int(paths.size()) - 1);
    setLoadingImages(ReaderSpreadBuilder::measures(options));

    auto images = m_images;
    ReaderSpreadBuilder::Measure measure = [images](QString path) -> QCoro::Task<QSize> {
        if (!images)
            co_return QSize(0, 0);
        co_return co_await images->getImageSizeCached(path);
    };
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
    setLoadingImages(false);
    m_archiveImagesReader.append(spreads);
}

QCoro::Task<> ArchivePageViewModel::reload(bool animate)
{
    if (m_reloadBusy)
        co_return;
    QPointer self(this);
    BusyFlag busy(this, m_reloadBusy);
    setControlsEnabled(false);
    co_await loadArchive();
    if (!self)
        co_return;
    co_await loadImages(animate);
    if (!self)
        co_return;
    co_await createImageSets();
    if (!self)
        co_return;
    Q_EMIT iconChanged();
    Q_EMIT ratingChanged();
    setControlsEnabled(true);
}

QCoro::Task<> ArchivePageViewModel::prevNextArchive(int delta)
{
    const auto next = neighbour(delta);
    if (!next)
        co_return;
    setArchive(*next);
    notifyNeighbours();
    co_await reload(true);
}

QCoro::Task<> ArchivePageViewModel::openArchive(Models::Main::Archive archive)
{
    setGroup({});
    setArchive(archive);
    notifyNeighbours();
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
    [](QPointer<ArchivePageViewModel> self, bool animateArg) -> QCoro::Task<> {
        if (self)
            co_await self->reload(animateArg);
    }(this, animate);
}

void ArchivePageViewModel::prevNextArchiveCommand(int delta)
{
    [](QPointer<ArchivePageViewModel> self, int deltaArg) -> QCoro::Task<> {
        if (self)
            co_await self->prevNextArchive(deltaArg);
    }(this, delta);
}

} // namespace Tavrel::Shared::ViewModels
