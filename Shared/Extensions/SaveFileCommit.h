#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

class QSaveFile;

namespace Tavrel::Shared::Extensions {

// Ends a save file so that the target holds the whole new content or stays as it was. The toolkit's commit()
// does not notice when flushing its own buffer fails (a full disk takes the last bytes there) and renames the
// short file over the target; the buffer is flushed and checked first. A write that runs out of room part-way
// leaves the toolkit without a reason ("Unknown error"); the rest is tried once more, or what the toolkit kept of
// it flushed, and that try fails with the system's own ("No space left on device"). Any thread.
class SaveFileCommit
{
public:
    SaveFileCommit() = delete;

    // Writes all of `bytes`; on a failure the save is cancelled. Empty on success, else the system's reason.
    [[nodiscard]] static QString writeAll(QSaveFile &file, QByteArrayView bytes);
    // Flushes, then commits; on a failure the save is cancelled. Empty on success, else the system's reason.
    [[nodiscard]] static QString commit(QSaveFile &file);

    // The whole file at `path` through a save file: its folder made, the permissions set before any byte is
    // written, the bytes, the commit. Empty on success, else the reason.
    [[nodiscard]] static QString write(const QString &path, QByteArrayView bytes,
                                       std::optional<QFileDevice::Permissions> permissions = std::nullopt);
};

} // namespace Tavrel::Shared::Extensions
