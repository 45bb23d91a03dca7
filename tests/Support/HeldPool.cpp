#include "tests/Support/HeldPool.h"

#include <QThreadPool>

namespace Tavrel::Testing {

HeldPool::HeldPool()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    m_threads = pool->maxThreadCount();
    for (int i = 0; i < m_threads; ++i) {
        pool->start([this] {
            m_started.release();
            m_release.acquire();
        });
    }
    m_started.acquire(m_threads);
}

HeldPool::~HeldPool()
{
    release();
}

void HeldPool::release()
{
    m_release.release(m_threads);
    m_threads = 0;
}

} // namespace Tavrel::Testing
