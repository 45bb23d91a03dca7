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

// A corner radius no larger than half of either side.
double radiusWithin(QSize size, qreal radius)
{
    return std::min({double(radius), size.width() / 2.0, size.height() / 2.0});
}

// Scales the corner pixels by the share of each that an arc of radius `r` covers: the top corners in the first
// rows of `top`, the bottom corners in the last rows of `bottom` (the same picture, or its first and last rows
// apart), both premultiplied and as wide as the picture. A card grid cuts a picture per card on the thread that
// draws, where painting a mask and blending it was most of a new card's cost.
void cutCorners(QImage &top, QImage &bottom, double r)
{
    const int width = top.width();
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
            const auto scale = [coverage](uint channel) { return (channel * coverage + 127) / 255; };
            const auto cut = [&scale](QImage &picture, int px, int py) {
                auto *pixel = reinterpret_cast<QRgb *>(picture.scanLine(py)) + px;
                const QRgb value = *pixel;
                *pixel = qRgba(int(scale(uint(qRed(value)))), int(scale(uint(qGreen(value)))),
                               int(scale(uint(qBlue(value)))), int(scale(uint(qAlpha(value)))));
            };
            cut(top, x, y);
            cut(top, width - 1 - x, y);
            cut(bottom, x, bottom.height() - 1 - y);
            cut(bottom, width - 1 - x, bottom.height() - 1 - y);
        }
    }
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
    if (image.isNull())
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

QImage VirtualImage::roundedCorners(const QImage &image, qreal radius)
{
    if (radius <= 0 || image.isNull())
        return image;
    QImage rounded = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cutCorners(rounded, rounded, radiusWithin(rounded.size(), radius));
    return rounded;
}

VirtualImage::CutEdges VirtualImage::cutEdges(const QImage &image, qreal radius)
{
    if (radius <= 0 || image.isNull())
        return {};
    const double r = radiusWithin(image.size(), radius);
    const int rows = int(std::ceil(r));
    if (rows <= 0 || image.height() <= 2 * rows)
        return {};
    CutEdges edges;
    edges.top = image.copy(0, 0, image.width(), rows).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    edges.bottom = image.copy(0, image.height() - rows, image.width(), rows)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cutCorners(edges.top, edges.bottom, r);
    return edges;
}

QSGNode *VirtualImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A new image, or a scene graph that dropped our node (the window was hidden): one texture per image, the
    // previous one goes with its node.
    if (m_imageDirty || (!node && !m_image.isNull())) {
        m_imageDirty = false;
        delete node;
        node = nullptr;
        if (!m_image.isNull() && window()) {
            // The radius in the picture's own pixels, for the size it is drawn at.
            const QRectF fitted = fitRect(m_image.size(), size());
            const qreal radius =
                m_cornerRadius > 0 && fitted.width() > 0 ? m_cornerRadius * m_image.width() / fitted.width() : 0;
            // An opaque picture copied at its own size keeps its middle opaque, and only its first and last rows
            // carry the cut corners: the software renderer then copies the middle and skips what lies beneath
            // it, where a picture with an alpha channel is blended whole over everything under it, and a grid
            // of covers draws hundreds of them on every frame of its fill. A scaled picture is blended anyway.
            const bool ownSize = isOwnSize(pixelAligned(fitted, m_image.size(), ratio).size(), m_image.size(), ratio);
            const CutEdges edges =
                radius > 0 && ownSize && !m_image.hasAlphaChannel() ? cutEdges(m_image, radius) : CutEdges{};
            const bool split = !edges.top.isNull();
            node = makeImageNode(split || radius <= 0 ? m_image : roundedCorners(m_image, radius));
            if (node && split) {
                for (const QImage &edge : {edges.top, edges.bottom}) {
                    if (QSGImageNode *child = makeImageNode(edge))
                        node->appendChildNode(child);
                }
            }
            if (node) {
                const std::lock_guard lock(m_frames->mutex);
                m_frames->drawn = m_imageSerial;
            }
        }
    }
    if (!node)
        return nullptr;
    const QSizeF textureSize = node->texture()->textureSize();
    const QRectF drawn = pixelAligned(fitRect(textureSize, size()), textureSize, ratio);
    const QSGTexture::Filtering filtering =
        smooth() && !isOwnSize(drawn.size(), textureSize, ratio) ? QSGTexture::Linear : QSGTexture::Nearest;
    const auto place = [filtering](QSGImageNode *part, QRectF source, QRectF target) {
        part->setSourceRect(source);
        part->setRect(target);
        part->setFiltering(filtering);
    };
    if (node->childCount() == 2) {
        auto *top = static_cast<QSGImageNode *>(node->firstChild());
        auto *bottom = static_cast<QSGImageNode *>(node->lastChild());
        const QSizeF edge = top->texture()->textureSize();
        const qreal edgeHeight = edge.height() * drawn.height() / textureSize.height();
        place(top, QRectF(QPointF(0, 0), edge), QRectF(drawn.x(), drawn.y(), drawn.width(), edgeHeight));
        place(node, QRectF(0, edge.height(), textureSize.width(), textureSize.height() - 2 * edge.height()),
              drawn.adjusted(0, edgeHeight, 0, -edgeHeight));
        place(bottom, QRectF(QPointF(0, 0), edge),
              QRectF(drawn.x(), drawn.bottom() - edgeHeight, drawn.width(), edgeHeight));
    } else {
        place(node, QRectF(QPointF(0, 0), textureSize), drawn);
    }
    return node;
}

QSGImageNode *VirtualImage::makeImageNode(const QImage &picture) const
{
    const QQuickWindow::CreateTextureOptions options =
        picture.hasAlphaChannel() ? QQuickWindow::TextureHasAlphaChannel : QQuickWindow::TextureIsOpaque;
    QSGTexture *texture = window()->createTextureFromImage(picture, options);
    if (!texture)
        return nullptr;
    QSGImageNode *node = window()->createImageNode();
    node->setOwnsTexture(true);
    node->setTexture(texture);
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
        if (m_imageSerial > m_announcedSerial && !m_image.isNull())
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
