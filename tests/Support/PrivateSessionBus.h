#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Tavrel::Testing {

// A D-Bus session bus of the test's own: a dbus-daemon with a configuration that activates no services, so only
// what the test registers is on it. The process environment is left as it is; connections are made by address.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Starts the daemon; false (with the reason in error()) when dbus-daemon is missing or does not start.
    bool start();
    [[nodiscard]] QString error() const { return m_error; }
    // The address a client connects to ("unix:path=…,guid=…").
    [[nodiscard]] QString address() const { return m_address; }
    // A new connection to the bus under that name; it is closed before the daemon stops.
    [[nodiscard]] QDBusConnection connect(const QString &name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};

} // namespace Tavrel::Testing
