#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Tavrel::Ui::Services {

// The offline folder: one file per envelope, written whole before it is sent and removed once the service has
// taken it, so a report outlives a failed send, a crash or the end of the process. Safe from any thread.
class CrashReportStore
{
public:
    explicit CrashReportStore(QString folder = {});

    // Creates the folder; false when there is none to be had.
    bool open();
    [[nodiscard]] const QString &folder() const { return m_folder; }

    // Writes one envelope; the path of its file, or empty when it could not be written.
    [[nodiscard]] QString write(const QByteArray &envelope, const QString &id) const;
    // The envelopes waiting, oldest first.
    [[nodiscard]] QStringList pending() const;
    static bool remove(const QString &path);

private:
    QString m_folder;
};

} // namespace Tavrel::Ui::Services
