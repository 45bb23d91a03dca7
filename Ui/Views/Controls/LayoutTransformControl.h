#pragma once

#include "Ui/Views/Controls/LayoutTransformGeometry.h"

#include <QMatrix4x4>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Controls {

// A decorator that transforms its one child at layout time: the room it asks for (its implicit size) and the
// room the child gets follow the transformed shape, so a zoomed child gives its scroller a zoomed extent. The
// first child item is the child; its natural size is its implicit size. Without a transform the child fills the
// control and the control asks for the child's implicit size.
class LayoutTransformControl : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The transform applied at layout time (only its linear part counts); reset = none.
    Q_PROPERTY(QMatrix4x4 layoutTransform READ layoutTransform WRITE setLayoutTransform RESET resetLayoutTransform
                   NOTIFY layoutTransformChanged)
    Q_PROPERTY(bool hasLayoutTransform READ hasLayoutTransform NOTIFY layoutTransformChanged)

public:
    explicit LayoutTransformControl(QQuickItem *parent = nullptr);
    ~LayoutTransformControl() override;

    [[nodiscard]] QMatrix4x4 layoutTransform() const { return m_transform; }
    void setLayoutTransform(const QMatrix4x4 &transform);
    void resetLayoutTransform();
    [[nodiscard]] bool hasLayoutTransform() const { return m_hasTransform; }
    // Scales both axes: the reader's zoom.
    Q_INVOKABLE void setScale(qreal factor);

    [[nodiscard]] LayoutTransformGeometry geometry() const { return m_geometry; }
    [[nodiscard]] QQuickItem *child() const { return m_child; }

    // Lays the child out again now (the toolkit does it on every size change; tests call it to read the result).
    void relayout();

Q_SIGNALS:
    void layoutTransformChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    class MatrixTransform;

    void adoptChild(QQuickItem *child);
    void apply(const QMatrix4x4 &matrix, bool has);

    QMatrix4x4 m_transform;
    bool m_hasTransform = false;
    LayoutTransformGeometry m_geometry;
    QPointer<QQuickItem> m_child;
    MatrixTransform *m_matrixTransform = nullptr;
    QList<QMetaObject::Connection> m_childConnections;
    bool m_laying = false;
};

} // namespace Tavrel::Ui::Views::Controls
