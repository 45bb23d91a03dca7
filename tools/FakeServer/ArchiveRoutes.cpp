/*
 * Registers handlers that read and change the archives of the fake library and answer in the JSON
 * or binary form that a client expects. A request goes through parameter checks and an archive
 * lookup, then to the library, the file builder or the job queue, and its reply is shaped by the
 * context's helpers. Lookups give copies, so a change goes back through updateArchive with a
 * callback that edits the stored entry. The handlers share the context by pointer, and the full
 * list also keeps its serialised body in the context's state. Fixed addresses have to be
 * registered before patterns that would match them too.
 */
#include "tools/FakeServer/ArchiveRoutes.h"

#include "tools/FakeServer/FakeJson.h"
#include "tools/FakeServer/FakeSearch.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace Tavrel::Tools {

namespace {

using Access = FakeRouteContext::Access;

const QString UnknownId = QStringLiteral("This ID doesn't exist on the server.");

// Looks the archive of the {id} capture up; on failure `error` holds the reply the server gives.
std::optional<FakeArchive> findArchive(FakeRouteContext &context, const FakeRequest &request, const QString &operation,
                                       FakeResponse &error)
{
    // The length check runs before the lookup, so an id that fails it gets the validation reply
    // and not the one for an unknown archive.
    const QString id = request.params.value(QStringLiteral("id"));
    if (auto invalid = FakeRouteContext::checkLength(id, 40, QStringLiteral("/id"))) {
        error = *invalid;
        return std::nullopt;
    }
    // The result is a copy of the archive, so handlers can go on using its id, title and page
    // count after the library has changed. The error is filled in only when the result is empty,
    // and callers return it only then.
    std::optional<FakeArchive> archive = context.library().archive(id);
    if (!archive)
        error = FakeRouteContext::failure(operation, UnknownId);
    return archive;
}

} // namespace

