/*
 * Sends HTTP requests to the fake server that the fixture starts and checks the status, headers
 * and bodies of its archive, info, thumbnail, job and progress routes. Tests set the scene through
 * the server's settings, library and job rules, then look at the result over HTTP or in the
 * library itself. Every test has its own server, so changed settings and deleted archives do not
 * reach the next one. Under the fixture's rules a job ends at its second status request, so adding
 * or removing such a request changes what later lines see.
 */
#include "tests/tools/FakeServerFixture.h"
#include "tools/FakeServer/FakeSearch.h"
#include "tools/FakeServer/FakeZip.h"

#include <QDateTime>
#include <QImage>
#include <QThread>

using namespace Tavrel::Testing;
using namespace Tavrel::Tools;

namespace {

// Compared byte for byte, so the order of the members and the lack of white space count as well.
const QByteArray Unauthorized = R"({"errors":[{"message":"Unauthorized","path":"/security/0/api_key"}],"status":401})";

class ArchiveRoutesTest : public FakeServerFixture
{
protected:
    // Returns a copy, so a test keeps the values from before its requests. To see a change, look
    // the archive up again by its id. The library must not be empty, which the fixture's 30
    // archives ensure.
    FakeArchive firstArchive() { return library().archives().first(); }
};

} // namespace

// Sends each of the seven credentials to each of the five endpoints. Open endpoints must answer
// 200 even to a wrong key: a bad credential counts as none, not as an error.
TEST_F(ArchiveRoutesTest, KeyIsCheckedOnProtectedEndpointsOnly)
{
    const QByteArray right = server().authorizationHeader();
    // This and the next value are near misses made from the right key: one leaves out the base64
    // step, the other encodes a trailing newline along with the key, as piping `echo` into
    // `base64` does. Both must be refused, so the server may not trim or guess.
    const QByteArray rawKey = "Bearer " + server().apiKey().toUtf8();
    const QByteArray withNewline = "Bearer " + (server().apiKey().toUtf8() + '\n').toBase64();
    const QByteArray wrong = "Bearer " + QByteArray("nope").toBase64();
    struct Credential
    {
        const char *name;
        QByteArray header;
        QString query;
        bool authorises;
    };
    // In the query the key is plain text, while in the header it is base64. `authorises` matters
    // only for protected endpoints.
    const Credential credentials[] = {
        {"none", {}, {}, false},
        {"wrong key", wrong, {}, false},
        {"raw key in the header", rawKey, {}, false},
        {"base64 with a newline", withNewline, {}, false},
        {"right key", right, {}, true},
        {"key in the query", {}, QStringLiteral("key=") + server().apiKey(), true},
        {"wrong key in the query", {}, QStringLiteral("key=nope"), false},
    };
    struct Endpoint
    {
        QByteArray method;
        QString path;
        bool protectedByKey;
    };
    // The DELETE is accepted once for each of the two good credentials, so it has to succeed when
    // repeated.
    const Endpoint endpoints[] = {
        {"GET", QStringLiteral("api/info"), false},
        {"GET", QStringLiteral("api/archives"), false},
        {"GET", QStringLiteral("api/shinobu"), true},
        {"DELETE", QStringLiteral("api/search/cache"), true},
        {"GET", QStringLiteral("api/plugins/all"), true},
    };
    for (const Endpoint &endpoint : endpoints) {
        for (const Credential &credential : credentials) {
            SCOPED_TRACE(endpoint.path.toStdString() + " / " + credential.name);
            Headers headers;
            // An empty header means that no Authorization header is sent at all, which is a
            // different request from one with an empty value.
            if (!credential.header.isEmpty())
                headers.append({"Authorization", credential.header});
            const QString path = credential.query.isEmpty() ? endpoint.path : endpoint.path + QLatin1Char('?') + credential.query;
            const HttpResult reply = m_http.send(endpoint.method, url(path), headers);
            if (endpoint.protectedByKey && !credential.authorises) {
                EXPECT_EQ(reply.status, 401);
                EXPECT_EQ(reply.body, Unauthorized);
            } else {
                EXPECT_EQ(reply.status, 200);
            }
        }
    }
}

