#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Views/Controls/ModernTab.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Tabs/StandInTabs.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QQmlProperty>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Tavrel::Testing {
namespace {

// A tab view made from markup, shown in the program's window over whatever page it shows.
class ModernTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.start());
        runTask(Shared::Services::Service::initServices());
    }

    QQuickItem *create(const QByteArray &markup)
    {
        QQmlComponent component(m_harness.engine());
        component.setData("import QtQuick\nimport Tavrel.Ui\n" + markup, QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("View.qml"))));
        QObject *made = component.create();
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        m_view.reset(qobject_cast<QQuickItem *>(made));
        if (m_view)
            m_view->setParentItem(m_harness.window()->contentItem());
        return m_view.get();
    }

    // Where the item sits in the view, once the view has been laid out.
    [[nodiscard]] QRectF placed(const QString &name) const
    {
        QQuickItem *found = findItem(m_view.get(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        if (!found)
            return {};
        return found->mapRectToItem(m_view.get(), QRectF(0, 0, found->width(), found->height()));
    }

    // The strip's buttons in the order they are drawn from left to right.
    [[nodiscard]] QStringList headersLeftToRight() const
    {
        QList<QQuickItem *> buttons = findItems(m_view.get(), QStringLiteral("TabButton"));
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF(0, 0)).x() < b->mapToScene(QPointF(0, 0)).x();
        });
        QStringList headers;
        for (QQuickItem *button : std::as_const(buttons))
            headers.append(button->property("text").toString());
        return headers;
    }

    // The strip has placed its `count` tabs side by side.
    [[nodiscard]] bool tabsLaidOut(int count) const
    {
        return spinUntil([this, count] {
            QList<QQuickItem *> buttons = findItems(m_view.get(), QStringLiteral("TabButton"));
            if (buttons.size() != count)
                return false;
            std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
            for (int i = 1; i < buttons.size(); ++i) {
                if (buttons[i - 1]->width() <= 0 || buttons[i]->x() < buttons[i - 1]->x() + buttons[i - 1]->width())
                    return false;
            }
            return true;
        });
    }

    // The library, settings and tools tabs, the library selected, in a tab view of that width, laid out.
    QQuickItem *showThreeTabs(int width)
    {
        auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
        tabs->openTab(Shared::Models::Tab::Archives);
        tabs->openTab(Shared::Models::Tab::Settings, false);
        tabs->openTab(Shared::Models::Tab::Tools, false);
        QQuickItem *view = create("ModernTabView { width: " + QByteArray::number(width) + "; height: 300 }");
        EXPECT_TRUE(view && tabsLaidOut(3));
        return view;
    }

    // The list in the strip that scrolls the tabs.
    [[nodiscard]] QQuickItem *tabList() const
    {
        QQuickItem *bar = findItem(m_view.get(), QStringLiteral("TabList"));
        return bar ? bar->property("contentItem").value<QQuickItem *>() : nullptr;
    }

    [[nodiscard]] QQuickItem *tabButton(const QString &header) const
    {
        return findItemWhere(m_view.get(), [&header](QQuickItem *item) {
            return item->objectName() == QLatin1String("TabButton") && item->property("text").toString() == header;
        });
    }

    [[nodiscard]] static QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Presses at `from` and moves the pointer to `to` in small steps, as a hand does, leaving it held down.
    void pressAndMove(QPoint from, QPoint to) const
    {
        QTest::mousePress(m_harness.window(), Qt::LeftButton, Qt::NoModifier, from);
        const int steps = std::max(1, std::abs(to.x() - from.x()) / 4);
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(m_harness.window(), from + (to - from) * step / steps);
    }

    // The tabs service's tabs, by header, in its order.
    [[nodiscard]] static QStringList headers(const Shared::Services::TabsService &tabs)
    {
        QStringList result;
        for (const auto &tab : tabs.tabItems()) {
            const auto *shown = dynamic_cast<const Ui::Views::Controls::ModernTab *>(tab.get());
            result.append(shown ? shown->header() : QString());
        }
        return result;
    }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<QQuickItem> m_view;
};

