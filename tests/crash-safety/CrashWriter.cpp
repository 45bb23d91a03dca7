// The child of scripts/crash-safety. "write <kind> <folder>" saves one kind of file the program writes, through
// the program's own writer, over and over until it is killed; each generation's content tells its number and
// is long enough that a kill often lands inside a save. "check <kind> <folder>" reads the file back through the
// program's own reader: it passes when the file is absent (killed before the first save) or holds one
// generation whole. Exit status 0 for a whole file, 1 for a torn or refused one, 2 for wrong use.

#include "Shared/ApiExtensions.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/AppState.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/ImagesService.h"
#include "Ui/Services/BookmarksFile.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/SettingsStorageService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using Tavrel::Shared::Services::ImagesService;
using Tavrel::Ui::Services::BookmarksFile;
using Tavrel::Ui::Services::FilesService;
using Tavrel::Ui::Services::SettingsStorageService;

namespace {

// "<n>:" and a run of one letter whose length and letter follow from n.
QString payload(qint64 n)
{
    // The first letter and the length turn over at different rates, so neighbouring generations
    // never look alike. For n = 30 the text is "30:" and 202000 times the letter e (30 % 7 = 2, 30
    // % 26 = 4); for n = 31 it is "31:" and 203000 times f.
    return QString::number(n) + QLatin1Char(':') + QString(200000 + int(n % 7) * 1000, QChar(u'a' + int(n % 26)));
}

// Rebuilds the whole text from the number in front and compares, so a short tail, a mix of two
// generations or a stray byte all fail. Without a colon indexOf gives -1 and the text is refused,
// which covers empty input too; "07:" is refused because payload(7) starts with "7:".
bool isPayload(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qint64 n = text.left(colon).toLongLong(&ok);
    return colon > 0 && ok && text == payload(n);
}

// Bitwise CRC-32 as PNG chunks need it: start with all ones, lowest bit first, inverted at the
// end. Decoders may refuse a chunk whose sum is wrong, so the result has to match the standard
// one; "123456789" gives 0xCBF43926.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
        // which would flip the upper 24 bits as well. Below, 0u - (crc & 1u) is a mask of all ones
        // or zero, so the polynomial is applied only when the low bit is set.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG that carries the generation's payload in a private chunk after its header, so that it is long and
// still an image that shows.
QByteArray thumbnail(const QString &text)
{
    // Encoded once per process and reused, so generations differ only in the inserted chunk.
    static const QByteArray base = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    // 8 bytes of PNG signature, then the 25 of the IHDR chunk: 4 length, 4 type, 13 data, 4
    // checksum. IHDR has to stay the first chunk, so this is the earliest place for another.
    constexpr qsizetype afterHeader = 8 + 25;
    const QByteArray data = text.toUtf8();
    QByteArray chunk(4, '\0');
    // The length counts the data alone, while the checksum below covers type and data but not the
    // length. Generation 0 has 200002 bytes of data, and its chunk takes 200014.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    // The lower-case first letter marks the chunk as ancillary, so a decoder that doesn't know it
    // skips it instead of refusing the image.
    const QByteArray typed = QByteArrayLiteral("tvGn") + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return base.first(afterHeader) + chunk + typed + crc + base.sliced(afterHeader);
}

// The payload a thumbnail of thumbnail() carries; empty for anything else.
QString thumbnailPayload(const QByteArray &bytes)
{
    constexpr qsizetype at = 8 + 25;
    // 12 is the size of a chunk without data: length, type and checksum. Testing the size first
    // keeps sliced() and the length read below within the bytes.
    if (bytes.size() < at + 12 || bytes.sliced(at + 4, 4) != "tvGn")
        return {};
    const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
    // The difference can't be negative after the test above, so the cast to unsigned doesn't wrap.
    // The checksum isn't looked at here; the thumbnail check compares all the bytes instead.
    if (length > quint64(bytes.size() - at - 12))
        return {};
    return QString::fromUtf8(bytes.sliced(at + 8, length));
}

// One row of the table that main() picks from. The file is relative to the folder on the command
// line. An exception from either function ends the run with status 1, with its text on stderr.
struct Kind
{
    const char *name;
    const char *file;
    std::function<void(const QString &path, qint64 n)> write;
    // Whether the file as read holds one whole generation.
    std::function<bool(const QString &path)> check;
};

// Gives nothing for a value that isn't an object, so callers can look into unexpected JSON without
// testing its type first. If a name occurs twice, the first one counts.
std::optional<Json::Value> member(const Json::Value &object, QByteArrayView name)
{
    if (!object.isObject())
        return std::nullopt;
    for (const Json::Member m : object.members()) {
        if (m.key == name)
            return m.value;
    }
    return std::nullopt;
}

QByteArray readAll(const QString &path)
{
    return FilesService::readFileBytesNow(path);
}

// Both variables are set before the service is made, so the folders it works out from them lie
// under the given one. They hold for the whole process from then on.
std::shared_ptr<FilesService> settingsFiles(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("/data")));
    return std::make_shared<FilesService>();
}

