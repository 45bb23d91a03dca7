#pragma once

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QDir>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace Tavrel::Testing {

// A settings page as the settings tab shows it: the first page of a page stack laid over the program's window,
// on what the tab's content stands on, and the user's clicks on its rows.
class SettingsPageStack
{
public:
    // Opens the page file ("Profiles.qml") and waits until the page so named has slid in; false when it did not.
    bool open(QQmlEngine *engine, QQuickWindow *window, const QString &file, const QString &objectName)
    {
        m_window = window;
        QQmlComponent component(engine);
        component.setData(QStringLiteral(R"(
import QtQuick
import Tavrel.Ui
ModernPageTab {
    title: "Settings"
    initial: "%1"
    Rectangle { anchors.fill: parent; z: -1; color: Theme.tabContentBackground }
}
)")
                              .arg(Ui::Resources::moduleUrl(QStringLiteral("Views/Content/Settings/") + file).toString())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/SettingsPageScene.qml")));
        m_tab.reset(qobject_cast<Ui::Views::Controls::ModernPageTab *>(component.create()));
        EXPECT_NE(m_tab, nullptr) << component.errorString().toStdString();
        if (!m_tab)
            return false;
        QQuickItem *content = window->contentItem();
        m_tab->setParentItem(content);
        m_tab->setSize(content->size());
        // Over whatever page the window shows.
        m_tab->setZ(1000);
        return MainWindowHarness::waitFor([&] {
            QQuickItem *current = m_tab->currentPage();
            return current && current->objectName() == objectName && current->x() == 0 && current->opacity() == 1;
        });
    }

    void reset() { m_tab.reset(); }

    [[nodiscard]] Ui::Views::Controls::ModernPageTab *tab() const { return m_tab.get(); }
    [[nodiscard]] QQuickItem *page() const { return m_tab ? m_tab->currentPage() : nullptr; }

    // The page's item so named; a test failure when there is none.
    [[nodiscard]] QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = page() ? findItem(page(), name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Until the item has stood in one place for a few frames' time; false when it kept moving.
    static bool waitUntilStill(QQuickItem *item)
    {
        QPointF last(-1, -1);
        int still = 0;
        return MainWindowHarness::waitFor([&] {
            QTest::qWait(20);
            const QPointF now = item->mapToScene(QPointF(0, 0));
            still = std::exchange(last, now) == now ? still + 1 : 0;
            return still >= 3;
        });
    }

    // Scrolls the item into its page's view (the stack's own page unless another is given) and clicks its middle,
    // as the user would. Rows that just unfolded or moved slide into place: the click waits until the item is at
    // rest.
    void click(QQuickItem *target, QQuickItem *onPage = nullptr) const
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        auto *scroller = findItem(onPage ? onPage : page(), QStringLiteral("ScrollViewer"));
        ASSERT_NE(scroller, nullptr);
        ASSERT_TRUE(waitUntilStill(target));
        auto *content = scroller->property("contentItem").value<QQuickItem *>();
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max(0.0, scroller->property("contentHeight").toReal() - scroller->height());
        scroller->setProperty("contentY", std::clamp(top - scroller->height() / 3, 0.0, most));
        ASSERT_TRUE(waitUntilStill(target));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window ? m_window : target->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Where the offscreen grabs of the pages go, apart from the end-to-end run's pictures of the real program.
    [[nodiscard]] static QString grabPath(const QString &name)
    {
        const QString folder = QDir(QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots/offscreen")).absolutePath();
        QDir().mkpath(folder);
        return QDir(folder).filePath(name);
    }

private:
    std::unique_ptr<Ui::Views::Controls::ModernPageTab> m_tab;
    QQuickWindow *m_window = nullptr;
};

} // namespace Tavrel::Testing