// Covers both ends of the password setting: switched off, a protected route answers without a key;
// switched on with no key stored, nothing gets in.
TEST_F(ArchiveRoutesTest, WithoutPasswordEverythingIsOpenAndAnEmptyKeyNeverAuthorises)
{
    server().updateSettings([](FakeServerSettings &s) { s.hasPassword = false; });
    EXPECT_EQ(get(QStringLiteral("api/shinobu")).status, 200);
    // The default of true makes a missing or non-boolean member fail here, so this proves that the
    // member is there and false.
    EXPECT_FALSE(get(QStringLiteral("api/info")).object().value(QStringLiteral("has_password")).toBool(true));

    server().updateSettings([](FakeServerSettings &s) { s.hasPassword = true; });
    // With an empty key stored, a plain comparison would match an empty key from the client. The
    // next three requests try that through a bare header, an empty query value and the fixture's
    // own header, which is asked from the server at the time of the call and so belongs to the
    // empty key.
    server().setApiKey(QString());
    EXPECT_EQ(m_http.send("GET", url(QStringLiteral("api/shinobu")), {{"Authorization", "Bearer "}}).status, 401);
    EXPECT_EQ(get(QStringLiteral("api/shinobu?key=")).status, 401);
    EXPECT_EQ(get(QStringLiteral("api/shinobu"), true).status, 401);
}

TEST_F(ArchiveRoutesTest, NoFunModeLocksEveryApiRoute)
{
    server().updateSettings([](FakeServerSettings &s) { s.noFunMode = true; });
    const QByteArray locked = R"({"error":"This API is protected and requires login or an API Key."})";
    // The last two paths would otherwise end in an error of their own, for an unknown job and an
    // unknown route. Getting the lock message for them too shows that the lock is decided before
    // the route is looked at.
    for (const char *path : {"api/info", "api/archives", "api/search", "api/minion/1", "api/no/such/route"}) {
        SCOPED_TRACE(path);
        const HttpResult reply = get(QString::fromLatin1(path));
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.body, locked);
    }
    EXPECT_EQ(get(QStringLiteral("api/info"), true).status, 200);
    // An empty path resolves to the base address itself. The page there answers with a redirect to
    // the login instead of the JSON error, and the client has to hand back the 302 without
    // following it for this check to work.
    const HttpResult root = get(QString());
    EXPECT_EQ(root.status, 302);
    EXPECT_EQ(root.header("Location"), QByteArray("/login"));

    // The password switch decides first.
    server().updateSettings([](FakeServerSettings &s) { s.hasPassword = false; });
    // No-fun mode is still on here, so the 200 comes from the missing password alone.
    EXPECT_EQ(get(QStringLiteral("api/info")).status, 200);
}

