#include "Ui/Views/Items/ReaderImage.h"

#include "Shared/Extensions/AsyncSemaphore.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "Ui/Services/ImageDecoder.h"
#include "Ui/Views/Items/ReaderPageSizes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQuickWindow>
#include <QTimer>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>
#include <vector>

namespace Tavrel::Ui::Views::Items {

using Shared::Http::CancellationToken;
using Extensions::resolveOrNull;
using Shared::Extensions::PoolTask;
using Shared::ViewModels::ReaderImageSet;

namespace {

constexpr int pageFadeMs = 80;

QCoro::Task<std::optional<QByteArray>> noBytes()
{
    co_return std::nullopt;
}

QCoro::Task<QSize> noSize()
{
    co_return QSize(0, 0);
}

QCoro::Task<> noWait()
{
    co_return;
}

// The height a page is decoded at without a hint: the reader's, else the one the element has.
int fallbackHeight(const Controls::VirtualImage *image, int decodeHeight)
{
    return decodeHeight > 0 ? decodeHeight : (image ? image->decodePixelHeight() : 0);
}

// The device pixels per layout unit the element decodes for.
double scalingOf(const Controls::VirtualImage *image)
{
    return image ? image->renderScaling() : 1.0;
}

} // namespace

// On the pool. Both pages' sizes are read from their headers by each page's task, so that the two decodes run
// side by side with no trip back in between.
ReaderImage::Measured ReaderImage::measureAndDecode(QByteArray shown, QByteArray left, QByteArray right,
                                                    DecodeHeightHint hint, int fallback, double scaling)
{
    Measured out;
    out.leftPixels = left.isEmpty() ? QSize(0, 0) : Shared::Services::ImageProcessingService::identifySize(left);
    out.rightPixels = right.isEmpty() ? QSize(0, 0) : Shared::Services::ImageProcessingService::identifySize(right);
    const ReaderPageSizes::Sizes sizes =
        ReaderPageSizes::sizes(out.leftPixels, !left.isEmpty(), out.rightPixels, !right.isEmpty(), 0);
    out.hinted = hint ? hint(QSizeF(sizes.left.width() + sizes.right.width(),
                                    std::max(sizes.left.height(), sizes.right.height())))
                      : 0;
    out.decodeHeight = out.hinted > 0 ? out.hinted : fallback;
    if (!shown.isEmpty())
        out.image = Services::ImageDecoder::decode(shown, QSize(0, out.decodeHeight), scaling);
    return out;
}

ReaderImage::ReaderImage(QQuickItem *parent)
    : QQuickItem(parent)
    , m_images(resolveOrNull<Shared::Services::ImagesService>())
    , m_imageProcessing(resolveOrNull<Shared::Services::ImageProcessingService>())
    , m_settings(resolveOrNull<Shared::Services::SettingsService>())
    , m_desktop(dynamic_cast<Services::DesktopPlatformService *>(resolveOrNull<Shared::Services::PlatformService>().get())
                != nullptr)
    , m_changeLock(std::make_shared<Shared::Extensions::AsyncSemaphore>(1))
{
}

ReaderImage::~ReaderImage()
{
    m_loadCancellation.cancel();
}

void ReaderImage::componentComplete()
{
    QQuickItem::componentComplete();
    if (m_autoLoad)
        scheduleLoad();
}

void ReaderImage::setLeftSource(const QString &path)
{
    if (path == m_set.leftImage)
        return;
    m_set.leftImage = path;
    Q_EMIT spreadChanged();
    dataContextChanged();
}

void ReaderImage::setRightSource(const QString &path)
{
    if (path == m_set.rightImage)
        return;
    m_set.rightImage = path;
    Q_EMIT spreadChanged();
    dataContextChanged();
}

void ReaderImage::setSpreadHeight(double height)
{
    if (height == m_set.height)
        return;
    m_set.height = height;
    Q_EMIT spreadChanged();
    dataContextChanged();
}

void ReaderImage::setAutoLoad(bool on)
{
    if (on == m_autoLoad)
        return;
    m_autoLoad = on;
    Q_EMIT autoLoadChanged();
    dataContextChanged();
}

void ReaderImage::dataContextChanged()
{
    if (m_autoLoad && isComponentComplete())
        scheduleLoad();
}

void ReaderImage::scheduleLoad()
{
    // A delegate gets its three values one by one: one load for all of them.
    if (m_loadScheduled)
        return;
    m_loadScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_loadScheduled = false;
        // Scrolled out and back in: the spread it holds already is not loaded again.
        if (!m_autoLoad || (m_loaded && m_set == *m_loaded))
            return;
        m_loaded = m_set;
        m_loadCancellation.cancel();
        m_loadCancellation = CancellationToken();
        Shared::ViewModels::DetachedCommand::run(changePage(m_set, m_loadCancellation),
                                                 QStringLiteral("loading a page of the strip"));
    });
}

