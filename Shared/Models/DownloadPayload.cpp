/*
 * Turns a download reply into a named payload and writes that payload where the user chose. The
 * name comes from the Content-Disposition header, or from a fallback plus a type found in the
 * given extension, the Content-Type or the first bytes; it is cleaned, then split into stem and
 * extension. The content sits in memory or in a temporary file that copies of the payload share.
 * Saving tries a rename first, which ends the duty to remove that file, and otherwise copies
 * through a QSaveFile.
 */
#include "Shared/Models/DownloadPayload.h"

#include "Shared/Extensions/SaveFileCommit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Tavrel::Shared::Models {

namespace {

constexpr qsizetype maxFileNameBytes = 255; // NAME_MAX of the common Linux file systems
constexpr qsizetype maxKeptTypeBytes = 32;  // a longer "type" is no real extension: cut like the rest
constexpr qint64 copyChunkSize = qint64(1) << 20;

QString decodeHeaderText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError() tells something only after
    // it.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// RFC 5987: charset'language'percent-encoded bytes.
std::optional<QString> decodeExtendedValue(const QString &value)
{
    // Only the first two apostrophes separate; later ones belong to the value. In UTF-8''a%20b.zip
    // they sit at 5 and 6, and the rest decodes to "a b.zip".
    const qsizetype first = value.indexOf(QLatin1Char('\''));
    const qsizetype second = first < 0 ? -1 : value.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return std::nullopt;
    const QString charset = value.left(first).trimmed();
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1).toLatin1());
    if (charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return decodeHeaderText(bytes);
    if (charset.compare(QLatin1String("ISO-8859-1"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(bytes);
    return std::nullopt;
}

bool isUnwantedCharacter(char32_t c)
{
    // Drops the control characters, DEL and the range up to 0x9F included.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    // Direction marks and overrides can make "cod.exe" look like "exe.doc".
    if (c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
        return true;
    return false;
}

QString utf8Prefix(const QString &text, qsizetype maxBytes)
{
    QString out;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is measured and copied as one character, since half of it has no UTF-8
        // form.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        const qsizetype characterBytes = character.toUtf8().size();
        if (bytes + characterBytes > maxBytes)
            break;
        out += character;
        bytes += characterBytes;
        i += units;
    }
    return out;
}

void pruneOldDownloads(const QString &folder)
{
    // Age is judged by the last write, so a download that was written to within the last day
    // stays.
    const QDateTime limit = QDateTime::currentDateTimeUtc().addDays(-1);
    const QFileInfoList leftovers =
        QDir(folder).entryInfoList({QStringLiteral("download-*.part")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : leftovers) {
        if (file.lastModified().toUTC() < limit)
            QFile::remove(file.absoluteFilePath());
    }
}

// The parameters of a header value such as Content-Disposition or Content-Type (RFC 6266, RFC 2045), in order,
// quotes and escapes removed. The header's bytes are read as UTF-8 (ISO-8859-1 when they are not UTF-8).
QList<std::pair<QString, QString>> headerParameters(const QByteArray &value)
{
    const QString text = decodeHeaderText(value);
    const qsizetype length = text.size();
    qsizetype i = 0;

    // The type ("attachment", "application/x-download") comes first; a value that starts with a parameter has none.
    const qsizetype firstSemicolon = text.indexOf(QLatin1Char(';'));
    const qsizetype firstEquals = text.indexOf(QLatin1Char('='));
    // Decides whether a type has to be skipped. In "attachment; filename=a.zip" the semicolon at
    // 10 comes before the equals sign at 20, so reading starts at 11; "filename=a.zip" starts at
    // 0, and a bare "attachment" has nothing to read.
    if (firstEquals < 0 || (firstSemicolon >= 0 && firstSemicolon < firstEquals))
        i = firstSemicolon < 0 ? length : firstSemicolon + 1;

    QList<std::pair<QString, QString>> parameters;
    while (i < length) {
        while (i < length && (isBlank(text.at(i)) || text.at(i) == QLatin1Char(';')))
            ++i;
        const qsizetype nameStart = i;
        while (i < length && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';'))
            ++i;
        const QString parameter = text.mid(nameStart, i - nameStart).trimmed();
        // The semicolon is left in place; the skipping loop at the top of the next round moves
        // past it.
        if (i >= length || text.at(i) == QLatin1Char(';'))
            continue; // a parameter without a value
        ++i; // '='
        while (i < length && isBlank(text.at(i)))
            ++i;

        QString parameterValue;
        if (i < length && text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < length) {
                const QChar c = text.at(i);
                // The character after a backslash is taken as it is, even a quote, so it cannot
                // end the value. A backslash that is the very last character is kept.
                if (c == QLatin1Char('\\') && i + 1 < length) {
                    parameterValue += text.at(i + 1);
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('"')) {
                    // Servers put quotes in names without escaping them: a quote ends the value only where the
                    // parameter ends too.
                    qsizetype next = i + 1;
                    while (next < length && isBlank(text.at(next)))
                        ++next;
                    // In "a "b" c.zip" the quotes around b are followed by more text and stay in
                    // the name; the last one ends the value. Without such a closing quote the
                    // value runs to the end of the header.
                    if (next >= length || text.at(next) == QLatin1Char(';')) {
                        i = next;
                        break;
                    }
                }
                parameterValue += c;
                ++i;
            }
        } else {
            // An unquoted value runs to the next semicolon, so blanks inside a name are kept.
            const qsizetype valueStart = i;
            while (i < length && text.at(i) != QLatin1Char(';'))
                ++i;
            parameterValue = text.mid(valueStart, i - valueStart).trimmed();
        }
        parameters.append({parameter, parameterValue});
    }
    return parameters;
}

// Enough of the start of a file to tell the archive formats apart (tar's mark sits at 257).
constexpr qint64 magicBytesRead = 512;

// Gives the extension for the first mark that fits, or an empty string. A compressed tar shows
// just its outer layer and comes out as ".gz".
QString typeOfBytes(const QByteArray &head)
{
    const auto at = [&head](qsizetype offset, const QByteArray &mark) {
        // The length is compared first because sliced() must not reach past the end; a short head
        // simply doesn't match.
        return head.size() >= offset + mark.size() && head.sliced(offset, mark.size()) == mark;
    };
    if (at(0, QByteArrayLiteral("PK\x03\x04")) || at(0, QByteArrayLiteral("PK\x05\x06"))) {
        // An EPUB is a zip whose first entry is "mimetype", stored, holding its media type.
        if (at(30, QByteArrayLiteral("mimetypeapplication/epub+zip")))
            return QStringLiteral(".epub");
        return QStringLiteral(".zip");
    }
    if (at(0, QByteArrayLiteral("Rar!\x1a\x07")))
        return QStringLiteral(".rar");
    if (at(0, QByteArrayLiteral("7z\xbc\xaf\x27\x1c")))
        return QStringLiteral(".7z");
    if (at(0, QByteArrayLiteral("%PDF-")))
        return QStringLiteral(".pdf");
    if (at(257, QByteArrayLiteral("ustar")))
        return QStringLiteral(".tar");
    if (at(0, QByteArrayLiteral("\x1f\x8b")))
        return QStringLiteral(".gz");
    // The literal is split because a hex escape takes as many hex digits as follow, so the 7 would
    // become part of it.
    if (at(0, QByteArrayLiteral("\xfd" "7zXZ")))
        return QStringLiteral(".xz");
    return QString();
}

} // namespace

// The download's file, removed with the last payload that refers to it unless it was saved in place.
class DownloadPayload::TemporaryFile
{
public:
    explicit TemporaryFile(QString path) : m_path(std::move(path)) {}
    ~TemporaryFile()
    {
        if (m_owned)
            QFile::remove(m_path);
    }
    // A copy would be a second owner that removes the same file; payloads share one object through
    // a shared_ptr instead.
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    // Changes the object that the copies share, so they find the content at its new place and none
    // of them removes it.
    void movedTo(const QString &path)
    {
        m_path = path;
        m_owned = false;
    }

private:
    QString m_path;
    bool m_owned = true;
};

DownloadPayload::DownloadPayload(QByteArray bytes, QString fileName, QString fileType)
    : data(std::move(bytes))
    , name(std::move(fileName))
    , type(std::move(fileType))
{
}

// Call it once for a path: two separate calls make two owners, and the first to go removes the
// file under the other. Copy the payload instead.
DownloadPayload DownloadPayload::fromFile(const QString &path, QString fileName, QString fileType)
{
    DownloadPayload payload({}, std::move(fileName), std::move(fileType));
    payload.m_file = std::make_shared<TemporaryFile>(path);
    return payload;
}

DownloadPayload DownloadPayload::fromReply(const Http::HttpResponse &reply, const QString &fallbackName,
                                           const QString &fallbackType)
{
    return fromContent(reply, suggestedFileName(reply, fallbackName, fallbackType));
}

DownloadPayload DownloadPayload::fromContent(const Http::HttpResponse &reply, const QString &fileName)
{
    // Stem and extension put together give the same name again, which is what fileName() relies
    // on.
    auto [stem, extension] = splitFileName(fileName);
    if (!reply.bodyFile.isEmpty())
        return fromFile(reply.bodyFile, std::move(stem), std::move(extension));
    return DownloadPayload(reply.body, std::move(stem), std::move(extension));
}

QString DownloadPayload::suggestedFileName(const Http::HttpResponse &reply, const QString &fallbackName,
                                           const QString &fallbackType)
{
    if (const std::optional<QByteArray> header = reply.header(QByteArrayLiteral("Content-Disposition"))) {
        if (const std::optional<QString> suggested = fileNameFromContentDisposition(*header)) {
            QString fileName = plainFileName(*suggested);
            // A suggestion such as ".." or "folder/" has nothing left after cleaning, so the
            // fallback below takes over.
            if (!fileName.isEmpty())
                return fileName;
        }
    }
    // "cbz" becomes ".cbz", while "tar.gz" is refused for its inner dot, and the type then comes
    // from the reply.
    QString type = typeFromExtension(fallbackType);
    if (type.isEmpty())
        type = typeOfContent(reply);
    return plainFileName(fallbackName + type);
}

QString DownloadPayload::filePath() const
{
    return m_file ? m_file->path() : QString();
}

qint64 DownloadPayload::size() const
{
    // Asks the file system on each call for a file payload, so the answer follows the file as it
    // is now.
    return m_file ? QFileInfo(m_file->path()).size() : data.size();
}

QString DownloadPayload::saveTo(const QString &path, const Progress &progress)
{
    if (path.isEmpty())
        return QStringLiteral("No file name was given.");

    QFile in;
    if (m_file) {
        const QString source = m_file->path();
        std::error_code error;
        // The error_code form reports failure instead of throwing, which lets a failed rename fall
        // through to the copy.
        std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(path).toStdString(),
                                error);
        if (!error) {
            // The download was made private to this user; a saved file gets the permissions of a file the user
            // made.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther);
            m_file->movedTo(path);
            return QString();
        }
        // Another file system: copy in chunks, so that the file never has to fit in memory.
        in.setFileName(source);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("Cannot read \"%1\": %2").arg(source, in.errorString());
    }

    // Content collects in a temporary file until commit; returning early on an error discards it
    // and leaves the target alone.
    QSaveFile out(path);
    const auto cannotWrite = [&path](const QString &reason) {
        return QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
    };
    if (!out.open(QIODevice::WriteOnly))
        return cannotWrite(out.errorString());
    // For a file payload this is just the figure for progress; the copy itself goes on until the
    // source ends.
    const qint64 total = size();
    QByteArray buffer;
    if (m_file)
        buffer.resize(copyChunkSize);
    qint64 written = 0;
    // Memory content ends when written reaches total: 2.5 MiB goes out as 1, 1 and 0.5 MiB. A file
    // payload leaves through the break at end of file.
    while (written < total || m_file) {
        const char *chunk = nullptr;
        qint64 length = 0;
        if (m_file) {
            length = in.read(buffer.data(), buffer.size());
            if (length < 0)
                return QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString());
            if (length == 0)
                break;
            chunk = buffer.constData();
        } else {
            length = std::min(copyChunkSize, total - written);
            chunk = data.constData() + written;
        }
        if (const QString reason = Extensions::SaveFileCommit::writeAll(out, QByteArrayView(chunk, length));
            !reason.isEmpty())
            return cannotWrite(reason);
        written += length;
        if (progress)
            progress(written, std::max(total, written));
    }
    // A full disk shows at the latest here, when the last buffered bytes go out.
    if (const QString reason = Extensions::SaveFileCommit::commit(out); !reason.isEmpty())
        return cannotWrite(reason);
    // After a copy the temporary file still belongs to the payload and goes with its last copy.
    return QString();
}

