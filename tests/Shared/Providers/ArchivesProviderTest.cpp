/*
 * Runs the archive calls against a fake server and checks both ends: the request that went out,
 * and the bytes or the library state behind the reply. A call that fails gives an empty or false
 * result, and the notification log shows whether the user was told. Faults added to the server
 * alter its replies for a method and path; the loops clear them at the start of each pass so that
 * cases do not mix. Near the end, the mapping of page paths is tested without a server, and the
 * last test makes its calls with no connection at all.
 */
#include "Shared/Http/HttpClient.h"
#include "Shared/Providers/ArchivesProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ArchivesProviderTest : public ProvidersFixture
{
};

TEST_F(ArchivesProviderTest, ListsTheWholeLibraryAndReadsOneArchive)
{
    const auto archives = run(ArchivesProvider::getArchives());
    ASSERT_TRUE(archives);
    // Only the count of the list is compared. The members of a record are checked below, on an
    // archive that is not the first, so a reply that ignored the id would show.
    EXPECT_EQ(archives->size(), library().archives().size());
    EXPECT_EQ(lastRequest().method, "GET");
    EXPECT_EQ(lastRequest().target, "/api/archives");

    const FakeArchive wanted = library().archives().at(2);
    const auto archive = run(ArchivesProvider::getArchive(wanted.id));
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->arcid, wanted.id);
    EXPECT_EQ(archive->title, wanted.title);
    EXPECT_EQ(archive->pagecount, wanted.pageCount);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + wanted.id.toLatin1() + "/metadata");
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesProviderTest, ThumbnailComesAsTheServersBytes)
{
    library().updateArchive(firstArchive().id, [](FakeArchive &a) { a.thumbnailReady = true; });
    // Fetched after the update, because this is a copy and would otherwise still hold the old
    // thumbnail state.
    const FakeArchive archive = firstArchive();
    const auto thumbnail = run(ArchivesProvider::getThumbnail(archive.id, 0));
    ASSERT_TRUE(thumbnail);
    // The result has room for a job or for data. With the thumbnail ready on the server, the
    // picture comes at once and no job is reported.
    EXPECT_FALSE(thumbnail->job);
    ASSERT_TRUE(thumbnail->data);
    // Asking for page 0 brings the picture of the page that the archive names as its thumbnail.
    EXPECT_EQ(*thumbnail->data, server().files().thumbnailBytes(archive, archive.thumbnailPage));
    EXPECT_EQ(lastRequest().target,
              QByteArray("/api/archives/") + archive.id.toLatin1() + "/thumbnail?no_fallback=true&page=0");
}

