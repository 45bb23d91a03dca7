#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

namespace Tavrel::Ui::Services {

// The desktop's light or dark preference as the desktop portal tells it ("color-scheme" of
// "org.freedesktop.appearance"): read once when made, then followed through the portal's SettingChanged. Qt 6.4
// has no colour-scheme API of its own. The reads are asynchronous, so a portal that answers late or never holds
// nothing up; until it answers, and without a portal, there is no preference.
class ColorSchemePortal : public QObject
{
    Q_OBJECT

public:
    // The portal's values of "color-scheme".
    enum class Scheme : uint { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

    explicit ColorSchemePortal(QDBusConnection bus, QObject *parent = nullptr);

    // True for dark, false for light; empty without a preference (no portal, no answer yet, or "no preference").
    [[nodiscard]] std::optional<bool> prefersDark() const;
    // True once the first read has ended, with a scheme or without one.
    [[nodiscard]] bool settled() const { return m_settled; }

    // The portal's value out of a reply or a signal: a number, possibly wrapped in variants (the older Read
    // wraps it twice). Anything else is no preference.
    [[nodiscard]] static Scheme schemeFrom(const QVariant &value);

Q_SIGNALS:
    // The preference differs from what prefersDark() said before.
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &method);
    void take(Scheme scheme);

    QDBusConnection m_bus;
    Scheme m_scheme = Scheme::NoPreference;
    bool m_settled = false;
    // A change told before the first read answered is newer than that answer.
    bool m_changeHeard = false;
};

} // namespace Tavrel::Ui::Services
