/*
 * Checks opacity fades and the slide of an item that its layout has moved. Fades are static calls
 * on an item, while the slide is switched on by an attached property in QML and read back through
 * the attached object. The layout sets the item's y directly, and the slide is a separate offset
 * that shrinks to zero, so the tests look at both.
 */
#include "Ui/Extensions/Animations.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Ui::Extensions::Animations;

// A QML scene in a window of its own: a column whose second item can be pushed down by the first.
class AnimatedScene
{
public:
    // Builds the scene from inline QML. If that fails, the window stays hidden and error() keeps
    // the reason for the tests' messages.
    AnimatedScene()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        // The URL only gives the inline source a name, for messages and for resolving relative
        // paths.
        component.setData(R"(
import QtQuick
import Tavrel.Ui
Column {
    width: 200
    Rectangle { objectName: "first"; width: 200; height: 20; color: "red" }
    Rectangle { objectName: "moving"; width: 200; height: 20; color: "blue"; Animations.reposition: true }
}
)",
                          QUrl(QStringLiteral("qrc:/tests/AnimatedScene.qml")));
        m_root.reset(qobject_cast<QQuickItem *>(component.create()));
        m_error = component.errorString();
        if (!m_root)
            return;
        m_window.resize(200, 200);
        // This sets the visual parent only; m_root still owns the item.
        m_root->setParentItem(m_window.contentItem());
        m_window.show();
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const { return findItem(m_root.get(), name); }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QQmlEngine &engine() { return m_engine; }

private:
    // Members are destroyed in reverse order, so the root item goes before the window that shows
    // it and the engine that made it. Keep this order.
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
    QString m_error;
};

TEST(AnimationsTest, AFadeOnAnItemThatIsNotShownDoesNothing)
{
    QQuickItem loose;
    loose.setOpacity(0.5);
    Animations::fadeIn(&loose, 10);
    Animations::fadeOut(&loose, 10);
    EXPECT_TRUE(loose.children().isEmpty()) << "no animation was set up";
    // Longer than both fades, so one that had started would have moved the opacity away from 0.5
    // by now.
    MainWindowHarness::waitFor([] { return false; }, 60);
    EXPECT_EQ(loose.opacity(), 0.5);
}

TEST(AnimationsTest, FadesEndAtTheirTargetOpacity)
{
    QmlWarnings warnings;
    AnimatedScene scene;
    QQuickItem *item = scene.item(QStringLiteral("first"));
    ASSERT_NE(item, nullptr) << scene.error().toStdString();

    Animations::fadeOut(item, 40, QEasingCurve::OutCubic);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return item->opacity() == 0.0; }));
    // A fade that starts while another runs replaces it.
    Animations::fadeOut(item, 5000);
    // If the long fade were still running it would keep pulling the opacity towards 0.
    Animations::fadeIn(item, 40);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] {
        // The fade's helper object must be gone too, not just the opacity reached.
        return item->opacity() == 1.0 && !item->findChild<QObject *>(QStringLiteral("Tavrel.Animations.Fade"));
    }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST(AnimationsTest, ARepositionedItemSlidesFromItsOldPlace)
{
    QmlWarnings warnings;
    AnimatedScene scene;
    QQuickItem *first = scene.item(QStringLiteral("first"));
    QQuickItem *moving = scene.item(QStringLiteral("moving"));
    ASSERT_NE(moving, nullptr) << scene.error().toStdString();
    // False means that nothing is created here: the result is null unless the QML itself attached
    // the object.
    auto *animations = qobject_cast<Animations *>(qmlAttachedPropertiesObject<Animations>(moving, false));
    ASSERT_NE(animations, nullptr);
    EXPECT_TRUE(animations->reposition());
    // Watching starts after the first layout turns.
    MainWindowHarness::waitFor([] { return false; }, 50);
    EXPECT_EQ(moving->y(), 20);

    first->setHeight(120);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return moving->y() == 120; }));
    // The layout has placed it; it is still drawn near where it was and eases to its place.
    const QPointF offset = animations->repositionOffset();
    // The first item grows from 20 to 120, so y jumps from 20 to 120 and the offset starts at
    // -100. By now it may have eased part of the way, hence a range and not one value.
    EXPECT_LT(offset.y(), 0);
    EXPECT_GE(offset.y(), -100);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return animations->repositionOffset().isNull(); }));
    // Mapping to the scene includes transforms, so this shows that no shift is left in the
    // drawing.
    EXPECT_EQ(moving->mapToScene(QPointF()).y(), 120);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST(AnimationsTest, TurningRepositionOffStopsTheSlide)
{
    AnimatedScene scene;
    QQuickItem *first = scene.item(QStringLiteral("first"));
    QQuickItem *moving = scene.item(QStringLiteral("moving"));
    ASSERT_NE(moving, nullptr) << scene.error().toStdString();
    auto *animations = qobject_cast<Animations *>(qmlAttachedPropertiesObject<Animations>(moving, false));
    MainWindowHarness::waitFor([] { return false; }, 50);
    first->setHeight(220);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return moving->y() == 220; }));
    // Called during a slide of 200; the offset must vanish at once instead of running out.
    animations->setReposition(false);
    EXPECT_TRUE(animations->repositionOffset().isNull());
    // A later move must not start a new slide either.
    first->setHeight(20);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return moving->y() == 20; }));
    EXPECT_TRUE(animations->repositionOffset().isNull());
}

} // namespace
} // namespace Tavrel::Testing
