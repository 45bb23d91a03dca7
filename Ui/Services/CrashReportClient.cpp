#include "Ui/Services/CrashReportClient.h"

#include "Shared/Http/HttpClient.h"
#include "Shared/Json/Writer.h"
#include "Ui/Services/CrashReportDsn.h"
#include "Ui/Services/CrashReportEnvelope.h"
#include "Shared/Services/CrashReportScrubber.h"
#include "Ui/Services/CrashReportStore.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>
#include <QWaitCondition>

#include <cxxabi.h>

#include <cstdlib>
#include <optional>
#include <typeinfo>
#include <utility>

namespace Tavrel::Ui::Services {

namespace {

Q_LOGGING_CATEGORY(lcReports, "tavrel.crash.reports")

using Shared::Json::Writer;
using Shared::Services::CrashReportScrubber;

QString timestamp(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString typeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

struct ExceptionText
{
    QString type;
    QString value;
};

ExceptionText describe(const std::exception_ptr &error)
{
    QString type = QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        type = typeName(typeid(e));
    } catch (...) {
    }
    return {type, CrashReportScrubber::message(error)};
}

const char *statusName(CrashReportClient::SessionStatus status)
{
    switch (status) {
    case CrashReportClient::SessionStatus::Exited:
        return "exited";
    case CrashReportClient::SessionStatus::Crashed:
        return "crashed";
    case CrashReportClient::SessionStatus::Abnormal:
        return "abnormal";
    case CrashReportClient::SessionStatus::Ok:
        break;
    }
    return "ok";
}

} // namespace

struct CrashReportClient::State
{
    struct Session
    {
        QString sid;
        QDateTime started;
        int errors = 0;
        bool initSent = false;
    };

    mutable QMutex mutex;
    QWaitCondition settled;
    bool enabled = false;
    CrashReportOptions options;
    std::optional<CrashReportDsn> dsn;
    CrashReportStore store;
    QSet<QString> inFlight;
    std::optional<Session> session;

    // The session's state as a payload; marks the first one sent. Called with the mutex held.
    QByteArray sessionPayload(const char *status, const QDateTime &now)
    {
        Writer out;
        out.beginObject();
        out.key(u"sid");
        out.writeString(session->sid);
        out.key(u"init");
        out.writeBool(!session->initSent);
        out.key(u"started");
        out.writeString(timestamp(session->started));
        out.key(u"timestamp");
        out.writeString(timestamp(now));
        out.key(u"status");
        out.writeString(QLatin1StringView(status));
        out.key(u"errors");
        out.writeInt(session->errors);
        out.key(u"duration");
        out.writeDouble(static_cast<double>(session->started.msecsTo(now)) / 1000.0);
        out.key(u"attrs");
        out.beginObject();
        out.key(u"release");
        out.writeString(options.release);
        out.key(u"environment");
        out.writeString(options.environment);
        out.endObject();
        out.endObject();
        session->initSent = true;
        return out.take();
    }

    QByteArray eventPayload(const QString &id, const ExceptionText &exception, bool handled,
                            const QString &mechanism, const QString &where, const QDateTime &now) const
    {
        Writer out;
        out.beginObject();
        out.key(u"event_id");
        out.writeString(id);
        out.key(u"timestamp");
        out.writeString(timestamp(now));
        out.key(u"platform");
        out.writeString(u"native");
        out.key(u"level");
        out.writeString(handled ? u"error" : u"fatal");
        out.key(u"release");
        out.writeString(options.release);
        out.key(u"environment");
        out.writeString(options.environment);
        out.key(u"dist");
        out.writeString(options.distribution);
        out.key(u"exception");
        out.beginObject();
        out.key(u"values");
        out.beginArray();
        out.beginObject();
        out.key(u"type");
        out.writeString(exception.type);
        out.key(u"value");
        out.writeString(CrashReportScrubber::scrub(exception.value));
        out.key(u"mechanism");
        out.beginObject();
        out.key(u"type");
        out.writeString(mechanism.isEmpty() ? QStringLiteral("generic") : mechanism);
        out.key(u"handled");
        out.writeBool(handled);
        out.endObject();
        out.endObject();
        out.endArray();
        out.endObject();
        if (!where.isEmpty()) {
            out.key(u"tags");
            out.beginObject();
            out.key(u"operation");
            out.writeString(CrashReportScrubber::scrub(where));
            out.endObject();
        }
        out.key(u"contexts");
        out.beginObject();
        out.key(u"os");
        out.beginObject();
        out.key(u"name");
        out.writeString(options.osName);
        out.endObject();
        out.key(u"device");
        out.beginObject();
        out.key(u"arch");
        out.writeString(options.deviceArch);
        out.key(u"processor_count");
        out.writeInt(options.processorCount);
        out.endObject();
        out.endObject();
        out.key(u"sdk");
        out.beginObject();
        out.key(u"name");
        out.writeString(u"tavrel");
        out.key(u"version");
        out.writeString(options.release);
        out.endObject();
        out.endObject();
        return out.take();
    }
};

CrashReportClient::CrashReportClient()
    : m_state(std::make_shared<State>())
{
}

CrashReportClient::~CrashReportClient()
{
    // Requests still running end as failures here; their reports stay in the offline folder.
    m_http.reset();
}

bool CrashReportClient::init(CrashReportOptions options)
{
    std::optional<CrashReportDsn> dsn = CrashReportDsn::parse(options.endpoint);
    if (!dsn)
        return false;
    CrashReportStore store(options.databasePath);
    if (!store.open()) {
        qCWarning(lcReports) << "no offline folder for crash reports; crash reporting stays off";
        return false;
    }
    QMutexLocker lock(&m_state->mutex);
    if (m_state->enabled)
        return false;
    m_state->options = std::move(options);
    m_state->dsn = std::move(dsn);
    m_state->store = std::move(store);
    m_state->enabled = true;
    Shared::Http::HttpClientOptions http;
    http.maxConnectionsPerHost = 2;
    http.requestTimeout = std::chrono::seconds(30);
    m_http = std::make_unique<Shared::Http::HttpClient>(http);
    return true;
}

bool CrashReportClient::isEnabled() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->enabled;
}

