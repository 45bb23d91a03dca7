#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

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
    // Replaces the whole file with the text, UTF-8 without byte-order mark, never leaving a half-written file.
    // A failed write raises FileAccessError out of the task.
    virtual QCoro::Task<> writeFile(QString path, QString text, FileMode mode = FileMode::Default) = 0;
};

} // namespace Tavrel::Shared::Services
