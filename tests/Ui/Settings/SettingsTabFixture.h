#pragma once

#include "Shared/Services/ICustomTab.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"
#include "tests/Ui/Settings/SettingsPageStack.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QTest>

#include <memory>

namespace Tavrel::Testing {

// The host page against the fake server, with the settings or tools tab opened by its strip button.
class SettingsTabFixture : public HostTabPageFixture
{
protected:
    // Presses the strip button and waits for the tab's start page to be shown in the current tab.
    void openByButton(const QString &button, const QString &id, const QString &startPage)
    {
        click(button);
        ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab() && m_tabs->currentTab()->customTabId() == id; }))
            << tabIds().join(QLatin1Char(',')).toStdString();
        ASSERT_TRUE(spinUntil([&] { return shownItem(startPage) != nullptr; })) << startPage.toStdString();
        waitForPageSettled();
    }

    // Waits for the current tab's page to end its entrance: a page still sliding in takes no clicks.
    void waitForPageSettled()
    {
        ASSERT_TRUE(spinUntil([this] {
            QQuickItem *frame = shownItem(QStringLiteral("ContentMain"));
            return frame && !frame->property("busy").toBool();
        }));
    }

    // The visible item so named in the window, dialogs and popups included; null for none or several.
    [[nodiscard]] QQuickItem *shownItem(const QString &name) const
    {
        QQuickItem *found = nullptr;
        for (QQuickItem *candidate : findItems(window()->contentItem(), name)) {
            if (!candidate->isVisible())
                continue;
            if (found)
                return nullptr;
            found = candidate;
        }
        return found;
    }

    // The page stack of the current tab.
    [[nodiscard]] Ui::Views::Controls::ModernPageTab *pages() const
    {
        for (QQuickItem *candidate : findItems(window()->contentItem(), QStringLiteral("ContentPage"))) {
            if (candidate->isVisible())
                return qobject_cast<Ui::Views::Controls::ModernPageTab *>(candidate);
        }
        return nullptr;
    }

    [[nodiscard]] QStringList breadcrumb() const
    {
        Ui::Views::Controls::ModernPageTab *stack = pages();
        return stack ? stack->mainBreadcrumbItems()->titles() : QStringList();
    }

    // Clicks the middle of a visible item anywhere in the window.
    void clickShown(const QString &name)
    {
        QQuickItem *target = shownItem(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Saves what the window shows among the offscreen grabs under `name`.
    void saveGrab(const QString &name)
    {
        const QString path = SettingsPageStack::grabPath(name);
        waitForPageSettled();
        // No row under the pointer.
        QTest::mouseMove(window(), QPoint(4, window()->height() - 4));
        QCoreApplication::processEvents();
        ASSERT_TRUE(saveScreenshot(window(), path));
        EXPECT_TRUE(looksDrawn(path)) << path.toStdString();
    }
};

} // namespace Tavrel::Testing