QString CrashReportClient::storeFolder() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->store.folder();
}

QString CrashReportClient::capture(std::exception_ptr error, bool handled, const QString &mechanism,
                                   const QString &where)
{
    if (!error)
        return {};
    const ExceptionText exception = describe(error);
    const QString id = newId();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray envelope;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->enabled)
            return {};
        CrashReportEnvelope out(m_state->dsn->toString(), id, timestamp(now));
        out.addItem("event", m_state->eventPayload(id, exception, handled, mechanism, where, now));
        if (m_state->session) {
            // The service counts the session's errors from its updates, sent along with the event.
            ++m_state->session->errors;
            out.addItem("session", m_state->sessionPayload(statusName(SessionStatus::Ok), now));
        }
        envelope = out.bytes();
    }
    if (store(envelope, id).isEmpty())
        return {};
    return id;
}

void CrashReportClient::startSession()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray envelope;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->enabled || m_state->session)
            return;
        m_state->session = State::Session{newId(), now, 0, false};
        CrashReportEnvelope out(m_state->dsn->toString(), {}, timestamp(now));
        out.addItem("session", m_state->sessionPayload(statusName(SessionStatus::Ok), now));
        envelope = out.bytes();
    }
    store(envelope, {});
}

void CrashReportClient::endSession(SessionStatus status, const QDateTime &time)
{
    QByteArray envelope;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->enabled || !m_state->session)
            return;
        CrashReportEnvelope out(m_state->dsn->toString(), {}, timestamp(QDateTime::currentDateTimeUtc()));
        out.addItem("session", m_state->sessionPayload(statusName(status), time));
        m_state->session.reset();
        envelope = out.bytes();
    }
    store(envelope, {});
}

bool CrashReportClient::sessionRunning() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->session.has_value();
}

QString CrashReportClient::store(const QByteArray &envelope, const QString &id)
{
    QString path;
    {
        QMutexLocker lock(&m_state->mutex);
        path = m_state->store.write(envelope, id);
    }
    if (path.isEmpty()) {
        qCWarning(lcReports) << "a crash report could not be written to the offline folder";
        return {};
    }
    send(path);
    return path;
}

void CrashReportClient::send(const QString &path)
{
    QByteArray body;
    QUrl address;
    QByteArray auth;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->enabled || m_state->inFlight.contains(path))
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        body = file.readAll();
        address = m_state->dsn->envelopeUrl();
        auth = m_state->dsn->authHeader(m_state->options.release);
        m_state->inFlight.insert(path);
    }

    Shared::Http::HttpRequest request(address, QByteArrayLiteral("POST"));
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QByteArrayLiteral("X-Sentry-Auth"), auth, true);
    request.body = std::move(body);
    request.sameOriginOnly = true;

    // The continuation runs on the network thread (or here, when the reply is already in): it only touches the
    // shared state and the file, never the client.
    const std::shared_ptr<State> state = m_state;
    m_http->send(std::move(request)).then([state, path](const Shared::Http::HttpResponse &response) {
        // A reply that refuses the report for what it holds will refuse it again: it goes. A failed transport,
        // a server error or a rate limit leave it for the next flush.
        const bool taken = response.isSuccess();
        const bool refused = !response.isTransportError() && response.status >= 400 && response.status < 500 &&
                             response.status != 408 && response.status != 429;
        if (taken || refused) {
            if (refused)
                qCWarning(lcReports) << "the crash-report service refused a report with status" << response.status;
            CrashReportStore::remove(path);
        }
        QMutexLocker lock(&state->mutex);
        state->inFlight.remove(path);
        state->settled.wakeAll();
    });
}

QString CrashReportClient::architectureName(const QString &qtArchitecture)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("x86_64"), QStringLiteral("X64")},      {QStringLiteral("i386"), QStringLiteral("X86")},
        {QStringLiteral("arm64"), QStringLiteral("Arm64")},     {QStringLiteral("arm"), QStringLiteral("Arm")},
        {QStringLiteral("riscv64"), QStringLiteral("RiscV64")}, {QStringLiteral("s390x"), QStringLiteral("S390x")},
        {QStringLiteral("loongarch64"), QStringLiteral("LoongArch64")},
        {QStringLiteral("power64"), QStringLiteral("Ppc64le")},
    };
    return names.value(qtArchitecture, qtArchitecture);
}

bool CrashReportClient::flush(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    QStringList waiting;
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->enabled)
            return true;
        waiting = m_state->store.pending();
    }
    for (const QString &path : std::as_const(waiting))
        send(path);

    QMutexLocker lock(&m_state->mutex);
    while (!m_state->inFlight.isEmpty()) {
        if (!m_state->settled.wait(&m_state->mutex, deadline))
            break;
    }
    return m_state->inFlight.isEmpty() && m_state->store.pending().isEmpty();
}

} // namespace Tavrel::Ui::Services
