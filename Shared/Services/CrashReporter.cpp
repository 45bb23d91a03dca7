#include "Shared/Services/CrashReporter.h"

#include "Shared/Services/CrashReportScrubber.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace Tavrel::Shared::Services {

namespace {

Q_LOGGING_CATEGORY(lcCrash, "tavrel.crash")

QMutex g_sinkMutex;
CrashReporter::Sink g_sink;
CrashReporter::UnhandledHandler g_unhandled;

QString describe(const std::exception_ptr &error)
{
    return CrashReportScrubber::message(error);
}

// The handler of unhandled failures, or none.
CrashReporter::UnhandledHandler unhandledHandler()
{
    QMutexLocker lock(&g_sinkMutex);
    return g_unhandled;
}

void handOn(const CrashReporter::UnhandledHandler &handler, std::exception_ptr error, const QString &where)
{
    try {
        handler(std::move(error), where);
    } catch (...) {
        // The handler is the last stop; what it raises goes nowhere.
    }
}

} // namespace

void CrashReporter::capture(std::exception_ptr error, const QString &where)
{
    if (!error)
        return;
    qCWarning(lcCrash).noquote() << (where.isEmpty() ? QStringLiteral("background work") : where) << "failed:"
                                 << describe(error);
    Sink sink;
    {
        QMutexLocker lock(&g_sinkMutex);
        sink = g_sink;
    }
    if (!sink)
        return;
    try {
        sink(std::move(error), where);
    } catch (...) {
        // A report that cannot be made must not become a second failure.
    }
}

void CrashReporter::captureCurrent(const QString &where)
{
    capture(std::current_exception(), where);
}

void CrashReporter::unhandled(std::exception_ptr error, const QString &where)
{
    if (!error)
        return;
    const UnhandledHandler handler = unhandledHandler();
    if (!handler) {
        capture(std::move(error), where);
        return;
    }
    qCWarning(lcCrash).noquote() << (where.isEmpty() ? QStringLiteral("an operation") : where)
                                 << "failed unhandled:" << describe(error);
    handOn(handler, std::move(error), where);
}

void CrashReporter::fault(std::exception_ptr error, const QString &where)
{
    if (!error)
        return;
    const QString place = where.isEmpty() ? QStringLiteral("event loop") : QStringLiteral("event loop, ") + where;
    qCCritical(lcCrash).noquote() << "fault: an exception no handler caught reached the" << place << "-"
                                  << describe(error);
    const UnhandledHandler handler = unhandledHandler();
    if (handler)
        handOn(handler, std::move(error), place);
    else
        capture(std::move(error), place);
}

void CrashReporter::unhandledCurrent(const QString &where)
{
    unhandled(std::current_exception(), where);
}

void CrashReporter::setSink(Sink sink)
{
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

void CrashReporter::setUnhandledHandler(UnhandledHandler handler)
{
    QMutexLocker lock(&g_sinkMutex);
    g_unhandled = std::move(handler);
}

} // namespace Tavrel::Shared::Services
