#include "Ui/Views/Items/ArchiveCardPicture.h"

#include "Shared/Extensions/PoolTask.h"
#include "Ui/Extensions/Animations.h"
#include "Ui/Views/Controls/GlyphIcon.h"
#include "Ui/Views/Controls/VirtualImage.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QTextLayout>
#include <QTextOption>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <limits>
#include <utility>

namespace Tavrel::Ui::Views::Items {

using Controls::VirtualImage;
using Shared::Extensions::PoolTask;

namespace {

// The card's missing-image mark, as its look draws it.
constexpr int missingGlyph = 0xE8CD;
constexpr int missingGlyphSize = 34;
// The badges: 4 in from the band's lower corners, a hairline edge, the text inside 6, 2, 6, 2.
constexpr qreal badgeMargin = 4;
constexpr qreal badgeEdge = 1;
const QMarginsF badgePadding(6, 2, 6, 2);
const QMarginsF titlePadding(5, 1, 5, 1);
const QMarginsF tagsPadding(2, 0, 2, 0);

// The frame pictures, read once per address on the UI thread.
QImage framePicture(const QUrl &url)
{
    static QHash<QUrl, QImage> pictures;
    const auto found = pictures.constFind(url);
    if (found != pictures.constEnd())
        return *found;
    const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
    const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pictures.insert(url, picture);
    return picture;
}

// `from` drawn into `to` from the top left, repeated where `to` is larger: a border image's repeat.
void tile(QPainter &painter, const QImage &image, const QRect &from, const QRect &to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    for (int y = to.top(); y <= to.bottom(); y += from.height()) {
        for (int x = to.left(); x <= to.right(); x += from.width()) {
            const int width = std::min(from.width(), to.right() + 1 - x);
            const int height = std::min(from.height(), to.bottom() + 1 - y);
            painter.drawImage(QPoint(x, y), image, QRect(from.topLeft(), QSize(width, height)));
        }
    }
}

// The frame's nine pieces: corners copied, edges and middle repeated.
void drawFrame(QPainter &painter, const QImage &frame, const QSize &size, int border)
{
    const int columnsFrom[4] = {0, border, frame.width() - border, frame.width()};
    const int columnsTo[4] = {0, border, size.width() - border, size.width()};
    const int rowsFrom[4] = {0, border, frame.height() - border, frame.height()};
    const int rowsTo[4] = {0, border, size.height() - border, size.height()};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect from(QPoint(columnsFrom[column], rowsFrom[row]),
                             QPoint(columnsFrom[column + 1] - 1, rowsFrom[row + 1] - 1));
            const QRect to(QPoint(columnsTo[column], rowsTo[row]),
                           QPoint(columnsTo[column + 1] - 1, rowsTo[row + 1] - 1));
            tile(painter, frame, from, to);
        }
    }
}

// A line of text laid out as a Qt Quick Text does, in a line of `width`.
QTextLine layOut(QTextLayout &layout, qreal width)
{
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    return line;
}

void prepare(QTextLayout &layout, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
}

// The size a Text's line of `text` takes unbounded, less its padding: as wide as its text and as high as the
// line's whole pixels.
QSizeF lineSize(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    prepare(layout, Qt::AlignLeft);
    const QTextLine line = layOut(layout, std::numeric_limits<qreal>::max() / 4);
    return QSizeF(line.naturalTextWidth(), std::ceil(line.height()));
}

// A rectangle as the software renderer fills it: at the nearest pixel, in whole pixels.
QRectF onPixels(const QRectF &rect)
{
    return QRectF(qRound(rect.x()), qRound(rect.y()), std::ceil(rect.width()), std::ceil(rect.height()));
}