TEST_F(ModernTabViewTest, PaneFlagClosesOnlyBelowTheWideLayout)
{
    for (const auto &[width, open] : {std::pair{887, false}, std::pair{888, true}, std::pair{400, false}}) {
        QQuickItem *view = create("ModernTabView { width: " + QByteArray::number(width) + "; height: 300 }");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return view->property("isPaneOpen").toBool() == open; }, std::chrono::seconds(2)))
            << "width " << width;
        // It was settled at load and stays so.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->property("isPaneOpen").toBool(), open) << "width " << width;
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(ModernTabViewTest, StripSlotsFollowTheTabsAndEndAtTheRight)
{
    Shared::Services::Service::resolve<Shared::Services::TabsService>()->openTab(Shared::Models::Tab::Archives);
    QQuickItem *view = create(R"(
ModernTabView {
    width: 1000; height: 300
    stripHeader: Rectangle { objectName: "Header"; implicitWidth: 10; implicitHeight: 10 }
    fakeTabStripFooter: Rectangle { objectName: "Fake"; implicitWidth: 30; implicitHeight: 10 }
    tabTools: Rectangle { objectName: "Tools"; implicitWidth: 40; implicitHeight: 10 }
    extraFooter: Rectangle { objectName: "Extra"; implicitWidth: 50; implicitHeight: 10 }
}
)");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return findItem(view, QStringLiteral("TabButton")) && placed(QStringLiteral("TabList")).width() > 0; }));
    ASSERT_TRUE(spinUntil([&] { return qFuzzyCompare(placed(QStringLiteral("Extra")).right(), 1000.0); }))
        << placed(QStringLiteral("Extra")).right();

    const QRectF header = placed(QStringLiteral("Header"));
    const QRectF tabs = placed(QStringLiteral("TabList"));
    const QRectF separator = placed(QStringLiteral("FooterSeparator"));
    const QRectF fake = placed(QStringLiteral("Fake"));
    const QRectF tools = placed(QStringLiteral("Tools"));
    const QRectF extraSeparator = placed(QStringLiteral("ExtraFooterSeparator"));
    const QRectF extra = placed(QStringLiteral("Extra"));

    EXPECT_DOUBLE_EQ(header.left(), 0);
    EXPECT_DOUBLE_EQ(tabs.left(), header.right() + 3) << "the strip's header keeps 3 to its right";
    EXPECT_DOUBLE_EQ(separator.left(), tabs.right() + 3);
    EXPECT_EQ(separator.size(), QSizeF(1, 16));
    EXPECT_DOUBLE_EQ(fake.left(), separator.right() + 3);
    EXPECT_LT(fake.right(), tools.left()) << "free space lies between the two groups";
    EXPECT_DOUBLE_EQ(extraSeparator.left(), tools.right() + 3);
    EXPECT_EQ(extraSeparator.size(), QSizeF(1, 16));
    for (const char *divider : {"FooterSeparator", "ExtraFooterSeparator"})
        EXPECT_EQ(findItem(view, QString::fromLatin1(divider))->property("color").value<QColor>(),
                  themeColor(m_harness.engine(), "dividerStrokeColorDefault"))
            << divider;
    EXPECT_DOUBLE_EQ(extra.left(), extraSeparator.right() + 3);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The tab's colours for each state it can be in; selected outranks the pointer, pressed outranks over.
TEST_F(ModernTabViewTest, EachTabStateHasItsColours)
{
    QQuickItem *view = create("ModernTabView { width: 600; height: 300 }");
    ASSERT_NE(view, nullptr);
    QQmlEngine *engine = m_harness.engine();
    const auto colour = [engine](const char *name) { return themeColor(engine, name); };
    const struct
    {
        const char *state;
        bool selected, hovered, pressed;
        // The border above its bottom edge, and that edge.
        const char *background, *border, *borderBottom, *foreground;
    } cases[] = {
        {"at rest", false, false, false, "subtleFillColorTransparent", "controlElevationBorder",
         "controlElevationBorderBottom", "textFillColorSecondary"},
        {"under the pointer", false, true, false, "controlAltFillColorTertiary", "controlElevationBorder",
         "controlElevationBorderBottom", "textFillColorSecondary"},
        // The pressed state sets no foreground: the pointer-over one stays.
        {"pressed", false, true, true, "controlAltFillColorQuarternary", "controlStrokeColorDefault",
         "controlStrokeColorDefault", "textFillColorSecondary"},
        {"selected", true, false, false, "controlFillColorDefault", "accentFillColorTertiary",
         "accentFillColorTertiary", "textFillColorPrimary"},
        {"selected under the pointer", true, true, false, "controlFillColorSecondary", "accentFillColorTertiary",
         "accentFillColorTertiary", "textFillColorSecondary"},
        {"selected and pressed", true, true, true, "controlFillColorTertiary", "accentFillColorTertiary",
         "accentFillColorTertiary", "textFillColorTertiary"},
    };
    for (const char *theme : {"light", "dark"}) {
        Shared::Services::Service::resolve<Shared::Services::SettingsService>()->setTheme(
            qstrcmp(theme, "dark") == 0 ? Shared::Models::AppTheme::Dark : Shared::Models::AppTheme::Light);
        ASSERT_TRUE(spinUntil([&] { return Testing::theme(engine)->property("dark").toBool() == (qstrcmp(theme, "dark") == 0); }));
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(theme) + ", " + c.state);
            for (const auto &[function, key] : {std::pair{"tabBackground", c.background},
                                                std::pair{"tabBorder", c.border},
                                                std::pair{"tabBorderBottom", c.borderBottom},
                                                std::pair{"tabForeground", c.foreground}}) {
                QVariant result;
                ASSERT_TRUE(QMetaObject::invokeMethod(view, function, Q_RETURN_ARG(QVariant, result),
                                                      Q_ARG(bool, c.selected), Q_ARG(bool, c.hovered),
                                                      Q_ARG(bool, c.pressed)));
                EXPECT_EQ(result.value<QColor>(), colour(key)) << function << " should be " << key;
            }
        }
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The box a tab and a label are drawn in: its edge is one colour above the bottom row and another along it,
// neither showing through the other nor through the fill, even where they are translucent.
TEST_F(ModernTabViewTest, AnElevationBoxDrawsItsBottomEdgeInItsOwnColour)
{
    QQuickItem *view = create("Rectangle { width: 80; height: 40; color: \"black\"\n"
                              "    ElevationBox { objectName: \"Box\"; x: 10; y: 10; width: 60; height: 20; radius: 4\n"
                              "        color: \"#8000ff00\"; borderColor: \"#80ff0000\"; borderBottomColor: \"#800000ff\" } }");
    ASSERT_NE(view, nullptr);
    QImage grab;
    ASSERT_TRUE(spinUntil([&] {
        grab = m_harness.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
        return !grab.isNull() && grab.pixelColor(40, 20).green() > 100;
    }));
    const auto near = [](QColor seen, QColor wanted) {
        return std::abs(seen.red() - wanted.red()) <= 3 && std::abs(seen.green() - wanted.green()) <= 3
            && std::abs(seen.blue() - wanted.blue()) <= 3;
    };
    const struct
    {
        const char *where;
        QPoint at;
        QColor colour;
    } cases[] = {
        {"the fill", QPoint(40, 20), QColor(0, 128, 0)},
        {"the top edge", QPoint(40, 10), QColor(128, 0, 0)},
        {"the left edge", QPoint(10, 20), QColor(128, 0, 0)},
        {"the right edge", QPoint(69, 20), QColor(128, 0, 0)},
        {"the bottom edge", QPoint(40, 29), QColor(0, 0, 128)},
        {"below the box", QPoint(40, 30), QColor(0, 0, 0)},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(near(grab.pixelColor(c.at), c.colour))
            << c.where << ": " << grab.pixelColor(c.at).name().toStdString() << ", not " << c.colour.name().toStdString();
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A tab as the strip draws it: a hairline border rounded as the overlays, the header's padding and type, and the
// selected tab in the selected colours; another tab held down turns to the pressed colours, its fill easing in
// over 83 ms.
TEST_F(ModernTabViewTest, ATabHasItsBorderPaddingAndTransitionAndShowsAPress)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    tabs->openTab(Shared::Models::Tab::Archives);
    tabs->openTab(Shared::Models::Tab::Settings, false);
    tabs->setCurrentIndex(0);
    QQuickItem *view = create("ModernTabView { width: 800; height: 300 }");
    ASSERT_NE(view, nullptr);
    QQmlEngine *engine = m_harness.engine();
    QList<QQuickItem *> buttons;
    ASSERT_TRUE(spinUntil([&] {
        buttons = findItems(view, QStringLiteral("TabButton"));
        return buttons.size() == 2 && buttons[1]->width() > 0;
    }));
    QQuickItem *selected = buttons[0]->property("selected").toBool() ? buttons[0] : buttons[1];
    QQuickItem *other = selected == buttons[0] ? buttons[1] : buttons[0];
    auto *border = findItem(selected, QStringLiteral("TabContainerBorder"));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->property("radius").toInt(), 8);
    EXPECT_EQ(border->property("borderWidth").toInt(), 1);
    EXPECT_EQ(border->property("borderColor").value<QColor>(),
              themeColor(engine, "accentFillColorTertiary"));
    EXPECT_EQ(border->property("borderBottomColor").value<QColor>(),
              themeColor(engine, "accentFillColorTertiary"));
    EXPECT_TRUE(spinUntil([&] {
        return border->property("color").value<QColor>() == themeColor(engine, "controlFillColorDefault");
    }));
    // 8, 3, 4, 3 inside the 1 of the border.
    EXPECT_EQ(selected->property("leftPadding").toInt(), 9);
    EXPECT_EQ(selected->property("topPadding").toInt(), 4);
    EXPECT_EQ(selected->property("rightPadding").toInt(), 5);
    EXPECT_EQ(selected->property("bottomPadding").toInt(), 4);
    QQuickItem *header = findItem(selected, QStringLiteral("TabHeader"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(QQmlProperty::read(header, QStringLiteral("font.pixelSize")).toInt(), 12);
    EXPECT_EQ(header->property("color").value<QColor>(), themeColor(engine, "textFillColorPrimary"));

    // Held down (as a press holds it), the other tab takes the pressed colours.
    other->setProperty("down", true);
    QQuickItem *otherBorder = findItem(other, QStringLiteral("TabContainerBorder"));
    EXPECT_TRUE(spinUntil([&] {
        return otherBorder->property("color").value<QColor>() == themeColor(engine, "controlAltFillColorQuarternary");
    })) << otherBorder->property("color").value<QColor>().name(QColor::HexArgb).toStdString();
    EXPECT_EQ(otherBorder->property("borderColor").value<QColor>(),
              themeColor(engine, "controlStrokeColorDefault"));
    EXPECT_EQ(otherBorder->property("borderBottomColor").value<QColor>(),
              themeColor(engine, "controlStrokeColorDefault"));
    EXPECT_EQ(findItem(other, QStringLiteral("TabHeader"))->property("color").value<QColor>(),
              themeColor(engine, "textFillColorSecondary"));
    // It eased into that fill; the toolkit makes the easing when it is first wanted.
    QObject *behavior = nullptr;
    for (QObject *child : otherBorder->children()) {
        if (child->inherits("QQuickBehavior"))
            behavior = child;
    }
    ASSERT_NE(behavior, nullptr);
    auto *transition = qvariant_cast<QObject *>(behavior->property("animation"));
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->property("duration").toInt(), 83);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Tabs wider than the strip get a scroll button at either end, which repeats while held (first after 50 ms,
// then every 100 ms) and moves the tabs; tabs that fit show none.
TEST_F(ModernTabViewTest, ScrollButtonsShowWhileTheTabsOverflowAndMoveThem)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    tabs->openTab(Shared::Models::Tab::Archives);
    tabs->openTab(Shared::Models::Tab::Settings, false);
    tabs->openTab(Shared::Models::Tab::Tools, false);
    for (const auto &[width, overflowing] : {std::pair{1000, false}, std::pair{260, true}}) {
        SCOPED_TRACE(width);
        QQuickItem *view = create("ModernTabView { width: " + QByteArray::number(width) + "; height: 300 }");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(spinUntil([&] { return findItems(view, QStringLiteral("TabButton")).size() == 3; }));
        QQuickItem *decrease = findItem(view, QStringLiteral("ScrollDecreaseButton"));
        QQuickItem *increase = findItem(view, QStringLiteral("ScrollIncreaseButton"));
        ASSERT_TRUE(decrease && increase);
        EXPECT_TRUE(spinUntil([&] { return increase->isVisible() == overflowing && decrease->isVisible() == overflowing; }));
        for (QQuickItem *button : {decrease, increase}) {
            EXPECT_TRUE(button->property("autoRepeat").toBool());
            EXPECT_EQ(button->property("autoRepeatDelay").toInt(), 50);
            EXPECT_EQ(button->property("autoRepeatInterval").toInt(), 100);
            EXPECT_FALSE(button->property("activeFocusOnTab").toBool());
        }
        EXPECT_EQ(decrease->property("glyph").toInt(), 0xEDD9);
        EXPECT_EQ(increase->property("glyph").toInt(), 0xEDDA);
        if (!overflowing)
            continue;
        QQuickItem *list = tabList();
        ASSERT_NE(list, nullptr);
        // The tabs lie between the two buttons.
        EXPECT_GE(placed(QStringLiteral("TabList")).left(), placed(QStringLiteral("ScrollDecreaseButton")).right());
        EXPECT_LE(placed(QStringLiteral("TabList")).right(), placed(QStringLiteral("ScrollIncreaseButton")).left());
        ASSERT_GT(list->property("contentWidth").toDouble() - list->width(), 50);
        QMetaObject::invokeMethod(decrease, "clicked");
        QMetaObject::invokeMethod(decrease, "clicked");
        EXPECT_DOUBLE_EQ(list->property("contentX").toDouble(), 0) << "not before the first tab";
        QMetaObject::invokeMethod(increase, "clicked");
        EXPECT_DOUBLE_EQ(list->property("contentX").toDouble(), 50);
        for (int i = 0; i < 10; ++i)
            QMetaObject::invokeMethod(increase, "clicked");
        // The list knows its whole width once it has laid out its last tab.
        EXPECT_DOUBLE_EQ(list->property("contentX").toDouble(), list->property("contentWidth").toDouble() - list->width())
            << "not past the last tab";
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A tab pressed and dragged along the strip takes the place its middle reaches, drawn over the others while it
// goes; the order is the tabs service's, and the selected tab stays selected wherever it lands. A press that
// moves less than a drag is a click: it selects and moves nothing.
TEST_F(ModernTabViewTest, ADraggedTabMovesAlongTheStripAndAClickStillSelects)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    QQuickItem *view = showThreeTabs(800);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(tabs->currentIndex(), 0);
    const QStringList start = headersLeftToRight();
    ASSERT_EQ(start, headers(*tabs));
    const std::shared_ptr<Shared::Services::ICustomTab> selected = tabs->currentTab();
    ASSERT_NE(selected, nullptr);

    // The last tab, dragged to the strip's left end: past the middle of both others.
    QQuickItem *dragged = tabButton(start.at(2));
    QQuickItem *first = tabButton(start.at(0));
    const QPoint leftEnd(first->mapToScene(QPointF(4, 0)).toPoint().x(), centreOf(dragged).y());
    pressAndMove(centreOf(dragged), leftEnd);
    EXPECT_TRUE(dragged->property("dragging").toBool());
    EXPECT_FALSE(first->property("dragging").toBool());
    EXPECT_DOUBLE_EQ(dragged->opacity(), 1.0);
    for (const QString &header : {start.at(0), start.at(1)})
        EXPECT_GT(dragged->z(), tabButton(header)->z()) << "drawn over " << header.toStdString();
    // It has landed already, while still held.
    EXPECT_EQ(headers(*tabs), (QStringList{start.at(2), start.at(0), start.at(1)}));
    QTest::mouseRelease(m_harness.window(), Qt::LeftButton, Qt::NoModifier, leftEnd);
    EXPECT_FALSE(dragged->property("dragging").toBool());
    EXPECT_EQ(tabs->currentTab(), selected) << "a drag selects nothing";
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(spinUntil([&] { return headersLeftToRight() == QStringList{start.at(2), start.at(0), start.at(1)}; }))
        << headersLeftToRight().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(tabButton(start.at(0))->property("selected").toBool());
    EXPECT_FALSE(dragged->property("selected").toBool());
    EXPECT_EQ(dragged->property("index").toInt(), 0);

    // Pressed with a tremble short of a drag, a tab is clicked: selected, and left where it is.
    const QStringList order = headers(*tabs);
    QQuickItem *clicked = tabButton(start.at(1));
    const QPoint at = centreOf(clicked);
    pressAndMove(at, at + QPoint(3, 0));
    EXPECT_FALSE(clicked->property("dragging").toBool());
    QTest::mouseRelease(m_harness.window(), Qt::LeftButton, Qt::NoModifier, at + QPoint(3, 0));
    EXPECT_EQ(headers(*tabs), order);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_TRUE(clicked->property("selected").toBool());

    // A view that does not let its tabs be reordered moves none.
    view->setProperty("canReorderTabs", false);
    QQuickItem *last = tabButton(order.at(2));
    const QPoint lastAt = centreOf(last);
    pressAndMove(lastAt, leftEnd);
    EXPECT_FALSE(last->property("dragging").toBool());
    QTest::mouseRelease(m_harness.window(), Qt::LeftButton, Qt::NoModifier, leftEnd);
    EXPECT_EQ(headers(*tabs), order);

    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// In a strip too narrow for its tabs, a tab held near an end scrolls the tabs there and can be dropped behind
// the last of them.
TEST_F(ModernTabViewTest, ADraggedTabHeldNearAnEndScrollsTheStrip)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    QQuickItem *view = showThreeTabs(260);
    ASSERT_NE(view, nullptr);
    QQuickItem *increase = findItem(view, QStringLiteral("ScrollIncreaseButton"));
    ASSERT_TRUE(spinUntil([&] { return increase->isVisible(); }));
    QQuickItem *list = tabList();
    ASSERT_NE(list, nullptr);
    ASSERT_DOUBLE_EQ(list->property("contentX").toDouble(), 0);
    const QStringList start = headers(*tabs);

    QQuickItem *dragged = tabButton(start.at(0));
    ASSERT_NE(dragged, nullptr);
    const QPoint nearTheEnd(static_cast<int>(list->mapToScene(QPointF(list->width() - 4, 0)).x()), centreOf(dragged).y());
    pressAndMove(centreOf(dragged), nearTheEnd);
    EXPECT_TRUE(dragged->property("dragging").toBool());
    const auto scrolledToTheEnd = [&] {
        return list->property("contentX").toDouble() >= list->property("contentWidth").toDouble() - list->width() - 0.5;
    };
    EXPECT_TRUE(spinUntil(scrolledToTheEnd)) << list->property("contentX").toDouble();
    EXPECT_TRUE(spinUntil([&] { return headers(*tabs).last() == start.at(0); }))
        << headers(*tabs).join(QLatin1Char(' ')).toStdString();
    QTest::mouseRelease(m_harness.window(), Qt::LeftButton, Qt::NoModifier, nearTheEnd);
    EXPECT_EQ(headers(*tabs), (QStringList{start.at(1), start.at(2), start.at(0)}));
    EXPECT_FALSE(dragged->property("dragging").toBool());
    EXPECT_EQ(tabs->currentIndex(), 2) << "the selected tab went along";
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The list does not flick under a mouse, which drags tabs; a wheel, a finger and a pen scroll the tabs along and
// move none.
TEST_F(ModernTabViewTest, AWheelOrAFingerScrollsTheTabsAndMovesNone)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    QQuickItem *view = showThreeTabs(260);
    ASSERT_NE(view, nullptr);
    QQuickItem *list = tabList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->property("contentWidth").toDouble() > list->width() + 50; }));
    const QStringList order = headers(*tabs);
    const QPoint inTheList = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    const auto contentX = [list] { return list->property("contentX").toDouble(); };

    // A notch down moves the tabs as a press of the right scroll button does; a notch up back.
    for (const auto &[angle, after] : {std::pair{-120, 50.0}, std::pair{120, 0.0}}) {
        QWheelEvent wheel(inTheList, m_harness.window()->mapToGlobal(inTheList), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_harness.window(), &wheel);
        EXPECT_DOUBLE_EQ(contentX(), after) << "a notch of " << angle;
    }

    static QPointingDevice *const finger = QTest::createTouchDevice();
    const QPoint start = inTheList + QPoint(40, 0);
    QTest::touchEvent(m_harness.window(), finger).press(0, start);
    for (int step = 1; step <= 20; ++step)
        QTest::touchEvent(m_harness.window(), finger).move(0, start - QPoint(step * 4, 0));
    QTest::touchEvent(m_harness.window(), finger).release(0, start - QPoint(80, 0));
    EXPECT_GT(contentX(), 40) << "the finger pulled the tabs along";
    EXPECT_EQ(headers(*tabs), order);
    for (QQuickItem *button : findItems(view, QStringLiteral("TabButton")))
        EXPECT_FALSE(button->property("dragging").toBool());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The tab view's padding lies around the tabs inside the strip, as the host page's 8 above and below: the
// tabs float 8 below the top and 8 above the content, the footer's buttons are centred on them, and the content
// reaches the view's bottom. The tabs start at the list's left edge and stand side by side.
TEST_F(ModernTabViewTest, ThePaddingLiesAroundTheTabsInsideTheStrip)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    tabs->openTab(Shared::Models::Tab::Archives);
    tabs->openTab(Shared::Models::Tab::Settings, false);
    QQuickItem *view = create(R"(
ModernTabView {
    width: 800; height: 300
    topPadding: 8; bottomPadding: 8
    extraFooter: Row { StripButton { objectName: "Probe"; glyph: 0xE115 } }
}
)");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(tabsLaidOut(2));
    ASSERT_TRUE(spinUntil([&] { return placed(QStringLiteral("Probe")).height() > 0; }));
    const QStringList order = headersLeftToRight();
    QQuickItem *firstButton = tabButton(order.at(0));
    QQuickItem *secondButton = tabButton(order.at(1));
    const QRectF tab = firstButton->mapRectToItem(view, QRectF(0, 0, firstButton->width(), firstButton->height()));
    const QRectF next = secondButton->mapRectToItem(view, QRectF(0, 0, secondButton->width(), secondButton->height()));
    EXPECT_DOUBLE_EQ(tab.left(), placed(QStringLiteral("TabList")).left());
    EXPECT_DOUBLE_EQ(next.left(), tab.right());
    EXPECT_DOUBLE_EQ(next.top(), tab.top());
    EXPECT_DOUBLE_EQ(placed(QStringLiteral("TabStrip")).top(), 0);
    EXPECT_DOUBLE_EQ(placed(QStringLiteral("TabStrip")).height(), 48);
    EXPECT_DOUBLE_EQ(tab.top(), 8);
    EXPECT_DOUBLE_EQ(tab.bottom(), 40);
    EXPECT_DOUBLE_EQ(placed(QStringLiteral("Probe")).center().y(), tab.center().y());
    EXPECT_DOUBLE_EQ(placed(QStringLiteral("TabContent")).top(), 48);
    EXPECT_DOUBLE_EQ(placed(QStringLiteral("TabContent")).bottom(), 300);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// The Tab key stops once in the strip, on the selected tab, and leaves it with the next press; the other tabs
// and the close buttons are no stop.
TEST_F(ModernTabViewTest, TheTabKeyStopsOnceInTheStrip)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    tabs->openTab(Shared::Models::Tab::Archives, false);
    tabs->openTab(Shared::Models::Tab::Settings);
    tabs->openTab(Shared::Models::Tab::Tools, false);
    QQuickItem *view = create(R"(import QtQuick.Controls
Item {
    width: 800; height: 300
    Button { objectName: "Before"; text: "Before" }
    ModernTabView { y: 40; width: 800; height: 200 }
}
)");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(tabsLaidOut(3));
    ASSERT_TRUE(spinUntil([&] { return tabs->currentIndex() == 1; }));
    QQuickWindow *window = m_harness.window();
    findItem(view, QStringLiteral("Before"))->forceActiveFocus();
    ASSERT_EQ(window->activeFocusItem(), findItem(view, QStringLiteral("Before")));
    const auto focused = [window] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };

    QTest::keyClick(window, Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("TabButton"));
    EXPECT_TRUE(window->activeFocusItem()->property("selected").toBool());
    // On to the selected tab's content, whatever that holds first.
    QTest::keyClick(window, Qt::Key_Tab);
    QQuickItem *strip = findItem(view, QStringLiteral("TabStrip"));
    ASSERT_NE(window->activeFocusItem(), nullptr);
    EXPECT_FALSE(strip->isAncestorOf(window->activeFocusItem())) << focused().toStdString();
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), QStringLiteral("TabButton"));
    EXPECT_TRUE(window->activeFocusItem()->property("selected").toBool());
    QTest::keyClick(window, Qt::Key_Backtab);
    EXPECT_EQ(focused(), QStringLiteral("Before"));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Inside a tab's padding: its icon (16 at most, 10 before the header) only when it has one, no room for one
