#include "Shared/Http/RestRequest.h"
#include "Shared/Models/DownloadPayload.h"
#include "tests/Shared/Api/ApiServiceFixture.h"
#include "tests/Support/Async.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Testing;

namespace {

HttpResponse downloadReply(const QByteArray &disposition, const QByteArray &body = QByteArrayLiteral("bytes"))
{
    HttpResponse reply;
    reply.status = 200;
    if (!disposition.isNull())
        reply.headers.append({QByteArrayLiteral("Content-Disposition"), disposition});
    reply.body = body;
    return reply;
}

TEST(DownloadPayloadTest, NameAndTypeComeFromTheContentDisposition)
{
    struct Case
    {
        const char *what;
        QByteArray header; // null: no header at all
        const char *name;
        const char *type;
    };
    const Case cases[] = {
        {"plain", "attachment;filename=\"My Book.cbz\"", "My Book", ".cbz"},
        {"only the last extension is the type", "attachment; filename=\"a.tar.gz\"", "a.tar", ".gz"},
        {"no extension", "attachment;filename=\"README\"", "README", ""},
        {"ends in a dot", "attachment;filename=\"odd.\"", "odd.", ""},
        {"token without quotes", "attachment; filename=plain.zip", "plain", ".zip"},
        {"raw UTF-8 as the server sends it", "attachment;filename=\"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc3\xa9.cbz\"",
         "日本語 é", ".cbz"},
        {"bytes that are not UTF-8 read as ISO-8859-1", "attachment;filename=\"caf\xe9.zip\"", "café", ".zip"},
        {"parameter names without regard to case", "Attachment; FileName=\"Up.ZIP\"", "Up", ".ZIP"},
        {"escaped quote", "attachment;filename=\"say \\\"hi\\\".zip\"", "say \"hi\"", ".zip"},
        {"unescaped quote", "attachment;filename=\"say \"hi\".zip\"", "say \"hi\"", ".zip"},
        {"a semicolon inside quotes", "attachment;filename=\"a;b.zip\"; size=3", "a;b", ".zip"},
        {"extended form only", "attachment; filename*=UTF-8''%E2%82%AC%20rates.cbz", "€ rates", ".cbz"},
        {"plain form wins", "attachment; filename=\"plain.zip\"; filename*=UTF-8''other.zip", "plain", ".zip"},
        {"path parts are dropped", "attachment;filename=\"../../etc/passwd\"", "passwd", ""},
        {"back-slash paths too", "attachment;filename=\"C:\\\\Users\\\\x\\\\evil.cbz\"", "evil", ".cbz"},
        {"leading dots and blanks", "attachment;filename=\" ..hidden.zip\"", "hidden", ".zip"},
        {"control characters", "attachment;filename=\"a\x01\x7f" "b\r.zip\"", "ab", ".zip"},
        {"direction override", "attachment;filename=\"evil\xe2\x80\xaezip.exe\"", "evilzip", ".exe"},
        {"empty name falls back", "attachment;filename=\"\"", "0123abcd", ".zip"},
        {"only dots falls back", "attachment;filename=\"..\"", "0123abcd", ".zip"},
        {"a directory falls back", "attachment;filename=\"dir/\"", "0123abcd", ".zip"},
        {"no filename parameter", "attachment", "0123abcd", ".zip"},
        {"no header", QByteArray(), "0123abcd", ".zip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DownloadPayload payload =
            DownloadPayload::fromReply(downloadReply(c.header), QStringLiteral("0123abcd.zip"));
        EXPECT_EQ(payload.name, QString::fromUtf8(c.name));
        EXPECT_EQ(payload.type, QString::fromUtf8(c.type));
        EXPECT_EQ(payload.data, QByteArrayLiteral("bytes"));
        EXPECT_FALSE(payload.isFile());
    }
}

TEST(DownloadPayloadTest, WithoutAUsableNameTheIdGetsTheArchivesType)
{
    const QByteArray zip = QByteArrayLiteral("PK\x03\x04") + QByteArray(40, '\0');
    QByteArray epub = QByteArrayLiteral("PK\x03\x04") + QByteArray(26, '\0');
    epub += QByteArrayLiteral("mimetypeapplication/epub+zip");
    QByteArray tar(512, '\0');
    tar.replace(257, 5, QByteArrayLiteral("ustar"));
    struct Case
    {
        const char *what;
        QByteArray disposition; // null: none
        QByteArray contentType; // null: none
        QByteArray body;
        const char *extension;  // what the caller knows of the archive
        const char *type;
    };
    const Case cases[] = {
        {"the record's extension", QByteArray(), "application/x-download;name=\"x.cbr\"", zip, "cbz", ".cbz"},
        {"the record's extension with its dot", QByteArray(), QByteArray(), zip, ".CBZ", ".CBZ"},
        {"a name that reduces to nothing", "attachment;filename=\"../\"", QByteArray(), zip, "zip", ".zip"},
        {"an extension that is no extension", QByteArray(), QByteArray(), zip, "../../x", ".zip"},
        {"an overlong extension", QByteArray(), QByteArray(), zip, "abcdefghijklmnopq", ".zip"},
        {"the name in the Content-Type", QByteArray(), "application/x-download;name=\"Book.cb7\"", zip, "", ".cb7"},
        {"a Content-Type name without a type", QByteArray(), "application/x-download;name=\"Book\"", zip, "", ".zip"},
        {"a Content-Type with a path for a name", QByteArray(), "application/x-download;name=\"a/b.rar\"", zip, "",
         ".rar"},
        {"zip bytes", QByteArray(), "application/octet-stream", zip, "", ".zip"},
        {"EPUB bytes", QByteArray(), QByteArray(), epub, "", ".epub"},
        {"RAR bytes", QByteArray(), QByteArray(), "Rar!\x1a\x07\x01\x00", "", ".rar"},
        {"7-Zip bytes", QByteArray(), QByteArray(), "7z\xbc\xaf\x27\x1c\x00\x04", "", ".7z"},
        {"PDF bytes", QByteArray(), QByteArray(), "%PDF-1.7\n", "", ".pdf"},
        {"tar bytes", QByteArray(), QByteArray(), tar, "", ".tar"},
        {"gzip bytes", QByteArray(), QByteArray(), "\x1f\x8b\x08\x00", "", ".gz"},
        {"xz bytes", QByteArray(), QByteArray(), "\xfd" "7zXZ\x00", "", ".xz"},
        {"bytes that tell nothing", QByteArray(), QByteArray(), "plain text", "", ""},
        {"no bytes", QByteArray(), QByteArray(), QByteArray(), "", ""},
        {"a server's name wins over all", "attachment;filename=\"Named.cbz\"", QByteArray(), epub, "rar", ".cbz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HttpResponse reply = downloadReply(c.disposition, c.body);
        if (!c.contentType.isNull())
            reply.headers.append({QByteArrayLiteral("Content-Type"), c.contentType});
        const QString id = QStringLiteral("0123abcd");
        const DownloadPayload payload = DownloadPayload::fromReply(reply, id, QString::fromUtf8(c.extension));
        EXPECT_EQ(payload.type, QString::fromUtf8(c.type));
        EXPECT_EQ(payload.name, c.disposition.contains("Named") ? QStringLiteral("Named") : id);

        // The same bytes in a download file are read from there.
        const QString path = DownloadPayload::temporaryDownloadPath();
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.body);
        }
        HttpResponse streamed = reply;
        streamed.body.clear();
        streamed.bodyFile = path;
        const DownloadPayload fromFile = DownloadPayload::fromReply(streamed, id, QString::fromUtf8(c.extension));
        EXPECT_EQ(fromFile.type, QString::fromUtf8(c.type));
        EXPECT_EQ(fromFile.filePath(), path);
    }
}

TEST(DownloadPayloadTest, OverlongNamesAreCutAtCharactersKeepingTheType)
{
    const QString longName = QString(300, QChar(0x00E9)) + QStringLiteral(".cbz"); // two bytes each
    const QString plain = DownloadPayload::plainFileName(longName);
    EXPECT_LE(plain.toUtf8().size(), 255);
    EXPECT_TRUE(plain.endsWith(QLatin1String(".cbz")));
    EXPECT_EQ(plain.size(), (255 - 4) / 2 + 4);

    const QString emoji = QString::fromUtf8("\xf0\x9f\x93\x9a").repeated(80); // four bytes, two UTF-16 units each
    const QString cut = DownloadPayload::plainFileName(emoji);
    EXPECT_EQ(cut.toUtf8().size(), 252);
    EXPECT_FALSE(cut.back().isHighSurrogate());

    const QString hugeType = QStringLiteral("a.") + QString(300, QLatin1Char('x'));
    EXPECT_EQ(DownloadPayload::plainFileName(hugeType).toUtf8().size(), 255);
}

class DownloadFixture : public ApiServiceFixture
{
};

TEST_F(DownloadFixture, ArchiveDownloadStreamsToAFileThatThePayloadOwns)
{
    connectWith(profile(false));
    const auto archive = server().library().archives().first();
    const QString target = DownloadPayload::temporaryDownloadPath();
    EXPECT_TRUE(target.startsWith(testHome())) << target.toStdString();

    RestRequest request(QStringLiteral("api/archives/{id}/download"));
    request.addUrlSegment(QStringLiteral("id"), archive.id).setDownloadPath(target);
    const HttpResponse reply = waitFor(api().client()->send(request));
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());

