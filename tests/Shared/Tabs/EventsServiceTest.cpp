/*
 * Checks that the rebuild event reaches its subscribers on the right thread and stops reaching
 * them once they disconnect or are destroyed. The first tests connect plain handlers to a service
 * of their own; the last builds the global services and follows the event through archive tabs
 * opened and closed by the tabs service.
 */
#include "Shared/Services/EventsService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/TabsService.h"
#include "tests/Shared/Support/Tabs/StandInTabs.h"
#include "tests/Support/Async.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

TEST(EventsService, RaisingWithoutHandlersDoesNothing)
{
    EventsService events;
    EXPECT_NO_THROW(events.raiseRebuildReaderImagesSetEvent());
}

TEST(EventsService, EveryRaiseReachesEachSubscriberUntilItUnsubscribesOrGoes)
{
    EventsService events;
    int first = 0;
    int second = 0;
    QObject firstContext;
    auto secondContext = std::make_unique<QObject>();
    const auto connection = QObject::connect(&events, &EventsService::rebuildReaderImagesSetEvent, &firstContext,
                                             [&] { ++first; });
    QObject::connect(&events, &EventsService::rebuildReaderImagesSetEvent, secondContext.get(), [&] { ++second; });

    events.raiseRebuildReaderImagesSetEvent();
    events.raiseRebuildReaderImagesSetEvent();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);

    QObject::disconnect(connection);
    // Destroying the context object ends its connection just as the explicit disconnect does, so
    // the third raise leaves both counts at 2.
    secondContext.reset();
    events.raiseRebuildReaderImagesSetEvent();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
}

TEST(EventsService, ARaiseFromAWorkerReachesAUiThreadSubscriberOnTheUiThread)
{
    EventsService events;
    // The context lives on the test's thread, so with the default connection type a raise from
    // another thread is queued to this thread's event loop.
    QObject context;
    std::atomic<QThread *> handledOn{nullptr};
    QObject::connect(&events, &EventsService::rebuildReaderImagesSetEvent, &context,
                     [&] { handledOn = QThread::currentThread(); });
    // Subscribing from a worker is allowed too.
    std::atomic<int> direct{0};
    std::atomic<QThread *> raisedOn{nullptr};
    std::thread worker([&] {
        raisedOn = QThread::currentThread();
        // Qt::DirectConnection overrides the thread of the context object, so this handler runs
        // inside the raise, on the worker.
        QObject::connect(&events, &EventsService::rebuildReaderImagesSetEvent, &events, [&] { ++direct; },
                         Qt::DirectConnection);
        events.raiseRebuildReaderImagesSetEvent();
    });
    // After the join the direct handler has already run, while the queued one still waits for
    // spinUntil() to let this thread process events.
    worker.join();
    ASSERT_NE(raisedOn.load(), QThread::currentThread());

    EXPECT_EQ(direct.load(), 1) << "a direct subscriber runs on the raising thread, at once";
    ASSERT_TRUE(spinUntil([&] { return handledOn.load() != nullptr; }));
    EXPECT_EQ(handledOn.load(), QThread::currentThread());
}

// With the services built, an archive tab follows the event while it is open and lets go when it is closed.
TEST(EventsService, ArchiveTabsFollowTheEventWhileOpen)
{
    Service::buildServices([](ServiceCollection &services) {
        services.addSingleton<EventsService>();
        services.addSingleton<TabsService, TabsService, IDispatcherService>();
    });
    // The journal is shared by the process, so entries from earlier tests would upset the count of
    // disposals below.
    StandInTab::journal().clear();
    {
        const auto events = Service::resolve<EventsService>();
        const auto tabs = Service::resolve<TabsService>();
        mapStandInTabs(*tabs);
        Main::Archive first;
        first.arcid = QStringLiteral("one");
        Main::Archive second;
        second.arcid = QStringLiteral("two");
        tabs->openTab(Tab::Archive, true, {QVariant::fromValue(first), QVariant::fromValue(QList<Main::Archive>{})});
        tabs->openTab(Tab::Archive, false, {QVariant::fromValue(second), QVariant::fromValue(QList<Main::Archive>{})});
        // A duplicate of an open archive subscribes in its constructor; its disposal must undo that.
        tabs->openTab(Tab::Archive, false, {QVariant::fromValue(first), QVariant::fromValue(QList<Main::Archive>{})});
        // Three opens leave two tabs, because the second "one" duplicates an open tab.
        ASSERT_EQ(tabs->tabItems().size(), 2);
        auto *one = dynamic_cast<ArchiveTab *>(tabs->getTabFromId(QStringLiteral("Archive_one")).get());
        auto *two = dynamic_cast<ArchiveTab *>(tabs->getTabFromId(QStringLiteral("Archive_two")).get());
        ASSERT_TRUE(one && two && one->subscribed());
        // This one disposal is the duplicate's; the tab that stayed open is still subscribed.
        EXPECT_EQ(StandInTab::journal().count(QStringLiteral("dispose Archive_one")), 1);
        // Holds the tab beyond closeTab(), so that the raw pointer two can still be read
        // afterwards.
        const auto keepTwo = tabs->getTabFromId(QStringLiteral("Archive_two"));

        events->raiseRebuildReaderImagesSetEvent();
        EXPECT_EQ(one->rebuildCount(), 1);
        EXPECT_EQ(two->rebuildCount(), 1);

        tabs->closeTab(keepTwo);
        events->raiseRebuildReaderImagesSetEvent();
        // Only the open tab counts the second raise: one goes from 1 to 2, while two stays at 1.
        EXPECT_EQ(one->rebuildCount(), 2);
        EXPECT_EQ(two->rebuildCount(), 1);
        EXPECT_FALSE(two->subscribed());

        // The pointer one is not used from here on, as closing may destroy the tab.
        tabs->closeAllTabs();
        EXPECT_NO_THROW(events->raiseRebuildReaderImagesSetEvent());
    }
    // Runs after the inner scope has released the test's own references to the services.
    Service::resetForTesting();
}

} // namespace
