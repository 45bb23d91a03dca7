#include "Shared/Extensions/PoolTask.h"

#include <QCoreApplication>

namespace Tavrel::Shared::Extensions {

namespace {

Q_GLOBAL_STATIC(QThreadPool, pool)

void waitForWork()
{
    if (QThreadPool *work = pool())
        work->waitForDone();
}

} // namespace

QThreadPool *PoolTask::workPool()
{
    if (pool.isDestroyed())
        return nullptr;
    static const bool waited = [] {
        // Before the application goes, as Qt waits for its global pool: a task still running then would post to
        // objects that are gone.
        qAddPostRoutine(&waitForWork);
        return true;
    }();
    (void)waited;
    return pool();
}

} // namespace Tavrel::Shared::Extensions