// otherwise; the header takes the rest, and the close button sits at the right, 4 after the header.
TEST_F(ModernTabViewTest, ATabMakesRoomForAnIconOnlyWhenItHasOne)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    // The program's own tabs all have an icon.
    tabs->remapTabToType<StandInBookmarksTab>(Shared::Models::Tab::Bookmarks);
    tabs->openTab(Shared::Models::Tab::Archives);
    tabs->openTab(Shared::Models::Tab::Bookmarks, false);
    QQuickItem *view = create("ModernTabView { width: 800; height: 300 }");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(tabsLaidOut(2));
    const auto inside = [](QQuickItem *tab, const char *name) {
        QQuickItem *part = findItem(tab, QString::fromLatin1(name));
        return part ? part->mapRectToItem(tab, QRectF(0, 0, part->width(), part->height())) : QRectF();
    };
    const struct
    {
        const char *tab;
        bool icon;
        double headerLeft;
    } cases[] = {
        {"Archives", true, 9 + 16 + 10},
        {"Bookmarks", false, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tab);
        QQuickItem *tab = tabButton(QString::fromLatin1(c.tab));
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(findItem(tab, QStringLiteral("TabIcon"))->isVisible(), c.icon);
        if (c.icon) {
            EXPECT_DOUBLE_EQ(inside(tab, "TabIcon").left(), 9);
            EXPECT_LE(inside(tab, "TabIcon").width(), 16);
        }
        EXPECT_DOUBLE_EQ(inside(tab, "TabHeader").left(), c.headerLeft);
        QQuickItem *close = findItem(tab, QStringLiteral("CloseTabButton"));
        if (close->isVisible()) {
            EXPECT_DOUBLE_EQ(inside(tab, "CloseTabButton").right(), tab->width() - 5);
            EXPECT_DOUBLE_EQ(inside(tab, "CloseTabButton").left(), inside(tab, "TabHeader").right() + 4);
        }
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// Tabs opened and closed in every place keep the strip's list on the current tab without a binding loop
// between the list, the bar and the service.
TEST_F(ModernTabViewTest, OpeningAndClosingTabsKeepsTheStripOnTheCurrentTab)
{
    auto tabs = Shared::Services::Service::resolve<Shared::Services::TabsService>();
    QQuickItem *view = showThreeTabs(800);
    ASSERT_NE(view, nullptr);
    QQuickItem *list = tabList();
    ASSERT_NE(list, nullptr);
    auto settled = [&] {
        return spinUntil([&] { return list->property("currentIndex").toInt() == tabs->currentIndex(); });
    };
    using Shared::Models::Tab;
    // Opened at the end and selected, then closed while current, with no tab selected after it (as a reader's
    // tab is closed) or with its neighbour selected.
    for (const bool neighbourSelected : {false, true, false}) {
        tabs->openTab(neighbourSelected ? Tab::SearchResults : Tab::Bookmarks);
        ASSERT_TRUE(spinUntil([&] { return tabs->tabItems().size() == 4 && tabs->currentIndex() == 3; }));
        ASSERT_TRUE(settled());
        tabs->closeTabAt(3);
        if (neighbourSelected)
            tabs->setCurrentIndex(2);
        ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 3; }));
        spinUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(settled());
    // The current tab closed in the middle, and the first one selected while the last closes.
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(settled());
    tabs->closeTabAt(1);
    tabs->setCurrentIndex(1);
    ASSERT_TRUE(settled());
    tabs->openTab(Tab::Bookmarks);
    ASSERT_TRUE(spinUntil([&] { return tabs->currentIndex() == 2; }));
    tabs->setCurrentIndex(0);
    tabs->closeTabAt(2);
    ASSERT_TRUE(settled());
    tabs->closeAllTabs();
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() == 0; }));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// A glyph button shown in the strip's footer is 34 by 32 with no padding and the overlay's corners, its glyph
// at most 16 square.
TEST_F(ModernTabViewTest, FooterButtonsHaveTheStripsMeasures)
{
    QQuickItem *view = create(R"(
ModernTabView {
    width: 800; height: 300
    extraFooter: Row { StripButton { objectName: "Probe"; glyph: 0xE115 } }
}
)");
    ASSERT_NE(view, nullptr);
    QQuickItem *button = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (button = findItem(view, QStringLiteral("Probe"))) && button->width() > 0; }));
    EXPECT_EQ(button->width(), 34);
    EXPECT_EQ(button->height(), 32);
    EXPECT_EQ(button->property("padding").toInt(), 0);
    EXPECT_EQ(button->property("background").value<QQuickItem *>()->property("radius").toInt(), 8);
    QQuickItem *content = button->property("contentItem").value<QQuickItem *>();
    ASSERT_NE(content, nullptr);
    EXPECT_LE(content->implicitWidth(), 16);
    EXPECT_LE(content->implicitHeight(), 16);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
