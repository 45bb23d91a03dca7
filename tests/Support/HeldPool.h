#pragma once

#include <QSemaphore>

#include <memory>

namespace Tavrel::Testing {

// Every thread of the program's work pool kept busy until release(): work started meanwhile waits in the queue, so a test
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
    // Shared with the held tasks: one still waking from its wait when the holder goes must not touch a
    // semaphore that went with it.
    struct Gate
    {
        QSemaphore started;
        QSemaphore release;
    };

    int m_threads = 0;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};

} // namespace Tavrel::Testing
