#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// One glyph of the symbol font (Resources::Glyphs), drawn from its SVG at the item's size in device pixels and
// tinted with `color`. The icon set paints in one colour, so tinting keeps the shape's alpha and replaces the
// colour. The picture is rendered on the UI thread (in the polish step) and handed to the scene graph as a
// texture; a glyph without a mapping draws nothing and says so once in the log ("tavrel.ui.glyphs").
class GlyphIcon : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // True while the glyph has an icon to draw.
    Q_PROPERTY(bool valid READ isValid NOTIFY glyphChanged)

public:
    explicit GlyphIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] int glyph() const { return m_glyph; }
    void setGlyph(int glyph);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] bool isValid() const;

    // The glyph rendered into `pixels`, centred and kept square, in `color`; a null image for a glyph without
    // a mapping or an empty size. Shared by every icon of the program through a small cache. UI thread only.
    [[nodiscard]] static QImage render(int glyph, QSize pixels, const QColor &color);

Q_SIGNALS:
    void glyphChanged();
    void colorChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void invalidate();

    int m_glyph = 0;
    QColor m_color = Qt::black;
    QImage m_image;
    bool m_imageChanged = false;
};

} // namespace Tavrel::Ui::Views::Controls
