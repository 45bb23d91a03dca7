#include "Ui/Views/Controls/VirtualImage.h"

#include "Shared/Extensions/PoolTask.h"
#include "Ui/Services/DesktopImageProcessingService.h"
#include "Ui/Services/ImageDecoder.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

namespace Tavrel::Ui::Views::Controls {

using Shared::Extensions::PoolTask;

namespace {

// A decode that waited in the pool while a newer source or size came is not worth its work: its result would
// be dropped anyway.
QImage decodeUnlessStale(const std::shared_ptr<std::atomic<quint64>> &latest, quint64 generation,
                         const QByteArray &bytes, QSize layoutSize, double scaling)
{
    if (latest->load(std::memory_order_relaxed) != generation)
        return QImage();
    return Services::ImageDecoder::decode(bytes, layoutSize, scaling);
}

} // namespace

// What the render thread tells the UI thread about frames: the image serial it last put into the scene graph,
// and the one that was in the scene graph when a frame was last swapped. Shared with the window's
// render-thread connection, which may outlive the item by a frame.
struct VirtualImage::FrameState
{
    std::mutex mutex;
    quint64 drawn = 0;
    quint64 swapped = 0;
};

VirtualImage::VirtualImage(QQuickItem *parent)
    : QQuickItem(parent),
      m_renderScaling(Services::DesktopImageProcessingService::platformRenderScaling()),
      m_frames(std::make_shared<FrameState>()),
      m_latest(std::make_shared<std::atomic<quint64>>(0))
{
    setFlag(ItemHasContents);
    if (!(m_renderScaling > 0))
        m_renderScaling = 1.0;
}

VirtualImage::~VirtualImage()
{
    // The render-thread connection has the window as its context, not this item.
    stopWatchingFrames();
    QObject::disconnect(m_screenChanged);
}

void VirtualImage::setImage(const QImage &image)
{
    if (image.isNull() == m_image.isNull() && image.cacheKey() == m_image.cacheKey() && !hasSource())
        return;
    nextGeneration();
    setSourceBytes(QByteArray());
    setMissing(false);
    show(image);
}

void VirtualImage::showDecoded(const QImage &image, const QByteArray &bytes, int decodePixelHeight)
{
    nextGeneration();
    // The old bytes go first: the new height then has nothing to decode again.
    setSourceBytes(QByteArray());
    if (decodePixelHeight > 0)
        setDecodePixelHeight(decodePixelHeight);
    setSourceBytes(image.isNull() ? QByteArray() : bytes);
    setMissing(image.isNull());
    show(image);
}

void VirtualImage::setDecodePixelWidth(int width)
{
    width = std::max(0, width);
    if (m_decodePixelWidth == width)
        return;
    m_decodePixelWidth = width;
    Q_EMIT decodePixelWidthChanged();
    scheduleRedecode();
}

void VirtualImage::setDecodePixelHeight(int height)
{
    height = std::max(0, height);
    if (m_decodePixelHeight == height)
        return;
    m_decodePixelHeight = height;
    Q_EMIT decodePixelHeightChanged();
    scheduleRedecode();
}

QCoro::Task<> VirtualImage::setSourceAsync(QByteArray bytes)
{
    const quint64 generation = nextGeneration();
    // Until the new image is there, a change of the decode size has nothing to decode again: the new source
    // shows at the size captured now.
    setSourceBytes(QByteArray());
    co_await decodeAndShow(generation, std::move(bytes));
}

void VirtualImage::setSource(const QByteArray &bytes)
{
    setSourceAsync(bytes);
}

void VirtualImage::clearSource()
{
    nextGeneration();
    setSourceBytes(QByteArray());
    setMissing(false);
    show(QImage());
}

quint64 VirtualImage::nextGeneration()
{
    ++m_generation;
    m_latest->store(m_generation, std::memory_order_relaxed);
    return m_generation;
}

void VirtualImage::scheduleRedecode()
{
    // Owners set the width and the height one after the other: one decode for both, at the next turn of the
    // event loop.
    if (m_redecodeScheduled || m_source.isEmpty())
        return;
    m_redecodeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_redecodeScheduled = false;
            decodeHeld();
        },
        Qt::QueuedConnection);
}

QCoro::Task<> VirtualImage::decodeHeld()
{
    if (m_source.isEmpty())
        co_return;
    const quint64 generation = nextGeneration();
    co_await decodeAndShow(generation, m_source);
}

QCoro::Task<> VirtualImage::decodeAndShow(quint64 generation, QByteArray bytes)
{
    QImage image;
    if (!bytes.isEmpty()) {
        const QSize layoutSize(m_decodePixelWidth, m_decodePixelHeight);
        const double scaling = m_renderScaling;
        QPointer<VirtualImage> self(this);
        QFuture<QImage> decoding =
            PoolTask::run(&decodeUnlessStale, m_latest, generation, bytes, layoutSize, scaling);
        image = co_await decoding;
        if (!self)
            co_return;
    }
    if (m_generation != generation)
        co_return;
    setSourceBytes(image.isNull() ? QByteArray() : bytes);
    setMissing(image.isNull());
    show(image);
}