bool ReaderImage::animate() const
{
    if (!m_settings || !m_settings->readerAnimations())
        return false;
    return m_desktop;
}

bool ReaderImage::pageChangeAnimation() const
{
    return m_settings && m_settings->pageChangeAnimation();
}

void ReaderImage::setStripIndex(int index)
{
    if (index == m_stripIndex)
        return;
    m_stripIndex = index;
    Q_EMIT stripIndexChanged();
}

QCoro::Task<> ReaderImage::setSource(Controls::VirtualImage *image, QByteArray bytes, int decodeWidth, int decodeHeight)
{
    if (!image)
        co_return;
    if (bytes.isEmpty()) {
        image->clearSource();
        co_return;
    }
    if (decodeWidth > 0)
        image->setDecodePixelWidth(decodeWidth);
    if (decodeHeight > 0)
        image->setDecodePixelHeight(decodeHeight);
    co_await image->setSourceAsync(std::move(bytes));
}

QCoro::Task<> ReaderImage::changePage(ReaderImageSet set, CancellationToken token)
{
    QPointer self(this);
    const auto lock = m_changeLock;
    const auto images = m_images;
    auto permit = co_await lock->lock();
    if (!self || token.isCancelled())
        co_return;

    // Both pages and both sizes at once; the sizes are known from building the spreads, so they cost nothing
    // once the bytes are there.
    auto leftBytes = images && !set.leftImage.isEmpty() ? images->getImageCached(set.leftImage, false, token) : noBytes();
    auto rightBytes =
        images && !set.rightImage.isEmpty() ? images->getImageCached(set.rightImage, false, token) : noBytes();
    const std::optional<QByteArray> left = co_await std::move(leftBytes);
    const std::optional<QByteArray> right = co_await std::move(rightBytes);
    if (!self || token.isCancelled())
        co_return;
    const bool hasLeft = left && !left->isEmpty();
    const bool hasRight = right && !right->isEmpty();
    const QByteArray leftPage = hasLeft ? *left : QByteArray();
    const QByteArray rightPage = hasRight ? *right : QByteArray();
    QSize leftPixels;
    QSize rightPixels;
    // A page nobody measured yet (pages that are not paired are not measured when the spreads are built) is
    // measured and decoded at the height its spread will stand at in one go on the pool, rather than after a
    // trip there for its size alone. The paged reader's spreads only: the strip's come with their size.
    std::optional<std::pair<Measured, Measured>> measured;
    const bool unknown = images
                         && ((hasLeft && !images->knownImageSize(set.leftImage))
                             || (hasRight && !images->knownImageSize(set.rightImage)));
    if (unknown && m_decodeHeightHint && set.height == 0 && m_decodeWidth == 0) {
        const DecodeHeightHint hint = decodeHeightHint();
        QFuture<Measured> leftGoing = PoolTask::run(&measureAndDecode, leftPage, leftPage, rightPage, hint,
                                                    fallbackHeight(m_leftImage, m_decodeHeight), scalingOf(m_leftImage));
        std::optional<QFuture<Measured>> rightGoing;
        if (hasRight) {
            rightGoing = PoolTask::run(&measureAndDecode, rightPage, leftPage, rightPage, hint,
                                       fallbackHeight(m_rightImage, m_decodeHeight), scalingOf(m_rightImage));
        }
        Measured leftMeasured = co_await leftGoing;
        Measured rightMeasured;
        if (rightGoing)
            rightMeasured = co_await *rightGoing;
        if (!self || token.isCancelled())
            co_return;
        leftPixels = leftMeasured.leftPixels;
        rightPixels = leftMeasured.rightPixels;
        if (hasLeft)
            images->noteImageSize(set.leftImage, leftPixels);
        if (hasRight)
            images->noteImageSize(set.rightImage, rightPixels);
        measured.emplace(std::move(leftMeasured), std::move(rightMeasured));
    } else {
        auto leftSize = images && !set.leftImage.isEmpty() ? images->getImageSizeCached(set.leftImage, token) : noSize();
        auto rightSize =
            images && !set.rightImage.isEmpty() ? images->getImageSizeCached(set.rightImage, token) : noSize();
        leftPixels = co_await std::move(leftSize);
        rightPixels = co_await std::move(rightSize);
        if (!self || token.isCancelled())
            co_return;
    }

    m_set = set;
    m_leftHasBytes = hasLeft;
    m_rightHasBytes = hasRight;
    const ReaderPageSizes::Sizes sizes =
        ReaderPageSizes::sizes(leftPixels, m_leftHasBytes, rightPixels, m_rightHasBytes, set.height);
    if (m_leftImage)
        m_leftImage->setSize(sizes.left);
    if (m_rightImage)
        m_rightImage->setSize(sizes.right);
    const QSizeF natural(sizes.left.width() + sizes.right.width(), std::max(sizes.left.height(), sizes.right.height()));
    setImplicitSize(natural.width(), natural.height());

    // The paged reader knows at what height this spread will stand once fitted: decode there at once.
    if (m_decodeHeightHint && set.height == 0) {
        const DecodeHeightHint hint = measured ? DecodeHeightHint() : decodeHeightHint();
        const int hinted = measured ? measured->first.hinted : (hint ? hint(natural) : 0);
        if (hinted > 0 && hinted != m_decodeHeight) {
            m_decodeHeight = hinted;
            Q_EMIT decodeSizeChanged();
        }
    }
    m_leftBytes = leftPage;
    m_rightBytes = rightPage;
    if (measured) {
        showMeasured(m_leftImage, measured->first, m_leftBytes);
        showMeasured(m_rightImage, measured->second, m_rightBytes);
    } else {
        // Both pages decode together; the change is over once both show, so that what follows it (the fade-in,
        // the reading ahead) neither shows the old pages again nor takes the cores from the decodes.
        auto leftShown = showPage(m_leftImage, set.leftImage, m_leftBytes);
        auto rightShown = showPage(m_rightImage, set.rightImage, m_rightBytes);
        co_await std::move(leftShown);
        co_await std::move(rightShown);
        if (!self)
            co_return;
    }
    // Someone turned to this spread and waits for it: it is drawn at the next turn of the event loop, not after
    // the pause that the platform puts between a window's update requests (5 ms offscreen, and on X11 without
    // frame sync). The strip's pages come in while it scrolls, frame after frame.
    if (!m_autoLoad)
        requestFrame();
    Q_EMIT pageChanged();
}

