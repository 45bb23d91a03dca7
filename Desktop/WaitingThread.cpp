/*
 * The thread starts at once and blocks on a future until run() or join() fulfils the promise.
 */
#include "Desktop/WaitingThread.h"

namespace Tavrel::Ui::Desktop {

WaitingThread::WaitingThread()
    : m_thread([work = m_work.get_future()]() mutable {
          if (const std::function<void()> given = work.get())
              given();
      })
{
}

WaitingThread::~WaitingThread()
{
    join();
}

void WaitingThread::run(std::function<void()> work)
{
    if (m_given)
        return;
    m_given = true;
    m_work.set_value(std::move(work));
}

void WaitingThread::join()
{
    // Without this, a thread never given work would block the join for ever.
    run({});
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace Tavrel::Ui::Desktop
