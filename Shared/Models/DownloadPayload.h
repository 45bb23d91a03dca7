#pragma once

#include "Shared/Http/HttpResponse.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Tavrel::Shared::Models {

// A downloaded file on its way to a save dialog: a suggested name and type, and the content. Small payloads (the
// database backup) hold their bytes; an archive download is written to a temporary file as it arrives and the
// payload refers to that file, so a multi-gigabyte archive never sits in memory. The temporary file is removed
// when the last copy of the payload goes, unless saveTo() moved it to where the user wanted it.
class DownloadPayload
{
public:
    QByteArray data;  // the content, when it is held in memory
    QString name;     // suggested file name without the type
    QString type;     // suggested type: an extension with its dot (".cbz"), or empty

    DownloadPayload() = default;
    DownloadPayload(QByteArray bytes, QString fileName, QString fileType);

    // Takes over a finished download file (it becomes the payload's to remove).
    [[nodiscard]] static DownloadPayload fromFile(const QString &path, QString fileName, QString fileType);

    // From a successful download reply, named as suggestedFileName() says; the content is the reply's body file,
    // else its body. May read the file's first bytes: not for the UI thread.
    [[nodiscard]] static DownloadPayload fromReply(const Http::HttpResponse &reply, const QString &fallbackName,
                                                   const QString &fallbackType = {});
    // The same under a file name already chosen.
    [[nodiscard]] static DownloadPayload fromContent(const Http::HttpResponse &reply, const QString &fileName);
    // The name from the reply's "Content-Disposition" file name, reduced to a plain file name. When that gives
    // nothing: `fallbackName` (the archive's id) followed by a type, `fallbackType` when it is an extension (the
    // archive record's, "cbz" or ".cbz"), else the one the reply itself shows (typeOfContent).
    [[nodiscard]] static QString suggestedFileName(const Http::HttpResponse &reply, const QString &fallbackName,
                                                   const QString &fallbackType = {});

    [[nodiscard]] bool isFile() const { return m_file != nullptr; }
    // The file that holds the content; empty for a payload in memory.
    [[nodiscard]] QString filePath() const;
    [[nodiscard]] qint64 size() const;
    [[nodiscard]] QString fileName() const { return name + type; }

    // Called with the bytes written so far and the total, from the thread that writes.
    using Progress = std::function<void(qint64 written, qint64 total)>;

    // Writes the content to `path` whole, replacing what is there: a file payload is moved when it can be (same
    // file system), else copied in chunks; nothing half-written is ever left at `path`, and an existing file there
    // stays as it was when the write fails. `progress` hears of every chunk written (not of a move). Gives an error
    // text, empty on success. Blocks: not for the UI thread with a large payload.
    [[nodiscard]] QString saveTo(const QString &path, const Progress &progress = {});

    // A fresh path for a download, in the cache folder (not /tmp, which is often memory); leftovers of earlier runs
    // older than a day are removed on the way.
    [[nodiscard]] static QString temporaryDownloadPath();

    // The "filename" parameter of a Content-Disposition value (RFC 6266), quotes and escapes removed; "filename*"
    // (RFC 5987) when there is no plain one. The header's bytes are read as UTF-8, so a name the server sent raw
    // comes out intact (and as ISO-8859-1 when they are not UTF-8).
    [[nodiscard]] static std::optional<QString> fileNameFromContentDisposition(const QByteArray &value);
    // The type a reply shows without a file name of its own: the extension of the "name" parameter of its
    // Content-Type (where the server repeats the file name), else what the content's first bytes are (zip, EPUB,
    // RAR, 7-Zip, PDF, tar, gzip, xz). Empty when neither tells.
    [[nodiscard]] static QString typeOfContent(const Http::HttpResponse &reply);
    // An extension as a type: ".cbz" for "cbz" or ".cbz"; empty for anything but one to sixteen letters and digits
    // (a server's extension is appended to a file name, so it may not bring dots, slashes or blanks along).
    [[nodiscard]] static QString typeFromExtension(const QString &extension);
    // A name that is safe to suggest: the last path part only, no control or direction-override characters, no
    // leading dots or blanks, at most 255 bytes of UTF-8 (the type kept when it can be). May come out empty.
    [[nodiscard]] static QString plainFileName(const QString &fileName);
    // Name and type: the type runs from the last "." to the end; none when there is no "." or the name ends in one.
    [[nodiscard]] static std::pair<QString, QString> splitFileName(const QString &fileName);

private:
    class TemporaryFile;
    std::shared_ptr<TemporaryFile> m_file;
};

} // namespace Tavrel::Shared::Models
