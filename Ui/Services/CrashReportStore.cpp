#include "Ui/Services/CrashReportStore.h"

#include "Shared/Extensions/SaveFileCommit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <utility>

namespace Tavrel::Ui::Services {

namespace {

const QString suffix = QStringLiteral(".envelope");
const QString nameTimeFormat = QStringLiteral("yyyyMMddHHmmsszzz");
constexpr qsizetype nameTimeLength = 17;

// Reports of one millisecond (a burst of handled failures) still sort in the order they were written.
std::atomic<quint32> nameSequence{0};

constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QDateTime writtenAt(const QFileInfo &file)
{
    QDateTime named = QDateTime::fromString(file.fileName().left(nameTimeLength), nameTimeFormat);
    if (named.isValid()) {
        named.setTimeSpec(Qt::UTC);
        return named;
    }
    return file.lastModified().toUTC();
}

} // namespace

CrashReportStore::CrashReportStore(QString folder)
    : m_folder(std::move(folder))
{
}

bool CrashReportStore::open()
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    // Reports name the program's files and servers; an older folder made with the umask is taken back too.
    if (!QFile::setPermissions(m_folder, ownerOnlyFolder))
        return false;
    prune();
    return true;
}

QString CrashReportStore::write(const QByteArray &envelope, const QString &id) const
{
    if (m_folder.isEmpty())
        return {};
    // The time first and then a running number, so that the names sort by age; the id keeps the reports of two
    // runs in one millisecond apart.
    const QString sequence = QStringLiteral("%1").arg(nameSequence.fetch_add(1) % 1000000u, 6, 10, QLatin1Char('0'));
    const QString name = QDateTime::currentDateTimeUtc().toString(nameTimeFormat) + QLatin1Char('-') + sequence +
                         QLatin1Char('-') + (id.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : id) + suffix;
    const QString path = QDir(m_folder).filePath(name);
    if (!Shared::Extensions::SaveFileCommit::write(path, envelope, ownerOnlyFile).isEmpty())
        return {};
    prune();
    return QFileInfo::exists(path) ? path : QString();
}

QStringList CrashReportStore::pending() const
{
    if (m_folder.isEmpty())
        return {};
    const QDir dir(m_folder);
    QStringList out;
    const QStringList names = dir.entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name);
    out.reserve(names.size());
    for (const QString &name : names)
        out.append(dir.filePath(name));
    return out;
}

bool CrashReportStore::remove(const QString &path)
{
    return QFile::remove(path);
}

void CrashReportStore::prune(const QDateTime &now) const
{
    if (m_folder.isEmpty())
        return;
    const QDateTime oldest = now.addSecs(-std::chrono::duration_cast<std::chrono::seconds>(m_limits.maxAge).count());
    QList<QFileInfo> kept;
    const QStringList waiting = pending();
    for (const QString &path : waiting) {
        const QFileInfo file(path);
        if (writtenAt(file) < oldest)
            remove(path);
        else
            kept.append(file);
    }
    qint64 bytes = 0;
    for (const QFileInfo &file : std::as_const(kept))
        bytes += file.size();
    // Oldest first: what was written last says most about the run that is going on.
    qsizetype left = kept.size();
    for (const QFileInfo &file : std::as_const(kept)) {
        if (left <= m_limits.maxReports && bytes <= m_limits.maxBytes)
            break;
        bytes -= file.size();
        --left;
        remove(file.filePath());
    }
}

} // namespace Tavrel::Ui::Services