TEST_F(ArchivesProviderTest, PageListAndPageImages)
{
    const FakeArchive archive = firstArchive();
    const auto images = run(ArchivesProvider::extractArchive(archive.id));
    ASSERT_TRUE(images);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1() + "/files");
    const QList<FakePage> pages = server().files().pages(archive);
    // The loop below uses one index for both lists, so their sizes must match first. It also ties
    // the order together: path i has to deliver the bytes of page i.
    ASSERT_EQ(images->pages.size(), pages.size());

    for (qsizetype i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(images->pages.at(i).toStdString());
        const auto bytes = run(ArchivesProvider::getImage(images->pages.at(i)));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, server().files().pageBytes(archive, pages.at(i)));
        // The path's own query goes out as the server wrote it.
        EXPECT_EQ(QString::fromLatin1(lastRequest().target), images->pages.at(i));
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesProviderTest, AReplyLabelledAsTextOrJsonIsNoPicture)
{
    library().updateArchive(firstArchive().id, [](FakeArchive &a) { a.thumbnailReady = true; });
    const FakeArchive archive = firstArchive();
    const QString page = pagePath(server(), archive.id);
    struct Case
    {
        const char *name;
        QByteArray type;
        bool picture;
    };
    // Only the media type decides. Letter case and parameters such as the charset do not matter,
    // and a +json suffix counts as JSON.
    const Case cases[] = {
        {"a JSON record", "application/json", false},
        {"a JSON record with its charset", "Application/JSON; charset=utf-8", false},
        {"a problem record", "application/problem+json", false},
        {"an HTML page", "text/html;charset=UTF-8", false},
        {"plain text", "text/plain", false},
        {"a picture", "image/webp", true},
        // Some servers label every file so; the bytes are the decoder's to judge.
        {"bytes of no stated kind", "application/octet-stream", true},
        {"no type at all", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearFaults();
        Fault labelled;
        // The type is copied into the function, so the fault does not depend on the table entry it
        // was made from.
        labelled.transform = [type = c.type](FakeResponse response) {
            // The body is the same JSON in each case, even under image/webp, so a different
            // outcome can only come from the label.
            response.body = R"([1, "two", null])";
            // The old header goes first, in whatever letter case it was sent. With an empty type
            // nothing replaces it, which is how the last case gets a reply without the header.
            response.headers.removeIf([](const auto &header) {
                return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
            if (!type.isEmpty())
                response.setHeader("Content-Type", type);
            return response;
        };
        // The wildcard covers both calls below, although the thumbnail and the page image have
        // different paths.
        server().http().addFault("GET", QStringLiteral("*"), labelled);

        const auto thumbnail = run(ArchivesProvider::getThumbnail(archive.id, 0));
        EXPECT_EQ(thumbnail.has_value(), c.picture);
        const auto bytes = run(ArchivesProvider::getImage(page));
        EXPECT_EQ(bytes.has_value(), c.picture);
    }
    // A refused picture gives an empty result and no message to the user.
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesProviderTest, EmptyPagePathSendsNothing)
{
    // Emptying the log first lets the empty log further down prove that neither a missing nor an
    // empty path caused a request.
    server().http().clearRequestLog();
    EXPECT_FALSE(run(ArchivesProvider::getImage(std::nullopt)));
    EXPECT_FALSE(run(ArchivesProvider::getImage(QStringLiteral(""))));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesProviderTest, DownloadGoesToAFileNamedAsTheServerSays)
{
    const FakeArchive archive = firstArchive();
    auto payload = run(ArchivesProvider::downloadArchive(archive.id));
    ASSERT_TRUE(payload);
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1() + "/download");
    // The archive went straight to disk, so the payload points to a file and its data in memory
    // stays empty.
    ASSERT_TRUE(payload->isFile());
    EXPECT_TRUE(payload->data.isEmpty());
    EXPECT_EQ(payload->fileName(), archive.filename);
    // The type carries its dot: for a file called a.zip it is ".zip", while suffix() gives only
    // "zip".
    EXPECT_EQ(payload->type, QLatin1Char('.') + QFileInfo(archive.filename).suffix());

    QFile file(payload->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), server().files().archiveBytes(archive));
    // Closed before the payload goes, since an open file cannot be removed on every platform.
    file.close();

    // The temporary file goes with the last payload.
    const QString path = payload->filePath();
    payload.reset();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ArchivesProviderTest, FailedDownloadsLeaveNoFileBehind)
{
    const FakeArchive archive = firstArchive();
    // The 202 case expects this full address as the text of its message.
    const QString address = server().url(QStringLiteral("api/archives/") + archive.id + QStringLiteral("/download"))
                                .toString();
    struct Case
    {
        const char *name;
        Fault fault;
        QString title;
        std::optional<QString> content; // none: any text
    };
    Fault accepted;
    accepted.status = 202;
    Fault cutShort;
    // Only ten bytes of the body arrive, so a good status alone must not turn the reply into a
    // payload.
    cutShort.truncateBodyAt = 10;
    Fault locked;
    // When the failed reply is an error record, the message is taken from it: the operation
    // becomes the title and the error the text.
    locked.status = 423;
    locked.body = QByteArrayLiteral("{\"operation\":\"download_archive\",\"success\":0,\"error\":\"Locked.\"}");
    locked.contentType = QByteArrayLiteral("application/json");
    // A portal's sign-in page, which a download that followed the redirect would keep as the archive.
    SignInElsewhere elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const Fault portal = elsewhere.redirect();
    Fault loop;
    // The redirect leads back to the address that carries the fault, so following it meets the
    // same redirect again until the client gives up.
    loop.redirectTo = QStringLiteral("/api/archives/") + archive.id + QStringLiteral("/download");
    const Case cases[] = {
        // Only 200 is a download; a 202 that brought the archive is no error record either.
        {"accepted", accepted, QStringLiteral("Error code: 202 Accepted"), address},
        {"cut short", cutShort, QStringLiteral("Network Error"), std::nullopt},
        {"error record", locked, QStringLiteral("download_archive"), QStringLiteral("Locked.")},
        {"redirected to another origin", portal, QStringLiteral("Network Error"),
         Http::HttpErrors::redirectedElsewhere()},
        {"redirected in a loop", loop, QStringLiteral("Network Error"), Http::HttpErrors::tooManyRedirects()},
    };
    // Only the directory of this path matters: it is where downloads are written, and it must be
    // empty after each failure.
    const QString folder = QFileInfo(Models::DownloadPayload::temporaryDownloadPath()).absolutePath();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearFaults();
        // Cleared for each case, so that exactly one message below means one from this download.
        m_notifications.clear();
        server().http().addFault("GET", QStringLiteral("/api/archives/{id}/download"), c.fault);

        EXPECT_FALSE(run(ArchivesProvider::downloadArchive(archive.id)));
        ASSERT_EQ(m_notifications.received().size(), 1);
        EXPECT_EQ(m_notifications.received().first().title, c.title);
        if (c.content) {
            EXPECT_EQ(m_notifications.received().first().content, *c.content);
        }
        // Hidden entries are included, so a leftover whose name begins with a dot is found too. If
        // the check fails, the names are printed.
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(u' ').toStdString();
    }
    // Not even asked: the download stops at the redirect.
    EXPECT_TRUE(elsewhere.requestLog().isEmpty());
}