TEST_F(ArchiveRoutesTest, ServerInfoHasTheRealShape)
{
    // The settings are changed while the server runs, and the reply must show the new values, so
    // it cannot be built once at the start.
    server().updateSettings([](FakeServerSettings &s) {
        s.version = QStringLiteral("0.9.79");
        s.archivesPerPage = 25;
        s.serverTracksProgress = false;
    });
    const HttpResult reply = get(QStringLiteral("api/info"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    const QJsonObject info = reply.object();
    // The types are checked strictly because reading a value with `toBool` or `toInt` would
    // quietly turn a wrong type into the default. A `1` or `"1"` in place of `true` fails here.
    for (const char *member : {"has_password", "debug_mode", "nofun_mode", "server_resizes_images",
                               "server_tracks_progress", "authenticated_progress"})
        EXPECT_TRUE(info.value(QLatin1String(member)).isBool()) << member;
    for (const char *member : {"name", "motd", "version", "version_name", "version_desc"})
        EXPECT_TRUE(info.value(QLatin1String(member)).isString()) << member;
    for (const char *member : {"archives_per_page", "total_pages_read", "total_archives", "cache_last_cleared"})
        EXPECT_TRUE(info.value(QLatin1String(member)).isDouble()) << member;
    EXPECT_EQ(info.value(QStringLiteral("version")).toString(), QStringLiteral("0.9.79"));
    EXPECT_EQ(info.value(QStringLiteral("archives_per_page")).toInt(), 25);
    EXPECT_FALSE(info.value(QStringLiteral("server_tracks_progress")).toBool(true));
    EXPECT_EQ(info.value(QStringLiteral("total_archives")).toInt(), 30);
    // The extra parentheses around the array are needed: the preprocessor does not group by braces
    // and would take the comma inside as the start of another macro argument.
    EXPECT_EQ(info.value(QStringLiteral("excluded_namespaces")).toArray(),
              (QJsonArray{QStringLiteral("source"), QStringLiteral("date_added")}));
}

TEST_F(ArchiveRoutesTest, ArchiveListAndMetadataHaveTheRealShape)
{
    const QJsonArray list = get(QStringLiteral("api/archives")).array();
    ASSERT_EQ(list.size(), 30);
    // Null summaries and tables of contents are optional, so the loop accepts archives with and
    // without them. The counts prove afterwards that the generated library has some of each, as
    // otherwise those branches would pass without checking anything.
    int nullSummaries = 0, withToc = 0;
    for (const QJsonValue &value : list) {
        const QJsonObject a = value.toObject();
        SCOPED_TRACE(a.value(QStringLiteral("arcid")).toString().toStdString());
        EXPECT_EQ(a.value(QStringLiteral("arcid")).toString().size(), 40);
        for (const char *member : {"title", "filename", "tags", "extension"})
            EXPECT_TRUE(a.value(QLatin1String(member)).isString()) << member;
        for (const char *member : {"progress", "pagecount", "lastreadtime", "size"})
            EXPECT_TRUE(a.value(QLatin1String(member)).isDouble()) << member;
        EXPECT_TRUE(a.value(QStringLiteral("isnew")).isBool());
        const QJsonValue summary = a.value(QStringLiteral("summary"));
        EXPECT_TRUE(summary.isString() || summary.isNull());
        nullSummaries += summary.isNull() ? 1 : 0;
        if (a.contains(QStringLiteral("toc"))) {
            ++withToc;
            // An empty array gives an undefined value here, which fails both type checks. A `toc`
            // member therefore has to hold at least one entry.
            const QJsonObject entry = a.value(QStringLiteral("toc")).toArray().first().toObject();
            EXPECT_TRUE(entry.value(QStringLiteral("name")).isString());
            EXPECT_TRUE(entry.value(QStringLiteral("page")).isDouble());
        }
    }
    EXPECT_GT(nullSummaries, 0);
    EXPECT_GT(withToc, 0);

    const QJsonObject first = list.first().toObject();
    const QString id = first.value(QStringLiteral("arcid")).toString();
    // Both single-archive routes must return the very object from the list, member for member, so
    // a member added to one reply has to be added to all three.
    EXPECT_EQ(get(QStringLiteral("api/archives/%1/metadata").arg(id)).object(), first);
    EXPECT_EQ(get(QStringLiteral("api/archives/%1").arg(id)).object(), first);

    QJsonArray untagged;
    // Arrays compare in order, so the reply must list the ids in library order and not just hold
    // the same set.
    for (const FakeArchive &a : library().archives()) {
        if (FakeSearch::isUntagged(a))
            untagged.append(a.id);
    }
    // Without this, two empty arrays would count as a match.
    EXPECT_FALSE(untagged.isEmpty());
    EXPECT_EQ(get(QStringLiteral("api/archives/untagged")).array(), untagged);
}

TEST_F(ArchiveRoutesTest, ErrorsHaveTheRealServersShapes)
{
    // This id has a valid form but belongs to no archive, so it passes the length check and
    // reaches the lookup.
    const QString unknown = FakeLibrary::archiveIdFor(999, 0);
    struct Case
    {
        QByteArray method;
        QString path;
        int status;
        QByteArray body;
    };
    // The shapes are uneven and have to stay so: the same unknown id gives 400 for metadata but
    // 500 for the file list. `abcde` has 5 of the 40 characters needed, hence `5/40`. A known path
    // with a method it does not support gives 404, not 405.
    const Case cases[] = {
        {"GET", QStringLiteral("api/archives/abcde/metadata"), 400,
         R"({"errors":[{"message":"String is too short: 5/40.","path":"/id"}],"status":400})"},
        {"GET", QStringLiteral("api/archives/%1/metadata").arg(unknown), 400,
         R"({"error":"This ID doesn&#39;t exist on the server.","operation":"metadata","success":0,"successMessage":null})"},
        {"GET", QStringLiteral("api/archives/%1/files").arg(unknown), 500,
         R"({"errors":[{"message":"Expected string - got Mojo::Exception.","path":"/body/error"}],"status":500})"},
        {"GET", QStringLiteral("api/categories/SET_0000000009"), 500,
         R"({"errors":[{"message":"Missing property.","path":"/body/errors"}],"status":500})"},
        {"PUT", QStringLiteral("api/archives/%1/progress/next").arg(firstArchive().id), 400,
         R"({"errors":[{"message":"Expected integer - got string.","path":"/page"}],"status":400})"},
        {"GET", QStringLiteral("api/no/such/thing"), 404, R"({"errors":[{"message":"Not Found.","path":"/"}],"status":404})"},
        {"DELETE", QStringLiteral("api/info"), 404, R"({"errors":[{"message":"Not Found.","path":"/"}],"status":404})"},
        {"GET", QStringLiteral("api/minion/12345"), 400,
         R"({"error":"No job with this ID.","operation":"minion_status","success":0,"successMessage":null})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The key is always sent, so a refused login can never be the reason for the answer.
        const HttpResult reply = call(c.method, c.path, true);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.toStdString(), c.body.toStdString());
        EXPECT_EQ(reply.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    }
}

TEST_F(ArchiveRoutesTest, MetadataUpdateReplacesWhatIsGivenAndEscapesItsMessage)
{
    const FakeArchive archive = firstArchive();
    const QString path = QStringLiteral("api/archives/%1/metadata").arg(archive.id);
    EXPECT_EQ(call("PUT", path + QStringLiteral("?title=x")).status, 401);
    // The refused request must leave the library as it was, so the key has to be checked before
    // anything is stored.
    EXPECT_EQ(library().archive(archive.id)->title, archive.title);

    // One `arg` call fills in both texts, so percent signs in the encoded title are not searched
    // for place markers. `summary` is given but empty, which must store an empty string, not null
    // and not the old text.
    const QString query = QStringLiteral("?title=%1&tags=%2&summary=")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Alpha \"Renamed\""))),
                                   QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("artist:x, plain"))));
    const HttpResult reply = call("PUT", path + query, true);
    ASSERT_EQ(reply.status, 200);
    const QJsonObject result = reply.object();
    EXPECT_EQ(result.value(QStringLiteral("operation")).toString(), QStringLiteral("update_metadata"));
    EXPECT_EQ(result.value(QStringLiteral("success")).toInt(), 1);
    // Only the message is HTML-escaped. The title's own quotes and the pair around it all become
    // `&quot;`, which is why two stand together at the end; the stored title checked below keeps
    // its plain quotes.
    EXPECT_EQ(result.value(QStringLiteral("successMessage")).toString(),
              QStringLiteral("Updated metadata for &quot;Alpha &quot;Renamed&quot;&quot;!"));
    EXPECT_EQ(result.value(QStringLiteral("summary")).toString(), QString());

    QJsonObject stored = get(path).object();
    EXPECT_EQ(stored.value(QStringLiteral("title")).toString(), QStringLiteral("Alpha \"Renamed\""));
    EXPECT_EQ(stored.value(QStringLiteral("tags")).toString(), QStringLiteral("artist:x, plain"));
    EXPECT_TRUE(stored.value(QStringLiteral("summary")).isString());

    // Parameters left out keep their values; the tags replace all tags, date_added included.
    ASSERT_EQ(call("PUT", path + QStringLiteral("?tags=solo"), true).status, 200);
    stored = get(path).object();
    EXPECT_EQ(stored.value(QStringLiteral("title")).toString(), QStringLiteral("Alpha \"Renamed\""));
    EXPECT_EQ(stored.value(QStringLiteral("tags")).toString(), QStringLiteral("solo"));
}

