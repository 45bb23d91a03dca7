/*
 * Plays the desktop portal's settings object on a given D-Bus connection, so that a client can be
 * tested against a colour scheme chosen by the test. Construction exports the object and claims
 * the service name, and the destructor undoes both. In between, Read and ReadOne answer through
 * lookUp, while changeScheme and changeOther send the change signal.
 */
#include "tests/Support/FakeSettingsPortal.h"

#include <QDBusError>

namespace Tavrel::Testing {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

FakeSettingsPortal::FakeSettingsPortal(QDBusConnection bus, uint scheme, bool hasReadOne)
    : m_bus(std::move(bus)),
      m_scheme(scheme),
      m_hasReadOne(hasReadOne)
{
    // The object is exported before the name is claimed, so a client that sees the name can
    // already call it. The first failing step ends the chain and leaves m_registered false.
    m_registered = m_bus.isConnected()
        && m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_bus.registerService(service);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(service);
        m_bus.unregisterObject(path);
    }
}

void FakeSettingsPortal::changeScheme(uint scheme)
{
    // Stored before the signal, so a client that reads in response gets the new value.
    m_scheme = scheme;
    Q_EMIT SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                          QDBusVariant(QVariant::fromValue(scheme)));
}

void FakeSettingsPortal::changeOther(const QString &nameSpace, const QString &key, const QVariant &value)
{
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
}

QVariant FakeSettingsPortal::lookUp(const QString &nameSpace, const QString &key)
{
    if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        // An error reply has already been sent, so QtDBus ignores this value.
        return {};
    }
    // Counts successful lookups only, from either read method.
    ++m_reads;
    return QVariant::fromValue(m_scheme);
}

QDBusVariant FakeSettingsPortal::ReadOne(const QString &nameSpace, const QString &key)
{
    // Answers as a portal without this method would, leaving the client to use Read.
    if (!m_hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method “ReadOne”"));
        return {};
    }
    return QDBusVariant(lookUp(nameSpace, key));
}

QDBusVariant FakeSettingsPortal::Read(const QString &nameSpace, const QString &key)
{
    // The older method wraps the value in one more variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(lookUp(nameSpace, key))));
}

} // namespace Tavrel::Testing