QString DownloadPayload::temporaryDownloadPath()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tavrel/downloads");
    QDir().mkpath(folder);
    pruneOldDownloads(folder);
    // Only a path is made here, not a file. The prefix and ending must match the pattern in
    // pruneOldDownloads(), or leftovers would stay.
    return folder + QStringLiteral("/download-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".part");
}

std::optional<QString> DownloadPayload::fileNameFromContentDisposition(const QByteArray &value)
{
    std::optional<QString> plain;
    std::optional<QString> extended;
    for (const auto &[parameter, parameterValue] : headerParameters(value)) {
        if (parameter.compare(QLatin1String("filename"), Qt::CaseInsensitive) == 0) {
            // The first parameter of a name counts and repeats are ignored. An extended one that
            // could not be decoded leaves room for the next.
            if (!plain)
                plain = parameterValue;
        } else if (parameter.compare(QLatin1String("filename*"), Qt::CaseInsensitive) == 0) {
            if (!extended)
                extended = decodeExtendedValue(parameterValue);
        }
    }
    if (plain)
        return plain;
    return extended;
}

QString DownloadPayload::typeOfContent(const Http::HttpResponse &reply)
{
    if (const std::optional<QByteArray> header = reply.header(QByteArrayLiteral("Content-Type"))) {
        for (const auto &[parameter, parameterValue] : headerParameters(*header)) {
            if (parameter.compare(QLatin1String("name"), Qt::CaseInsensitive) != 0)
                continue;
            // The value is cleaned before it is split, so a dot in a folder name cannot pass for
            // the start of the type.
            const QString type = splitFileName(plainFileName(parameterValue)).second;
            if (!typeFromExtension(type).isEmpty())
                return type;
            break;
        }
    }

    // Reached when the header gives no usable extension. A file that cannot be opened leaves this
    // empty, and so the type too.
    QByteArray head;
    if (!reply.bodyFile.isEmpty()) {
        QFile file(reply.bodyFile);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(magicBytesRead);
    } else {
        head = reply.body.left(magicBytesRead);
    }
    return typeOfBytes(head);
}

