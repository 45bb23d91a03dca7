#pragma once

#include "Shared/Extensions/HandOff.h"

#include <QObject>
#include <QThread>

#include <utility>

namespace Tavrel::Shared::Extensions {

class ThreadExtensions
{
public:
    ThreadExtensions() = delete;

    // Runs `work` on the thread `context` lives on: at once when called there, else queued to that thread,
    // where it is dropped if the context is gone first. Work queued from one thread keeps its order.
    template<typename Work>
    static void runOnThreadOf(QObject *context, Work &&work)
    {
        if (QThread::currentThread() == context->thread()) {
            std::forward<Work>(work)();
            return;
        }
        HandOff::invoke(context, std::forward<Work>(work));
    }
};

} // namespace Tavrel::Shared::Extensions
