#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace Tavrel::Shared::Services {

// Where failures go that nobody else catches.
//
// capture(): the failures that background work expects (a profile save, the thumbnail pruning, an unreadable
// session file); they are reported here and swallowed by the caller. The core only logs them; the desktop
// installs its crash-report client as the sink, which sends nothing while crash reporting is off.
//
// unhandled(): a failure that escaped every handler (a command nobody awaits, an event handler). The desktop
// installs a handler that reports it and tells the user; without one it goes the way of capture().
//
// The log gets the messages without secrets or the user's home folder (CrashReportScrubber), like the reports.
class CrashReporter
{
public:
    // `where` names the operation for the report; it must never hold a secret (no API key, no user:password).
    using Sink = std::function<void(std::exception_ptr error, const QString &where)>;
    using UnhandledHandler = Sink;

    // Safe from any thread; never throws.
    static void capture(std::exception_ptr error, const QString &where = {});
    // The current exception (call inside a catch block).
    static void captureCurrent(const QString &where = {});

    // Safe from any thread; never throws.
    static void unhandled(std::exception_ptr error, const QString &where = {});
    static void unhandledCurrent(const QString &where = {});

    // A failure that reached the event loop's last catch: every slot and coroutine boundary catches its own, so
    // whatever gets there is a fault of the program, not a way any flow ends. Logged as critical, then handled
    // as unhandled() (reported and shown) under "event loop, " and `where`. Safe from any thread; never throws.
    static void fault(std::exception_ptr error, const QString &where = {});

    // Installs the sink (none: logging only). Set once at start-up, before any background work runs.
    static void setSink(Sink sink);
    // Installs the handler of unhandled failures (none: they are captured like expected ones).
    static void setUnhandledHandler(UnhandledHandler handler);
};

} // namespace Tavrel::Shared::Services
