#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/ViewModels/LoadingPageViewModel.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace Tavrel::Testing {

// The program's window on its first start: the loading page has initialised the services (the platform's maps
// among them) and, without a profile, moved on to the first-run page. Tests begin after that pass, so it cannot
// undo what they set. The system launcher is replaced by a list of the addresses it was handed.
class PlatformWindowFixture : public ::testing::Test
{
protected:
    // What a dialog request answered, filled in when its task ends.
    struct Outcome
    {
        bool done = false;
        std::optional<Shared::Models::IDialogResult> result;
        std::exception_ptr error;
    };

    void SetUp() override
    {
        m_harness = std::make_unique<MainWindowHarness>();
        ASSERT_TRUE(m_harness->start());
        Shared::Services::Service::resolve<Shared::ViewModels::LoadingPageViewModel>()->setDelay(
            [](std::chrono::milliseconds) -> QCoro::Task<> {
                QTimer pause;
                pause.setSingleShot(true);
                pause.start(std::chrono::milliseconds(10));
                co_await pause;
            });
        m_platform = std::dynamic_pointer_cast<Ui::Services::DesktopPlatformService>(
            Shared::Services::Service::resolve<Shared::Services::PlatformService>());
        ASSERT_NE(m_platform, nullptr);
        QQuickWindow *window = m_harness->window();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        ASSERT_TRUE(MainWindowHarness::waitFor(
            [&] { return m_harness->currentPageName() == QStringLiteral("FirstRunPage"); }, 20000));
        m_platform->setLauncher([this](const QUrl &address) {
            m_launched.append(address);
            return true;
        });
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
        m_harness.reset();
        Shared::Services::Service::resetForTesting();
    }

    // Starts a dialog request and records its answer or its error when it ends; nobody else awaits it.
    static QCoro::Task<> record(QCoro::Task<Shared::Models::IDialogResult> request, std::shared_ptr<Outcome> outcome)
    {
        try {
            outcome->result = co_await std::move(request);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        outcome->done = true;
    }

    std::shared_ptr<Outcome> request(QCoro::Task<Shared::Models::IDialogResult> task)
    {
        auto outcome = std::make_shared<Outcome>();
        m_requests.push_back(record(std::move(task), outcome));
        return outcome;
    }

    // The visible items so named anywhere in the window, dialogs included (they live in its overlay).
    [[nodiscard]] QList<QQuickItem *> visibleItems(const QString &objectName) const
    {
        QList<QQuickItem *> found;
        collect(m_harness->window()->contentItem(), objectName, found);
        return found;
    }

    // The one visible item so named, or null when there is none or more than one.
    [[nodiscard]] QQuickItem *visibleItem(const QString &objectName) const
    {
        const QList<QQuickItem *> found = visibleItems(objectName);
        return found.size() == 1 ? found.constFirst() : nullptr;
    }

    [[nodiscard]] QString shownTitle() const
    {
        QQuickItem *title = visibleItem(QStringLiteral("DialogTitle"));
        return title ? title->property("text").toString() : QString();
    }

    // Waits until exactly one dialog is open and its entrance is over (a popup takes clicks once it stands).
    [[nodiscard]] bool waitForDialog(const QString &title) const
    {
        return MainWindowHarness::waitFor([&] {
            QQuickItem *shown = visibleItem(QStringLiteral("DialogTitle"));
            return shown && shown->property("text").toString() == title && settled(shown);
        });
    }

    // Fully opaque and at full scale, up to the window: no transition is running on the item or its parents.
    [[nodiscard]] static bool settled(const QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            if (item->opacity() < 1.0 || !qFuzzyCompare(item->scale(), 1.0))
                return false;
        }
        return true;
    }

    [[nodiscard]] static bool waitUntilDone(const std::shared_ptr<Outcome> &outcome)
    {
        return MainWindowHarness::waitFor([&] { return outcome->done; });
    }

    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    QmlWarnings m_warnings;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::shared_ptr<Ui::Services::DesktopPlatformService> m_platform;
    QList<QUrl> m_launched;
    std::vector<QCoro::Task<>> m_requests;

private:
    static void collect(QQuickItem *root, const QString &objectName, QList<QQuickItem *> &found)
    {
        if (!root || !root->isVisible())
            return;
        if (root->objectName() == objectName)
            found.append(root);
        const auto children = root->childItems();
        for (QQuickItem *child : children)
            collect(child, objectName, found);
    }
};

} // namespace Tavrel::Testing