ReaderImage::DecodeHeightHint ReaderImage::decodeHeightHint() const
{
    return m_decodeHeightHint ? m_decodeHeightHint() : DecodeHeightHint();
}

void ReaderImage::showMeasured(Controls::VirtualImage *image, const Measured &page, const QByteArray &bytes)
{
    if (!image)
        return;
    if (bytes.isEmpty())
        image->clearSource();
    else
        image->showDecoded(page.image, bytes, page.decodeHeight);
}

void ReaderImage::requestFrame()
{
    if (QQuickWindow *shown = window())
        QCoreApplication::postEvent(shown, new QEvent(QEvent::UpdateRequest));
}

QCoro::Task<> ReaderImage::showPage(Controls::VirtualImage *image, const QString &path, const QByteArray &bytes)
{
    if (!image)
        return noWait();
    const auto found = std::find_if(m_predecoded.begin(), m_predecoded.end(), [&](const Predecoded &page) {
        return page.path == path && page.decodeHeight == m_decodeHeight && m_decodeWidth == 0;
    });
    if (bytes.isEmpty() || found == m_predecoded.end())
        return setSource(image, bytes, m_decodeWidth, m_decodeHeight);
    const QImage decoded = found->image;
    m_predecoded.erase(found);
    // The image first: it drops the bytes the element held, so the new decode size decodes nothing again.
    image->setImage(decoded);
    image->setDecodePixelHeight(m_decodeHeight);
    return noWait();
}

bool ReaderImage::hasPredecoded(const QString &path) const
{
    return std::any_of(m_predecoded.cbegin(), m_predecoded.cend(),
                       [&](const Predecoded &page) { return page.path == path; });
}