TEST_F(ArchivesProviderTest, TheKeyNeverReachesAnotherOrigin)
{
    SignInElsewhere elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const Fault portal = elsewhere.redirect();
    server().http().addFault("GET", QStringLiteral("/api/archives"), portal);

    // The list follows the redirect, without the key, and reads what it finds there as no list.
    EXPECT_FALSE(run(ArchivesProvider::getArchives()));
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().title, QStringLiteral("Error while decoding response"));
    ASSERT_EQ(requests().size(), 1);
    // This shows that a key was in use for the first request. Without it, the missing header on
    // the other server would prove nothing.
    EXPECT_TRUE(requests().first().hasHeader("Authorization"));
    ASSERT_EQ(elsewhere.requestLog().size(), 1);
    EXPECT_FALSE(elsewhere.requestLog().first().hasHeader("Authorization"));
    EXPECT_FALSE(elsewhere.requestLog().first().hasHeader("Cookie"));
}

TEST_F(ArchivesProviderTest, DownloadWithoutAFileNameIsNamedAfterTheArchive)
{
    const FakeArchive archive = firstArchive();
    // The type expected when the reply still names the file in its Content-Type.
    const QString serverType = QLatin1Char('.') + QFileInfo(archive.filename).suffix();
    struct Case
    {
        const char *name;
        std::optional<QByteArray> disposition; // none: the header is left out
        bool keepContentType;                  // the server repeats the file name there
        QString extension;                     // what the caller knows of the archive
        QString type;
    };
    // The rows show where the extension comes from when the reply has no usable name in its
    // Content-Disposition. An extension from the caller is used even though the Content-Type is
    // kept; without one, the Content-Type supplies it; without either, the bytes identify a zip.
    // In the last row "../" holds no file name, so it ends at the bytes as well.
    const Case cases[] = {
        {"the record's extension", std::nullopt, true, QStringLiteral("cbr"), QStringLiteral(".cbr")},
        {"the name in the Content-Type", std::nullopt, true, QString(), serverType},
        {"the bytes of the file", std::nullopt, false, QString(), QStringLiteral(".zip")},
        {"a name that is only a folder", QByteArray("attachment;filename=\"../\""), false, QString(),
         QStringLiteral(".zip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server().http().clearFaults();
        Fault anonymous;
        // The case is copied because the fault keeps this function. The inner function may refer
        // to that copy, as it runs only during the call.
        anonymous.transform = [c](FakeResponse response) {
            response.headers.removeIf([&c](const auto &header) {
                return header.first.compare("Content-Disposition", Qt::CaseInsensitive) == 0
                    || (!c.keepContentType && header.first.compare("Content-Type", Qt::CaseInsensitive) == 0);
            });
            if (c.disposition)
                response.setHeader("Content-Disposition", *c.disposition);
            // A plain type without a name replaces the one removed, which leaves nothing but the
            // bytes to tell the extension.
            if (!c.keepContentType)
                response.setHeader("Content-Type", "application/octet-stream");
            return response;
        };
        server().http().addFault("GET", QStringLiteral("/api/archives/{id}/download"), anonymous);

        const auto payload = run(ArchivesProvider::downloadArchive(archive.id, c.extension));
        ASSERT_TRUE(payload);
        // Without a server name the archive's id serves as the name, kept apart from the type.
        EXPECT_EQ(payload->name, archive.id);
        EXPECT_EQ(payload->type, c.type);
        EXPECT_TRUE(payload->isFile());
        EXPECT_EQ(payload->size(), server().files().archiveBytes(archive).size());
    }
}

TEST_F(ArchivesProviderTest, ClearsTheNewMark)
{
    const FakeArchive archive = firstArchive();
    // The mark is set first, or the check at the end could pass without the call having done
    // anything.
    library().updateArchive(archive.id, [](FakeArchive &a) { a.isNew = true; });
    EXPECT_TRUE(run(ArchivesProvider::clearNewArchive(archive.id)));
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1() + "/isnew");
    // Looked up again in the library, because the local archive is a copy made before both
    // changes.
    EXPECT_FALSE(library().archive(archive.id)->isNew);
}

TEST_F(ArchivesProviderTest, MetadataEditSendsOnlyTheMembersGiven)
{
    const FakeArchive archive = firstArchive();
    const QByteArray path = QByteArray("/api/archives/") + archive.id.toLatin1() + "/metadata";

    // The summary is std::nullopt here and so has no place in the query. The given values are
    // percent-encoded: a space becomes %20, a colon %3A and a comma %2C.
    EXPECT_TRUE(run(ArchivesProvider::updateArchive(archive.id, QStringLiteral("New Title"),
                                                    QStringLiteral("artist:someone, fun"), std::nullopt)));
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().target, path + "?title=New%20Title&tags=artist%3Asomeone%2C%20fun");
    EXPECT_EQ(library().archive(archive.id)->title, QStringLiteral("New Title"));

    // An empty summary clears it, so it still goes out, with "=".
    EXPECT_TRUE(run(ArchivesProvider::updateArchive(archive.id, QStringLiteral("T"), QStringLiteral(""), QString())));
    // The summary passed is a null QString, yet the optional holds it, so it counts as given. Only
    // std::nullopt leaves a member out.
    EXPECT_EQ(lastRequest().target, path + "?title=T&tags=&summary=");
    // The fallback "none" separates a summary that is set but empty from one that is not set.
    EXPECT_EQ(library().archive(archive.id)->summary.value_or(QStringLiteral("none")), QStringLiteral(""));
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(ArchivesProviderTest, DeletesAnArchive)
{
    const FakeArchive archive = firstArchive();
    const auto result = run(ArchivesProvider::deleteArchive(archive.id));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->success);
    EXPECT_EQ(result->id, archive.id);
    EXPECT_EQ(lastRequest().method, "DELETE");
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1());
    EXPECT_FALSE(library().archive(archive.id));
}

