#include "Ui/Services/FilesService.h"

#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Extensions/SaveFileCommit.h"
#include "Shared/Services/FileAccessError.h"
#include "Ui/Services/StorageLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <utility>

namespace Tavrel::Ui::Services {

using Shared::Extensions::PoolTask;
using Shared::Services::FileAccessError;
using Shared::Services::FileMode;

namespace {

const QString appFolderName = QStringLiteral("Tavrel");

// $<variable>/Tavrel when the variable names an absolute folder (the XDG rule: a relative one is ignored),
// else ~/<fallback>/Tavrel.
QString xdgFolder(const char *variable, const QString &fallback)
{
    const QString base = qEnvironmentVariable(variable);
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        return QDir::cleanPath(base + QLatin1Char('/') + appFolderName);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallback + QLatin1Char('/') + appFolderName);
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

FilesService::FilesService()
    : m_localFolder(xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share")))
    , m_roamingFolder(xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")))
{
    // A folder that cannot be made does not stop the start: every write into it fails with its own
    // FileAccessError, which says where and why.
    for (const QString &folder : {m_localFolder, m_roamingFolder}) {
        if (!QDir().mkpath(folder))
            qCWarning(lcStorage) << "The data folder" << folder << "cannot be created";
    }
}

QByteArray FilesService::readFileBytesNow(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileAccessError(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileAccessError(path, file.errorString());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

QString FilesService::readFileNow(const QString &path)
{
    return QString::fromUtf8(readFileBytesNow(path));
}

void FilesService::writeFileNow(const QString &path, const QByteArray &bytes, FileMode mode)
{
    // The temporary file gets the mode before any byte of the secret is in it; commit() keeps it.
    const QString reason = Shared::Extensions::SaveFileCommit::write(
        path, bytes, mode == FileMode::OwnerOnly ? std::optional(ownerOnly) : std::nullopt);
    if (!reason.isEmpty())
        throw FileAccessError(path, reason);
}

// QtConcurrent wraps an exception that is not a QException into QUnhandledException; the error is carried out
// by hand so that callers catch the FileAccessError itself.
QCoro::Task<QString> FilesService::readFile(QString path)
{
    QFuture<std::pair<QString, std::exception_ptr>> read = PoolTask::run([path] {
        try {
            return std::pair(readFileNow(path), std::exception_ptr());
        } catch (...) {
            return std::pair(QString(), std::current_exception());
        }
    });
    auto [text, error] = co_await Shared::Extensions::FutureExtensions::takeResult(std::move(read));
    if (error)
        std::rethrow_exception(error);
    co_return text;
}

QCoro::Task<QByteArray> FilesService::readFileBytes(QString path)
{
    QFuture<std::pair<QByteArray, std::exception_ptr>> read = PoolTask::run([path] {
        try {
            return std::pair(readFileBytesNow(path), std::exception_ptr());
        } catch (...) {
            return std::pair(QByteArray(), std::current_exception());
        }
    });
    auto [bytes, error] = co_await Shared::Extensions::FutureExtensions::takeResult(std::move(read));
    if (error)
        std::rethrow_exception(error);
    co_return bytes;
}

namespace {

// Runs the write on the thread pool; `bytes` gives the file's content there, so that no encoding happens on the
// caller's thread.
template<typename MakeBytes>
QCoro::Task<> writeOnWorker(QString path, FileMode mode, MakeBytes makeBytes)
{
    QFuture<std::exception_ptr> write = PoolTask::run([path, mode, makeBytes = std::move(makeBytes)] {
        try {
            FilesService::writeFileNow(path, makeBytes(), mode);
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
    if (std::exception_ptr error = co_await write)
        std::rethrow_exception(error);
}

} // namespace

QCoro::Task<> FilesService::writeFile(QString path, QString text, FileMode mode)
{
    return writeOnWorker(std::move(path), mode, [text = std::move(text)] { return text.toUtf8(); });
}

QCoro::Task<> FilesService::writeFileBytes(QString path, QByteArray bytes, FileMode mode)
{
    return writeOnWorker(std::move(path), mode, [bytes = std::move(bytes)] { return bytes; });
}

} // namespace Tavrel::Ui::Services
