/*
 * Lets a coroutine wait for an answer that comes from complete() or from the deadline timer,
 * whichever is first; both take the same path, which sets a flag and emits finished() once.
 */
#include "Shared/Extensions/AsyncActionToken.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace Tavrel::Shared::Extensions {

namespace {
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};
} // namespace

AsyncActionToken::AsyncActionToken(std::chrono::milliseconds deadline, QObject *parent) : QObject(parent)
{
    if (deadline.count() < 0)
        return;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &AsyncActionToken::complete);
    m_deadline.start(deadline);
}

AsyncActionToken::~AsyncActionToken() = default;

void AsyncActionToken::complete()
{
    if (m_completed)
        return;
    // Set before the signal goes out, so a slot that calls complete() again returns at once.
    m_completed = true;
    m_deadline.stop();
    Q_EMIT finished();
}

QCoro::Task<> AsyncActionToken::wait()
{
    // An emitter may complete the token before emitAndWait() gets here; finished() has then
    // already gone out and would never wake this wait.
    if (m_completed)
        co_return;
    co_await qCoro(this, &AsyncActionToken::finished);
}

QCoro::Task<> AsyncActionToken::emitAndWait(std::function<void(AsyncActionToken *)> emitter,
                                            std::chrono::milliseconds deadline)
{
    const std::unique_ptr<AsyncActionToken, DeleteLater> token(new AsyncActionToken(deadline));
    if (emitter)
        emitter(token.get());
    QCoro::Task<> waiting = token->wait();
    co_await std::move(waiting);
}

} // namespace Tavrel::Shared::Extensions