TEST_F(ArchivesProviderTest, ProgressGoesInThePath)
{
    const FakeArchive archive = firstArchive();
    EXPECT_TRUE(run(ArchivesProvider::updateProgress(archive.id, 2)));
    EXPECT_EQ(lastRequest().method, "PUT");
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1() + "/progress/2");
    // Compared in the library, so the number in the path must have been stored and not merely
    // accepted.
    EXPECT_EQ(library().archive(archive.id)->progress, 2);

    // Past the last page the server refuses, with its own words.
    EXPECT_FALSE(run(ArchivesProvider::updateProgress(archive.id, 12)));
    EXPECT_EQ(lastRequest().target, QByteArray("/api/archives/") + archive.id.toLatin1() + "/progress/12");
    ASSERT_EQ(m_notifications.received().size(), 1);
    EXPECT_EQ(m_notifications.received().first().title, QStringLiteral("update_progress"));
    EXPECT_EQ(m_notifications.received().first().content, QStringLiteral("Invalid progress value."));
}

TEST_F(ArchivesProviderTest, RegeneratesThumbnailsWithOrWithoutForce)
{
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        const auto job = run(ArchivesProvider::regenerateThumbnails(force));
        ASSERT_TRUE(job);
        EXPECT_GT(job->job, 0);
        EXPECT_EQ(lastRequest().method, "POST");
        // The choice is always spelled out: force=0 is sent as well, not left to the server's
        // default.
        EXPECT_EQ(lastRequest().target, force ? "/api/regen_thumbs?force=1" : "/api/regen_thumbs?force=0");
    }
}

