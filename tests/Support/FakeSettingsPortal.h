#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace Tavrel::Testing {

// The desktop portal's Settings interface as the desktop serves it, on a bus of the test's choice: the service
// "org.freedesktop.portal.Desktop" at "/org/freedesktop/portal/desktop", telling "color-scheme" of
// "org.freedesktop.appearance" and nothing else. It can play an older portal that has Read but no ReadOne.
class FakeSettingsPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // `scheme` is the portal's value: 0 no preference, 1 dark, 2 light.
    FakeSettingsPortal(QDBusConnection bus, uint scheme, bool hasReadOne = true);
    ~FakeSettingsPortal() override;

    // True once the service name and the object are on the bus.
    [[nodiscard]] bool registered() const { return m_registered; }
    // How many reads were answered, of either method.
    [[nodiscard]] int reads() const { return m_reads; }

    // Takes a new value and tells it as the desktop does, by SettingChanged.
    void changeScheme(uint scheme);
    // Tells a change of another setting (which a follower of the colour scheme must ignore).
    void changeOther(const QString &nameSpace, const QString &key, const QVariant &value);

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key);
    QDBusVariant Read(const QString &nameSpace, const QString &key);

Q_SIGNALS:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    // The value, or an error reply for any other setting.
    QVariant lookUp(const QString &nameSpace, const QString &key);

    QDBusConnection m_bus;
    uint m_scheme;
    bool m_hasReadOne;
    bool m_registered = false;
    int m_reads = 0;
};

} // namespace Tavrel::Testing
