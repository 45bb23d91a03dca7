#pragma once

#include "Shared/Services/IDispatcherService.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <qcoro/qcorofuture.h>

#include <memory>

namespace Tavrel::Testing {

// Behaves like the desktop's dispatcher: actions are posted to the application's thread and run from its event
// loop, later, never inside the call. runAsync completes once its action has run.
class QueuedDispatcherService : public Shared::Services::IDispatcherService
{
public:
    void init() override {}

    void run(Action action) override
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(action), Qt::QueuedConnection);
        ++posted;
    }

    QCoro::Task<> runAsync(Action action) override
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> done = promise->future();
        run([promise, action = std::move(action)] {
            action();
            promise->finish();
        });
        co_await done;
    }

    int posted = 0;
};

} // namespace Tavrel::Testing
