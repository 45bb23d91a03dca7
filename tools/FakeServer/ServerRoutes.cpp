/*
 * Registers the server-wide endpoints on a route context: server info, tag statistics, database
 * upkeep and backups, the file watcher's state, background jobs, plug-ins, URL downloads and an
 * HTML start page. Handlers check their parameters first, then work on the library, the job queue
 * or the small state reached through withState, and build a reply from the outcome. Slow work is
 * only queued: the client gets a job number and asks for its progress under /api/minion. Handlers
 * and job effects keep pointers into the context, so it must outlive both.
 */
#include "tools/FakeServer/ServerRoutes.h"

#include "tools/FakeServer/FakeJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>

namespace Tavrel::Tools {

namespace {

using Access = FakeRouteContext::Access;

// Zero stands for a moment that has not come yet and gives an empty text. Other values keep five
// decimals, so 1500 becomes "1.50000". The result is text, and it stays text in the JSON reply.
QString seconds(qint64 milliseconds)
{
    return milliseconds == 0 ? QString() : QString::number(double(milliseconds) / 1000.0, 'f', 5);
}

// Everything is read from a single snapshot, so the archive ids listed by categories and
// tankoubons come from the same state of the library as the archives themselves. An empty library
// still gives an object with three empty arrays, never empty bytes, and the download route relies
// on that to tell a stored backup from none.
QByteArray backupJson(FakeLibrary &library)
{
    const FakeLibrary::Snapshot snapshot = library.snapshot();
    QJsonArray archives;
    for (const FakeArchive &archive : snapshot.archives) {
        // An archive without a summary is written with an empty text, not null. The thumbhash is
        // simply the first 16 characters of the id, and stamps is an empty array for every
        // archive.
        archives.append(QJsonObject{{QStringLiteral("arcid"), archive.id},
                                    {QStringLiteral("title"), archive.title},
                                    {QStringLiteral("tags"), archive.tags},
                                    {QStringLiteral("summary"), archive.summary.value_or(QString())},
                                    {QStringLiteral("thumbhash"), archive.id.left(16)},
                                    {QStringLiteral("filename"), archive.filename},
                                    {QStringLiteral("stamps"), QJsonArray()}});
    }
    QJsonArray categories;
    for (const FakeCategory &category : snapshot.categories) {
        categories.append(QJsonObject{{QStringLiteral("catid"), category.id},
                                      {QStringLiteral("name"), category.name},
                                      {QStringLiteral("search"), category.search},
                                      {QStringLiteral("archives"), FakeJson::strings(category.archives)}});
    }
    QJsonArray tankoubons;
    for (const FakeTankoubon &tank : snapshot.tankoubons) {
        tankoubons.append(QJsonObject{{QStringLiteral("tankid"), tank.id},
                                      {QStringLiteral("name"), tank.name},
                                      {QStringLiteral("summary"), tank.summary},
                                      {QStringLiteral("tags"), tank.tags},
                                      {QStringLiteral("archives"), FakeJson::strings(tank.archives)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("archives"), archives},
                                     {QStringLiteral("categories"), categories},
                                     {QStringLiteral("tankoubons"), tankoubons}})
        .toJson(QJsonDocument::Compact);
}

// Reads the {id} part of the path. On text that is no integer it fills error and returns nothing,
// and the caller must then return error as its reply; on success error is left untouched.
std::optional<int> jobIdOf(const FakeRequest &request, FakeResponse &error)
{
    const std::optional<int> id = FakeRouteContext::parseInt(request.params.value(QStringLiteral("id")));
    if (!id)
        error = FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                               QStringLiteral("/id"));
    return id;
}

} // namespace

void ServerRoutes::install(FakeRouteContext &context)
{
    FakeRouteContext *ctx = &context;

    ctx->add("GET", QStringLiteral("/api/info"), Access::Open, [ctx](const FakeRequest &, const FakeRequestParams &) {
        // One copy of the settings serves the whole reply, so its fields agree with each other
        // even if the settings are changed meanwhile. The archive count, pages read and clearing
        // time are fetched separately and may be a moment apart.
        const FakeServerSettings settings = ctx->settings();
        const qsizetype archives = ctx->library().snapshot().archives.size();
        const qint64 pagesRead = ctx->library().pagesRead();
        const qint64 cleared = ctx->withState([](FakeRouteContext::State &s) { return s.cacheLastCleared; });
        return FakeRouteContext::json(QJsonObject{
            {QStringLiteral("name"), settings.name},
            {QStringLiteral("motd"), settings.motd},
            {QStringLiteral("version"), settings.version},
            {QStringLiteral("version_name"), settings.versionName},
            {QStringLiteral("version_desc"), settings.versionDesc},
            {QStringLiteral("has_password"), settings.hasPassword},
            {QStringLiteral("debug_mode"), settings.debugMode},
            {QStringLiteral("nofun_mode"), settings.noFunMode},
            {QStringLiteral("archives_per_page"), settings.archivesPerPage},
            {QStringLiteral("server_resizes_images"), settings.serverResizesImages},
            {QStringLiteral("server_tracks_progress"), settings.serverTracksProgress},
            {QStringLiteral("authenticated_progress"), settings.authenticatedProgress},
            {QStringLiteral("total_pages_read"), pagesRead},
            {QStringLiteral("total_archives"), int(archives)},
            {QStringLiteral("cache_last_cleared"), cleared},
            {QStringLiteral("excluded_namespaces"), FakeJson::strings(settings.excludedNamespaces)},
        });
    });

    ctx->add("GET", QStringLiteral("/api/database/stats"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 // The fallback goes through the same parser as a sent value, so leaving minweight
                 // out means 1. The limit is inclusive: with 3, a tag of weight 3 is listed and
                 // one of weight 2 is not.
                 const std::optional<int> minWeight =
                     FakeRouteContext::parseInt(params.text(QStringLiteral("minweight"), QStringLiteral("1")));
                 if (!minWeight)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                           QStringLiteral("/minweight"));
                 const bool hideExcluded = params.flag(QStringLiteral("hide_excluded_namespaces"));
                 const QStringList excluded = ctx->settings().excludedNamespaces;
                 QJsonArray stats;
                 const QList<std::pair<QString, int>> weights = ctx->library().tagWeights();
                 for (const auto &[tag, weight] : weights) {
                     if (weight < *minWeight)
                         continue;
                     // Only the first colon splits, and only when something stands before it:
                     // "artist:a:b" gives the namespace "artist" and the text "a:b". Both "plain"
                     // (colon is -1) and ":odd" (colon is 0) get an empty namespace and keep their
                     // full text.
                     const qsizetype colon = tag.indexOf(QLatin1Char(':'));
                     const QString nameSpace = colon > 0 ? tag.left(colon) : QString(QLatin1String(""));
                     // Tags without a namespace are looked up under the empty text, so they are
                     // hidden only if the excluded list itself has an empty entry.
                     if (hideExcluded && excluded.contains(nameSpace))
                         continue;
                     stats.append(QJsonObject{{QStringLiteral("namespace"), nameSpace},
                                              {QStringLiteral("text"), colon > 0 ? tag.mid(colon + 1) : tag},
                                              {QStringLiteral("weight"), weight}});
                 }
                 return FakeRouteContext::json(stats);
             });

