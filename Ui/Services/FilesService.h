#pragma once

#include "Shared/Services/IFilesService.h"

namespace Tavrel::Ui::Services {

// The program's two data folders under the XDG base directories, and whole-file text I/O for the core. Reads and
// writes run on the thread pool; a write replaces the file atomically (QSaveFile), so a crash or a full disk
// leaves the previous content, never half a file.
class FilesService : public Shared::Services::IFilesService
{
public:
    // Creates both folders (with their parents).
    FilesService();

    [[nodiscard]] QString localFolder() const override { return m_localFolder; }
    [[nodiscard]] QString roamingFolder() const override { return m_roamingFolder; }

    QCoro::Task<QString> readFile(QString path) override;
    QCoro::Task<QByteArray> readFileBytes(QString path) override;
    QCoro::Task<> writeFile(QString path, QString text,
                            Shared::Services::FileMode mode = Shared::Services::FileMode::Default) override;
    QCoro::Task<> writeFileBytes(QString path, QByteArray bytes,
                                 Shared::Services::FileMode mode = Shared::Services::FileMode::Default) override;

    // The same work without the thread hop, for callers already on a worker (and for the settings store).
    static QString readFileNow(const QString &path);
    static QByteArray readFileBytesNow(const QString &path);
    static void writeFileNow(const QString &path, const QByteArray &bytes, Shared::Services::FileMode mode);

private:
    QString m_localFolder;
    QString m_roamingFolder;
};

} // namespace Tavrel::Ui::Services