QCoro::Task<> ReaderImage::predecode(ReaderImageSet set)
{
    const auto images = m_images;
    const auto processing = m_imageProcessing;
    if (!m_decodeHeightHint || set.height != 0 || m_decodeWidth != 0 || !images || !processing)
        co_return;
    QPointer self(this);
    const int generation = ++m_predecodeGeneration;
    auto leftBytes = !set.leftImage.isEmpty() ? images->getImageCached(set.leftImage) : noBytes();
    auto rightBytes = !set.rightImage.isEmpty() ? images->getImageCached(set.rightImage) : noBytes();
    auto leftSize = !set.leftImage.isEmpty() ? images->getImageSizeCached(set.leftImage) : noSize();
    auto rightSize = !set.rightImage.isEmpty() ? images->getImageSizeCached(set.rightImage) : noSize();
    const std::optional<QByteArray> left = co_await std::move(leftBytes);
    const std::optional<QByteArray> right = co_await std::move(rightBytes);
    const QSize leftPixels = co_await std::move(leftSize);
    const QSize rightPixels = co_await std::move(rightSize);
    if (!self || generation != m_predecodeGeneration)
        co_return;
    const bool hasLeft = left && !left->isEmpty();
    const bool hasRight = right && !right->isEmpty();
    const ReaderPageSizes::Sizes sizes = ReaderPageSizes::sizes(leftPixels, hasLeft, rightPixels, hasRight, 0);
    const DecodeHeightHint hint = decodeHeightHint();
    const int height = hint ? hint(QSizeF(sizes.left.width() + sizes.right.width(),
                                          std::max(sizes.left.height(), sizes.right.height())))
                            : 0;
    if (height <= 0)
        co_return;

    QList<Predecoded> made;
    QList<std::pair<QString, QByteArray>> pending;
    for (const auto &[path, bytes, has] : {std::tuple(set.leftImage, left, hasLeft), std::tuple(set.rightImage, right, hasRight)}) {
        if (!has)
            continue;
        const auto kept = std::find_if(m_predecoded.cbegin(), m_predecoded.cend(), [&, &wanted = path](const Predecoded &page) {
            return page.path == wanted && page.decodeHeight == height;
        });
        if (kept != m_predecoded.cend())
            made.append(*kept);
        else
            pending.append({path, *bytes});
    }
    // Both pages decode together on the thread pool.
    std::vector<QCoro::Task<QImage>> decodes;
    for (const auto &[path, bytes] : std::as_const(pending))
        decodes.push_back(processing->byteToBitmap(bytes, QSize(0, height)));
    for (int i = 0; i < int(decodes.size()); ++i) {
        const QImage image = co_await std::move(decodes[i]);
        if (!image.isNull())
            made.append({pending.at(i).first, height, image});
    }
    if (self && generation == m_predecodeGeneration)
        m_predecoded = made;
}

void ReaderImage::fadeInPage()
{
    if (!m_imagesRoot)
        return;
    // Without the fade the spread takes its final opacity: one hidden by an earlier fade-out, before the
    // animations were turned off, would otherwise stay hidden.
    if (!animate()) {
        m_imagesRoot->setOpacity(1);
        return;
    }
    if (pageChangeAnimation())
        Extensions::Animations::fadeIn(m_imagesRoot, pageFadeMs, QEasingCurve::InQuad);
    else
        m_imagesRoot->setOpacity(1);
}

QCoro::Task<> ReaderImage::fadeOutPage()
{
    if (!m_imagesRoot || !animate() || !pageChangeAnimation())
        co_return;
    if (m_skipFadeOut) {
        m_imagesRoot->setOpacity(0);
        m_skipFadeOut = false;
        co_return;
    }
    Extensions::Animations::fadeOut(m_imagesRoot, pageFadeMs, QEasingCurve::OutQuad);
    co_await QCoro::sleepFor(std::chrono::milliseconds(pageFadeMs));
}

QCoro::Task<> ReaderImage::resizeHeight(int height)
{
    return resize(height, true);
}

QCoro::Task<> ReaderImage::resizeWidth(int width)
{
    return resize(width, false);
}

QCoro::Task<> ReaderImage::resize(int value, bool height)
{
    // The current size again takes no lock and decodes nothing.
    if (value == (height ? m_decodeHeight : m_decodeWidth))
        co_return;
    QPointer self(this);
    const auto lock = m_changeLock;
    auto permit = co_await lock->lock();
    if (!self)
        co_return;
    int &current = height ? m_decodeHeight : m_decodeWidth;
    if (value == current)
        co_return;
    current = value;
    Q_EMIT decodeSizeChanged();
    for (const auto &[image, bytes] : {std::pair(m_leftImage.data(), m_leftBytes), std::pair(m_rightImage.data(), m_rightBytes)}) {
        if (!image || bytes.isEmpty())
            continue;
        if (height)
            image->setDecodePixelHeight(value);
        else
            image->setDecodePixelWidth(value);
        // A page shown pre-decoded holds no bytes to decode again: it gets them now.
        if (!image->hasSource())
            image->setSource(bytes);
    }
}

} // namespace Tavrel::Ui::Views::Items