// One line of text in `box` as a Qt Quick Text lays it out: inside its padding, centred across the height left,
// cut with an ellipsis where it is wider than the line.
void drawLine(QPainter &painter, const QRectF &box, const QMarginsF &padding, Qt::Alignment alignment,
              const QFont &font, const QColor &color, const QString &text)
{
    if (text.isEmpty())
        return;
    const qreal width = box.width() - padding.left() - padding.right();
    QTextLayout layout(text, font);
    prepare(layout, alignment);
    QTextLine line = layOut(layout, width);
    if (line.naturalTextWidth() > width) {
        layout.setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
        line = layOut(layout, width);
    }
    const qreal top = box.top() + padding.top() + (box.height() - padding.top() - padding.bottom() - line.height()) / 2;
    painter.setPen(color);
    layout.draw(&painter, QPointF(box.left() + padding.left(), top));
}

// A badge over a lower corner of the band: a rounded edge darker along the bottom around the accent fill.
void drawBadge(QPainter &painter, const ArchiveCardPicture::Look &look, const QRectF &band, const QString &text,
               bool onLeft)
{
    if (text.isEmpty())
        return;
    const QSizeF textSize = lineSize(look.badgeFont, text);
    const qreal width = textSize.width() + badgePadding.left() + badgePadding.right() + 2 * badgeEdge;
    const qreal height = textSize.height() + badgePadding.top() + badgePadding.bottom() + 2 * badgeEdge;
    const qreal x = onLeft ? band.left() + badgeMargin : band.right() - badgeMargin - width;
    const QRectF outer(x, band.bottom() - badgeMargin - height, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF filled = onPixels(outer);
    QLinearGradient edge(filled.topLeft(), filled.bottomLeft());
    edge.setColorAt(0, look.badgeBorder);
    edge.setColorAt(1 - badgeEdge / height, look.badgeBorder);
    edge.setColorAt(1, look.badgeBorderBottom);
    painter.setBrush(edge);
    painter.drawRoundedRect(filled, look.cornerRadius, look.cornerRadius);
    const QRectF inner = outer.adjusted(badgeEdge, badgeEdge, -badgeEdge, -badgeEdge);
    painter.setBrush(look.badgeFill);
    painter.drawRoundedRect(onPixels(inner), look.cornerRadius - badgeEdge, look.cornerRadius - badgeEdge);
    painter.restore();
    drawLine(painter, inner, badgePadding, Qt::AlignLeft, look.badgeFont, look.badgeForeground, text);
}

// The blank frames' textures of a window, one per picture, until its scene graph or the window goes.
class BlankFrames : public QObject
{
public:
    explicit BlankFrames(QQuickWindow *window)
        : QObject(window)
    {
        setObjectName(name());
        connect(window, &QQuickWindow::sceneGraphInvalidated, this, &BlankFrames::clear, Qt::DirectConnection);
    }
    ~BlankFrames() override { clear(); }

    static QSGTexture *texture(QQuickWindow *window, const QImage &image)
    {
        auto *frames = static_cast<BlankFrames *>(window->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
        if (!frames)
            frames = new BlankFrames(window);
        QSGTexture *&texture = frames->m_textures[image.cacheKey()];
        if (!texture)
            texture = window->createTextureFromImage(image, QQuickWindow::TextureIsOpaque);
        return texture;
    }

private:
    static QString name() { return QStringLiteral("ArchiveCardBlankFrames"); }

    void clear()
    {
        qDeleteAll(m_textures);
        m_textures.clear();
    }

    QHash<qint64, QSGTexture *> m_textures;
};

} // namespace

ArchiveCardPicture::ArchiveCardPicture(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

ArchiveCardPicture::~ArchiveCardPicture()
{
    QObject::disconnect(m_sceneGraphReady);
    QObject::disconnect(m_swapped);
    QObject::disconnect(m_coverChanged);
}

void ArchiveCardPicture::setWanted(bool wanted)
{
    if (m_wanted == wanted)
        return;
    m_wanted = wanted;
    Q_EMIT wantedChanged();
    schedulePaint();
}

void ArchiveCardPicture::setCover(const QImage &cover)
{
    if (cover.isNull() == m_look.cover.isNull() && cover.cacheKey() == m_look.cover.cacheKey())
        return;
    m_look.cover = cover;
    contentChange();
}

void ArchiveCardPicture::setCoverSource(GenericArchiveItem *source)
{
    if (m_coverSource == source)
        return;
    QObject::disconnect(m_coverChanged);
    m_coverSource = source;
    if (source)
        m_coverChanged = connect(source, &GenericArchiveItem::coverChanged, this,
                                 [this] { setCover(m_coverSource ? m_coverSource->cover() : QImage()); });
    setCover(source ? source->cover() : QImage());
    Q_EMIT coverSourceChanged();
}

void ArchiveCardPicture::setFrame(const QUrl &frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    m_look.frame = framePicture(frame);
    contentChange();
}

void ArchiveCardPicture::contentChange()
{
    ++m_generation;
    if (m_unpaintable) {
        m_unpaintable = false;
        updateAvailable();
    }
    // The picture shown so far is of other content: a recycled card never shows its last archive's.
    setReady(false);
    // The frame alone, at the size and in the colours set now.
    update();
    Q_EMIT contentChanged();
    schedulePaint();
}

void ArchiveCardPicture::setReady(bool ready)
{
    if (m_ready == ready)
        return;
    m_ready = ready;
    if (!ready) {
        m_picture = QImage();
        m_pictureDirty = true;
    }
    update();
    Q_EMIT readyChanged();
}

void ArchiveCardPicture::paintAgain()
{
    if (!m_ready || !m_picture.isNull())
        return;
    // The same content once more: the generation stays, so a change meanwhile still drops this paint.
    m_painting = 0;
    setReady(false);
    schedulePaint();
}

void ArchiveCardPicture::schedulePaint()
{
    // A rebind sets a dozen properties one after the other: one paint for all of them, at the next turn.
    if (m_paintScheduled || !m_wanted || !m_available || m_ready || m_painting == m_generation)
        return;
    m_paintScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_paintScheduled = false;
            if (!m_wanted || !m_available || m_ready || m_painting == m_generation)
                return;
            m_painting = m_generation;
            paintAndShow(m_generation, look());
        },
        Qt::QueuedConnection);
}