    QString path;
    {
        DownloadPayload payload = DownloadPayload::fromReply(reply, archive.id + QStringLiteral(".zip"));
        ASSERT_TRUE(payload.isFile());
        path = payload.filePath();
        EXPECT_EQ(path, target);
        EXPECT_EQ(payload.fileName(), QFileInfo(archive.filename).fileName());
        EXPECT_EQ(payload.size(), server().files().archiveBytes(archive).size());
        EXPECT_TRUE(payload.data.isEmpty());
        const DownloadPayload copy = payload;
        EXPECT_EQ(copy.filePath(), path);
    }
    // Nobody saved it: the temporary file goes with the last payload.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(DownloadFixture, SavingMovesTheDownloadAndKeepsIt)
{
    const QString source = DownloadPayload::temporaryDownloadPath();
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zip bytes");
    }
    const QString destination = testHome() + QStringLiteral("/Saved Book.cbz");
    {
        QFile existing(destination);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("older content that is replaced");
    }
    {
        DownloadPayload payload = DownloadPayload::fromFile(source, QStringLiteral("Saved Book"), QStringLiteral(".cbz"));
        EXPECT_EQ(payload.saveTo(destination), QString());
        EXPECT_FALSE(QFile::exists(source));
        EXPECT_EQ(payload.filePath(), destination);
    }
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArrayLiteral("zip bytes"));
}

TEST(DownloadPayloadTest, BytesAreSavedWholeOrNotAtAll)
{
    DownloadPayload backup(QByteArrayLiteral("{\"archives\":[]}"), QStringLiteral("database_backup"),
                           QStringLiteral(".json"));
    const QString destination = testHome() + QStringLiteral("/backup.json");
    EXPECT_EQ(backup.saveTo(destination), QString());
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), backup.data);

    const QString unwritable = testHome() + QStringLiteral("/no such folder/backup.json");
    EXPECT_FALSE(backup.saveTo(unwritable).isEmpty());
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST(DownloadPayloadTest, LeftoversOfEarlierRunsArePruned)
{
    const QString first = DownloadPayload::temporaryDownloadPath();
    const QString folder = QFileInfo(first).absolutePath();
    const QString stale = folder + QStringLiteral("/download-stale.part");
    const QString fresh = folder + QStringLiteral("/download-fresh.part");
    for (const QString &path : {stale, fresh}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime));
    }
    const QString second = DownloadPayload::temporaryDownloadPath();
    EXPECT_NE(first, second);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
}

} // namespace
