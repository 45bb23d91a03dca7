#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <stdexcept>

namespace Tavrel::Shared::ViewModels {

// The views' commands start a task that nobody awaits: what such a task raises goes to the crash reporter
// under `where` instead of being lost with the dropped task. `where` names the operation, never a secret.
//
// Every such task is counted in one registry until it ends. A task's frame holds the services it uses, so a task
// still waiting when the program ends would keep them (and their threads) alive past the container: at its end
// the application stops them all (stopAll()), and the long waits of detached work (a server job, the loading
// page's pauses) end on stopping() instead of running their course.
class DetachedCommand
{
public:
    DetachedCommand() = delete;

    // Raised by a wait that the program's end cut short, so that nothing after it runs; such a task ends quietly.
    class Stopped : public std::runtime_error
    {
    public:
        Stopped() : std::runtime_error("the program is ending") {}
    };

    static QCoro::Task<> run(QCoro::Task<> task, QString where);

    // Cancelled once stopAll() has begun; a wait of detached work that may last long subscribes to it. Safe from
    // any thread.
    [[nodiscard]] static Http::CancellationToken stopping();
    // The operations of the tasks started and not yet ended, oldest first.
    [[nodiscard]] static QStringList running();

    // The program's end: cancels stopping() and turns the event loop until every task has ended or the time is
    // up; the number of tasks still running then (each is logged). Tasks started afterwards get a fresh token.
    // UI thread.
    static int stopAll(std::chrono::milliseconds timeout);
};

} // namespace Tavrel::Shared::ViewModels