QCoro::Task<> ArchiveCardPicture::paintAndShow(quint64 generation, Look look)
{
    const QPointer<ArchiveCardPicture> self(this);
    QFuture<QImage> painting = PoolTask::run([look = std::move(look)] { return paint(look); });
    QImage picture = co_await painting;
    if (!self || m_generation != generation)
        co_return;
    if (picture.isNull()) {
        // Nothing to paint from (no frame, no room): the live card shows instead, until the content changes.
        m_unpaintable = true;
        updateAvailable();
        co_return;
    }
    m_picture = std::move(picture);
    m_pictureDirty = true;
    ++m_paints;
    setReady(true);
    watchFrames();
}

ArchiveCardPicture::Look ArchiveCardPicture::look() const
{
    Look look = m_look;
    look.cardWidth = int(width()) - 2 * margin;
    look.thumbnailHeight = int(height()) - 2 * margin - look.titleHeight - look.tagsHeight;
    if (look.missingImage)
        look.missingIcon = Controls::GlyphIcon::render(missingGlyph, QSize(missingGlyphSize, missingGlyphSize),
                                                       look.foreground);
    return look;
}

QImage ArchiveCardPicture::paint(const Look &look)
{
    if (look.cardWidth <= 0 || look.thumbnailHeight <= 0 || look.frame.width() < 2 * frameBorder
        || look.frame.height() < 2 * frameBorder)
        return QImage();
    const int cardHeight = look.titleHeight + look.thumbnailHeight + look.tagsHeight;
    QImage picture(look.cardWidth + 2 * margin, cardHeight + 2 * margin, QImage::Format_RGB32);
    picture.fill(look.background);
    QPainter painter(&picture);
    // The frame with its whole shadow, cut at the picture's edges.
    painter.translate(margin - shadowLeft, margin - shadowTop);
    drawFrame(painter, look.frame, QSize(look.cardWidth + shadowLeft + shadowRight, cardHeight + shadowTop + shadowBottom),
              frameBorder);
    painter.translate(shadowLeft, shadowTop);

    drawLine(painter, QRectF(0, 0, look.cardWidth, look.titleHeight), titlePadding, Qt::AlignHCenter,
             look.titleFont, look.foreground, look.title);

    const QRectF band(0, look.titleHeight, look.cardWidth, look.thumbnailHeight);
    if (!look.cover.isNull()) {
        // As the image control draws it: fitted, centred, on the pixel grid, its corners cut for the drawn size.
        const QSizeF own = look.cover.size();
        const QRectF fitted = VirtualImage::fitRect(own, band.size());
        const QRectF drawn = VirtualImage::pixelAligned(fitted, own, 1.0);
        const QImage cover = look.cornerRadius > 0 && fitted.width() > 0
                                 ? VirtualImage::roundedCorners(look.cover,
                                                                look.cornerRadius * own.width() / fitted.width())
                                 : look.cover;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !VirtualImage::isOwnSize(drawn.size(), own, 1.0));
        painter.drawImage(drawn.translated(band.topLeft()), cover, QRectF(QPointF(0, 0), own));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    }
    if (look.missingImage && !look.missingIcon.isNull()) {
        const QPointF at(std::round((band.width() - missingGlyphSize) / 2),
                         std::round((band.height() - missingGlyphSize) / 2));
        painter.drawImage(band.topLeft() + at, look.missingIcon);
    }
    drawBadge(painter, look, band, look.bookmarkText, true);
    drawBadge(painter, look, band, look.newText, false);

    drawLine(painter, QRectF(0, band.bottom(), look.cardWidth, look.tagsHeight), tagsPadding, Qt::AlignLeft,
             look.tagsFont, look.foreground, look.tags);
    return picture;
}

