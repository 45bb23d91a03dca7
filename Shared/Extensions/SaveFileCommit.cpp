/*
 * Carries bytes through a QSaveFile to its target, with failures reported as text. write() opens
 * the file, passes it to writeAll() and then to commit(), and stops at the first reason it gets.
 * Until that last commit the bytes are in a temporary file, which QSaveFile discards if it is
 * destroyed uncommitted.
 */
#include "Shared/Extensions/SaveFileCommit.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Tavrel::Shared::Extensions {

QString SaveFileCommit::writeAll(QSaveFile &file, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        // One call may take fewer bytes than offered: with 6 of 10 taken, the next round offers 4
        // from offset 6.
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            // Out of room part-way the toolkit keeps what did not fit and has no reason; flushing it gives one.
            const QString partWay = file.errorString();
            const QString reason = file.flush() ? partWay : file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += qsizetype(n);
    }
    return {};
}

QString SaveFileCommit::commit(QSaveFile &file)
{
    if (!file.flush()) {
        // Read before the second flush, which can replace it. Even if that flush succeeds the save
        // is given up.
        const QString partWay = file.errorString();
        const QString reason = file.flush() ? partWay : file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString SaveFileCommit::write(const QString &path, QByteArrayView bytes,
                              std::optional<QFileDevice::Permissions> permissions)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("The folder %1 cannot be created.").arg(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (permissions && !file.setPermissions(*permissions))
        return file.errorString();
    if (const QString reason = writeAll(file, bytes); !reason.isEmpty())
        return reason;
    return commit(file);
}

} // namespace Tavrel::Shared::Extensions
