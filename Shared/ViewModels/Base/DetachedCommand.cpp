#include "Shared/ViewModels/Base/DetachedCommand.h"

#include "Shared/Services/CrashReporter.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <list>
#include <utility>

namespace Tavrel::Shared::ViewModels {

namespace {

Q_LOGGING_CATEGORY(lcDetached, "tavrel.commands")

struct Registry
{
    QMutex mutex;
    std::list<QString> running;
    Http::CancellationToken stopping;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// Counts the task in the registry for as long as its body runs, however it ends.
class Registration
{
public:
    explicit Registration(QString where)
    {
        Registry &all = registry();
        const QMutexLocker lock(&all.mutex);
        m_entry = all.running.insert(all.running.end(), std::move(where));
    }
    ~Registration()
    {
        Registry &all = registry();
        const QMutexLocker lock(&all.mutex);
        all.running.erase(m_entry);
    }
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

private:
    std::list<QString>::iterator m_entry;
};

} // namespace

QCoro::Task<> DetachedCommand::run(QCoro::Task<> task, QString where)
{
    const Registration registered(where);
    try {
        co_await std::move(task);
    } catch (const Stopped &) {
        // The program is ending; there is nobody left to tell.
    } catch (...) {
        // Nobody awaits this task: the failure is unhandled, and the desktop shows it to the user.
        Services::CrashReporter::unhandledCurrent(where);
    }
}

Http::CancellationToken DetachedCommand::stopping()
{
    Registry &all = registry();
    const QMutexLocker lock(&all.mutex);
    return all.stopping;
}

QStringList DetachedCommand::running()
{
    Registry &all = registry();
    const QMutexLocker lock(&all.mutex);
    return QStringList(all.running.begin(), all.running.end());
}

int DetachedCommand::stopAll(std::chrono::milliseconds timeout)
{
    stopping().cancel();
    const QDeadlineTimer deadline(timeout);
    if (!running().isEmpty()) {
        // The tasks go on where they wait, on this thread's events: the loop turns until the last one has ended.
        QEventLoop loop;
        QTimer check;
        check.setInterval(std::chrono::milliseconds(5));
        QObject::connect(&check, &QTimer::timeout, &loop, [&loop, &deadline] {
            if (running().isEmpty() || deadline.hasExpired())
                loop.quit();
        });
        check.start();
        loop.exec();
    }
    const QStringList left = running();
    for (const QString &where : left)
        qCWarning(lcDetached).noquote() << "still running at the end:" << where;
    Registry &all = registry();
    const QMutexLocker lock(&all.mutex);
    all.stopping = Http::CancellationToken();
    return static_cast<int>(left.size());
}

} // namespace Tavrel::Shared::ViewModels
