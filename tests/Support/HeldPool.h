#pragma once

#include <QSemaphore>

namespace Tavrel::Testing {

// Every thread of the global pool kept busy until release(): work started meanwhile waits in the queue, so a test
// knows it is still under way, however fast the machine would have finished it.
class HeldPool
{
public:
    HeldPool();
    ~HeldPool();
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;

    void release();

private:
    int m_threads = 0;
    QSemaphore m_started;
    QSemaphore m_release;
};

} // namespace Tavrel::Testing
