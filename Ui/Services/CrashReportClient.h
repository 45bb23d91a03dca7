#pragma once

#include "Ui/Services/CrashReportOptions.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>

namespace Tavrel::Shared::Http {
class HttpClient;
}

namespace Tavrel::Ui::Services {

// Our client of the error-tracking service, over its HTTP envelope protocol. Every report is written to the
// offline folder first and then sent; a sent report is removed, an unsent one waits there for the next flush
// (of this run or the next). Until init() succeeds it does nothing at all: no file, no request.
//
// Reports carry the release, environment, distribution, operating system and processor of the options, the
// exception's type and message, and nothing else of the program: no header, no API key, and addresses in
// messages lose their user:password. Safe from any thread.
class CrashReportClient
{
public:
    enum class SessionStatus { Ok, Exited, Crashed, Abnormal };

    CrashReportClient();
    ~CrashReportClient();
    CrashReportClient(const CrashReportClient &) = delete;
    CrashReportClient &operator=(const CrashReportClient &) = delete;

    // Starts the client; false (and it stays off) when the endpoint is not a well-formed address of the
    // service or the offline folder cannot be made. Once only.
    bool init(CrashReportOptions options);
    [[nodiscard]] bool isEnabled() const;
    [[nodiscard]] QString storeFolder() const;

    // Reports the exception; `where` names the operation it came from (never a secret). The report's event id,
    // or empty when nothing was reported.
    QString capture(std::exception_ptr error, bool handled, const QString &mechanism, const QString &where = {});

    // Sends every report that waits and blocks until all are sent or the time is up; true when none is left.
    bool flush(std::chrono::milliseconds timeout);

    // The release-health session: one starts with crash reporting; capture() counts its errors.
    void startSession();
    void endSession(SessionStatus status, const QDateTime &time = QDateTime::currentDateTimeUtc());
    [[nodiscard]] bool sessionRunning() const;

    // The service's name of a processor architecture, from Qt's ("x86_64" is "X64", "arm64" is "Arm64").
    [[nodiscard]] static QString architectureName(const QString &qtArchitecture);

private:
    struct State;
    QString store(const QByteArray &envelope, const QString &id);
    void send(const QString &path);

    std::shared_ptr<State> m_state;
    std::unique_ptr<Shared::Http::HttpClient> m_http;
};

} // namespace Tavrel::Ui::Services
