/*
 * Checks how a LayoutTransformControl sizes and places its one child when it is scaled, turned or
 * left alone. Each test gets a small QML scene in a window, sets a transform and reads the
 * implicit size, which is what the control asks of its parent. It then gives the control a size
 * and compares two rectangles: the child's own, before the transform, and the one it is drawn in.
 */
#include "Ui/Views/Controls/LayoutTransformControl.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::LayoutTransformControl;

// The control with a child of natural size 100 × 50, in a window of its own.
class TransformScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the component is given its text, since the import of Tavrel.Ui is resolved
        // while that is compiled.
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import Tavrel.Ui
Item {
    width: 400
    height: 300
    LayoutTransformControl {
        objectName: "control"
        Item { objectName: "child"; implicitWidth: 100; implicitHeight: 50 }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/tests/TransformScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_NE(m_root, nullptr) << component.errorString().toStdString();
        m_window.resize(400, 300);
        // This only places the item in the window. m_root still owns it.
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
        m_control = qobject_cast<LayoutTransformControl *>(findItem(m_root.get(), QStringLiteral("control")));
        m_child = findItem(m_root.get(), QStringLiteral("child"));
        ASSERT_NE(m_control, nullptr);
        ASSERT_NE(m_child, nullptr);
    }

    [[nodiscard]] QRectF childRect() const { return {m_child->position(), m_child->size()}; }
    // Where the child is drawn, in the control's coordinates.
    [[nodiscard]] QRectF drawn() const
    {
        // Two opposite corners are mapped one by one, so a rotation can give a negative width or
        // height.
        return {m_child->mapToItem(m_control, QPointF(0, 0)),
                m_child->mapToItem(m_control, QPointF(m_child->width(), m_child->height()))};
    }

    QmlWarnings m_warnings;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    // Members are destroyed from the last to the first: the items go before the window and the
    // engine they live in. The two plain pointers below belong to this tree.
    std::unique_ptr<QQuickItem> m_root;
    LayoutTransformControl *m_control = nullptr;
    QQuickItem *m_child = nullptr;
};

TEST_F(TransformScene, AScaledChildTakesPartInLayoutWithItsScaledSize)
{
    m_control->setScale(2);
    EXPECT_EQ(m_control->implicitWidth(), 200);
    EXPECT_EQ(m_control->implicitHeight(), 100);

    struct Case
    {
        QSizeF size;
        QRectF child;
        QRectF drawn;
    };
    // At scale 2 a control of 300 × 200 gives its child 150 × 100. One of 100 × 60 would leave
    // only 50 × 30, less than the natural size, so the child keeps 100 × 50, is drawn 200 × 100
    // and is centred: (100 - 200) / 2 = -50 and (60 - 100) / 2 = -20.
    const std::vector<Case> cases{
        {{300, 200}, {0, 0, 150, 100}, {0, 0, 300, 200}},
        {{100, 60}, {-50, -20, 100, 50}, {-50, -20, 200, 100}},
        {{200, 100}, {0, 0, 100, 50}, {0, 0, 200, 100}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height());
        m_control->setSize(c.size);
        EXPECT_EQ(childRect(), c.child);
        EXPECT_EQ(drawn(), c.drawn);
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(TransformScene, TheSameTransformAgainIsNoChangeAndNoneIsAPlainDecorator)
{
    QSignalSpy changed(m_control, &LayoutTransformControl::layoutTransformChanged);
    m_control->setScale(2);
    m_control->setScale(2);
    EXPECT_EQ(changed.count(), 1);

    // A collapsed transform asks for nothing.
    m_control->setScale(0);
    EXPECT_EQ(m_control->implicitWidth(), 0);
    EXPECT_EQ(m_control->implicitHeight(), 0);

    m_control->resetLayoutTransform();
    EXPECT_FALSE(m_control->hasLayoutTransform());
    EXPECT_EQ(m_control->implicitWidth(), 100);
    EXPECT_EQ(m_control->implicitHeight(), 50);
    // Without a transform the child is stretched to the whole control, whatever its natural size.
    m_control->setSize(QSizeF(300, 200));
    EXPECT_EQ(childRect(), QRectF(0, 0, 300, 200));
    EXPECT_EQ(drawn(), QRectF(0, 0, 300, 200));

    // The child follows a change of its natural size.
    m_control->setScale(3);
    // The new size is passed on through the scale: 20 × 3 = 60 wide, and the unchanged 50 × 3 =
    // 150 high.
    m_child->setImplicitWidth(20);
    EXPECT_EQ(m_control->implicitWidth(), 60);
    EXPECT_EQ(m_control->implicitHeight(), 150);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(TransformScene, AQuarterTurnSwapsTheSides)
{
    QMatrix4x4 quarter;
    quarter.rotate(90, 0, 0, 1);
    m_control->setLayoutTransform(quarter);
    // The turn is computed in floating point, so the sides are compared with a tolerance.
    EXPECT_NEAR(m_control->implicitWidth(), 50, 1e-6);
    EXPECT_NEAR(m_control->implicitHeight(), 100, 1e-6);
    m_control->setSize(QSizeF(50, 100));
    // After the turn the child's top left corner is drawn at (50, 0) and its bottom right one at
    // (0, 100). That is a width of -50 until the rectangle is normalized.
    const QRectF box = drawn().normalized();
    EXPECT_NEAR(box.left(), 0, 1e-4);
    EXPECT_NEAR(box.top(), 0, 1e-4);
    EXPECT_NEAR(box.width(), 50, 1e-4);
    EXPECT_NEAR(box.height(), 100, 1e-4);
}

} // namespace
} // namespace Tavrel::Testing