void VirtualImage::show(const QImage &image)
{
    if (image.isNull() && m_image.isNull())
        return;
    const QSize before = m_image.size();
    m_image = image;
    m_imageDirty = true;
    ++m_imageSerial;
    // Only an image waiting for its frame listens for the window's frames: a grid of hundreds of covers would
    // otherwise post hundreds of calls on every frame.
    if (image.isNull() || m_idle)
        stopWatchingFrames();
    else
        watchFrames();
    setImplicitSize(image.width(), image.height());
    if (before != image.size())
        Q_EMIT decodedSizeChanged();
    Q_EMIT imageChanged();
    update();
}

void VirtualImage::setMissing(bool missing)
{
    if (m_missing == missing)
        return;
    m_missing = missing;
    Q_EMIT missingChanged();
}

void VirtualImage::setSourceBytes(const QByteArray &bytes)
{
    const bool had = hasSource();
    m_source = bytes;
    if (had != hasSource())
        Q_EMIT hasSourceChanged();
}

QSizeF VirtualImage::fitSize(QSizeF imageSize, QSizeF offered)
{
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return QSizeF(0, 0);
    const bool openWidth = !std::isfinite(offered.width());
    const bool openHeight = !std::isfinite(offered.height());
    if (openWidth && openHeight)
        return imageSize;
    const double width = std::max(0.0, offered.width());
    const double height = std::max(0.0, offered.height());
    double factor = 0;
    if (openWidth)
        factor = height / imageSize.height();
    else if (openHeight)
        factor = width / imageSize.width();
    else
        factor = std::min(width / imageSize.width(), height / imageSize.height());
    return QSizeF(imageSize.width() * factor, imageSize.height() * factor);
}

QRectF VirtualImage::fitRect(QSizeF imageSize, QSizeF bounds)
{
    const QSizeF drawn = fitSize(imageSize, bounds);
    return QRectF(QPointF((bounds.width() - drawn.width()) / 2, (bounds.height() - drawn.height()) / 2), drawn);
}

QRectF VirtualImage::pixelAligned(QRectF fitted, QSizeF textureSize, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QSizeF own = textureSize / ratio;
    if (std::abs(fitted.width() - own.width()) * ratio < 0.5 && std::abs(fitted.height() - own.height()) * ratio < 0.5)
        fitted.setSize(own);
    fitted.moveTopLeft(QPointF(std::round(fitted.x() * ratio) / ratio, std::round(fitted.y() * ratio) / ratio));
    return fitted;
}

bool VirtualImage::isOwnSize(QSizeF drawn, QSizeF textureSize, qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return std::abs(drawn.width() * ratio - textureSize.width()) < 1e-6
        && std::abs(drawn.height() * ratio - textureSize.height()) < 1e-6;
}

void VirtualImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    m_imageDirty = true;
    update();
    Q_EMIT cornerRadiusChanged();
}

void VirtualImage::setIdle(bool idle)
{
    if (m_idle == idle)
        return;
    m_idle = idle;
    if (idle)
        stopWatchingFrames();
    else if (m_imageSerial > m_announcedSerial && !m_image.isNull())
        watchFrames();
    // Idle, the node and its texture go; back, the next sync makes them.
    m_imageDirty = true;
    update();
    Q_EMIT idleChanged();
}

QImage VirtualImage::roundedCorners(const QImage &image, qreal radius)
{
    if (radius <= 0 || image.isNull())
        return image;
    // Only the four corner squares change: their pixels are scaled by how much of each the arc covers. A card
    // grid cuts a picture per card on the thread that draws, where painting a mask and blending it was most of
    // a new card's cost.
    QImage rounded = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = rounded.width();
    const int height = rounded.height();
    const double r = std::min({radius, width / 2.0, height / 2.0});
    const int side = int(std::ceil(r));
    for (int y = 0; y < side; ++y) {
        const double dy = std::max(0.0, r - (y + 0.5));
        for (int x = 0; x < side; ++x) {
            const double dx = std::max(0.0, r - (x + 0.5));
            // A pixel's share inside the arc, smoothed over one pixel across it.
            const double inside = std::clamp(r - std::hypot(dx, dy) + 0.5, 0.0, 1.0);
            if (inside >= 1.0)
                continue;
            const uint coverage = uint(std::lround(inside * 255));
            for (const auto &[px, py] : {std::pair(x, y), std::pair(width - 1 - x, y), std::pair(x, height - 1 - y),
                                         std::pair(width - 1 - x, height - 1 - y)}) {
                auto *pixel = reinterpret_cast<QRgb *>(rounded.scanLine(py)) + px;
                const QRgb value = *pixel;
                const auto scale = [coverage](uint channel) { return (channel * coverage + 127) / 255; };
                *pixel = qRgba(int(scale(uint(qRed(value)))), int(scale(uint(qGreen(value)))),
                               int(scale(uint(qBlue(value)))), int(scale(uint(qAlpha(value)))));
            }
        }
    }
    return rounded;
}

