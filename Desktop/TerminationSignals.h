#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace Tavrel::Ui::Desktop {

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, a closed terminal) end the program the way closing
// its window does, so the session and the profiles are saved first. A second signal while that runs ends the
// process at once, with the signal's default action.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the signals from now on, before the window and its event loop exist: a signal caught before an
    // object is made waits for it. Called first thing in main, on the main thread; false when no socket pair
    // could be made.
    static bool install();

    // `close` runs on this object's thread for the first signal, also one caught before the object was made.
    explicit TerminationSignals(std::function<void()> close, QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether the handlers are in place (a socket pair could be made).
    [[nodiscard]] bool installed() const { return m_notifier != nullptr; }

private:
    void received();

    std::function<void()> m_close;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Tavrel::Ui::Desktop