TEST_F(ArchiveRoutesTest, PageListsPointAtPagesThatDecode)
{
    // One archive of each naming scheme, so slashes, blanks and non-ASCII names all travel.
    QList<FakeArchive> picked;
    QSet<QString> schemes;
    for (const FakeArchive &archive : library().archives()) {
        // The first page's path stands for the whole archive.
        const QString path = server().files().pages(archive).first().path;
        // The first match wins, so a path with both a blank and a slash counts as `blank`. The
        // Latin-1 and UTF-8 bytes are equal only for pure ASCII: `é` takes one byte against two,
        // and characters outside Latin-1 turn into `?`.
        const QString scheme = path.contains(QLatin1Char(' ')) ? QStringLiteral("blank")
            : path.toLatin1() != path.toUtf8()                 ? QStringLiteral("unicode")
            : path.contains(QLatin1Char('/'))                  ? QStringLiteral("folder")
                                                               : QStringLiteral("flat");
        if (!schemes.contains(scheme)) {
            schemes.insert(scheme);
            picked << archive;
        }
    }
    // Stops the test if the generated library lacks a scheme, since the loop below would then skip
    // that case unnoticed.
    ASSERT_EQ(schemes.size(), 4);

    for (const FakeArchive &archive : picked) {
        SCOPED_TRACE(archive.id.toStdString());
        const HttpResult list = get(QStringLiteral("api/archives/%1/files").arg(archive.id));
        ASSERT_EQ(list.status, 200);
        const QJsonObject object = list.object();
        EXPECT_EQ(object.keys(), QStringList{QStringLiteral("pages")}) << "0.9.81 sends no job here";
        const QJsonArray pages = object.value(QStringLiteral("pages")).toArray();
        const QList<FakePage> plan = server().files().pages(archive);
        ASSERT_EQ(pages.size(), archive.pageCount);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString address = pages.at(i).toString();
            SCOPED_TRACE(address.toStdString());
            const QString prefix = QStringLiteral("/api/archives/%1/page?path=").arg(archive.id);
            ASSERT_TRUE(address.startsWith(prefix));
            const QString encoded = address.mid(prefix.size());
            // Decoding must give back the exact path in the archive, and the pages must come in
            // the same order as the plan.
            EXPECT_EQ(QUrl::fromPercentEncoding(encoded.toLatin1()), plan[i].path);
            // A slash sent as `%2F` would make the count on the left smaller.
            EXPECT_EQ(encoded.count(QLatin1Char('/')), plan[i].path.count(QLatin1Char('/'))) << "'/' stays as it is";
            EXPECT_EQ(encoded.toLatin1(), encoded.toUtf8()) << "everything else non-ASCII is encoded";

            // The listed address starts at the root of the host, so it is resolved against the
            // host and not against the server's base address, as the fixture's `url` would do.
            const HttpResult page = m_http.get(rootUrl(address));
            ASSERT_EQ(page.status, 200);
            EXPECT_TRUE(page.header("Content-Type").startsWith("image/"));
            EXPECT_EQ(page.header("Content-Disposition"), QByteArray("inline"));
            QImage image;
            ASSERT_TRUE(image.loadFromData(page.body));
            // The picture is really decoded and measured, so a valid image of another page fails
            // when its size differs.
            EXPECT_EQ(image.size(), plan[i].size);
        }
    }

    const QString pagePath = QStringLiteral("api/archives/%1/page").arg(picked.first().id);
    // A missing path and a path that is not in the archive are both answered with 400.
    EXPECT_EQ(get(pagePath).status, 400);
    EXPECT_EQ(get(pagePath + QStringLiteral("?path=not/there.jpg")).status, 400);
}

