/*
 * Checks which handlers a raise runs, which one it waits for, and how a token ends a wait.
 * heldHandler joins the two types: its coroutine logs its start, suspends on a token and logs
 * again once the test completes that token. The order of the log entries therefore shows how far
 * each handler has got.
 */
#include "Shared/Extensions/AsyncAction.h"
#include "Shared/Extensions/AsyncActionToken.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Extensions::AsyncAction;
using Shared::Extensions::AsyncActionToken;

// A handler that notes its call and finishes only when its token is completed.
auto heldHandler(QStringList &log, const QString &name, AsyncActionToken &gate)
{
    // A coroutine lambda's captures live in the lambda object and not in the coroutine's frame, so
    // the handler must stay alive until the coroutine has finished.
    return [&log, name, &gate](int value) -> QCoro::Task<> {
        log << name + QLatin1Char(':') + QString::number(value);
        QCoro::Task<> waiting = gate.wait();
        co_await std::move(waiting);
        log << name + QStringLiteral(" done");
    };
}

TEST(AsyncAction, WithoutHandlersRaisingCompletesAtOnce)
{
    AsyncAction<int> action;
    EXPECT_TRUE(action.empty());
    EXPECT_TRUE(action.invoke(1).isReady());
    // An empty handler is refused with id 0 and is not stored, so the action still counts as empty
    // afterwards.
    EXPECT_EQ(action.subscribe({}), 0u);
    EXPECT_TRUE(action.empty());
}

TEST(AsyncAction, HandlersRunInTheirOrderAndTheLastOneIsAwaited)
{
    AsyncAction<int> action;
    QStringList log;
    // With -1 the wait stays open until complete() is called; with 0, as used further down, it
    // ends without a call.
    AsyncActionToken firstGate(std::chrono::milliseconds(-1));
    AsyncActionToken lastGate(std::chrono::milliseconds(-1));
    action.subscribe(heldHandler(log, QStringLiteral("first"), firstGate));
    action.subscribe(heldHandler(log, QStringLiteral("last"), lastGate));

    auto raised = action.invoke(7);
    // Both started before anything was awaited.
    EXPECT_EQ(log, (QStringList{QStringLiteral("first:7"), QStringLiteral("last:7")}));
    EXPECT_FALSE(raised.isReady());

    // The last handler ends the raise, even while the first still runs.
    lastGate.complete();
    runTask(std::move(raised), 5s);
    EXPECT_EQ(log.last(), QStringLiteral("last done"));
    EXPECT_FALSE(log.contains(QStringLiteral("first done")));

    // The first handler still refers to log and to its gate, so it is let finish before those
    // locals go away.
    firstGate.complete();
    EXPECT_TRUE(spinUntil([&] { return log.contains(QStringLiteral("first done")); }));
}

TEST(AsyncAction, ARaiseKeepsTheHandlersItStartedWith)
{
    AsyncAction<int> action;
    QStringList log;
    // Captured by reference and filled in only after the first handler is subscribed; that handler
    // reads it when the raise runs, by which time it holds the real id.
    AsyncAction<int>::Subscription second = 0;
    action.subscribe([&](int) -> QCoro::Task<> {
        log << QStringLiteral("first");
        // Changes made while raising apply to the next raise.
        action.unsubscribe(second);
        action.subscribe([&](int) -> QCoro::Task<> {
            log << QStringLiteral("added");
            co_return;
        });
        co_return;
    });
    second = action.subscribe([&](int) -> QCoro::Task<> {
        log << QStringLiteral("second");
        co_return;
    });

    // The first handler removes the second and adds a third during this raise, yet the log shows
    // first and second. Afterwards the id is already gone, so unsubscribing again fails, and the
    // two left are the first and the added one.
    runTask(action.invoke(1), 5s);
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_FALSE(action.unsubscribe(second));
    EXPECT_EQ(action.size(), 2);
}

TEST(AsyncActionToken, CompletesOnceByTheViewOrAtItsDeadline)
{
    {
        AsyncActionToken token(std::chrono::milliseconds(-1));
        int finished = 0;
        QObject::connect(&token, &AsyncActionToken::finished, [&finished] { ++finished; });
        auto waiting = token.wait();
        EXPECT_FALSE(waiting.isReady());
        token.complete();
        // The repeated call must not emit finished again, hence the count of one below.
        token.complete();
        runTask(std::move(waiting), 5s);
        EXPECT_TRUE(token.completed());
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(token.wait().isReady());
    }
    {
        // A view that never answers does not hold the item for good.
        AsyncActionToken token(std::chrono::milliseconds(0));
        runTask(token.wait(), 5s);
        EXPECT_TRUE(token.completed());
    }
    {
        // A view that answers inside its signal handler.
        QStringList log;
        // The token is completed before the emitting function returns, so the wait has to notice a
        // completion that came before it began.
        runTask(AsyncActionToken::emitAndWait([&log](AsyncActionToken *token) {
                    log << QStringLiteral("emitted");
                    token->complete();
                }),
                5s);
        EXPECT_EQ(log, QStringList{QStringLiteral("emitted")});
    }
}

} // namespace
} // namespace Tavrel::Testing
