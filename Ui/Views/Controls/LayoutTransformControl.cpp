/*
 * Keeps one child laid out under a transform. A new matrix, a new control size, a new implicit
 * size of the child, or a child gained or lost all lead to relayout(), which sets the control's
 * implicit size and the child's untransformed rectangle. The matrix has two users: m_geometry
 * computes sizes from it, and m_matrixTransform draws the child with it. apply() updates both
 * before it lays out, so they agree.
 */
#include "Ui/Views/Controls/LayoutTransformControl.h"

#include <cmath>

namespace Tavrel::Ui::Views::Controls {

// The child's render transform: always the control's current matrix, about the child's top-left corner.
class LayoutTransformControl::MatrixTransform : public QQuickTransform
{
public:
    explicit MatrixTransform(QObject *parent) : QQuickTransform(parent) {}

    void setMatrix(const QMatrix4x4 &matrix)
    {
        m_matrix = matrix;
        // Marks the transform of the items using it as out of date; without this the child would
        // keep drawing with the old matrix.
        update();
    }
    void applyTo(QMatrix4x4 *matrix) const override { *matrix *= m_matrix; }

private:
    QMatrix4x4 m_matrix;
};

namespace {

// Row-vector entries (x' = x·M11 + y·M21) from the toolkit's column-vector matrix.
LayoutTransformGeometry fromMatrix(const QMatrix4x4 &m)
{
    // The indices are (row, column), so M12, the share of x in y', is m(1, 0).
    return {m(0, 0), m(1, 0), m(0, 1), m(1, 1)};
}

} // namespace

LayoutTransformControl::LayoutTransformControl(QQuickItem *parent)
    : QQuickItem(parent), m_matrixTransform(new MatrixTransform(this))
{
    // arrange() may return a child whose transformed box is larger than the control; the overflow
    // is cut at the edge.
    setClip(true);
}

LayoutTransformControl::~LayoutTransformControl()
{
    // The base destructors still have to run, and a size signal from the child during them must
    // not call relayout() when this class's members are gone.
    for (const auto &connection : std::as_const(m_childConnections))
        disconnect(connection);
}

void LayoutTransformControl::setLayoutTransform(const QMatrix4x4 &transform)
{
    apply(transform, true);
}

void LayoutTransformControl::resetLayoutTransform()
{
    apply(QMatrix4x4(), false);
}

void LayoutTransformControl::setScale(qreal factor)
{
    QMatrix4x4 matrix;
    matrix.scale(float(factor), float(factor));
    // A factor of 1 still counts as a transform: in a room of 80 by 50, a child that wants 100 by
    // 50 keeps that size and sits at x = -10, where without a transform it would be resized to 80
    // by 50.
    apply(matrix, true);
}

void LayoutTransformControl::apply(const QMatrix4x4 &matrix, bool has)
{
    // The same matrix again is no change and costs no layout.
    if (has == m_hasTransform && matrix == m_transform)
        return;
    m_transform = matrix;
    m_hasTransform = has;
    m_geometry = has ? fromMatrix(matrix) : LayoutTransformGeometry();
    m_matrixTransform->setMatrix(matrix);
    Q_EMIT layoutTransformChanged();
    relayout();
}

void LayoutTransformControl::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_child) {
        const auto children = childItems();
        if (!children.isEmpty())
            adoptChild(children.first());
    }
    relayout();
}

void LayoutTransformControl::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && !m_child)
        adoptChild(value.item);
    else if (change == ItemChildRemovedChange && value.item == m_child) {
        // The removed child may live on under another parent, and its size must no longer drive
        // this control.
        for (const auto &connection : std::as_const(m_childConnections))
            disconnect(connection);
        m_childConnections.clear();
        m_child = nullptr;
        const auto children = childItems();
        if (!children.isEmpty())
            adoptChild(children.first());
        relayout();
    }
}

void LayoutTransformControl::adoptChild(QQuickItem *child)
{
    if (!child)
        return;
    m_child = child;
    m_matrixTransform->appendToItem(child);
    m_childConnections.append(connect(child, &QQuickItem::implicitWidthChanged, this, &LayoutTransformControl::relayout));
    m_childConnections.append(connect(child, &QQuickItem::implicitHeightChanged, this, &LayoutTransformControl::relayout));
    relayout();
}

void LayoutTransformControl::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void LayoutTransformControl::relayout()
{
    // Setting the implicit size may resize this control through a binding, which lays out again.
    if (m_laying)
        return;
    m_laying = true;
    const QSizeF desired = m_child ? QSizeF(m_child->implicitWidth(), m_child->implicitHeight()) : QSizeF(0, 0);
    if (!m_child || !m_hasTransform) {
        setImplicitSize(desired.width(), desired.height());
        if (m_child) {
            m_child->setPosition(QPointF(0, 0));
            m_child->setSize(size());
        }
        m_laying = false;
        return;
    }
    // With a scale of 2, a child that wants 100 by 50 makes the control ask for 200 by 100; given
    // exactly that, arrange() returns 100 by 50 at (0, 0).
    const QSizeF asked = m_geometry.desiredSize(desired);
    setImplicitSize(std::isfinite(asked.width()) ? asked.width() : 0, std::isfinite(asked.height()) ? asked.height() : 0);
    const QRectF rect = m_geometry.arrange(size(), desired);
    // A rectangle with an infinite or NaN part is dropped, and the child keeps its last position
    // and size.
    if (std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height())) {
        m_child->setPosition(rect.topLeft());
        m_child->setSize(rect.size());
    }
    m_laying = false;
}

} // namespace Tavrel::Ui::Views::Controls
