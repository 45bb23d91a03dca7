#pragma once

#include <functional>
#include <future>
#include <thread>

namespace Tavrel::Ui::Desktop {

// A thread made ahead of its work, which it is given later. Making a thread waits for the dynamic loader while
// any library loads, and the start-up loads the GL driver while the application object is made: the threads
// it needs after that are made before.
class WaitingThread
{
public:
    WaitingThread();
    // Gives it nothing to do when it was given nothing, and waits for it.
    ~WaitingThread();

    WaitingThread(const WaitingThread &) = delete;
    WaitingThread &operator=(const WaitingThread &) = delete;

    // Once: the work to do. Later calls change nothing.
    void run(std::function<void()> work);
    // Waits for the work given (none given: gives it nothing to do). Later calls return at once.
    void join();

private:
    std::promise<std::function<void()>> m_work;
    std::thread m_thread;
    bool m_given = false;
};

} // namespace Tavrel::Ui::Desktop
