#include "Shared/Services/ThumbnailPipeline.h"

#include "Shared/Extensions/HandOff.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Services/ImagesService.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>
#include <qcoro/qcorofuture.h>

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace Tavrel::Shared::Services {

namespace {

// How long the end of a pipeline waits for its fetches, which it has cancelled, to come back.
constexpr int closingWaitMs = 5000;

} // namespace

struct ThumbnailPipeline::Job
{
    std::shared_ptr<ImagesService> images;
    QString id;
    int page = 0;
    Decode decode;
    Http::CancellationToken unwanted;
    QImage picture;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
};

struct ThumbnailPipeline::State
{
    QMutex mutex;
    QWaitCondition idle;
    // The fetches started and not yet handed back.
    int running = 0;
    // Handed back and waiting for the caller's thread, which takes them all at its next turn.
    QList<std::shared_ptr<Job>> ready;
    bool posted = false;
    quint64 handBacks = 0;
    // On the application's thread: the pictures go back through its event loop. Cleared when it goes.
    QObject *inbox = nullptr;
    // On the pipeline's thread: the fetches start there.
    QObject *worker = nullptr;
    Http::CancellationToken closing;

    // The caller's thread: resumes every caller whose picture is ready, in the order they came.
    void deliver()
    {
        QList<std::shared_ptr<Job>> taken;
        {
            const QMutexLocker locked(&mutex);
            taken.swap(ready);
            posted = false;
            ++handBacks;
        }
        for (const std::shared_ptr<Job> &job : std::as_const(taken))
            std::exchange(job->waiter, nullptr).resume();
    }
};

class ThumbnailPipeline::HandBack
{
public:
    HandBack(std::shared_ptr<State> state, std::shared_ptr<Job> job)
        : m_state(std::move(state)), m_job(std::move(job))
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    // False (the caller goes on at once, with no picture) when the pipeline is ending.
    bool await_suspend(std::coroutine_handle<> waiter)
    {
        const QMutexLocker locked(&m_state->mutex);
        if (m_state->closing.isCancelled() || !m_state->worker || !m_state->inbox)
            return false;
        m_job->waiter = waiter;
        m_started = true;
        ++m_state->running;
        Extensions::HandOff::invoke(m_state->worker, [state = m_state, job = m_job] {
            // Runs on in the pipeline's thread; the task ends by itself.
            QCoro::Task<> fetching = fetch(state, job);
        });
        return true;
    }

    // None when the fetch was never started.
    std::optional<QImage> await_resume()
    {
        if (!m_started)
            return std::nullopt;
        if (m_job->failure)
            std::rethrow_exception(m_job->failure);
        return std::move(m_job->picture);
    }

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Job> m_job;
    bool m_started = false;
};

ThumbnailPipeline::ThumbnailPipeline()
    : m_state(std::make_shared<State>())
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    auto *inbox = new QObject;
    if (inbox->thread() != application->thread())
        inbox->moveToThread(application->thread());
    m_state->inbox = inbox;
    QObject::connect(
        inbox, &QObject::destroyed, inbox,
        [state = std::weak_ptr<State>(m_state)] {
            if (const std::shared_ptr<State> held = state.lock()) {
                const QMutexLocker locked(&held->mutex);
                held->inbox = nullptr;
            }
        },
        Qt::DirectConnection);

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("tavrel-thumbnails"));
    auto *worker = new QObject;
    worker->moveToThread(m_thread);
    m_state->worker = worker;
    m_thread->start();
}

