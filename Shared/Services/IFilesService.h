#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <utility>

namespace Tavrel::Shared::Services {

// Who may read a file that writeFile() creates or replaces.
enum class FileMode {
    // The user's umask decides.
    Default,
    // 0600: the file holds a secret (the profiles file keeps API keys). An existing file is tightened too.
    OwnerOnly,
};

// The two data folders and whole-file text reading and writing. Callers join a folder with file and folder names.
// Also used from worker threads.
class IFilesService
{
public:
    virtual ~IFilesService() = default;

    // Data local to the machine (caches).
    [[nodiscard]] virtual QString localFolder() const = 0;
    // The user's configuration (profiles, sessions, roamed settings).
    [[nodiscard]] virtual QString roamingFolder() const = 0;

    // The whole file as UTF-8 text. A file that cannot be read (missing, no permission) raises FileAccessError
    // out of the task, at the caller's co_await.
    virtual QCoro::Task<QString> readFile(QString path) = 0;
    // The same as UTF-8 bytes, for large documents that go straight to the JSON parser: a service with real
    // files hands over what is on disk (without a byte-order mark) and skips the round trip through UTF-16.
    virtual QCoro::Task<QByteArray> readFileBytes(QString path)
    {
        const QString text = co_await readFile(std::move(path));
        co_return text.toUtf8();
    }
    // Replaces the whole file with the text, UTF-8 without byte-order mark, never leaving a half-written file.
    // A failed write raises FileAccessError out of the task.
    virtual QCoro::Task<> writeFile(QString path, QString text, FileMode mode = FileMode::Default) = 0;
    // The same with the UTF-8 bytes already made, for large documents encoded on a worker: a service with real
    // files writes them as they are, and the caller's thread never converts them.
    virtual QCoro::Task<> writeFileBytes(QString path, QByteArray bytes, FileMode mode = FileMode::Default)
    {
        co_await writeFile(std::move(path), QString::fromUtf8(bytes), mode);
    }
};

} // namespace Tavrel::Shared::Services