TEST_F(ArchiveRoutesTest, DownloadIsTheArchiveFileAsAnAttachment)
{
    const FakeArchive archive = firstArchive();
    const HttpResult reply = get(QStringLiteral("api/archives/%1/download").arg(archive.id));
    ASSERT_EQ(reply.status, 200);
    // The header is read as UTF-8, so the file name travels as raw UTF-8 bytes between the quotes.
    EXPECT_EQ(QString::fromUtf8(reply.header("Content-Disposition")),
              QStringLiteral("attachment;filename=\"%1\"").arg(archive.filename));
    EXPECT_TRUE(reply.header("Content-Type").startsWith("application/x-download"));
    const auto entries = FakeZip::read(reply.body);
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const FakeZip::Entry &entry : *entries)
        names << entry.name;
    // The check goes one way: every planned page must be in the zip, while further entries are
    // allowed.
    for (const FakePage &page : server().files().pages(archive))
        EXPECT_TRUE(names.contains(page.path)) << page.path.toStdString();
}

TEST_F(ArchiveRoutesTest, MissingThumbnailIsMadeByAJob)
{
    const QList<FakeArchive> archives = library().archives();
    const QString id = archives.at(0).id;
    const QString other = archives.at(1).id;
    // Both thumbnails are cleared: the first archive gets its own back through a job, the second
    // is kept without one for the placeholder check further down.
    for (const QString &archive : {id, other})
        library().updateArchive(archive, [](FakeArchive &a) { a.thumbnailReady = false; });

    const QString path = QStringLiteral("api/archives/%1/thumbnail?no_fallback=true").arg(id);
    const HttpResult pending = get(path);
    ASSERT_EQ(pending.status, 202);
    const QJsonObject job = pending.object();
    EXPECT_EQ(job.value(QStringLiteral("operation")).toString(), QStringLiteral("serve_thumbnail"));
    EXPECT_EQ(job.value(QStringLiteral("success")).toInt(), 1);
    const int number = job.value(QStringLiteral("job")).toInt();
    EXPECT_GT(number, 0);
    // A repeated request while the job is open returns the same number. It does not count as a
    // poll either, or the job would end earlier than the next lines expect.
    EXPECT_EQ(get(path).object().value(QStringLiteral("job")).toInt(), number) << "one job per thumbnail";

    const QString status = QStringLiteral("api/minion/%1").arg(number);
    // With two polls to finish, this first status request still shows `active`, and the second one
    // below shows `finished`.
    const QJsonObject first = get(status).object();
    EXPECT_EQ(first.value(QStringLiteral("state")).toString(), QStringLiteral("active"));
    EXPECT_EQ(first.value(QStringLiteral("task")).toString(), QStringLiteral("thumbnail_task"));
    EXPECT_EQ(first.value(QStringLiteral("error")).toString(), QString());
    EXPECT_TRUE(first.contains(QStringLiteral("notes")));
    EXPECT_EQ(get(status).object().value(QStringLiteral("state")).toString(), QStringLiteral("finished"));

    // The request that gave 202 before now gives the image, because the finished job has made the
    // thumbnail.
    const HttpResult done = get(path);
    ASSERT_EQ(done.status, 200);
    EXPECT_TRUE(done.header("Content-Type").startsWith("application/x-download"));
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(done.body));
    EXPECT_EQ(thumbnail.width(), 300);

    // Without no_fallback the server sends its placeholder instead of a job.
    const HttpResult placeholder = get(QStringLiteral("api/archives/%1/thumbnail").arg(other));
    ASSERT_EQ(placeholder.status, 200);
    EXPECT_EQ(placeholder.header("Content-Disposition"), QByteArray("attachment;filename=\"noThumb.png\""));
    // These are the first four bytes of the PNG signature. The hex escape ends before `P`, which
    // is not a hex digit.
    EXPECT_TRUE(placeholder.body.startsWith("\x89PNG"));

    // Page thumbnails do not exist until asked for.
    EXPECT_EQ(get(QStringLiteral("api/archives/%1/thumbnail?no_fallback=true&page=2").arg(id)).status, 202);
    // A page that is not a number is refused, even where the placeholder could have been sent.
    EXPECT_EQ(get(QStringLiteral("api/archives/%1/thumbnail?page=x").arg(id)).status, 400);
}

