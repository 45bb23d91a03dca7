/*
 * Wraps every route handler in the shared access checks and reply rewriting, and builds the JSON,
 * error, thumbnail and attachment replies that handlers return. A request passes the No-Fun check,
 * then the route's own key check, then the handler, and last the newest matching looseness.
 * Settings, key and looseness entries share one mutex, while the mutable server state has a second
 * one reached through withState(). Handlers and looseness functions run with neither lock held, so
 * they may call back into this class.
 */
#include "tools/FakeServer/FakeRouteContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFakeServer, "tavrel.fakeserver")

namespace Tavrel::Tools {

// Keeps references only, so the four objects must outlive this context.
FakeRouteContext::FakeRouteContext(FakeHttpServer &http, FakeLibrary &library, FakeArchiveBuilder &files,
                                   FakeJobQueue &jobs)
    : m_http(http)
    , m_library(library)
    , m_files(files)
    , m_jobs(jobs)
{
}

// Returns a copy, so a caller can go on using it without the lock, but two calls may see different
// settings.
FakeServerSettings FakeRouteContext::settings() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

void FakeRouteContext::setSettings(const FakeServerSettings &settings)
{
    QMutexLocker lock(&m_mutex);
    m_settings = settings;
}

QString FakeRouteContext::apiKey() const
{
    QMutexLocker lock(&m_mutex);
    return m_apiKey;
}

void FakeRouteContext::setApiKey(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_apiKey = key;
}

void FakeRouteContext::setLooseness(const QByteArray &method, const QString &pattern, const JsonLooseness &looseness)
{
    QMutexLocker lock(&m_mutex);
    // Dropping the old entry and appending the new one leaves one entry for each method and
    // pattern, and makes it the newest, which the lookup in add() tries first.
    m_looseness.removeIf([&](const LoosenessEntry &e) { return e.method == method && e.pattern == pattern; });
    m_looseness.append({method, pattern, looseness});
}

void FakeRouteContext::clearLooseness()
{
    QMutexLocker lock(&m_mutex);
    m_looseness.clear();
}

bool FakeRouteContext::authorized(const FakeRequest &request) const
{
    // apiKey() takes m_mutex itself, and QMutex is not recursive, so this must not be called with
    // that lock held.
    const QString key = apiKey();
    if (key.isEmpty())
        return false;
    // For the key "abc" the header must be exactly "Bearer YWJj", with no tolerance for case or
    // extra blanks.
    const QByteArray expected = QByteArrayLiteral("Bearer ") + key.toUtf8().toBase64();
    if (request.header(QByteArrayLiteral("Authorization")) == expected)
        return true;
    const FakeRequestParams params(request);
    const std::optional<QString> queryKey = params.value(QStringLiteral("key"));
    return queryKey && *queryKey == key;
}

void FakeRouteContext::add(const QByteArray &method, const QString &pattern, Access access, Handler handler)
{
    // The prefix is read once, at registration, so it has to be in the settings before routes are
    // added. pageUrl() reads the current one instead, and its links match the routes only while
    // the prefix stays the same.
    const QString prefix = settings().urlPrefix;
    const bool api = pattern.startsWith(QLatin1String("/api/")) || pattern == QLatin1String("/api");
    m_http.route(method, prefix + pattern, [this, method, pattern, access, api, handler](const FakeRequest &request) {
        // One copy of the settings serves both checks below, so a change made meanwhile cannot
        // split the decision. The lambda keeps `this`, so the context must live as long as its
        // routes can be called.
        const FakeServerSettings current = settings();
        const bool open = !current.hasPassword || authorized(request);
        // This check comes first and ignores the route's access level, so in No-Fun mode even an
        // Open /api route is refused. Routes outside /api skip it. Both refusals return early and
        // are never rewritten by a looseness.
        if (api && current.noFunMode && !open) {
            return json(QJsonObject{{QStringLiteral("error"),
                                     QStringLiteral("This API is protected and requires login or an API Key.")}},
                        401);
        }
        const bool needsKey = access == Access::Key || (access == Access::Progress && current.authenticatedProgress);
        if (needsKey && !open) {
            return json(QJsonObject{{QStringLiteral("errors"),
                                     QJsonArray{QJsonObject{{QStringLiteral("message"), QStringLiteral("Unauthorized")},
                                                            {QStringLiteral("path"),
                                                             QStringLiteral("/security/0/api_key")}}}},
                                    {QStringLiteral("status"), 401}},
                        401);
        }
        FakeResponse response = handler(request, FakeRequestParams(request));
        std::optional<JsonLooseness> looseness;
        {
            QMutexLocker lock(&m_mutex);
            // The newest match wins, not the most exact one: a "*" entry set after an entry for
            // this pattern hides it. An empty method matches every method. The entry is copied so
            // that it can run after the lock is released.
            for (qsizetype i = m_looseness.size() - 1; i >= 0; --i) {
                const LoosenessEntry &entry = m_looseness.at(i);
                if ((entry.method.isEmpty() || entry.method == method)
                    && (entry.pattern == pattern || entry.pattern == QLatin1String("*"))) {
                    looseness = entry.looseness;
                    break;
                }
            }
        }
        if (looseness)
            response = (*looseness)(std::move(response));
        return response;
    });
}

QString FakeRouteContext::pageUrl(const QString &archiveId, const QString &path) const
{
    // Slashes stay readable while other reserved characters are encoded: "01/a b.jpg" becomes
    // "01/a%20b.jpg". A plus becomes "%2B", which matters because the query parser reads a bare
    // plus as a blank.
    return settings().urlPrefix + QStringLiteral("/api/archives/") + archiveId + QStringLiteral("/page?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
}

// Serves the image if it is ready. Otherwise it finds or queues the job that makes it, looks
// again, and answers with the job number or the placeholder if the thumbnail is still not there.
// Any page below 1 means the cover.
FakeResponse FakeRouteContext::serveThumbnail(const FakeArchive &archive, int page, bool noFallback)
{
    const auto isReady = [page](const FakeArchive &a) {
        return page > 0 ? a.pageThumbnails.contains(page) : a.thumbnailReady;
    };
    bool ready = isReady(archive);
    int job = 0;
    if (!ready) {
        const QString key = archive.id + QLatin1Char('/') + QString::number(page);
        // An absent key yields 0, which here stands for "no job". A known job that has not failed
        // is reused, so repeated requests do not queue the same work again, while a failed or
        // forgotten one is replaced.
        job = withState([&key](State &state) { return state.thumbnailJobs.value(key); });
        if (job != 0) {
            const std::optional<FakeJob> status = m_jobs.peek(job);
            if (!status || status->state == QLatin1String("failed"))
                job = 0;
        }
        if (job == 0) {
            const QString id = archive.id;
            FakeLibrary *library = &m_library;
            // The job captures the id and the library rather than the archive, so it changes the
            // library's own record when it runs and not this caller's copy.
            job = m_jobs.enqueue(page > 0 ? QStringLiteral("page_thumbnails") : QStringLiteral("thumbnail_task"),
                                 QJsonArray{id, page}, [library, id, page] {
                                     library->updateArchive(id, [page](FakeArchive &a) {
                                         if (page > 0)
                                             a.pageThumbnails.insert(page);
                                         else
                                             a.thumbnailReady = true;
                                     });
                                 });
            withState([&key, job](State &state) { state.thumbnailJobs.insert(key, job); });
        }
        // The job may have ended by now (a finished job applies its effect at once).
        if (const std::optional<FakeArchive> fresh = m_library.archive(archive.id))
            ready = isReady(*fresh);
    }
    if (!ready) {
        if (noFallback) {
            return json(QJsonObject{{QStringLiteral("job"), job},
                                    {QStringLiteral("operation"), QStringLiteral("serve_thumbnail")},
                                    {QStringLiteral("success"), 1}},
                        202);
        }
        return attachment(FakeArchiveBuilder::placeholderThumbnail(), QStringLiteral("noThumb.png"));
    }
    // A cover request shows whichever page the archive names as its cover, so page 0 with
    // thumbnailPage 3 renders page 3.
    const int shown = page > 0 ? page : archive.thumbnailPage;
    const QByteArray bytes = m_files.thumbnailBytes(archive, shown);
    if (bytes.isEmpty()) {
        qCWarning(lcFakeServer) << "no thumbnail for page" << shown << "of" << archive.id;
        return failure(QStringLiteral("serve_thumbnail"), QStringLiteral("Thumbnail generation failed."), 500);
    }
    return attachment(bytes, archive.id + QStringLiteral(".jpg"));
}

FakeResponse FakeRouteContext::json(const QJsonValue &value, int status)
{
    QByteArray body;
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return FakeResponse::json(body, status);
}

FakeResponse FakeRouteContext::operation(const QString &name, const QJsonObject &extra, const QString &successMessage,
                                         int status)
{
    // The fixed members go in after the extra ones and replace any of the same name, so `extra`
    // cannot change the operation name or the success value.
    QJsonObject object = extra;
    object.insert(QStringLiteral("operation"), name);
    object.insert(QStringLiteral("success"), 1);
    if (!successMessage.isEmpty())
        object.insert(QStringLiteral("successMessage"), htmlEscape(successMessage));
    return json(object, status);
}

FakeResponse FakeRouteContext::failure(const QString &name, const QString &error, int status)
{
    return json(QJsonObject{{QStringLiteral("operation"), name},
                            {QStringLiteral("success"), 0},
                            {QStringLiteral("error"), htmlEscape(error)},
                            {QStringLiteral("successMessage"), QJsonValue::Null}},
                status);
}

FakeResponse FakeRouteContext::openApiError(int status, const QString &message, const QString &path)
{
    return json(QJsonObject{{QStringLiteral("errors"),
                             QJsonArray{QJsonObject{{QStringLiteral("message"), message},
                                                    {QStringLiteral("path"), path}}}},
                            {QStringLiteral("status"), status}},
                status);
}

FakeResponse FakeRouteContext::attachment(const QByteArray &body, const QString &fileName)
{
    // Real servers put the raw UTF-8 name in both headers, without RFC 5987 encoding.
    const QByteArray name = fileName.toUtf8();
    FakeResponse response =
        FakeResponse::bytes(body, QByteArrayLiteral("application/x-download;name=\"") + name + '"');
    response.setHeader(QByteArrayLiteral("Content-Disposition"),
                       QByteArrayLiteral("attachment;filename=\"") + name + '"');
    return response;
}

QString FakeRouteContext::htmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // A single pass over the input never sees its own output, so the "&" of an inserted entity is
    // not escaped again: "a<b&c" becomes "a&lt;b&amp;c".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<FakeResponse> FakeRouteContext::checkLength(const QString &value, int length, const QString &path)
{
    // Only an exact length passes, counted in UTF-16 units; which characters the value holds is
    // not looked at. With a length of 40, 41 units give "String is too long: 41/40.".
    if (value.size() < length)
        return openApiError(400, QStringLiteral("String is too short: %1/%2.").arg(value.size()).arg(length), path);
    if (value.size() > length)
        return openApiError(400, QStringLiteral("String is too long: %1/%2.").arg(value.size()).arg(length), path);
    return std::nullopt;
}

std::optional<int> FakeRouteContext::parseInt(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are allowed, so " 7 " gives 7. Empty text, trailing letters as in "12a"
    // and numbers beyond the range of int give none.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString FakeRouteContext::contentPath(const QString &fileName)
{
    return QStringLiteral("/home/koyomi/lanraragi/content/") + fileName;
}

QString FakeRouteContext::thumbnailPath(const QString &id)
{
    // Thumbnails are spread over subfolders named after the first two characters of the id, so an
    // id starting "ab12" lies under "thumb/ab/".
    return QStringLiteral("/home/koyomi/lanraragi/content/thumb/") + id.left(2) + QLatin1Char('/') + id
        + QStringLiteral(".jpg");
}

std::optional<int> FakeRouteContext::progressPage(const FakeRequest &request, const QString &operation,
                                                  FakeResponse &error) const
{
    // The number is checked before the tracking setting, so a malformed page gets the validation
    // error even with tracking off. `error` is written only when the result is none. Zero and
    // negative numbers pass through to the caller.
    const std::optional<int> page = parseInt(request.params.value(QStringLiteral("page")));
    if (!page) {
        error = openApiError(400, QStringLiteral("Expected integer - got string."), QStringLiteral("/page"));
        return std::nullopt;
    }
    if (!settings().serverTracksProgress) {
        error = failure(operation, QStringLiteral("Server-side Progress Tracking is disabled on this instance."));
        return std::nullopt;
    }
    return page;
}

} // namespace Tavrel::Tools
