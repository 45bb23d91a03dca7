#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>

class QQuickWindow;

namespace Tavrel::Ui::Views::Controls {

// Shows one image, scaled uniformly to fit the item and centred; nothing without an image. The image is either
// handed over decoded (`image`, e.g. a view model's thumbnail) or decoded here from bytes on the thread pool
// (setSourceAsync) at the decode size times the window's device pixel ratio, so that the UI thread never
// decodes. The pixels go to a texture once per image on the render thread.
//
// Newest wins: a decode that finishes after a newer source, image or decode size was set is dropped. A change
// of the decode size (or of the device pixel ratio) decodes the held bytes again, once for the changes of one
// turn of the event loop, unless a decode for a new source is still running: that one shows at the size it
// started with.
//
// Implicit size is the decoded size in pixels. UI thread, apart from what updatePaintNode touches while the
// UI thread waits.
class VirtualImage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    // Layout units; 0 = not set (with one side set the other follows the image, with none the image decodes at
    // its own size).
    Q_PROPERTY(int decodePixelWidth READ decodePixelWidth WRITE setDecodePixelWidth NOTIFY decodePixelWidthChanged)
    Q_PROPERTY(
        int decodePixelHeight READ decodePixelHeight WRITE setDecodePixelHeight NOTIFY decodePixelHeightChanged)
    Q_PROPERTY(int decodedWidth READ decodedWidth NOTIFY decodedSizeChanged)
    Q_PROPERTY(int decodedHeight READ decodedHeight NOTIFY decodedSizeChanged)
    // The last decode failed or was refused (broken, empty or oversize bytes).
    Q_PROPERTY(bool missing READ missing NOTIFY missingChanged)
    // Bytes are held that the image shown was decoded from (and a decode-size change decodes again).
    Q_PROPERTY(bool hasSource READ hasSource NOTIFY hasSourceChanged)
    // Rounds the corners of the picture as drawn, in layout units; 0 draws them square. Cut into the picture
    // itself rather than masked by an effect: the software renderer draws no effects, and a grid would need a
    // layer per card.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    // While idle the item keeps its image (and everything said of it) but makes no texture and draws nothing:
    // for an owner that shows the image painted elsewhere in its place. The texture is made again, once, when it
    // is no longer idle; `imageShown` waits until then.
    Q_PROPERTY(bool idle READ idle WRITE setIdle NOTIFY idleChanged)

public:
    explicit VirtualImage(QQuickItem *parent = nullptr);
    ~VirtualImage() override;

    [[nodiscard]] QImage image() const { return m_image; }
    // Shows an image decoded elsewhere; drops the held bytes and any decode under way.
    void setImage(const QImage &image);
    // Shows an image decoded elsewhere from `bytes` at a decode height of `decodePixelHeight` (0 leaves the
    // height as it is), as a decode of its own would have; keeps the bytes for a later change of size, drops
    // any decode under way. A null image shows nothing and counts as missing.
    void showDecoded(const QImage &image, const QByteArray &bytes, int decodePixelHeight);
    [[nodiscard]] int decodePixelWidth() const { return m_decodePixelWidth; }
    void setDecodePixelWidth(int width);
    [[nodiscard]] int decodePixelHeight() const { return m_decodePixelHeight; }
    void setDecodePixelHeight(int height);
    [[nodiscard]] int decodedWidth() const { return m_image.width(); }
    [[nodiscard]] int decodedHeight() const { return m_image.height(); }
    [[nodiscard]] bool missing() const { return m_missing; }
    [[nodiscard]] bool hasSource() const { return !m_source.isEmpty(); }
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    [[nodiscard]] bool idle() const { return m_idle; }
    void setIdle(bool idle);
    // Device pixels per layout unit that decodes are made for: the window's, or before the item has one the
    // platform's render scaling.
    [[nodiscard]] double renderScaling() const { return m_renderScaling; }