TEST_F(ArchiveRoutesTest, JobsEndByTimeOrFail)
{
    const QString id = firstArchive().id;
    library().updateArchive(id, [](FakeArchive &a) { a.thumbnailReady = false; });

    // With -1 for both polls and time, nothing but the `finish` call below ends the job, and the
    // last value makes it end as failed. The rules are set before the request that starts the job.
    server().jobs().setRules({-1, std::chrono::milliseconds(-1), true});
    const int failing = get(QStringLiteral("api/archives/%1/thumbnail?no_fallback=1").arg(id))
                            .object()
                            .value(QStringLiteral("job"))
                            .toInt();
    // Shows that a job bound to fail still looks active until it ends.
    const QJsonObject failed = get(QStringLiteral("api/minion/%1").arg(failing)).object();
    EXPECT_EQ(failed.value(QStringLiteral("state")).toString().toStdString(), "active");
    server().jobs().finish(failing);
    const QJsonObject ended = get(QStringLiteral("api/minion/%1").arg(failing)).object();
    EXPECT_EQ(ended.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(ended.value(QStringLiteral("error")).toString().isEmpty());

    // A failed job is replaced by a new one; this one ends by time alone.
    server().jobs().setRules({-1, std::chrono::milliseconds(30), false});
    const HttpResult again = get(QStringLiteral("api/archives/%1/thumbnail?no_fallback=1").arg(id));
    ASSERT_EQ(again.status, 202);
    EXPECT_NE(again.object().value(QStringLiteral("job")).toInt(), failing);
    // The wait is well above the 30 ms the job needs, which leaves room for a slow machine. No
    // status request follows, so the thumbnail request itself has to notice that the time is up.
    QThread::msleep(80);
    EXPECT_EQ(get(QStringLiteral("api/archives/%1/thumbnail?no_fallback=1").arg(id)).status, 200);
}

TEST_F(ArchiveRoutesTest, PageThumbnailJobReportsProgressThenIsNotNeeded)
{
    const FakeArchive archive = firstArchive();
    const QString path = QStringLiteral("api/archives/%1/files/thumbnails").arg(archive.id);
    // Sent without a key: making page thumbnails is open to everyone under the default settings.
    const HttpResult queued = call("POST", path);
    ASSERT_EQ(queued.status, 202);
    EXPECT_EQ(queued.object().value(QStringLiteral("operation")).toString(), QStringLiteral("generate_page_thumbnails"));
    const int job = queued.object().value(QStringLiteral("job")).toInt();

    // This is the first of the two polls, so the job is still running, yet its notes already carry
    // the archive id and the page total.
    const QJsonObject running = get(QStringLiteral("api/minion/%1").arg(job)).object();
    const QJsonObject notes = running.value(QStringLiteral("notes")).toObject();
    EXPECT_EQ(notes.value(QStringLiteral("total_pages")).toInt(), archive.pageCount);
    EXPECT_EQ(notes.value(QStringLiteral("id")).toString(), archive.id);
    const QJsonObject finished = get(QStringLiteral("api/minion/%1").arg(job)).object();
    EXPECT_EQ(finished.value(QStringLiteral("state")).toString(), QStringLiteral("finished"));
    const QJsonObject done = finished.value(QStringLiteral("notes")).toObject();
    // The notes use the page number as the member name, counted from 1, so a three-page archive
    // has `1`, `2` and `3`.
    for (int page = 1; page <= archive.pageCount; ++page)
        EXPECT_EQ(done.value(QString::number(page)).toString(), QStringLiteral("processed")) << page;

    const HttpResult again = call("POST", path);
    ASSERT_EQ(again.status, 200);
    // Here `success` is the text `"1"`, not the number 1 found in other replies. Comparing JSON
    // values keeps the two apart, which `toInt` would not.
    EXPECT_EQ(again.object().value(QStringLiteral("success")), QJsonValue(QStringLiteral("1")));
    // The last page now has its thumbnail, so the answer is 200 and no new job is started.
    EXPECT_EQ(get(QStringLiteral("api/archives/%1/thumbnail?no_fallback=true&page=%2").arg(archive.id).arg(archive.pageCount)).status,
              200);
    // `force` starts a job although every thumbnail is already there.
    EXPECT_EQ(call("POST", path + QStringLiteral("?force=true")).status, 202);
}

TEST_F(ArchiveRoutesTest, ProgressUpdatesFollowTheServersRules)
{
    const FakeArchive archive = firstArchive();
    const QString base = QStringLiteral("api/archives/%1/progress/").arg(archive.id);
    // Taken before the request. Both times are in whole seconds and may be equal, so the check
    // below allows equality.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const HttpResult reply = call("PUT", base + QStringLiteral("2"));
    ASSERT_EQ(reply.status, 200) << "no key needed";
    const QJsonObject result = reply.object();
    EXPECT_EQ(result.value(QStringLiteral("id")).toString(), archive.id);
    EXPECT_EQ(result.value(QStringLiteral("operation")).toString(), QStringLiteral("update_progress"));
    EXPECT_EQ(result.value(QStringLiteral("page")).toInt(), 2);
    EXPECT_GE(qint64(result.value(QStringLiteral("lastreadtime")).toDouble()), before);
    EXPECT_EQ(library().archive(archive.id)->progress, 2);

    // Pages run from 1 to the page count. These values lie just outside both ends, plus a negative
    // one; the request after the loop shows that the last page itself is accepted.
    for (int page : {0, archive.pageCount + 1, -1}) {
        SCOPED_TRACE(page);
        const HttpResult refused = call("PUT", base + QString::number(page));
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.object().value(QStringLiteral("error")).toString(), QStringLiteral("Invalid progress value."));
    }
    EXPECT_EQ(call("PUT", base + QString::number(archive.pageCount)).status, 200);

    server().updateSettings([](FakeServerSettings &s) { s.authenticatedProgress = true; });
    // The same kind of request passed without a key above, so the setting alone makes the
    // difference.
    EXPECT_EQ(call("PUT", base + QStringLiteral("1")).status, 401);
    EXPECT_EQ(call("PUT", base + QStringLiteral("1"), true).status, 200);

    server().updateSettings([](FakeServerSettings &s) { s.serverTracksProgress = false; });
    // The key is sent because authenticated progress is still on. The 400 therefore comes from the
    // tracking being switched off and not from a missing login.
    const HttpResult disabled = call("PUT", base + QStringLiteral("1"), true);
    EXPECT_EQ(disabled.status, 400);
    EXPECT_EQ(disabled.object().value(QStringLiteral("operation")).toString(), QStringLiteral("update_progress"));
}