ThumbnailPipeline::~ThumbnailPipeline()
{
    m_state->closing.cancel();
    QObject *inbox = nullptr;
    QObject *worker = nullptr;
    {
        QMutexLocker locked(&m_state->mutex);
        const QDeadlineTimer deadline(closingWaitMs);
        while (m_state->running > 0) {
            if (!m_state->idle.wait(&m_state->mutex, deadline))
                break;
        }
        inbox = std::exchange(m_state->inbox, nullptr);
        worker = std::exchange(m_state->worker, nullptr);
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
    }
    delete worker;
    if (inbox) {
        if (inbox->thread() == QThread::currentThread()) {
            // The callers still waiting go on now; their hand-back would go with the inbox.
            m_state->deliver();
            delete inbox;
        } else {
            inbox->deleteLater();
        }
    }
}

namespace {

ThumbnailPipeline *processPipeline = nullptr;

} // namespace

ThumbnailPipeline &ThumbnailPipeline::instance()
{
    // Ended with the application, while its thread can still be waited for.
    if (!processPipeline) {
        processPipeline = new ThumbnailPipeline;
        qAddPostRoutine([] { delete std::exchange(processPipeline, nullptr); });
    }
    return *processPipeline;
}

quint64 ThumbnailPipeline::handBacks() const
{
    const QMutexLocker locked(&m_state->mutex);
    return m_state->handBacks;
}

int ThumbnailPipeline::waitingForHandBack() const
{
    const QMutexLocker locked(&m_state->mutex);
    return int(m_state->ready.size());
}

QCoro::Task<QImage> ThumbnailPipeline::decoded(std::shared_ptr<ImagesService> images, QString id, int page,
                                               Decode decode, Http::CancellationToken unwanted)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        auto job = std::make_shared<Job>();
        job->images = images;
        job->id = id;
        job->page = page;
        job->decode = decode;
        job->unwanted = unwanted;
        std::optional<QImage> picture = co_await HandBack(m_state, std::move(job));
        if (picture)
            co_return std::move(*picture);
    }
    // In place, on the caller's thread: another thread than the application's, or a pipeline that is ending.
    QCoro::Task<std::optional<QByteArray>> fetching = images->getThumbnailCached(id, page, false, false);
    const std::optional<QByteArray> bytes = co_await std::move(fetching);
    if (!bytes || bytes->isEmpty() || unwanted.isCancelled())
        co_return QImage();
    QFuture<QImage> decoding = Extensions::PoolTask::run(std::move(decode), *bytes);
    co_return co_await decoding;
}

QCoro::Task<> ThumbnailPipeline::fetch(std::shared_ptr<State> state, std::shared_ptr<Job> job)
{
    std::optional<QByteArray> bytes;
    try {
        QCoro::Task<std::optional<QByteArray>> fetching =
            job->images->getThumbnailCached(job->id, job->page, false, false, state->closing);
        bytes = co_await std::move(fetching);
    } catch (...) {
        job->failure = std::current_exception();
    }
    // The fetch is done with the service; a pipeline's thread is no place for it to end.
    job->images.reset();
    if (job->failure || !bytes || bytes->isEmpty() || job->unwanted.isCancelled() || state->closing.isCancelled()) {
        finish(state, job);
        co_return;
    }
    // Straight on to the pool: the picture goes back from there, and this thread takes the next reply.
    Extensions::PoolTask::run(
        [](const std::shared_ptr<State> &pipeline, const std::shared_ptr<Job> &decoding, const QByteArray &encoded) {
            try {
                decoding->picture = decoding->decode(encoded);
            } catch (...) {
                decoding->failure = std::current_exception();
            }
            finish(pipeline, decoding);
        },
        state, job, *bytes);
}

void ThumbnailPipeline::finish(const std::shared_ptr<State> &state, const std::shared_ptr<Job> &job)
{
    const QMutexLocker locked(&state->mutex);
    --state->running;
    if (state->running == 0)
        state->idle.wakeAll();
    // Without an inbox the application is ending: nobody is left to take the picture.
    if (!state->inbox)
        return;
    state->ready.append(job);
    if (std::exchange(state->posted, true))
        return;
    Extensions::HandOff::invoke(state->inbox, [state] { state->deliver(); });
}

} // namespace Tavrel::Shared::Services
