#include "Shared/Services/CrashReporter.h"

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
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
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
    UnhandledHandler handler;
    {
        QMutexLocker lock(&g_sinkMutex);
        handler = g_unhandled;
    }
    if (!handler) {
        capture(std::move(error), where);
        return;
    }
    qCWarning(lcCrash).noquote() << (where.isEmpty() ? QStringLiteral("an operation") : where)
                                 << "failed unhandled:" << describe(error);
    try {
        handler(std::move(error), where);
    } catch (...) {
        // The handler is the last stop; what it raises goes nowhere.
    }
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