TEST_F(ArchiveRoutesTest, NewFlagTocThumbnailPageAndDeletion)
{
    const FakeArchive archive = firstArchive();
    const QString base = QStringLiteral("api/archives/%1").arg(archive.id);

    // Setting the flag needs a key, while clearing it further down works without one.
    EXPECT_EQ(call("PUT", base + QStringLiteral("/isnew")).status, 401);
    ASSERT_EQ(call("PUT", base + QStringLiteral("/isnew"), true).status, 200);
    EXPECT_TRUE(library().archive(archive.id)->isNew);
    const QJsonObject cleared = call("DELETE", base + QStringLiteral("/isnew")).object();
    EXPECT_EQ(cleared.value(QStringLiteral("operation")).toString(), QStringLiteral("clear_new"));
    EXPECT_EQ(cleared.value(QStringLiteral("id")).toString(), archive.id);
    EXPECT_FALSE(library().archive(archive.id)->isNew);

    ASSERT_EQ(call("PUT", base + QStringLiteral("/toc?page=2&title=Middle"), true).status, 200);
    EXPECT_TRUE(std::any_of(library().archive(archive.id)->toc.cbegin(), library().archive(archive.id)->toc.cend(),
                            [](const FakeTocEntry &e) { return e.page == 2 && e.name == QLatin1String("Middle"); }));
    ASSERT_EQ(call("DELETE", base + QStringLiteral("/toc?page=2"), true).status, 200);

    // Page 2 exists in every archive here, as the fixture's smallest has three pages.
    const HttpResult cover = call("PUT", base + QStringLiteral("/thumbnail?page=2"), true);
    ASSERT_EQ(cover.status, 200);
    EXPECT_TRUE(cover.object().value(QStringLiteral("new_thumbnail")).toString().endsWith(archive.id + QStringLiteral(".jpg")));
    EXPECT_EQ(library().archive(archive.id)->thumbnailPage, 2);
    // No archive here has more than eight pages, so 999 is out of range.
    EXPECT_EQ(call("PUT", base + QStringLiteral("/thumbnail?page=999"), true).status, 400);

    // The refused attempt comes first, and the accepted one after it proves that the archive was
    // still there.
    EXPECT_EQ(call("DELETE", base).status, 401);
    const HttpResult deleted = call("DELETE", base, true);
    ASSERT_EQ(deleted.status, 200);
    const QJsonObject result = deleted.object();
    EXPECT_EQ(result.value(QStringLiteral("operation")).toString(), QStringLiteral("delete_archive"));
    EXPECT_EQ(result.value(QStringLiteral("id")).toString(), archive.id);
    // The reply gives the full path on the server, while the library keeps only the file name.
    EXPECT_EQ(result.value(QStringLiteral("filename")).toString(),
              QStringLiteral("/home/koyomi/lanraragi/content/") + archive.filename);
    // The deleted id is now treated like one that never existed, and the list drops from 30
    // archives to 29.
    EXPECT_EQ(get(base + QStringLiteral("/metadata")).status, 400);
    EXPECT_EQ(get(QStringLiteral("api/archives")).array().size(), 29);
}
