/*
 * Loads and shows the thumbnail of one page, together with its number, format and size. Binding a
 * new page raises a generation counter, and the single running reload compares it after each wait;
 * if it has moved on, the pass is dropped and the loop starts again with the current page. Each
 * pass asks the view to hide the old picture, fetches and decodes the new one, then asks the view
 * to show it. The public setters emit their signals only on a change.
 */
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"

#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QLocale>
#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace Tavrel::Shared::ViewModels::Items {

ArchiveImageViewModel::ArchiveImageViewModel(std::shared_ptr<Services::PlatformService> platform,
                                             std::shared_ptr<Services::ImagesService> images,
                                             std::shared_ptr<Services::ImageProcessingService> imageProcessing,
                                             QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_images(std::move(images))
    , m_imageProcessing(std::move(imageProcessing))
{
}

ArchiveImageViewModel::~ArchiveImageViewModel() = default;

void ArchiveImageViewModel::setSet(const ImagePageSet &set)
{
    if (set == m_set)
        return;
    m_set = set;
    // Tells a running reload that what it has fetched belongs to an earlier page. Without it, a
    // slow reply could put the old picture on the new page.
    ++m_setGeneration;
    Q_EMIT setChanged();
}

void ArchiveImageViewModel::setThumbnail(const QImage &thumbnail)
{
    // Compares the identity of the image data, not its pixels, which is cheap; the same picture
    // decoded twice still counts as new. Null images share one key, so null after null emits
    // nothing.
    if (thumbnail.cacheKey() == m_thumbnail.cacheKey())
        return;
    m_thumbnail = thumbnail;
    Q_EMIT thumbnailChanged();
}

namespace {
// Shared body of the simple setters: stores a differing value first and then emits the given
// signal, so a listener reads the new value.
template<typename T, typename Signal>
void assign(ArchiveImageViewModel *owner, T &member, const T &value, Signal changed)
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(owner->*changed)();
}
} // namespace

void ArchiveImageViewModel::setMissingImage(bool missing)
{
    assign(this, m_missingImage, missing, &ArchiveImageViewModel::missingImageChanged);
}

void ArchiveImageViewModel::setHideOverlay(bool hide)
{
    assign(this, m_hideOverlay, hide, &ArchiveImageViewModel::hideOverlayChanged);
}

void ArchiveImageViewModel::setShowExtraDetails(bool show)
{
    assign(this, m_showExtraDetails, show, &ArchiveImageViewModel::showExtraDetailsChanged);
}

void ArchiveImageViewModel::setPage(const QString &page)
{
    assign(this, m_page, page, &ArchiveImageViewModel::pageChanged);
}

void ArchiveImageViewModel::setResolution(const QString &resolution)
{
    assign(this, m_resolution, resolution, &ArchiveImageViewModel::resolutionChanged);
}

void ArchiveImageViewModel::setFormat(const QString &format)
{
    assign(this, m_format, format, &ArchiveImageViewModel::formatChanged);
}

// A size of 1200 by 1700 gives "1200x1700", and a default QSize gives "0x0".
QString ArchiveImageViewModel::resolutionText(QSize size)
{
    // An unknown size is invalid (-1) rather than empty in Qt; both read as nothing known.
    return QString::number(std::max(0, size.width())) + QLatin1Char('x') + QString::number(std::max(0, size.height()));
}

// Takes what follows the last dot: "ch.1/003.webp" gives "WEBP". A path without a dot is returned
// whole in upper case.
QString ArchiveImageViewModel::formatText(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return QLocale().toUpper(dot < 0 ? path : path.mid(dot + 1));
}

bool ArchiveImageViewModel::animationsEnabled() const
{
    return m_platform && m_platform->animationsEnabled();
}

QCoro::Task<> ArchiveImageViewModel::loadImage(ImagePageSet set)
{
    if (set == m_set)
        co_return;
    setSet(set);
    QCoro::Task<> reloading = reload(false);
    co_await std::move(reloading);
}