QImage ArchiveCardPicture::blankFrame(const Look &look)
{
    static QHash<QString, QImage> frames;
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(look.frame.cacheKey())
                            .arg(look.background.rgba())
                            .arg(look.cardWidth)
                            .arg(look.titleHeight)
                            .arg(look.thumbnailHeight)
                            .arg(look.tagsHeight);
    const auto found = frames.constFind(key);
    if (found != frames.constEnd())
        return *found;
    Look blank;
    blank.frame = look.frame;
    blank.background = look.background;
    blank.cardWidth = look.cardWidth;
    blank.titleHeight = look.titleHeight;
    blank.thumbnailHeight = look.thumbnailHeight;
    blank.tagsHeight = look.tagsHeight;
    const QImage picture = paint(blank);
    // A theme switch or a resize now and then; never more than a handful.
    if (frames.size() > 16)
        frames.clear();
    frames.insert(key, picture);
    return picture;
}

QSGImageNode *ArchiveCardPicture::pictureNode(QSGTexture *texture, QSize size, bool ownsTexture) const
{
    QSGImageNode *node = window()->createImageNode();
    node->setOwnsTexture(ownsTexture);
    node->setTexture(texture);
    node->setSourceRect(QRectF(QPointF(0, 0), size));
    node->setRect(QRectF(QPointF(0, 0), size));
    // Copied pixel for pixel at a whole-pixel place: the renderer's plain copy.
    node->setFiltering(QSGTexture::Nearest);
    return node;
}