const QList<Kind> &kinds()
{
    // Built once and returned by reference. main() takes begin() and end() from separate calls,
    // which is valid only because both see the same list.
    static const QList<Kind> all{
        {"settings", "config/Tavrel/RoamedSettings.json",
         [](const QString &path, qint64 n) {
             // Static, so one store serves all generations and keeps the folder of the first call;
             // main() passes the same path each time. From <folder>/config/Tavrel the "/../.."
             // leads back to <folder>, which needs config/Tavrel to exist, and main() creates it
             // beforehand.
             static SettingsStorageService storage(
                 settingsFiles(QFileInfo(path).dir().absolutePath() + QStringLiteral("/../..")));
             storage.storeObjectRoamed(QStringLiteral("Payload"), payload(n));
         },
         [](const QString &path) {
             const QString folder = QFileInfo(path).dir().absolutePath();
             // Made before the folder is listed, so that a file set aside while the store is being
             // built is already there to be found.
             SettingsStorageService storage(settingsFiles(folder + QStringLiteral("/../..")));
             // A file the store could not read is moved aside, never kept.
             if (!QDir(folder).entryList({QStringLiteral("*.corrupt-*")}).isEmpty())
                 return false;
             return isPayload(storage.roamedValue(QStringLiteral("Payload")).toString());
         }},
        {"profiles", "profiles.json",
         [](const QString &path, qint64 n) {
             QList<std::shared_ptr<ServerProfile>> profiles{std::make_shared<ServerProfile>()};
             profiles[0]->setName(payload(n));
             FilesService::writeFileNow(path, Json::tryWrite(profiles).take(), Services::FileMode::OwnerOnly);
         },
         [](const QString &path) {
             auto read = Json::read<QList<std::shared_ptr<ServerProfile>>>(readAll(path));
             // The order matters: the element is touched only once the read succeeded and the list
             // is known to hold exactly one.
             return read.ok() && read.value().size() == 1 && isPayload(read.value()[0]->name());
         }},
        {"session", "session.json",
         [](const QString &path, qint64 n) {
             AppState state;
             SearchState search;
             search.query = payload(n);
             state.tabs.append(std::make_shared<SearchTabState>(search));
             FilesService::writeFileNow(path, Json::tryWrite(state).take(), Services::FileMode::Default);
         },
         [](const QString &path) {
             const auto decoded = ApiExtensions::decodeBody<AppState>(readAll(path));
             if (!decoded.value || decoded.value->tabs.size() != 1)
                 return false;
             // The cast gives null when the tab comes back as another type, and that counts as a
             // failed check.
             const auto search = std::dynamic_pointer_cast<SearchTabState>(decoded.value->tabs[0]);
             return search && isPayload(search->search.query);
         }},
        {"index-cache", "index.json",
         [](const QString &path, qint64 n) {
             Main::Archive archive;
             // The id is the same in each generation; the payload travels in the title, the one
             // field the check looks at.
             archive.arcid = QStringLiteral("28697b96f0ac5858be2614ed10ca47742c9522fd");
             archive.title = payload(n);
             FilesService::writeFileNow(path, Json::tryWrite(QList<Main::Archive>{archive}).take(),
                                        Services::FileMode::Default);
         },
         [](const QString &path) {
             auto read = Json::read<QList<Main::Archive>>(readAll(path));
             return read.ok() && read.value().size() == 1 && isPayload(read.value()[0].title);
         }},
        {"thumbnail-cache", "Images/Thumbnails/28/28697b96f0ac5858be2614ed10ca47742c9522fd/0.cache",
         [](const QString &path, qint64 n) {
             // The writer reports failure as text. Throwing it stops the endless loop in main(),
             // so a write that fails isn't silently repeated until the kill.
             const QString error = ImagesService::writeThumbnailFile(path, thumbnail(payload(n)));
             if (!error.isEmpty())
                 throw std::runtime_error(error.toStdString());
         },
         [](const QString &path) {
             // As the cache reads it at the next start: a file it would take for none is fetched again, so only
             // a file it takes counts.
             const ImagesService::CacheFileRead read = ImagesService::readThumbnailFile(path);
             if (!read.bytes)
                 return false;
             const QString text = thumbnailPayload(*read.bytes);
             // Comparing with a rebuilt thumbnail also covers the checksum and the image data
             // around the chunk. This needs the PNG encoder to give the same bytes in the writing
             // and the checking process, so both should run the same build.
             return isPayload(text) && *read.bytes == thumbnail(text) && !QImage::fromData(*read.bytes).isNull();
         }},
        {"bookmarks-export", "bookmarks.json",
         [](const QString &path, qint64 n) {
             const QString error =
                 BookmarksFile::writeFile(path, {std::make_shared<BookmarkedArchive>(payload(n), 1, 2)});
             if (!error.isEmpty())
                 throw std::runtime_error(error.toStdString());
         },
         [](const QString &path) {
             const BookmarksFile::ReadResult read = BookmarksFile::readFile(path);
             return read.ok() && read.bookmarks.size() == 1 && isPayload(read.bookmarks[0].archiveID);
         }},
        {"download", "archive.zip",
         [](const QString &path, qint64 n) {
             // The content is plain payload text in spite of the .zip ending, since the check
             // compares bytes and never opens an archive.
             DownloadPayload download(payload(n).toUtf8(), QStringLiteral("archive"), QStringLiteral(".zip"));
             const QString error = download.saveTo(path);
             if (!error.isEmpty())
                 throw std::runtime_error(error.toStdString());
         },
         [](const QString &path) { return isPayload(QString::fromUtf8(readAll(path))); }},
        {"database-backup", "backup.json",
         [](const QString &path, qint64 n) {
             // The JSON can be put together by hand because a payload holds only digits, a colon
             // and letters a to z, none of which need escaping.
             const QByteArray json = "{\"archives\":[{\"title\":\"" + payload(n).toUtf8() + "\"}]}";
             DownloadPayload backup(json, QStringLiteral("backup"), QStringLiteral(".json"));
             const QString error = backup.saveTo(path);
             if (!error.isEmpty())
                 throw std::runtime_error(error.toStdString());
         },
         [](const QString &path) {
             const auto document = Json::Document::parse(readAll(path));
             if (!document.ok())
                 return false;
             const std::optional<Json::Value> archives = member(document->root(), "archives");
             if (!archives || !archives->isArray() || archives->size() != 1)
                 return false;
             // Returns in the first round, as the size was tested to be 1; a missing title fails
             // the check.
             for (const Json::Value archive : archives->elements()) {
                 const std::optional<Json::Value> title = member(archive, "title");
                 return title && isPayload(title->toString());
             }
             return false;
         }},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Four counts the program's own name. The size is tested first, so arguments[1] is read only
    // when it exists.
    if (arguments.size() != 4 || (arguments[1] != u"write" && arguments[1] != u"check")) {
        std::fprintf(stderr, "usage: tavrel-crash-writer write|check <kind> <folder>\n");
        return 2;
    }
    const auto kind = std::find_if(kinds().begin(), kinds().end(),
                                   [&](const Kind &k) { return arguments[2] == QLatin1String(k.name); });
    if (kind == kinds().end()) {
        std::fprintf(stderr, "unknown kind %s\n", qPrintable(arguments[2]));
        return 2;
    }
    const QString path = arguments[3] + QLatin1Char('/') + QLatin1String(kind->file);
    // Done for both modes: writers find their folder ready, and a check on an untouched folder
    // gets as far as the test for absence.
    QDir().mkpath(QFileInfo(path).absolutePath());
    try {
        if (arguments[1] == u"write") {
            // Has no way out but a kill or an exception. Numbers start at 0 again in each run, so
            // a later run over the same folder replaces high generations with low ones.
            for (qint64 n = 0;; ++n)
                kind->write(path, n);
        }
        if (!QFileInfo::exists(path))
            return 0;
        return kind->check(path) ? 0 : 1;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", kind->name, error.what());
        return 1;
    }
}
