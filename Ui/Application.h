#pragma once

#include <QGuiApplication>

namespace Tavrel::Ui {

// The toolkit's application with the one thing Qt lacks: a dispatcher-level handler for exceptions. Slots and
// coroutines catch their own; this is the last resort only. Anything an event handler, a timer or a queued call
// still raises is caught where the event is delivered and handed to Shared::Services::CrashReporter::fault (logged
// as a fault; the application object reports it and shows "Internal Error"), so no exception ever unwinds
// through the event loop.
class Application : public QGuiApplication
{
public:
    Application(int &argc, char **argv);
    ~Application() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // What notify() does with an exception that escaped delivering `event` to `receiver`.
    static void handleEscaped(std::exception_ptr error, const QObject *receiver, const QEvent *event);
};

} // namespace Tavrel::Ui
