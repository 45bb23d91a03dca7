#pragma once

#include "tools/FakeServer/FakeArchiveBuilder.h"
#include "tools/FakeServer/FakeHttpServer.h"
#include "tools/FakeServer/FakeJobQueue.h"
#include "tools/FakeServer/FakeLibrary.h"
#include "tools/FakeServer/FakeRequestParams.h"
#include "tools/FakeServer/FakeSearch.h"
#include "tools/FakeServer/FakeServerSettings.h"
#include "tools/FakeServer/JsonLooseness.h"

#include <QHash>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcFakeServer)

namespace Tavrel::Tools {

// What the endpoint groups share: the library, the files, the jobs, the settings and key, and the rules every
// /api route follows (the key check, No-Fun mode, the JSON looseness of a route). Safe to call from any thread.
class FakeRouteContext
{
public:
    enum class Access {
        Open,     // no key needed (unless No-Fun mode)
        Key,      // the API key is needed when the server has a password
        Progress, // needs the key only when progress updates are authenticated
    };
    using Handler = std::function<FakeResponse(const FakeRequest &, const FakeRequestParams &)>;

    // Mutable server-side state that is not part of the library.
    struct State
    {
        bool shinobuAlive = true;
        int shinobuPid = 4242;
        qint64 cacheLastCleared = 1700000000;
        QHash<QString, int> thumbnailJobs; // "<id>/<page>" -> job making that thumbnail
        quint64 archivesRevision = ~quint64(0);
        QByteArray archivesBody;           // GET /api/archives of that revision
        quint32 randomSearches = 0;
        QHash<int, QByteArray> backups;    // backup job -> its JSON
        int searchesNotReady = 0;          // the next searches answer 204, as while the search engine starts
        FakeSearch::Query searchQuery;     // the last search (its start aside) and what it found
        std::shared_ptr<const FakeSearch::Found> searchFound;
    };

    FakeRouteContext(FakeHttpServer &http, FakeLibrary &library, FakeArchiveBuilder &files, FakeJobQueue &jobs);
    FakeRouteContext(const FakeRouteContext &) = delete;
    FakeRouteContext &operator=(const FakeRouteContext &) = delete;

    [[nodiscard]] FakeLibrary &library() const { return m_library; }
    [[nodiscard]] FakeArchiveBuilder &files() const { return m_files; }
    [[nodiscard]] FakeJobQueue &jobs() const { return m_jobs; }

    [[nodiscard]] FakeServerSettings settings() const;
    void setSettings(const FakeServerSettings &settings);
    [[nodiscard]] QString apiKey() const;
    void setApiKey(const QString &key);

    // Rewrites the JSON replies of one route (its pattern as registered, without the URL prefix; "*" for all).
    void setLooseness(const QByteArray &method, const QString &pattern, const JsonLooseness &looseness);
    void clearLooseness();

    // Registers an /api route (or any other) under the URL prefix, with the access rules and the looseness.
    void add(const QByteArray &method, const QString &pattern, Access access, Handler handler);

    // The Bearer header carries Base64(key); "?key=<key>" works too. An empty key never authorises.
    [[nodiscard]] bool authorized(const FakeRequest &request) const;
    // "/api/archives/<id>/page?path=<path, percent-encoded except '/'>", with the URL prefix.
    [[nodiscard]] QString pageUrl(const QString &archiveId, const QString &path) const;

    template<typename F>
    auto withState(F &&change)
    {
        QMutexLocker lock(&m_stateMutex);
        return change(m_state);
    }

    // The thumbnail of an archive page (0: the cover): the image, the placeholder, or 202 with the job making it.
    [[nodiscard]] FakeResponse serveThumbnail(const FakeArchive &archive, int page, bool noFallback);

    [[nodiscard]] static FakeResponse json(const QJsonValue &value, int status = 200);
    // A successful operation: {operation, success: 1, successMessage} plus the extra members.
    [[nodiscard]] static FakeResponse operation(const QString &name, const QJsonObject &extra = {},
                                                const QString &successMessage = {}, int status = 200);
    // The server's own error: {operation, success: 0, error, successMessage: null}, the error HTML-escaped.
    [[nodiscard]] static FakeResponse failure(const QString &name, const QString &error, int status = 400);
    // An error of the request-validation layer: {errors: [{message, path}], status}.
    [[nodiscard]] static FakeResponse openApiError(int status, const QString &message, const QString &path);
    [[nodiscard]] static FakeResponse attachment(const QByteArray &body, const QString &fileName);
    [[nodiscard]] static QString htmlEscape(const QString &text);
    // None when the value has the length; else the validation error ("String is too short: 5/40.").
    [[nodiscard]] static std::optional<FakeResponse> checkLength(const QString &value, int length,
                                                                  const QString &path);
    [[nodiscard]] static std::optional<int> parseInt(const QString &text);
    // The "{page}" of a progress update, refused as the real server refuses it: not a number, or progress
    // tracking switched off. The range check is the caller's (archives and tankoubons count pages apart).
    [[nodiscard]] std::optional<int> progressPage(const FakeRequest &request, const QString &operation,
                                                  FakeResponse &error) const;
    // The server's file-system path of a content file or thumbnail, as it reports them.
    [[nodiscard]] static QString contentPath(const QString &fileName);
    [[nodiscard]] static QString thumbnailPath(const QString &id);

private:
    struct LoosenessEntry
    {
        QByteArray method;
        QString pattern;
        JsonLooseness looseness;
    };

    FakeHttpServer &m_http;
    FakeLibrary &m_library;
    FakeArchiveBuilder &m_files;
    FakeJobQueue &m_jobs;

    mutable QMutex m_mutex;
    FakeServerSettings m_settings;
    QString m_apiKey;
    QList<LoosenessEntry> m_looseness;

    QMutex m_stateMutex;
    State m_state;
};

} // namespace Tavrel::Tools
