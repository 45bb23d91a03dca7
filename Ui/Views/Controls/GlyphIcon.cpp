/*
 * Turns a glyph number into a tinted bitmap and shows it through a textured scene graph node. A
 * change of glyph, colour, size, pixel ratio or window only schedules a polish; the polish step
 * gets the image on the UI thread, and updatePaintNode() then makes the texture. m_image and
 * m_imageChanged carry the result between the two steps, while a cache lets icons share finished
 * images.
 */
#include "Ui/Views/Controls/GlyphIcon.h"

#include "Ui/Resources/Glyphs.h"

#include <QCache>
#include <QLoggingCategory>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace Tavrel::Ui::Views::Controls {

namespace {

Q_LOGGING_CATEGORY(lcGlyphs, "tavrel.ui.glyphs")

struct RenderKey
{
    int glyph;
    QSize pixels;
    QRgb color;

    friend bool operator==(const RenderKey &, const RenderKey &) = default;
};

// Found by QCache through argument-dependent lookup. It may use only fields that operator==
// compares, so that equal keys hash alike.
size_t qHash(const RenderKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.glyph, key.pixels.width(), key.pixels.height(), key.color);
}

// A window shows a few dozen distinct icons (glyph, size, colour); a list of cards repeats the same ones.
QCache<RenderKey, QImage> &renderCache()
{
    // Each insert has the default cost of 1, so the limit counts images, not bytes.
    static QCache<RenderKey, QImage> cache(256);
    return cache;
}

void warnUnmapped(int glyph)
{
    static QSet<int> warned;
    if (warned.contains(glyph))
        return;
    warned.insert(glyph);
    qCWarning(lcGlyphs, "No icon for the glyph 0x%X: it draws nothing", static_cast<unsigned>(glyph));
}

} // namespace

GlyphIcon::GlyphIcon(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void GlyphIcon::setGlyph(int glyph)
{
    if (m_glyph == glyph)
        return;
    m_glyph = glyph;
    if (glyph != 0 && Resources::Glyphs::iconName(glyph).isEmpty())
        warnUnmapped(glyph);
    invalidate();
    Q_EMIT glyphChanged();
}

void GlyphIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    invalidate();
    Q_EMIT colorChanged();
}

bool GlyphIcon::isValid() const
{
    return !Resources::Glyphs::iconName(m_glyph).isEmpty();
}

QImage GlyphIcon::render(int glyph, QSize pixels, const QColor &color)
{
    const QString name = Resources::Glyphs::iconName(glyph);
    if (name.isEmpty() || pixels.isEmpty())
        return {};
    const RenderKey key{glyph, pixels, color.rgba()};
    if (const QImage *cached = renderCache().object(key))
        return *cached;

    QSvgRenderer svg(QStringLiteral(":/Tavrel/Ui/Icons/") + name + QStringLiteral(".svg"));
    if (!svg.isValid())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show around the shape.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = qMin(pixels.width(), pixels.height());
        // For 30 by 20 pixels the side is 20 and the square starts at (5, 0), so the icon is not
        // stretched.
        const QRectF square((pixels.width() - side) / 2.0, (pixels.height() - side) / 2.0, side, side);
        svg.render(&painter, square);
        // SourceIn paints the fill only where the SVG left alpha, scaled by that alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // The cache owns this copy and may delete it on eviction; callers hold their own implicitly
    // shared QImage, so theirs stays valid.
    renderCache().insert(key, new QImage(image));
    return image;
}

void GlyphIcon::invalidate()
{
    // Several changes before the next frame lead to one polish, so to one render.
    polish();
}

void GlyphIcon::updatePolish()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounds up to whole device pixels: a width of 16.5 at ratio 1.5 is 24.75, so 25.
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
    m_image = render(m_glyph, pixels, m_color);
    m_imageChanged = true;
    update();
}

QSGNode *GlyphIcon::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data)
    auto *node = static_cast<QSGImageNode *>(oldNode);
    if (m_image.isNull()) {
        // The returned pointer replaces the old node, so deleting it must go with returning null.
        delete node;
        m_imageChanged = false;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when another is set or when it is destroyed itself.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even when the image has not changed since the last
        // upload.
        m_imageChanged = true;
    }
    if (m_imageChanged) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageChanged = false;
    }
    node->setRect(boundingRect());
    return node;
}

void GlyphIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        invalidate();
}

void GlyphIcon::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        invalidate();
}

} // namespace Tavrel::Ui::Views::Controls
