#include "Desktop/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Tavrel::Ui::Desktop {

namespace {

Q_LOGGING_CATEGORY(lcSignals, "tavrel.startup")

constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

// The handler may only do async-signal-safe work: it writes the signal's number into a socket that the event
// loop watches.
int g_writeEnd = -1;
int g_readEnd = -1;
std::atomic<int> g_received{0};

extern "C" void onSignal(int number)
{
    if (g_received.fetch_add(1) > 0) {
        // The orderly close is under way and the user insists.
        std::signal(number, SIG_DFL);
        std::raise(number);
        return;
    }
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const auto written = ::write(g_writeEnd, &byte, 1);
}

} // namespace

bool TerminationSignals::install()
{
    if (g_readEnd >= 0)
        return true;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    g_writeEnd = ends[0];
    g_readEnd = ends[1];
    g_received = 0;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (int number : handledSignals) {
        ::sigaction(number, &action, nullptr);
        sigaddset(&handled, number);
    }
    // A launcher may have started us with them blocked, which would leave a logout unheard; one sent before
    // now arrives here.
    ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
    return true;
}

TerminationSignals::TerminationSignals(std::function<void()> close, QObject *parent)
    : QObject(parent), m_close(std::move(close))
{
    if (!install()) {
        qCWarning(lcSignals) << "termination signals end the program without saving (no socket pair)";
        return;
    }
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (int number : handledSignals)
        std::signal(number, SIG_DFL);
    ::close(g_readEnd);
    ::close(g_writeEnd);
    g_readEnd = -1;
    g_writeEnd = -1;
}

void TerminationSignals::received()
{
    char byte = 0;
    [[maybe_unused]] const auto read = ::read(static_cast<int>(m_notifier->socket()), &byte, 1);
    qCInfo(lcSignals) << "signal" << int(byte) << "received: closing the window";
    if (m_close)
        m_close();
}

} // namespace Tavrel::Ui::Desktop
