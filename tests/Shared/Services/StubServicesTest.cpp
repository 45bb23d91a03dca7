/*
 * Checks what the stub services promise to code that runs without a real platform: calls complete,
 * but nothing is stored, read or installed. The dispatcher stub runs actions directly on the
 * calling thread, which the first test observes from a pool worker. The last test uses the updates
 * stub to reach the version range of UpdatesService and to see how stored values change it.
 */
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/StubBrannockService.h"
#include "Shared/Services/StubDispatcherService.h"
#include "Shared/Services/StubFilesService.h"
#include "Shared/Services/StubPlatformService.h"
#include "Shared/Services/StubUpdatesService.h"
#include "tests/Shared/Support/MemorySettingsStore.h"
#include "tests/Support/Async.h"

#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Extensions::PoolTask;

namespace {

// Both lists grow in the same action, so the entries at one index belong to the same call.
struct Filled
{
    std::vector<int> items;
    std::vector<QThread *> threads;
};

// Awaits each action before handing over the next, which keeps the numbers in order. The
// dispatcher and the lists are held by reference, so the caller has to keep them alive until the
// task is finished.
QCoro::Task<> fillThroughDispatcher(IDispatcherService &dispatcher, Filled &filled)
{
    for (int i = 0; i < 5; ++i) {
        // The number is captured by value, so the action does not depend on the loop variable.
        co_await dispatcher.runAsync([&filled, i] {
            filled.items.push_back(i);
            filled.threads.push_back(QThread::currentThread());
        });
    }
}

TEST(StubDispatcherService, RunAsyncFromAWorkerFillsTheListOnThatWorkerInOrder)
{
    StubDispatcherService dispatcher;
    dispatcher.init();
    Filled filled;
    QThread *worker = waitFor(PoolTask::run([&] {
        // Every await completes at once, so the whole fill runs through here, on the worker.
        auto task = fillThroughDispatcher(dispatcher, filled);
        EXPECT_TRUE(task.isReady());
        return QThread::currentThread();
    }));

    // Without this check the comparison of threads below could pass even if everything had run on
    // the test's own thread.
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(filled.items, (std::vector<int>{0, 1, 2, 3, 4}));
    for (QThread *thread : filled.threads)
        EXPECT_EQ(thread, worker);
}

TEST(StubDispatcherService, RunRunsAtOnceAndRunAsyncPassesOnTheActionsError)
{
    StubDispatcherService dispatcher;
    bool ran = false;
    dispatcher.run([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    // The exception is carried by the returned task and comes out when the task is awaited, so a
    // caller that awaits learns that its action failed.
    EXPECT_THROW(runTask(dispatcher.runAsync([] { throw std::runtime_error("view gone"); })), std::runtime_error);
}

TEST(StubFilesService, HasNoFoldersReadsNothingWritesNothing)
{
    StubFilesService files;
    EXPECT_TRUE(files.localFolder().isEmpty());
    EXPECT_TRUE(files.roamingFolder().isEmpty());
    runTask(files.writeFile(QStringLiteral("profiles.json"), QStringLiteral("[1]")));
    // Reading the file just written still gives an empty text: a missing file is no error, and the
    // write has left no trace.
    EXPECT_TRUE(runTask(files.readFile(QStringLiteral("profiles.json"))).isEmpty());
}

TEST(StubBrannockService, LoadsTheTypesDefaultAndSavesNothing)
{
    StubBrannockService brannock;
    // Had the stub kept this text, the reads of the same setting below would not come back invalid
    // or as 0.
    runTask(brannock.saveSetting(SettingType::NetworkPort, QStringLiteral("3000")));
    EXPECT_FALSE(runTask(brannock.loadSetting(SettingType::NetworkPort)).isValid());
    EXPECT_TRUE(runTask(brannock.loadSetting<QString>(SettingType::ContentFolder)).isNull());
    EXPECT_EQ(runTask(brannock.loadSetting<int>(SettingType::NetworkPort)), 0);
    EXPECT_FALSE(runTask(brannock.loadSetting<bool>(SettingType::StartServerAutomatically)));
}

// Both calls report through their result objects and do not throw, so calling code can follow its
// normal path.
TEST(StubUpdatesService, NeverFindsAnUpdateAndFailsEveryInstallation)
{
    StubUpdatesService updates(std::make_shared<StubPlatformService>(), std::make_shared<MemorySettingsStore>());
    EXPECT_FALSE(updates.canAutoUpdate());

    const CheckForUpdatesResult check = runTask(updates.checkForUpdates());
    EXPECT_FALSE(check.result);
    // Finding no update is not an error, hence code 0 and a null message next to a false result.
    EXPECT_EQ(check.errorCode, 0);
    EXPECT_TRUE(check.errorMessage.isNull());
    EXPECT_FALSE(check.target.has_value());
    EXPECT_TRUE(check.link.isEmpty());

    bool progressed = false;
    const UpdateResult install =
        runTask(updates.downloadAndInstall([&progressed](double) { progressed = true; }, check));
    EXPECT_FALSE(install.result);
    // An installation, in contrast, does report an error, so it cannot be confused with the quiet
    // answer of the check.
    EXPECT_EQ(install.errorCode, -1);
    EXPECT_EQ(install.errorMessage, QStringLiteral("Stub"));
    // The callback is not called even once, so a caller must not wait for progress before it
    // reacts to the end.
    EXPECT_FALSE(progressed);
}

// Goes through three reads of the stored range: nothing stored, two valid texts, then two unusable
// values.
TEST(UpdatesService, TheRangeStartsBuiltInAndReadsBackWhatAnEarlierRunStored)
{
    auto store = std::make_shared<MemorySettingsStore>();
    StubUpdatesService updates(std::make_shared<StubPlatformService>(), store);
    EXPECT_EQ(updates.minVersion(), Version(0, 9, 10));
    EXPECT_EQ(updates.maxVersion(), Version(0, 9, 81));

    // Nothing stored: the built-in range stays.
    updates.readVersion();
    EXPECT_EQ(updates.minVersion(), Version(0, 9, 10));
    EXPECT_EQ(updates.maxVersion(), Version(0, 9, 81));

    // The bounds change only when readVersion is called; storing the texts does not touch them.
    store->storeObjectLocal(QStringLiteral("MinVersion"), QStringLiteral("0.9.50"));
    store->storeObjectLocal(QStringLiteral("MaxVersion"), QStringLiteral("0.9.99"));
    updates.readVersion();
    EXPECT_EQ(updates.minVersion(), Version(0, 9, 50));
    EXPECT_EQ(updates.maxVersion(), Version(0, 9, 99));

    // A damaged text, or a value of another kind, keeps the bound usable.
    store->storeObjectLocal(QStringLiteral("MinVersion"), QStringLiteral("nine"));
    store->storeObjectLocal(QStringLiteral("MaxVersion"), 10);
    updates.readVersion();
    // The text cannot be parsed and the number 10 is not a text, so both bounds keep what the
    // previous read set, 0.9.50 and 0.9.99, and do not fall back to the built-in 0.9.10 and
    // 0.9.81.
    EXPECT_EQ(updates.minVersion(), Version(0, 9, 50));
    EXPECT_EQ(updates.maxVersion(), Version(0, 9, 99));
}

} // namespace
