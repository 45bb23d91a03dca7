#include "tests/Support/HeldPool.h"

#include "Shared/Extensions/PoolTask.h"

#include <QThreadPool>

namespace Tavrel::Testing {

HeldPool::HeldPool()
{
    QThreadPool *pool = Shared::Extensions::PoolTask::workPool();
    m_threads = pool->maxThreadCount();
    for (int i = 0; i < m_threads; ++i) {
        // Through the project's hand-off, which the thread checker can follow into the pooled thread.
        (void)Shared::Extensions::PoolTask::run(pool, [gate = m_gate] {
            gate->started.release();
            gate->release.acquire();
        });
    }
    m_gate->started.acquire(m_threads);
}

HeldPool::~HeldPool()
{
    release();
}

void HeldPool::release()
{
    m_gate->release.release(m_threads);
    m_threads = 0;
}

} // namespace Tavrel::Testing