    // Decodes the bytes off the UI thread and shows the result; the image shown so far stays until then.
    // Completes once the result is shown or dropped as stale. Call on the UI thread.
    QCoro::Task<> setSourceAsync(QByteArray bytes);
    Q_INVOKABLE void setSource(const QByteArray &bytes);
    // Shows nothing, forgets the bytes, drops any decode under way.
    Q_INVOKABLE void clearSource();

    // The size an image of `imageSize` takes in `offered`: scaled uniformly (enlarged or reduced) to fit; an
    // infinite side follows the other's factor, both infinite is the image's own size, no image is 0 x 0.
    [[nodiscard]] static QSizeF fitSize(QSizeF imageSize, QSizeF offered);
    // Where the image is drawn in bounds of `bounds`: fitted and centred.
    [[nodiscard]] static QRectF fitRect(QSizeF imageSize, QSizeF bounds);
    // `fitted` on the device-pixel grid of a ratio `devicePixelRatio`, and at the texture's own size where it is
    // within half a device pixel of it: such a texture is copied pixel for pixel instead of being resampled,
    // sharper, and several times cheaper for the software renderer.
    [[nodiscard]] static QRectF pixelAligned(QRectF fitted, QSizeF textureSize, qreal devicePixelRatio);
    // Whether a texture of `textureSize` drawn at `drawn` (layout units) is drawn at its own size. Such a
    // picture is drawn without smoothing, which would change none of its pixels: the software renderer blends a
    // smoothed picture span by span, on its thread pool for a large one, where it copies an unsmoothed one
    // line by line, and a grid draws a screenful of covers on every frame of a scroll.
    [[nodiscard]] static bool isOwnSize(QSizeF drawn, QSizeF textureSize, qreal devicePixelRatio);
    // The image with its corners cut round at `radius` pixels (smoothed), transparent outside; the image as it
    // is for a radius of 0 or less.
    [[nodiscard]] static QImage roundedCorners(const QImage &image, qreal radius);

Q_SIGNALS:
    void imageChanged();
    void decodePixelWidthChanged();
    void decodePixelHeightChanged();
    void decodedSizeChanged();
    void missingChanged();
    void hasSourceChanged();
    void cornerRadiusChanged();
    void idleChanged();
    // Once per new image, after the frame that drew it was swapped to the screen.
    void imageShown();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;

private:
    struct FrameState;

    quint64 nextGeneration();
    void scheduleRedecode();
    QCoro::Task<> decodeHeld();
    // Decodes at the decode size of now and shows the result unless a newer source or size came meanwhile.
    QCoro::Task<> decodeAndShow(quint64 generation, QByteArray bytes);
    void show(const QImage &image);
    void setMissing(bool missing);
    void setSourceBytes(const QByteArray &bytes);
    void attachToWindow(QQuickWindow *window);
    void updateRenderScaling();
    // Listens for the window's swaps while a new image waits to be announced.
    void watchFrames();
    void stopWatchingFrames();
    void onFrameSwapped();

    QImage m_image;
    QByteArray m_source;
    int m_decodePixelWidth = 0;
    int m_decodePixelHeight = 0;
    bool m_missing = false;
    qreal m_cornerRadius = 0;
    bool m_idle = false;
    double m_renderScaling = 1.0;
    // Bumped by everything that makes a running decode stale.
    quint64 m_generation = 0;
    // Bumped per image shown; the render thread stamps the one it drew.
    quint64 m_imageSerial = 0;
    quint64 m_announcedSerial = 0;
    // The image changed since the last scene-graph sync (read and cleared in updatePaintNode).
    bool m_imageDirty = false;
    bool m_redecodeScheduled = false;
    std::shared_ptr<FrameState> m_frames;
    // The newest generation, for the workers: one still queued when it is stale skips the decode.
    std::shared_ptr<std::atomic<quint64>> m_latest;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_swappedOnRenderThread;
    QMetaObject::Connection m_swapped;
    QMetaObject::Connection m_screenChanged;
};

} // namespace Tavrel::Ui::Views::Controls