TEST(PagePathResource, KeepsTheBasePrefixOnceAndStaysOnTheOrigin)
{
    struct Case
    {
        const char *base;
        const char *path;
        std::optional<const char *> resource; // none: refused
    };
    const Case cases[] = {
        {"http://h/", "/api/archives/a/page?path=p.jpg", "/api/archives/a/page?path=p.jpg"},
        {"http://h/lrr/", "/lrr/api/archives/a/page?path=p.jpg", "api/archives/a/page?path=p.jpg"},
        {"http://h/lrr", "/lrr/api/x", "api/x"},
        // A server behind a proxy that strips the prefix writes its paths without it.
        {"http://h/lrr/", "/api/x", "/api/x"},
        {"http://h/lrr/", "/lrrx/api/x", "/lrrx/api/x"},
        {"http://h/lrr/", "api/x", "api/x"},
        {"http://h/lrr/", "http://h/lrr/api/x?path=a%20b", "http://h/lrr/api/x?path=a%20b"},
        {"http://h:8080/", "//h:8080/api/x", "http://h:8080/api/x"},
        {"http://h/lrr/", "//other/lrr/api/x", std::nullopt},
        {"http://h/", "http://h:81/api/x", std::nullopt},
        {"http://h/", "https://h/api/x", std::nullopt},
        {"http://h/", "ftp://h/api/x", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.path);
        const std::optional<QString> resource =
            ArchivesProvider::pagePathResource(QString::fromLatin1(c.path), QUrl(QString::fromLatin1(c.base)));
        // Fatal, because the expected resource is read below whenever the actual one is present.
        ASSERT_EQ(resource.has_value(), c.resource.has_value());
        if (resource) {
            EXPECT_EQ(*resource, QString::fromLatin1(*c.resource));
        }
    }
}

} // namespace

namespace {

// Before the first connection there is no client: calls fail like an unreachable server.
TEST(ProvidersWithoutConnection, FailAsNetworkErrorsOrSilently)
{
    NotificationLog notifications;
    EXPECT_FALSE(runTask(ArchivesProvider::getArchive(QStringLiteral("0123456789abcdef0123456789abcdef01234567"))));
    EXPECT_FALSE(runTask(ArchivesProvider::getImage(QStringLiteral("/api/archives/x/page?path=a.jpg"))));
    EXPECT_FALSE(runTask(ArchivesProvider::getThumbnail(QStringLiteral("x"), 0)));
    // Three calls fail but one message appears. Picture calls stay silent, as they do for a reply
    // with the wrong label, so the message belongs to the request for the archive's record.
    ASSERT_EQ(notifications.received().size(), 1);
    EXPECT_EQ(notifications.received().first().title, QStringLiteral("Network Error"));
    EXPECT_EQ(notifications.received().first().content, QStringLiteral("Not connected to a server."));
}

} // namespace
