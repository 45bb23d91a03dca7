#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QMetaMethod>
#include <QPointer>

#include <optional>
#include <utility>

namespace Tavrel::Shared::ViewModels::Items {

ArchiveItemViewModel::ArchiveItemViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::ArchivesService> archives,
                                           std::shared_ptr<Services::ApiService> api,
                                           std::shared_ptr<Services::PlatformService> platform,
                                           std::shared_ptr<Services::TabsService> tabs,
                                           std::shared_ptr<Services::ImageProcessingService> imageProcessing,
                                           QObject *parent)
    : ArchiveBaseViewModel(std::move(settings), std::move(archives), std::move(api), std::move(platform),
                           std::move(tabs), parent)
    , m_imageProcessing(std::move(imageProcessing))
{
}

ArchiveItemViewModel::~ArchiveItemViewModel()
{
    // A card that goes (a grid left, a tab closed) wants its cover no more than a rebound one.
    m_pictureUnwanted.cancel();
}

void ArchiveItemViewModel::setThumbnail(const QImage &thumbnail)
{
    if (thumbnail.cacheKey() == m_thumbnail.cacheKey())
        return;
    m_thumbnail = thumbnail;
    Q_EMIT thumbnailChanged();
}

void ArchiveItemViewModel::setImagesService(std::shared_ptr<Services::ImagesService> images)
{
    m_images = std::move(images);
}

void ArchiveItemViewModel::setMissingImage(bool missing)
{
    if (missing == m_missingImage)
        return;
    m_missingImage = missing;
    Q_EMIT missingImageChanged();
}

QCoro::Task<> ArchiveItemViewModel::load(Models::Main::Archive archive, int decodeWidth, int decodeHeight)
{
    // While a load is on its way the card is bound to that load's archive, not yet to the one it shows: a card
    // recycled to another archive and straight back must not keep the other one.
    const bool settled = m_settledGeneration == m_loadGeneration;
    if (settled ? archive == this->archive() : archive.arcid == m_boundId)
        co_return;
    QPointer<ArchiveItemViewModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    m_boundId = archive.arcid;
    // The picture of the archive bound before is dropped when it comes: it need not be decoded.
    std::exchange(m_pictureUnwanted, Http::CancellationToken()).cancel();
    const auto current = [&self, generation] { return self && self->m_loadGeneration == generation; };
    // Settled however the last load ends, a throw included, so that binding that archive again is not ignored
    // for good.
    const Extensions::ScopeGuard settle(this, [this, generation] {
        if (m_loadGeneration == generation)
            m_settledGeneration = generation;
    });

    QCoro::Task<> hiding = raise(false, false);
    co_await std::move(hiding);
    if (!current())
        co_return;
    setArchive(archive);
    setMissingImage(false);

    // A card recycled through a long list loads often: it hands its service over once instead.
    const std::shared_ptr<Services::ImagesService> images =
        m_images ? m_images : Services::Service::resolve<Services::ImagesService>();
    QImage picture;
    if (m_imageProcessing) {
        QCoro::Task<QImage> loading = m_imageProcessing->thumbnailToBitmap(
            images, archive.arcid, 0, QSize(decodeWidth, decodeHeight), m_pictureUnwanted);
        picture = co_await std::move(loading);
    } else {
        QCoro::Task<std::optional<QByteArray>> fetching = images->getThumbnailCached(archive.arcid, 0, false, false);
        co_await std::move(fetching);
    }
    if (!current())
        co_return;
    setThumbnail(picture);
    // Without a picture the card shows its missing-image mark, with its title and tags, rather than staying an
    // empty frame: the mark lies inside what the card hides while it waits.
    if (m_thumbnail.isNull())
        setMissingImage(true);
    QCoro::Task<> showing = raise(true, m_platform && m_platform->animationsEnabled());
    co_await std::move(showing);
}

void ArchiveItemViewModel::loadCommand(const QVariant &archive, int decodeWidth, int decodeHeight)
{
    if (!archive.canConvert<Models::Main::Archive>())
        return;
    DetachedCommand::run(load(archive.value<Models::Main::Archive>(), decodeWidth, decodeHeight),
                         QStringLiteral("loading an archive card"));
}

QCoro::Task<> ArchiveItemViewModel::raise(bool showing, bool animate)
{
    const auto signal = showing ? &ArchiveItemViewModel::showRequested : &ArchiveItemViewModel::hideRequested;
    return Extensions::AsyncActionToken::raise(this, showing ? m_show : m_hide, animate, signal,
                                               isSignalConnected(QMetaMethod::fromSignal(signal)));
}

} // namespace Tavrel::Shared::ViewModels::Items