QSGNode *VirtualImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_idle) {
        delete node;
        return nullptr;
    }
    // A new image, or a scene graph that dropped our node (the window was hidden): one texture per image, the
    // previous one goes with its node.
    if (m_imageDirty || (!node && !m_image.isNull())) {
        m_imageDirty = false;
        delete node;
        node = nullptr;
        if (!m_image.isNull() && window()) {
            // The radius in the picture's own pixels, for the size it is drawn at.
            const QRectF drawn = fitRect(m_image.size(), size());
            const QImage picture = m_cornerRadius > 0 && drawn.width() > 0
                                       ? roundedCorners(m_image, m_cornerRadius * m_image.width() / drawn.width())
                                       : m_image;
            const QQuickWindow::CreateTextureOptions options =
                picture.hasAlphaChannel() ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::TextureIsOpaque;
            QSGTexture *texture = window()->createTextureFromImage(picture, options);
            if (texture) {
                node = window()->createImageNode();
                node->setOwnsTexture(true);
                node->setTexture(texture);
                const std::lock_guard lock(m_frames->mutex);
                m_frames->drawn = m_imageSerial;
            }
        }
    }
    if (!node)
        return nullptr;
    const QSizeF textureSize = node->texture()->textureSize();
    node->setSourceRect(QRectF(QPointF(0, 0), textureSize));
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF drawn = pixelAligned(fitRect(textureSize, size()), textureSize, ratio);
    node->setRect(drawn);
    node->setFiltering(smooth() && !isOwnSize(drawn.size(), textureSize, ratio) ? QSGTexture::Linear
                                                                                 : QSGTexture::Nearest);
    return node;
}

void VirtualImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        attachToWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void VirtualImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // Rounded corners are cut for the drawn size: another size needs them cut again.
    if (m_cornerRadius > 0 && newGeometry.size() != oldGeometry.size())
        m_imageDirty = true;
    QQuickItem::geometryChange(newGeometry, oldGeometry);
}

void VirtualImage::releaseResources()
{
    // The texture belongs to the node, which the scene graph deletes; the next sync makes a new one.
    m_imageDirty = true;
    QQuickItem::releaseResources();
}

void VirtualImage::attachToWindow(QQuickWindow *window)
{
    stopWatchingFrames();
    QObject::disconnect(m_screenChanged);
    m_window = window;
    if (window) {
        m_screenChanged = connect(window, &QWindow::screenChanged, this, &VirtualImage::updateRenderScaling);
        if (m_imageSerial > m_announcedSerial && !m_image.isNull() && !m_idle)
            watchFrames();
    }
    updateRenderScaling();
}

void VirtualImage::watchFrames()
{
    if (!m_window || m_swapped)
        return;
    // Connected first, so that it has run on the render thread before the queued call below is posted: the UI
    // thread then reads the serial of the frame that was swapped, not of one synchronised since.
    const std::shared_ptr<FrameState> frames = m_frames;
    m_swappedOnRenderThread = connect(
        m_window, &QQuickWindow::frameSwapped, m_window,
        [frames] {
            const std::lock_guard lock(frames->mutex);
            frames->swapped = frames->drawn;
        },
        Qt::DirectConnection);
    m_swapped =
        connect(m_window, &QQuickWindow::frameSwapped, this, &VirtualImage::onFrameSwapped, Qt::QueuedConnection);
}

void VirtualImage::stopWatchingFrames()
{
    QObject::disconnect(m_swappedOnRenderThread);
    QObject::disconnect(m_swapped);
    m_swappedOnRenderThread = {};
    m_swapped = {};
}

void VirtualImage::updateRenderScaling()
{
    double scaling = m_window ? m_window->effectiveDevicePixelRatio()
                              : Services::DesktopImageProcessingService::platformRenderScaling();
    if (!(scaling > 0))
        scaling = 1.0;
    if (qFuzzyCompare(scaling, m_renderScaling))
        return;
    m_renderScaling = scaling;
    // Without a decode size the image is decoded whole, whatever the scaling.
    if (m_decodePixelWidth > 0 || m_decodePixelHeight > 0)
        scheduleRedecode();
}

void VirtualImage::onFrameSwapped()
{
    quint64 swapped = 0;
    {
        const std::lock_guard lock(m_frames->mutex);
        swapped = m_frames->swapped;
    }
    if (swapped <= m_announcedSerial)
        return;
    m_announcedSerial = swapped;
    if (m_announcedSerial >= m_imageSerial)
        stopWatchingFrames();
    Q_EMIT imageShown();
}

} // namespace Tavrel::Ui::Views::Controls