QString DownloadPayload::typeFromExtension(const QString &extension)
{
    const QString bare = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    if (bare.isEmpty() || bare.size() > 16)
        return QString();
    for (const QChar c : bare) {
        // isLetterOrNumber() also accepts letters of other alphabets, so the range check limits it
        // to ASCII.
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return QString();
    }
    return QLatin1Char('.') + bare;
}

QString DownloadPayload::plainFileName(const QString &fileName)
{
    QString name = fileName;
    // Makes Windows paths split the same way: "C:\books\a.zip" gives "a.zip". Without a slash,
    // lastIndexOf() gives -1 and the whole name is kept.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);

    QString clean;
    clean.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A complete pair is copied as it is; a surrogate without its partner is dropped below,
        // since it cannot be written as UTF-8.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += name.at(++i);
            continue;
        }
        if (c.isSurrogate() || isUnwantedCharacter(c.unicode()))
            continue;
        clean += c;
    }

    // Runs after the filtering, so a dot that stood behind a removed character is still found at
    // the start.
    qsizetype start = 0;
    while (start < clean.size() && (clean.at(start) == QLatin1Char('.') || clean.at(start).isSpace()))
        ++start;
    clean = clean.mid(start).trimmed();

    // The limit counts UTF-8 bytes, not characters: 100 characters of three bytes each are already
    // too long.
    if (clean.toUtf8().size() <= maxFileNameBytes)
        return clean;
    auto [stem, extension] = splitFileName(clean);
    const qsizetype extensionBytes = extension.toUtf8().size();
    if (extensionBytes > maxKeptTypeBytes)
        return utf8Prefix(clean, maxFileNameBytes).trimmed();
    // With ".cbz" 251 bytes remain for the stem. Three-byte characters fill 249 of them, 83
    // characters, and the name ends up at 253 bytes.
    return utf8Prefix(stem, maxFileNameBytes - extensionBytes).trimmed() + extension;
}

std::pair<QString, QString> DownloadPayload::splitFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "a.tar" and ".gz"; "name." stays whole, with an empty type.
    if (dot < 0 || dot == fileName.size() - 1)
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot)};
}

} // namespace Tavrel::Shared::Models