void ArchiveRoutes::install(FakeRouteContext &context)
{
    // The handlers copy this pointer and run after install has returned, so the context must
    // outlive the routes registered on it.
    FakeRouteContext *ctx = &context;

    ctx->add("GET", QStringLiteral("/api/archives"), Access::Open, [ctx](const FakeRequest &, const FakeRequestParams &) {
        // One snapshot supplies both the archives and their revision. Reading them separately
        // could store a body under the revision of a different list.
        const FakeLibrary::Snapshot library = ctx->library().snapshot();
        // Large libraries make this list costly to build; it only changes with the library.
        QByteArray body = ctx->withState([&library](FakeRouteContext::State &state) {
            // An empty body stands for a cache miss. That is unambiguous, because even a library
            // with no archives serialises to a pair of brackets and not to nothing.
            return state.archivesRevision == library.revision ? state.archivesBody : QByteArray();
        });
        if (body.isEmpty()) {
            body = QJsonDocument(FakeJson::archives(library.archives)).toJson(QJsonDocument::Compact);
            // The body is built before this callback, which keeps the costly work out of
            // withState. Revision and body are stored together. If overlapping requests both build
            // the list, the last one to store wins, and a body from an older revision is simply
            // rebuilt by the next request for the current one.
            ctx->withState([&library, &body](FakeRouteContext::State &state) {
                state.archivesRevision = library.revision;
                state.archivesBody = body;
            });
        }
        return FakeResponse::json(body);
    });

    // Has to come before the "/api/archives/{id}" route, which would otherwise take "untagged" for
    // an archive id.
    ctx->add("GET", QStringLiteral("/api/archives/untagged"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 QJsonArray ids;
                 // Held in a const local so that the loop runs over one fixed list and does not
                 // make the Qt container detach.
                 const QList<FakeArchive> archives = ctx->library().archives();
                 for (const FakeArchive &archive : archives) {
                     if (FakeSearch::isUntagged(archive))
                         ids.append(archive.id);
                 }
                 return FakeRouteContext::json(ids);
             });

    // One handler serves both addresses below, so the short form and the "/metadata" form cannot
    // drift apart in their replies or errors.
    const auto metadata = [ctx](const FakeRequest &request, const FakeRequestParams &) {
        FakeResponse error;
        const auto archive = findArchive(*ctx, request, QStringLiteral("metadata"), error);
        if (!archive)
            return error;
        return FakeRouteContext::json(FakeJson::archive(*archive));
    };
    ctx->add("GET", QStringLiteral("/api/archives/{id}"), Access::Open, metadata);
    ctx->add("GET", QStringLiteral("/api/archives/{id}/metadata"), Access::Open, metadata);

    ctx->add("PUT", QStringLiteral("/api/archives/{id}/metadata"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("update_metadata"), error);
                 if (!archive)
                     return error;
                 // These stay optional because a field that was left out and a field that was sent
                 // empty mean different things. Leaving out tags keeps the old ones, while sending
                 // empty tags clears them.
                 const std::optional<QString> title = params.value(QStringLiteral("title"));
                 const std::optional<QString> tags = params.value(QStringLiteral("tags"));
                 const std::optional<QString> summary = params.value(QStringLiteral("summary"));
                 // Starts as the looked-up copy and is replaced inside the callback, so the reply
                 // can describe the archive as it was stored. With a blank title, for example, the
                 // message names the title that was kept, not the blank one.
                 FakeArchive updated = *archive;
                 ctx->library().updateArchive(archive->id, [&](FakeArchive &a) {
                     // An empty title keeps the old one; tags and summary take what they are given.
                     if (title && !title->trimmed().isEmpty())
                         a.title = *title;
                     if (tags)
                         a.tags = *tags;
                     if (summary)
                         a.summary = *summary;
                     // Must stay the last step of the callback, or the reply would miss the
                     // changes made above it.
                     updated = a;
                 });
                 // The summary key is present in the reply even when the archive has no summary;
                 // it then holds null, not an empty string.
                 QJsonObject extra;
                 extra.insert(QStringLiteral("summary"),
                              updated.summary ? QJsonValue(*updated.summary) : QJsonValue(QJsonValue::Null));
                 return FakeRouteContext::operation(QStringLiteral("update_metadata"), extra,
                                                    QStringLiteral("Updated metadata for \"%1\"!").arg(updated.title));
             });

    ctx->add("DELETE", QStringLiteral("/api/archives/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("delete_archive"), error);
                 if (!archive)
                     return error;
                 // The reply below still needs the id and the file name. Both come from the copy
                 // taken before the removal, as the library can no longer be asked for them.
                 ctx->library().removeArchive(archive->id);
                 return FakeRouteContext::operation(
                     QStringLiteral("delete_archive"),
                     QJsonObject{{QStringLiteral("id"), archive->id},
                                 {QStringLiteral("filename"), FakeRouteContext::contentPath(archive->filename)}});
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/thumbnail"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("serve_thumbnail"), error);
                 if (!archive)
                     return error;
                 // A missing or empty page parameter leaves this at 0, which passes the range
                 // checks and goes on to serveThumbnail like a number that was sent.
                 int page = 0;
                 if (const auto raw = params.value(QStringLiteral("page")); raw && !raw->isEmpty()) {
                     // Text that is no integer and negative numbers are answered as validation
                     // errors with status 400. A number that is merely too high gets the
                     // operation's own failure reply further down, so the two kinds of error have
                     // different shapes.
                     const std::optional<int> parsed = FakeRouteContext::parseInt(*raw);
                     if (!parsed)
                         return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                               QStringLiteral("/page"));
                     if (*parsed < 0)
                         return FakeRouteContext::openApiError(400, QStringLiteral("%1 < minimum 0.").arg(*parsed),
                                                               QStringLiteral("/page"));
                     page = *parsed;
                 }
                 // The upper bound is inclusive: an archive with 20 pages accepts 0 to 20 and
                 // refuses 21.
                 if (page > archive->pageCount)
                     return FakeRouteContext::failure(QStringLiteral("serve_thumbnail"),
                                                      QStringLiteral("Page %1 is out of range.").arg(page));
                 return ctx->serveThumbnail(*archive, page, params.flag(QStringLiteral("no_fallback")));
             });

    ctx->add("PUT", QStringLiteral("/api/archives/{id}/thumbnail"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("update_thumbnail"), error);
                 if (!archive)
                     return error;
                 // The fallback is given as text so that a missing page takes the same path
                 // through parseInt as one that was sent, and ends up as page 1.
                 const std::optional<int> page = FakeRouteContext::parseInt(params.text(QStringLiteral("page"),
                                                                                        QStringLiteral("1")));
                 if (!page)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                           QStringLiteral("/page"));
                 // Unlike when a thumbnail is served, 0 is refused here, since the cover has to be
                 // taken from a real page. An archive without pages therefore refuses every
                 // number.
                 if (*page < 1 || *page > archive->pageCount)
                     return FakeRouteContext::failure(QStringLiteral("update_thumbnail"),
                                                      QStringLiteral("Invalid page number."));
                 // The page number and the ready mark change in one update, so the library does
                 // not hold the new page with the mark still unset in between.
                 ctx->library().updateArchive(archive->id, [page](FakeArchive &a) {
                     a.thumbnailPage = *page;
                     a.thumbnailReady = true;
                 });
                 return FakeRouteContext::operation(
                     QStringLiteral("update_thumbnail"),
                     QJsonObject{{QStringLiteral("new_thumbnail"), FakeRouteContext::thumbnailPath(archive->id)}});
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/categories"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 // Does its own lookup in place of findArchive, because the id may name a
                 // tankoubon as well as an archive, and findArchive knows only archives.
                 const QString id = request.params.value(QStringLiteral("id"));
                 const bool known = FakeLibrary::isTankoubonId(id) ? ctx->library().tankoubon(id).has_value()
                                                                   : ctx->library().archive(id).has_value();
                 if (!known) {
                     // The length limit is applied only once the lookup has failed, and only to
                     // ids that do not have the tankoubon form. A tankoubon id that is unknown
                     // goes straight to the failure reply.
                     if (!FakeLibrary::isTankoubonId(id)) {
                         if (auto invalid = FakeRouteContext::checkLength(id, 40, QStringLiteral("/id")))
                             return *invalid;
                     }
                     return FakeRouteContext::failure(QStringLiteral("find_arc_categories"), UnknownId);
                 }
                 QJsonArray categories;
                 const QList<FakeCategory> all = ctx->library().categories();
                 for (const FakeCategory &category : all) {
                     // Only categories without a search hold a list of members. A category with a
                     // search is left out here even if its search would find this archive.
                     if (category.search.isEmpty() && category.archives.contains(id))
                         categories.append(FakeJson::category(category));
                 }
                 return FakeRouteContext::operation(QStringLiteral("find_arc_categories"),
                                                    QJsonObject{{QStringLiteral("categories"), categories}});
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/tankoubons"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("find_arc_tankoubons"), error);
                 if (!archive)
                     return error;
                 // The reply lists bare ids, not whole tankoubon objects as the categories route
                 // does for its categories. An archive in no tankoubon gives an empty array and
                 // still counts as success.
                 QJsonArray tanks;
                 const QList<FakeTankoubon> all = ctx->library().tankoubons();
                 for (const FakeTankoubon &tank : all) {
                     if (tank.archives.contains(archive->id))
                         tanks.append(tank.id);
                 }
                 return FakeRouteContext::operation(QStringLiteral("find_arc_tankoubons"),
                                                    QJsonObject{{QStringLiteral("tankoubons"), tanks}});
             });

    ctx->add("PUT", QStringLiteral("/api/archives/{id}/toc"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("add_toc"), error);
                 if (!archive)
                     return error;
                 const std::optional<int> page = FakeRouteContext::parseInt(params.text(QStringLiteral("page")));
                 const QString title = params.text(QStringLiteral("title"));
                 // The page must parse and the title must not be empty before the library is
                 // touched, because the callback below dereferences the page without another
                 // check.
                 if (!page || title.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("add_toc"),
                                                      QStringLiteral("Both page and title are needed."));
                 ctx->library().updateArchive(archive->id, [&](FakeArchive &a) {
                     // Dropping the old entry first means a page starts at most one chapter.
                     // Adding "B" at page 5 when "A" is already there leaves only "B", so this
                     // route also serves to rename a chapter.
                     a.toc.removeIf([&](const FakeTocEntry &e) { return e.page == *page; });
                     a.toc.append({title, *page});
                     // Keeps the table in page order whatever order the chapters arrive in: adding
                     // page 9 and then page 3 stores 3 before 9.
                     std::sort(a.toc.begin(), a.toc.end(),
                               [](const FakeTocEntry &x, const FakeTocEntry &y) { return x.page < y.page; });
                 });
                 return FakeRouteContext::operation(QStringLiteral("add_toc"), {},
                                                    QStringLiteral("Added chapter \"%1\".").arg(title));
             });

    ctx->add("DELETE", QStringLiteral("/api/archives/{id}/toc"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("remove_toc"), error);
                 if (!archive)
                     return error;
                 const std::optional<int> page = FakeRouteContext::parseInt(params.text(QStringLiteral("page")));
                 if (!page)
                     return FakeRouteContext::failure(QStringLiteral("remove_toc"), QStringLiteral("No page given."));
                 ctx->library().updateArchive(archive->id, [&](FakeArchive &a) {
                     // Entries are matched by page alone, so no title is needed. A page without a
                     // chapter removes nothing, and the reply is still a success.
                     a.toc.removeIf([&](const FakeTocEntry &e) { return e.page == *page; });
                 });
                 return FakeRouteContext::operation(QStringLiteral("remove_toc"));
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/download"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("download_archive"), error);
                 if (!archive)
                     return error;
                 // An empty result is how the file builder reports failure here. It is turned into
                 // status 500 so that a client does not save an empty file as the archive.
                 const QByteArray bytes = ctx->files().archiveBytes(*archive);
                 if (bytes.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("download_archive"),
                                                      QStringLiteral("Could not build the archive file."), 500);
                 return FakeRouteContext::attachment(bytes, archive->filename);
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/files"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 // The lookup is written out here because an unknown id gets a different reply
                 // from the one findArchive would prepare.
                 const QString id = request.params.value(QStringLiteral("id"));
                 if (auto invalid = FakeRouteContext::checkLength(id, 40, QStringLiteral("/id")))
                     return *invalid;
                 const std::optional<FakeArchive> archive = ctx->library().archive(id);
                 if (!archive) {
                     // The real server dies inside the extraction, and its reply then fails its own validation.
                     return FakeRouteContext::openApiError(500, QStringLiteral("Expected string - got Mojo::Exception."),
                                                           QStringLiteral("/body/error"));
                 }
                 QJsonArray pages;
                 const QList<FakePage> plan = ctx->files().pages(*archive);
                 // Only addresses are listed and no page is encoded yet. Each address is made from
                 // the archive id and the page's path, and the "/page" route below looks a page up
                 // by that same path.
                 for (const FakePage &entry : plan)
                     pages.append(ctx->pageUrl(id, entry.path));
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("pages"), pages}});
             });

    ctx->add("POST", QStringLiteral("/api/archives/{id}/files/thumbnails"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("generate_page_thumbnails"), error);
                 if (!archive)
                     return error;
                 const int count = archive->pageCount;
                 // The loop stops at the first page without a thumbnail. An archive with no pages
                 // never enters it, so it counts as complete and queues nothing unless force is
                 // set.
                 bool all = true;
                 for (int page = 1; page <= count && all; ++page)
                     all = archive->pageThumbnails.contains(page);
                 if (all && !params.flag(QStringLiteral("force"))) {
                     // Here success is the text "1", while the reply for a queued job carries the
                     // number 1. A client has to cope with both, and there is no job id to wait
                     // for.
                     return FakeRouteContext::json(
                         QJsonObject{{QStringLiteral("message"), QStringLiteral("No job queued, all thumbnails already exist.")},
                                     {QStringLiteral("operation"), QStringLiteral("generate_page_thumbnails")},
                                     {QStringLiteral("success"), QStringLiteral("1")}});
                 }
                 // The job's callbacks can run after this handler has returned, so they capture
                 // copies of the id and the count and a pointer to the library. Capturing the
                 // local archive by reference would leave them with a dangling one.
                 const QString id = archive->id;
                 FakeLibrary *library = &ctx->library();
                 const int job = ctx->jobs().enqueue(
                     QStringLiteral("page_thumbnails"), QJsonArray{id, params.flag(QStringLiteral("force")) ? 1 : 0},
                     [library, id, count] {
                         // Looks the archive up again by id instead of writing to the copy from
                         // the request, so changes made to it in the meantime are kept. Page
                         // numbers start at 1, matching the check for missing thumbnails above.
                         library->updateArchive(id, [count](FakeArchive &a) {
                             for (int page = 1; page <= count; ++page)
                                 a.pageThumbnails.insert(page);
                         });
                     },
                     [id, count](double progress) {
                         QJsonObject notes{{QStringLiteral("total_pages"), count}, {QStringLiteral("id"), id}};
                         // The cast rounds down, so a page is reported only when the progress has
                         // fully covered it. With 5 pages and a progress of 0.5 the product is
                         // 2.5, done is 2, and pages 1 and 2 are marked as processed.
                         const int done = int(progress * count);
                         for (int page = 1; page <= done; ++page)
                             notes.insert(QString::number(page), QStringLiteral("processed"));
                         return QJsonValue(notes);
                     });
                 // Status 202 tells the client that the work has only been accepted. The job
                 // number is what it can use to follow the progress.
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("job"), job},
                                                           {QStringLiteral("operation"),
                                                            QStringLiteral("generate_page_thumbnails")},
                                                           {QStringLiteral("success"), 1}},
                                               202);
             });

    ctx->add("GET", QStringLiteral("/api/archives/{id}/page"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("serve_page"), error);
                 if (!archive)
                     return error;
                 const std::optional<QString> path = params.value(QStringLiteral("path"));
                 // Only a path that was left out altogether is a validation error. An empty one is
                 // still a value and goes on to the page lookup.
                 if (!path)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Missing property."),
                                                           QStringLiteral("/path"));
                 // A real server never answers a path that is not in the archive (the socket just times out);
                 // tests that need that use a hanging fault. This answer keeps a stray request from stalling.
                 const std::optional<FakePage> entry = ctx->files().page(*archive, *path);
                 if (!entry)
                     return FakeRouteContext::failure(QStringLiteral("serve_page"),
                                                      QStringLiteral("File not found in the archive."));
                 // Finding the entry only shows that the page is planned; the bytes are made in
                 // this step. That is why an empty result is a server error with status 500 and
                 // not a missing file.
                 const QByteArray bytes = ctx->files().pageBytes(*archive, *entry);
                 if (bytes.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("serve_page"),
                                                      QStringLiteral("The page could not be encoded."), 500);
                 // The type follows the format recorded for the page and not the ending of the
                 // path in the request.
                 FakeResponse response = FakeResponse::bytes(
                     bytes, QByteArrayLiteral("image/") + FakeArchiveBuilder::extensionOf(entry->format).toLatin1()
                                + QByteArrayLiteral(";name=\"page\""));
                 response.setHeader(QByteArrayLiteral("Content-Disposition"), QByteArrayLiteral("inline"));
                 return response;
             });

    ctx->add("PUT", QStringLiteral("/api/archives/{id}/progress/{page}"), Access::Progress,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("update_progress"), error);
                 if (!archive)
                     return error;
                 // Works like findArchive: an empty result means that the error has been filled in
                 // and is to be returned as it is.
                 const std::optional<int> page = ctx->progressPage(request, QStringLiteral("update_progress"), error);
                 if (!page)
                     return error;
                 // Progress counts pages from 1, so 0 cannot be used to reset it. For an archive
                 // of 20 pages, 1 and 20 are accepted while 0 and 21 are refused.
                 if (*page < 1 || *page > archive->pageCount)
                     return FakeRouteContext::failure(QStringLiteral("update_progress"),
                                                      QStringLiteral("Invalid progress value."));
                 // The clock is read once, so the time in the reply is exactly the time stored.
                 // Two readings could differ by a second.
                 const qint64 now = QDateTime::currentSecsSinceEpoch();
                 ctx->library().updateArchive(archive->id, [&](FakeArchive &a) {
                     a.progress = *page;
                     a.lastReadTime = now;
                 });
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("id"), archive->id},
                                                           {QStringLiteral("operation"), QStringLiteral("update_progress")},
                                                           {QStringLiteral("page"), *page},
                                                           {QStringLiteral("lastreadtime"), now},
                                                           {QStringLiteral("success"), 1}});
             });

    ctx->add("PUT", QStringLiteral("/api/archives/{id}/isnew"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("add_new"), error);
                 if (!archive)
                     return error;
                 // Sets the mark without looking at its old value, so repeating the request
                 // changes nothing more and succeeds again.
                 ctx->library().updateArchive(archive->id, [](FakeArchive &a) { a.isNew = true; });
                 return FakeRouteContext::operation(QStringLiteral("add_new"),
                                                    QJsonObject{{QStringLiteral("id"), archive->id}});
             });

    // Registered as open, while setting the mark above is registered with the key level. Keep the
    // difference in mind when changing either of them.
    ctx->add("DELETE", QStringLiteral("/api/archives/{id}/isnew"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto archive = findArchive(*ctx, request, QStringLiteral("clear_new"), error);
                 if (!archive)
                     return error;
                 ctx->library().updateArchive(archive->id, [](FakeArchive &a) { a.isNew = false; });
                 return FakeRouteContext::operation(QStringLiteral("clear_new"),
                                                    QJsonObject{{QStringLiteral("id"), archive->id}});
             });
}

} // namespace Tavrel::Tools