QCoro::Task<> ArchiveImageViewModel::reload(bool forced)
{
    // Only one loop runs at a time. A call made because of a new page can return at once, since
    // the running loop sees the changed generation and picks that page up.
    if (m_busy)
        co_return;
    QPointer<ArchiveImageViewModel> self(this);
    // Released on every way out, a throwing decoder or fetch included; a view model gone meanwhile has no flag.
    const auto busy = Extensions::ScopeGuard::raise(this, m_busy);

    bool force = forced;
    // One pass per page bound while the previous pass ran; only the pass that ends on the current page shows.
    for (;;) {
        const quint64 generation = m_setGeneration;
        // A copy, because m_set may be replaced during any wait below and one pass must work on
        // one page throughout.
        const ImagePageSet set = m_set;
        const auto current = [&self, generation] { return self && self->m_setGeneration == generation; };

        // The hiding is animated only for a forced reload, and only where animations are enabled.
        QCoro::Task<> hiding = raise(false, force && animationsEnabled());
        co_await std::move(hiding);
        if (!self)
            co_return;
        if (!current()) {
            // The force was meant for the page bound at the time of the call; the page that
            // replaced it may come from the cache.
            force = false;
            continue;
        }

        setMissingImage(false);
        // A hidden overlay needs no texts, and the size is looked up only when the extra details
        // are shown.
        if (!m_hideOverlay) {
            setPage(QString::number(set.page));
            if (m_showExtraDetails) {
                setFormat(formatText(set.image));
                QCoro::Task<QSize> measuring = m_images->getImageSizeCached(set.image);
                const QSize size = co_await std::move(measuring);
                if (!self)
                    co_return;
                if (!current()) {
                    force = false;
                    continue;
                }
                setResolution(resolutionText(size));
            }
        }

        QCoro::Task<std::optional<QByteArray>> fetching = m_images->getThumbnailCached(set.id, set.page, force, false);
        const std::optional<QByteArray> bytes = co_await std::move(fetching);
        if (!self)
            co_return;
        if (!current()) {
            force = false;
            continue;
        }
        QImage picture;
        if (m_imageProcessing) {
            // Missing bytes are decoded as an empty array, so a failed fetch takes the same path
            // as a successful one.
            QCoro::Task<QImage> decoding =
                m_imageProcessing->byteToBitmap(bytes.value_or(QByteArray()), QSize(0, decodeHeight));
            picture = co_await std::move(decoding);
            if (!self)
                co_return;
            if (!current()) {
                force = false;
                continue;
            }
        }
        setThumbnail(picture);
        // Covers a picture that could not be decoded as well as a view model without a decoding
        // service, where picture stays null.
        if (m_thumbnail.isNull())
            setMissingImage(true);

        // Shown also without a picture, so that the placeholder appears.
        QCoro::Task<> showing = raise(true, animationsEnabled());
        co_await std::move(showing);
        // A page bound while the show request was awaited still needs its own pass, so the loop
        // ends only if the generation is unchanged.
        if (!self || current())
            co_return;
        force = false;
    }
}

void ArchiveImageViewModel::reloadCommand(bool forced)
{
    DetachedCommand::run(reload(forced), QStringLiteral("reloading a page thumbnail"));
}

void ArchiveImageViewModel::loadImageCommand(const QString &id, const QString &image, int page)
{
    DetachedCommand::run(loadImage(ImagePageSet{id, image, page}), QStringLiteral("loading a page thumbnail"));
}

// Picks the token and signal for showing or hiding and returns the task for the caller to await.
// Whether a handler is connected is asked here, because isSignalConnected is a protected member of
// QObject.
QCoro::Task<> ArchiveImageViewModel::raise(bool showing, bool animate)
{
    const auto signal = showing ? &ArchiveImageViewModel::showRequested : &ArchiveImageViewModel::hideRequested;
    return Extensions::AsyncActionToken::raise(this, showing ? m_show : m_hide, animate, signal,
                                               isSignalConnected(QMetaMethod::fromSignal(signal)));
}

} // namespace Tavrel::Shared::ViewModels::Items
