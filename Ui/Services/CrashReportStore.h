#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

namespace Tavrel::Ui::Services {

// The offline folder: one file per envelope, written whole before it is sent and removed once the service has
// taken it, so a report outlives a failed send, a crash or the end of the process. Safe from any thread.
//
// The folder is the user's alone (0700) and bounded: with a service out of reach every failure would add a file
// and every flush would send them all again, so the oldest reports give way first.
class CrashReportStore
{
public:
    struct Limits
    {
        qsizetype maxReports = 50;
        qint64 maxBytes = 5 * 1024 * 1024;
        std::chrono::hours maxAge = std::chrono::days(30);
    };

    explicit CrashReportStore(QString folder = {});

    // Creates the folder (or takes an existing one back to the owner alone) and drops what is past the limits;
    // false when there is no folder to be had.
    bool open();
    [[nodiscard]] const QString &folder() const { return m_folder; }

    // Writes one envelope and then keeps the folder within the limits; the path of its file, or empty when it
    // could not be written or is itself past them.
    [[nodiscard]] QString write(const QByteArray &envelope, const QString &id) const;
    // The envelopes waiting, oldest first.
    [[nodiscard]] QStringList pending() const;
    static bool remove(const QString &path);

    // Removes the reports older than the age limit, then the oldest until both the count and the size are within
    // theirs. A report's age is the time in its name (when it was written), else its file's.
    void prune(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

private:
    QString m_folder;
    Limits m_limits;
};

} // namespace Tavrel::Ui::Services
