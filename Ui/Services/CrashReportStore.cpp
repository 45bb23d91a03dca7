#include "Ui/Services/CrashReportStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <utility>

namespace Tavrel::Ui::Services {

namespace {
const QString suffix = QStringLiteral(".envelope");
}

CrashReportStore::CrashReportStore(QString folder)
    : m_folder(std::move(folder))
{
}

bool CrashReportStore::open()
{
    return !m_folder.isEmpty() && QDir().mkpath(m_folder);
}

QString CrashReportStore::write(const QByteArray &envelope, const QString &id) const
{
    if (m_folder.isEmpty())
        return {};
    // The time first, so that the names sort by age; the id keeps two reports of one millisecond apart.
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) +
                         QLatin1Char('-') + (id.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : id) +
                         suffix;
    const QString path = QDir(m_folder).filePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size() || !file.commit())
        return {};
    return path;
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

} // namespace Tavrel::Ui::Services
