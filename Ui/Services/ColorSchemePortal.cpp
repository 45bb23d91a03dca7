/*
 * Asks the desktop portal over D-Bus whether the user prefers dark or light, and keeps following
 * the answer. The constructor subscribes to the portal's change signal and then starts an
 * asynchronous read, so the result arrives later through the event loop. Replies and signals take
 * the same path: schemeFrom() unwraps the value and take() stores it, emitting changed() only when
 * the answer of prefersDark() differs. A signal heard before the reply wins over it.
 */
#include "Ui/Services/ColorSchemePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

namespace Tavrel::Ui::Services {

namespace {

Q_LOGGING_CATEGORY(lcColorScheme, "tavrel.colorscheme")

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString readOne = QStringLiteral("ReadOne");
// Portals before version 2 of the interface have only this one.
const QString readOld = QStringLiteral("Read");

} // namespace

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject *parent)
    : QObject(parent),
      m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        qCInfo(lcColorScheme) << "no session bus: the palette tells light from dark";
        // Without a bus no reply will ever come, so the question counts as settled at once.
        m_settled = true;
        return;
    }
    // The bus finds the slot's argument types by name, which only a registered type has.
    qRegisterMetaType<QDBusVariant>();
    // Followed before the first read, so a change between the two is not lost.
    if (!m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcColorScheme).noquote() << "the desktop portal's changes cannot be followed:"
                                           << m_bus.lastError().message();
    read(readOne);
}

// Empty means the portal states no preference, which callers must tell apart from false, a
// preference for light.
std::optional<bool> ColorSchemePortal::prefersDark() const
{
    switch (m_scheme) {
    case Scheme::PreferDark:
        return true;
    case Scheme::PreferLight:
        return false;
    case Scheme::NoPreference:
        break;
    }
    return std::nullopt;
}

// Any value that is not understood ends as NoPreference. An answer of 1 wrapped twice passes the
// loop two times, leaves the uint 1 and gives PreferDark; a 3 or a negative int gives
// NoPreference.
ColorSchemePortal::Scheme ColorSchemePortal::schemeFrom(const QVariant &value)
{
    QVariant inner = value;
    // A variant in a variant arrives as QDBusVariant; a few levels are plenty for any portal.
    for (int level = 0; level < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++level)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    // Only the portal's unsigned number counts: a text "1" is no scheme.
    if (inner.metaType() != QMetaType::fromType<uint>() && inner.metaType() != QMetaType::fromType<int>())
        return Scheme::NoPreference;
    bool number = false;
    const uint scheme = inner.toUInt(&number);
    if (!number)
        return Scheme::NoPreference;
    switch (scheme) {
    case 1:
        return Scheme::PreferDark;
    case 2:
        return Scheme::PreferLight;
    default:
        return Scheme::NoPreference;
    }
}

void ColorSchemePortal::read(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    message << appearance << colorSchemeKey;
    // Owned by this object, so destroying the portal while a call is pending also drops the
    // watcher and its callback.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError()) {
            m_settled = true;
            // A signal that came while the call was pending is newer than the reply, which would
            // otherwise put the old scheme back.
            if (!m_changeHeard)
                take(schemeFrom(QVariant::fromValue(reply.value())));
            return;
        }
        // Whatever the error, ReadOne is followed by one try of Read; when that fails too, the
        // chain ends here.
        if (method == readOne) {
            read(readOld);
            return;
        }
        m_settled = true;
        qCInfo(lcColorScheme).noquote() << "the desktop portal tells no colour scheme:" << reply.error().message();
    });
}

void ColorSchemePortal::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The signal reports changes of other settings as well.
    if (nameSpace != appearance || key != colorSchemeKey)
        return;
    m_changeHeard = true;
    take(schemeFrom(QVariant::fromValue(value)));
}

void ColorSchemePortal::take(Scheme scheme)
{
    // Taken before the assignment: going from NoPreference to PreferDark emits, a repeated
    // PreferDark does not.
    const std::optional<bool> before = prefersDark();
    m_scheme = scheme;
    if (prefersDark() != before)
        Q_EMIT changed();
}

} // namespace Tavrel::Ui::Services