QSGNode *ArchiveCardPicture::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (!window()) {
        delete node;
        return nullptr;
    }
    if (!m_ready) {
        // The frame alone until the picture is painted: no card shows another archive's look meanwhile.
        Look frame;
        frame.frame = m_look.frame;
        frame.background = m_look.background;
        frame.cardWidth = int(width()) - 2 * margin;
        frame.titleHeight = m_look.titleHeight;
        frame.tagsHeight = m_look.tagsHeight;
        frame.thumbnailHeight = int(height()) - 2 * margin - frame.titleHeight - frame.tagsHeight;
        const QImage blank = m_available ? blankFrame(frame) : QImage();
        if (blank.isNull()) {
            delete node;
            return nullptr;
        }
        QSGTexture *texture = BlankFrames::texture(window(), blank);
        if (node && m_blankShown && node->texture() == texture)
            return node;
        delete node;
        if (!texture)
            return nullptr;
        m_blankShown = true;
        return pictureNode(texture, blank.size(), false);
    }
    if (node && !m_pictureDirty && !m_blankShown)
        return node;
    delete node;
    m_blankShown = false;
    if (m_picture.isNull()) {
        // The picture went into its texture, and the texture went with its node (the card left the window, or
        // the scene graph let go of its resources): painted again.
        QMetaObject::invokeMethod(this, &ArchiveCardPicture::paintAgain, Qt::QueuedConnection);
        return nullptr;
    }
    m_pictureDirty = false;
    // Without an alpha channel the software renderer copies it, and draws nothing of what lies under it.
    QSGTexture *texture = window()->createTextureFromImage(m_picture, QQuickWindow::TextureIsOpaque);
    if (!texture)
        return nullptr;
    node = pictureNode(texture, m_picture.size(), true);
    // The texture holds its own copy: a grid of cards keeps one picture each, not two.
    m_picture = QImage();
    m_drawn = true;
    return node;
}

void ArchiveCardPicture::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        attachToWindow(value.window);
    else if (change == ItemDevicePixelRatioHasChanged)
        updateAvailable();
    QQuickItem::itemChange(change, value);
}

void ArchiveCardPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        contentChange();
}

void ArchiveCardPicture::releaseResources()
{
    // The texture goes with the node the scene graph deletes; the next sync makes a new one.
    m_pictureDirty = true;
    QQuickItem::releaseResources();
}

void ArchiveCardPicture::attachToWindow(QQuickWindow *window)
{
    QObject::disconnect(m_sceneGraphReady);
    QObject::disconnect(m_swapped);
    m_swapped = {};
    m_window = window;
    if (window) {
        m_sceneGraphReady = connect(window, &QQuickWindow::sceneGraphInitialized, this,
                                    &ArchiveCardPicture::updateAvailable);
        if (m_ready)
            watchFrames();
    }
    updateAvailable();
}

void ArchiveCardPicture::watchFrames()
{
    // Only a picture waiting for its frame listens: a grid of pictures would otherwise post a call each on
    // every frame.
    if (!m_window || m_swapped)
        return;
    m_swapped = connect(m_window, &QQuickWindow::frameSwapped, this, &ArchiveCardPicture::onFrameSwapped,
                        Qt::QueuedConnection);
}

void ArchiveCardPicture::onFrameSwapped()
{
    if (!m_drawn.exchange(false))
        return;
    QObject::disconnect(m_swapped);
    m_swapped = {};
    Q_EMIT imageShown();
}

void ArchiveCardPicture::updateAvailable()
{
    // Out of a window (a spare card of the grid) it keeps what it knew: a card put back in the window would
    // otherwise lay out its texts meanwhile.
    if (!m_window)
        return;
    const QSGRendererInterface *renderer = m_window->rendererInterface();
    const bool available = !m_unpaintable && renderer && renderer->graphicsApi() == QSGRendererInterface::Software
                           && !Extensions::Animations::listFadesIn(m_window)
                           && qFuzzyCompare(m_window->effectiveDevicePixelRatio(), 1.0);
    if (m_available == available)
        return;
    m_available = available;
    update();
    Q_EMIT availableChanged();
    schedulePaint();
}

} // namespace Tavrel::Ui::Views::Items