    ctx->add("POST", QStringLiteral("/api/database/clean"), Access::Key,
             [](const FakeRequest &, const FakeRequestParams &) {
                 // A fixed reply: the library is not touched, and both counts are always 0.
                 return FakeRouteContext::operation(QStringLiteral("clean_database"),
                                                    QJsonObject{{QStringLiteral("deleted"), 0},
                                                                {QStringLiteral("unlinked"), 0}});
             });

    ctx->add("DELETE", QStringLiteral("/api/database/isnew"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 // The flag is cleared on the archives in the library itself, so later requests
                 // see the change; a snapshot would only change a private copy.
                 ctx->library().updateAllArchives([](FakeArchive &a) { a.isNew = false; });
                 return FakeRouteContext::operation(QStringLiteral("clear_new_all"));
             });

    ctx->add("GET", QStringLiteral("/api/database/backup"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 // Built while the client waits and sent as finished JSON bytes. The POST route
                 // below makes the same document through a job and keeps it for a later download.
                 return FakeResponse::json(backupJson(ctx->library()));
             });

    ctx->add("POST", QStringLiteral("/api/database/backup"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 FakeLibrary *library = &ctx->library();
                 // The job number is known only once queued; the effect looks it up through a shared slot.
                 auto slot = std::make_shared<int>(0);
                 // Zero in the slot means that no number is known yet, so a real job number must
                 // never be 0. If the effect runs inside enqueue, it sees 0 and stores nothing,
                 // and the check further down does the storing. If job 7 runs later, the effect
                 // finds 7 in the slot and stores the backup under 7. The content is that of the
                 // library when the effect runs, not when the request came in.
                 const int job = ctx->jobs().enqueue(QStringLiteral("backup_database"), {}, [ctx, library, slot] {
                     if (*slot == 0)
                         return;
                     const QByteArray backup = backupJson(*library);
                     ctx->withState([&](FakeRouteContext::State &state) { state.backups.insert(*slot, backup); });
                 });
                 *slot = job;
                 // A job that was done at once ran its effect before the slot held the number.
                 if (const auto status = ctx->jobs().peek(job); status && status->state == QLatin1String("finished")) {
                     const QByteArray backup = backupJson(*library);
                     ctx->withState([&](FakeRouteContext::State &state) { state.backups.insert(job, backup); });
                 }
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("job"), job},
                                                           {QStringLiteral("operation"), QStringLiteral("queue_backup")},
                                                           {QStringLiteral("success"), 1}});
             });

    ctx->add("GET", QStringLiteral("/api/database/backup/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto id = jobIdOf(request, error);
                 if (!id)
                     return error;
                 // The returned status is not used; whether a backup can be sent is decided by the
                 // stored bytes alone.
                 ctx->jobs().peek(*id);
                 const QByteArray backup = ctx->withState([&](FakeRouteContext::State &s) { return s.backups.value(*id); });
                 // An unknown number, the number of another kind of job and a backup job that has
                 // not stored anything yet all yield empty bytes here, so the client gets the same
                 // failure for the three.
                 if (backup.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("get_backup"),
                                                      QStringLiteral("The backup is not ready."));
                 // Only "json" sends the backup as a plain JSON reply. Any other format, or none,
                 // sends it as an attachment, named backup_7.json for job 7.
                 if (params.text(QStringLiteral("format"), QStringLiteral("file")) == QLatin1String("json"))
                     return FakeResponse::json(backup);
                 FakeResponse response = FakeRouteContext::attachment(backup, QStringLiteral("backup_%1.json").arg(*id));
                 return response;
             });

    ctx->add("GET", QStringLiteral("/api/shinobu"), Access::Key, [ctx](const FakeRequest &, const FakeRequestParams &) {
        // Both values are taken in one withState call so that they belong together; with two
        // calls, a restart in between could pair the old alive flag with the new pid.
        const auto [alive, pid] = ctx->withState([](FakeRouteContext::State &s) {
            return std::make_pair(s.shinobuAlive, s.shinobuPid);
        });
        return FakeRouteContext::operation(QStringLiteral("shinobu_status"),
                                           QJsonObject{{QStringLiteral("is_alive"), alive ? 1 : 0},
                                                       {QStringLiteral("pid"), pid}});
    });

    ctx->add("POST", QStringLiteral("/api/shinobu/stop"), Access::Key, [ctx](const FakeRequest &, const FakeRequestParams &) {
        // The pid is left as it was, so a status request after a stop reports is_alive 0 along
        // with the last pid.
        ctx->withState([](FakeRouteContext::State &s) { s.shinobuAlive = false; });
        return FakeRouteContext::operation(QStringLiteral("shinobu_stop"));
    });

    // Builds a handler for each of the two routes below, which differ only in the operation name
    // they report. The name is captured by value because the handler lives on after this call has
    // ended. Both mark the watcher as alive, even after a stop, and move its pid on by 17, so
    // clients can see that it changed: 100 becomes 117, then 134.
    const auto restart = [ctx](const QString &operation) {
        return [ctx, operation](const FakeRequest &, const FakeRequestParams &) {
            const int pid = ctx->withState([](FakeRouteContext::State &s) {
                s.shinobuAlive = true;
                s.shinobuPid += 17;
                return s.shinobuPid;
            });
            return FakeRouteContext::operation(operation, QJsonObject{{QStringLiteral("new_pid"), pid}});
        };
    };
    ctx->add("POST", QStringLiteral("/api/shinobu/restart"), Access::Key, restart(QStringLiteral("shinobu_restart")));
    ctx->add("POST", QStringLiteral("/api/shinobu/rescan"), Access::Key, restart(QStringLiteral("shinobu_rescan")));

    ctx->add("GET", QStringLiteral("/api/minion/{id}"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto id = jobIdOf(request, error);
                 if (!id)
                     return error;
                 // Status requests, here and in the detail route, go through poll, while the
                 // backup routes use peek. Keep to that split when adding a route that looks at
                 // jobs.
                 const std::optional<FakeJob> job = ctx->jobs().poll(*id);
                 if (!job)
                     return FakeRouteContext::failure(QStringLiteral("minion_status"),
                                                      QStringLiteral("No job with this ID."));
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("task"), job->task},
                                                           {QStringLiteral("state"), job->state},
                                                           {QStringLiteral("notes"), job->notes},
                                                           {QStringLiteral("error"), job->error}});
             });

    ctx->add("GET", QStringLiteral("/api/minion/{id}/detail"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto id = jobIdOf(request, error);
                 if (!id)
                     return error;
                 const std::optional<FakeJob> job = ctx->jobs().poll(*id);
                 if (!job)
                     return FakeRouteContext::failure(QStringLiteral("minion_status"),
                                                      QStringLiteral("No job with this ID."));
                 // Much of this reply is constant, such as attempts, priority, queue and the empty
                 // parents and children. What follows the job are its arguments, notes, result,
                 // state, task and time stamps. delayed repeats created, since jobs here have no
                 // separate delay.
                 return FakeRouteContext::json(QJsonObject{
                     {QStringLiteral("args"), job->args},
                     {QStringLiteral("attempts"), 1},
                     {QStringLiteral("children"), QJsonArray()},
                     {QStringLiteral("created"), seconds(job->created)},
                     {QStringLiteral("delayed"), seconds(job->created)},
                     {QStringLiteral("expires"), QJsonValue::Null},
                     {QStringLiteral("finished"), job->finished ? QJsonValue(seconds(job->finished))
                                                                : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("id"), job->id},
                     {QStringLiteral("lax"), 0},
                     {QStringLiteral("notes"), job->notes},
                     {QStringLiteral("parents"), QJsonArray()},
                     {QStringLiteral("priority"), 0},
                     {QStringLiteral("queue"), QStringLiteral("default")},
                     {QStringLiteral("result"), job->result},
                     {QStringLiteral("retried"), QJsonValue::Null},
                     {QStringLiteral("retries"), 0},
                     {QStringLiteral("started"), job->started ? QJsonValue(seconds(job->started))
                                                              : QJsonValue(QJsonValue::Null)},
                     {QStringLiteral("state"), job->state},
                     {QStringLiteral("task"), job->task},
                     {QStringLiteral("time"), seconds(QDateTime::currentMSecsSinceEpoch())},
                     {QStringLiteral("worker"), job->started ? QJsonValue(1) : QJsonValue(QJsonValue::Null)},
                 });
             });

    ctx->add("POST", QStringLiteral("/api/minion/{name}/queue"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 // The list is built once, on the first request, and its order is also the order
                 // of the names in the error text. The checks run from the outside in: first the
                 // name, then whether args was sent at all, then its content. The first two fail
                 // with a 400 reply, the last with an ordinary failure of the operation.
                 static const QStringList known = {
                     QStringLiteral("thumbnail_task"),   QStringLiteral("tank_thumbnail_task"),
                     QStringLiteral("page_thumbnails"),  QStringLiteral("regen_all_thumbnails"),
                     QStringLiteral("find_duplicates"),  QStringLiteral("build_stat_hashes"),
                     QStringLiteral("handle_upload"),    QStringLiteral("download_url"),
                     QStringLiteral("run_plugin"),
                 };
                 const QString name = request.params.value(QStringLiteral("name"));
                 if (!known.contains(name))
                     return FakeRouteContext::openApiError(400, QStringLiteral("Not in enum list: %1.").arg(known.join(QStringLiteral(", "))),
                                                           QStringLiteral("/jobname"));
                 const std::optional<QString> args = params.value(QStringLiteral("args"));
                 if (!args)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Missing property."),
                                                           QStringLiteral("/args"));
                 // Text that does not parse gives a null document, which is not an array either,
                 // so broken JSON and valid JSON of another kind, such as {"a":1}, end in the same
                 // failure. An empty array "[]" is accepted.
                 const QJsonDocument parsed = QJsonDocument::fromJson(args->toUtf8());
                 if (!parsed.isArray())
                     return FakeRouteContext::failure(QStringLiteral("queue_minion_job"),
                                                      QStringLiteral("Invalid arguments: not a JSON array."));
                 // No effect is handed over, so a job queued here carries only its name and
                 // arguments. Queuing regen_all_thumbnails this way is therefore not the same as
                 // calling /api/regen_thumbs, which passes an effect that changes the library.
                 const int job = ctx->jobs().enqueue(name, parsed.array());
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("job"), job},
                                                           {QStringLiteral("operation"),
                                                            QStringLiteral("queue_minion_job")},
                                                           {QStringLiteral("success"), 1}});
             });

    ctx->add("POST", QStringLiteral("/api/regen_thumbs"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 const bool force = params.flag(QStringLiteral("force"));
                 FakeLibrary *library = &ctx->library();
                 // The reply goes out with the job number, and the thumbnails are marked ready
                 // when the job's effect runs. force is only recorded among the job's arguments,
                 // as 1 or 0; the effect marks every archive in both cases.
                 const int job = ctx->jobs().enqueue(QStringLiteral("regen_all_thumbnails"), QJsonArray{force ? 1 : 0},
                                                     [library] {
                                                         library->updateAllArchives(
                                                             [](FakeArchive &a) { a.thumbnailReady = true; });
                                                     });
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("job"), job},
                                                           {QStringLiteral("operation"),
                                                            QStringLiteral("regen_thumbnails")},
                                                           {QStringLiteral("success"), 1}});
             });

    ctx->add("DELETE", QStringLiteral("/api/tempfolder"), Access::Key, [](const FakeRequest &, const FakeRequestParams &) {
        // A fixed reply that deletes nothing: the new size is always 0 and the error text empty.
        return FakeRouteContext::operation(QStringLiteral("cleantemp"),
                                           QJsonObject{{QStringLiteral("error"), QString(QLatin1String(""))},
                                                       {QStringLiteral("newsize"), 0}});
    });

    ctx->add("GET", QStringLiteral("/api/plugins/{type}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 // "all" is no plug-in type but a filter value that lets every plug-in through. A
                 // valid type without plug-ins gives an empty array, not an error.
                 static const QStringList types = {QStringLiteral("download"), QStringLiteral("login"),
                                                   QStringLiteral("metadata"), QStringLiteral("script"),
                                                   QStringLiteral("all")};
                 const QString type = request.params.value(QStringLiteral("type"));
                 if (!types.contains(type))
                     return FakeRouteContext::openApiError(400, QStringLiteral("Not in enum list: %1.").arg(types.join(QStringLiteral(", "))),
                                                           QStringLiteral("/type"));
                 QJsonArray plugins;
                 const QList<FakePlugin> all = ctx->library().plugins();
                 for (const FakePlugin &plugin : all) {
                     if (type == QLatin1String("all") || plugin.type == type)
                         plugins.append(FakeJson::plugin(plugin));
                 }
                 return FakeRouteContext::json(plugins);
             });

    ctx->add("POST", QStringLiteral("/api/plugins/use"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 const QString name = params.text(QStringLiteral("plugin"));
                 std::optional<FakePlugin> plugin;
                 const QList<FakePlugin> all = ctx->library().plugins();
                 // Plug-ins are looked up by namespace, not by display name. The loop runs to the
                 // end, so if two share a namespace, the later one is used.
                 for (const FakePlugin &candidate : all) {
                     if (candidate.nameSpace == name)
                         plugin = candidate;
                 }
                 if (!plugin)
                     return FakeRouteContext::failure(QStringLiteral("use_plugin"),
                                                      QStringLiteral("Plugin not found on system."));
                 QJsonObject data;
                 // Only metadata plug-ins need an archive, and an unknown id is reported before
                 // the plug-in's own failure is looked at. The tags and title are just proposals
                 // in the reply: the archive is not changed, and title is left out when there is
                 // none to propose. Other types succeed with an empty data object.
                 if (plugin->type == QLatin1String("metadata")) {
                     const QString id = params.text(QStringLiteral("id"));
                     const std::optional<FakeArchive> archive = ctx->library().archive(id);
                     if (!archive)
                         return FakeRouteContext::failure(QStringLiteral("use_plugin"),
                                                          QStringLiteral("This ID doesn't exist on the server."));
                     data.insert(QStringLiteral("new_tags"), plugin->proposedTags);
                     if (!plugin->proposedTitle.isEmpty())
                         data.insert(QStringLiteral("title"), plugin->proposedTitle);
                 }
                 // A non-empty failure text is what marks a plug-in as failing. The data gathered
                 // above is then dropped and an empty object sent in its place.
                 if (!plugin->failure.isEmpty()) {
                     // The plug-in ran and failed: the reply is a normal one that says so.
                     return FakeRouteContext::json(QJsonObject{{QStringLiteral("operation"), QStringLiteral("use_plugin")},
                                                               {QStringLiteral("type"), plugin->type},
                                                               {QStringLiteral("success"), 0},
                                                               {QStringLiteral("error"),
                                                                FakeRouteContext::htmlEscape(plugin->failure)},
                                                               {QStringLiteral("data"), QJsonObject()}});
                 }
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("operation"), QStringLiteral("use_plugin")},
                                                           {QStringLiteral("type"), plugin->type},
                                                           {QStringLiteral("success"), 1},
                                                           {QStringLiteral("error"), QString(QLatin1String(""))},
                                                           {QStringLiteral("data"), data}});
             });

    ctx->add("POST", QStringLiteral("/api/plugins/queue"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 const QString name = params.text(QStringLiteral("plugin"));
                 const QList<FakePlugin> all = ctx->library().plugins();
                 const bool known = std::any_of(all.cbegin(), all.cend(),
                                                [&name](const FakePlugin &p) { return p.nameSpace == name; });
                 if (!known)
                     return FakeRouteContext::failure(QStringLiteral("queue_plugin_exec"),
                                                      QStringLiteral("Plugin not found on system."));
                 // The job gets the namespace, id and argument in this order. Unlike the direct
                 // call above, the id is not checked against the library, so an unknown one is
                 // queued as well.
                 const int job = ctx->jobs().enqueue(
                     QStringLiteral("run_plugin"),
                     QJsonArray{name, params.text(QStringLiteral("id")), params.text(QStringLiteral("arg"))});
                 return FakeRouteContext::operation(QStringLiteral("queue_plugin_exec"),
                                                    QJsonObject{{QStringLiteral("job"), job}});
             });

    ctx->add("POST", QStringLiteral("/api/download_url"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 const QString url = params.text(QStringLiteral("url")).trimmed();
                 // The address is trimmed first, so one made only of spaces counts as missing. Its
                 // form is not checked any further.
                 if (url.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("download_url"), QStringLiteral("No URL specified."));
                 // Kept optional so that the reply can tell the cases apart: a catid that was not
                 // sent becomes null, an empty one stays an empty text. It is only echoed and is
                 // not part of the job's arguments.
                 const std::optional<QString> category = params.value(QStringLiteral("catid"));
                 // Nothing is fetched: the job only stands for the download a real server would start.
                 const int job = ctx->jobs().enqueue(QStringLiteral("download_url"), QJsonArray{url});
                 return FakeRouteContext::operation(
                     QStringLiteral("download_url"),
                     QJsonObject{{QStringLiteral("url"), url},
                                 {QStringLiteral("category"), category ? QJsonValue(*category) : QJsonValue(QJsonValue::Null)},
                                 {QStringLiteral("job"), job}});
             });

    ctx->add("GET", QStringLiteral("/"), Access::Open, [ctx](const FakeRequest &request, const FakeRequestParams &) {
        const FakeServerSettings settings = ctx->settings();
        // The redirect needs all three conditions: a password is set, nofun mode is on, and the
        // request is not authorized. With a prefix of "/lrr" the target is "/lrr/login". The route
        // itself is open, so this check is the page's only gate.
        if (settings.hasPassword && settings.noFunMode && !ctx->authorized(request)) {
            FakeResponse response = FakeResponse::empty(302);
            response.setHeader(QByteArrayLiteral("Location"), (settings.urlPrefix + QStringLiteral("/login")).toUtf8());
            return response;
        }
        const QString prefix = settings.urlPrefix.toHtmlEscaped();
        // Both values go into one arg call, which fills the places in a single pass. With chained
        // calls, a server name containing "%2" would have its own text replaced by the prefix. The
        // rows below use the same form, since archive titles can hold such marks too.
        QString html = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                           "<h1>%1</h1><p>A fake LANraragi server with a generated library.</p><ul>"
                           "<li><a href=\"%2/api/info\">/api/info</a></li>"
                           "<li><a href=\"%2/api/archives\">/api/archives</a></li>"
                           "<li><a href=\"%2/api/categories\">/api/categories</a></li>"
                           "<li><a href=\"%2/api/tankoubons\">/api/tankoubons</a></li>"
                           "<li><a href=\"%2/api/search?start=0\">/api/search</a></li>"
                           "</ul><h2>Some archives</h2><ul>")
                           .arg(settings.name.toHtmlEscaped(), prefix);
        // Limits the page to the first ten archives, as the page list is fetched for each one
        // shown.
        const QList<FakeArchive> archives = ctx->library().archives().mid(0, 10);
        for (const FakeArchive &archive : archives) {
            const QList<FakePage> pages = ctx->files().pages(archive);
            // An archive without pages has no first page to take a path from, so its link stays
            // empty. The address is escaped when it is put into the row, because an & in it would
            // otherwise stand raw in the HTML attribute.
            const QString first = pages.isEmpty() ? QString() : ctx->pageUrl(archive.id, pages.first().path);
            html += QStringLiteral("<li>%1: <a href=\"%2/api/archives/%3/metadata\">metadata</a>, "
                                   "<a href=\"%2/api/archives/%3/files\">pages</a>, "
                                   "<a href=\"%2/api/archives/%3/thumbnail\">thumbnail</a>, "
                                   "<a href=\"%4\">first page</a>, "
                                   "<a href=\"%2/api/archives/%3/download\">download</a></li>")
                        .arg(archive.title.toHtmlEscaped(), prefix, archive.id, first.toHtmlEscaped());
        }
        html += QStringLiteral("</ul></body></html>");
        return FakeResponse::html(html.toUtf8());
    });

    // Everything else under /api is unknown to the server's route table.
    const auto notFound = [](const FakeRequest &, const FakeRequestParams &) {
        return FakeRouteContext::openApiError(404, QStringLiteral("Not Found."), QStringLiteral("/"));
    };
    // A route is tied to one method, so the catch-all is added once for each of the five. It is
    // open, so an unknown path is answered with 404 instead of a demand for a key.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST"), QByteArray("PUT"), QByteArray("DELETE"),
                                    QByteArray("PATCH")}) {
        ctx->add(method, QStringLiteral("/api/{*rest}"), Access::Open, notFound);
    }
}

} // namespace Tavrel::Tools
