/*
 * Serves tankoubons, ordered groups of archives, out of the library reached through the route
 * context. Handlers for a single tankoubon first call findTank, which gives a copy of the record
 * or fills the reply to send back, so changes have to go through updateTankoubon to reach the
 * library. Page numbers of a tankoubon run over all its members in list order; locatePage turns
 * such a number into an archive and a page of its own, and the thumbnail and progress handlers
 * depend on that. The handlers keep a plain pointer to the context, which must therefore outlive
 * them.
 */
#include "tools/FakeServer/TankoubonRoutes.h"

#include "tools/FakeServer/FakeJson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace Tavrel::Tools {

namespace {

using Access = FakeRouteContext::Access;

const QString UnknownTank = QStringLiteral("The given tankoubon does not exist.");

// Returns the tankoubon named by the {id} part of the path, or nothing after filling error. A
// caller that gets nothing must send error as its reply; on success error is left untouched. The
// operation name goes into the failure for an unknown id, so that the reply names the caller's
// operation.
std::optional<FakeTankoubon> findTank(FakeRouteContext *ctx, const FakeRequest &request, const QString &operation,
                                      FakeResponse &error)
{
    const QString id = request.params.value(QStringLiteral("id"));
    // The length check comes before the lookup, so an id it rejects gets the reply of checkLength
    // and not the "does not exist" failure.
    if (auto invalid = FakeRouteContext::checkLength(id, 15, QStringLiteral("/id"))) {
        error = *invalid;
        return std::nullopt;
    }
    std::optional<FakeTankoubon> tank = ctx->library().tankoubon(id);
    if (!tank)
        error = FakeRouteContext::failure(operation, UnknownTank);
    return tank;
}

// Resolves the ids in list order, which page counting relies on. An id without an archive in the
// library is skipped, so the result can be shorter than tank.archives, and the pages of later
// members then move forward.
QList<FakeArchive> membersOf(FakeRouteContext *ctx, const FakeTankoubon &tank)
{
    QList<FakeArchive> members;
    for (const QString &id : tank.archives) {
        if (auto archive = ctx->library().archive(id))
            members << *archive;
    }
    return members;
}

// Finds which member holds a page counted over the whole tankoubon; gives that archive and its own page.
std::optional<std::pair<FakeArchive, int>> locatePage(const QList<FakeArchive> &members, int globalPage)
{
    // With members of 10 and 20 pages, page 10 is page 10 of the first archive, page 11 leaves 1
    // and is page 1 of the second, and page 31 still leaves 1 after both and gives nothing.
    int remaining = globalPage;
    for (const FakeArchive &archive : members) {
        // Callers must pass at least 1: zero or a negative number would match the first member at
        // once and come back as its page. With a valid number, a member without pages cannot match
        // and is passed over.
        if (remaining <= archive.pageCount)
            return std::make_pair(archive, remaining);
        remaining -= archive.pageCount;
    }
    return std::nullopt;
}

// Adding and removing share this body, with add choosing the operation name, the checks and the
// message. The tankoubon is looked up first, then the archive, and the library is changed only
// once both are found.
FakeResponse membership(FakeRouteContext *ctx, const FakeRequest &request, bool add)
{
    const QString operation = add ? QStringLiteral("add_to_tankoubon") : QStringLiteral("remove_from_tankoubon");
    FakeResponse error;
    const auto tank = findTank(ctx, request, operation, error);
    if (!tank)
        return error;
    const QString member = request.params.value(QStringLiteral("archive"));
    if (auto invalid = FakeRouteContext::checkLength(member, 40, QStringLiteral("/archive")))
        return *invalid;
    const std::optional<FakeArchive> archive = ctx->library().archive(member);
    if (!archive)
        return FakeRouteContext::failure(operation, QStringLiteral("The given archive does not exist."));
    // Removing an archive that is not a member fails, while adding one that already is a member
    // answers success and leaves the list unchanged.
    if (!add && !tank->archives.contains(member))
        return FakeRouteContext::failure(operation, QStringLiteral("The archive is not part of this tankoubon."));
    // The callback edits the record that updateTankoubon hands it, while tank is a separate copy,
    // so membership is tested again here. The test before append keeps a second add from counting
    // the archive's pages twice; removeAll drops each occurrence of the id.
    ctx->library().updateTankoubon(tank->id, [&](FakeTankoubon &t) {
        if (add && !t.archives.contains(member))
            t.archives.append(member);
        if (!add)
            t.archives.removeAll(member);
    });
    const QString message = add ? QStringLiteral("Added \"%1\" to tankoubon \"%2\"!")
                                : QStringLiteral("Removed \"%1\" from tankoubon \"%2\"!");
    return FakeRouteContext::operation(operation, {}, message.arg(archive->title, tank->name));
}

} // namespace

void TankoubonRoutes::install(FakeRouteContext &context)
{
    FakeRouteContext *ctx = &context;

    ctx->add("GET", QStringLiteral("/api/tankoubons"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 const QList<FakeTankoubon> all = ctx->library().tankoubons();
                 QList<FakeTankoubon> shown = all;
                 // A missing or empty page lists everything, and so does a negative one. Text that
                 // parseInt cannot read gets a 400.
                 if (const auto raw = params.value(QStringLiteral("page")); raw && !raw->isEmpty()) {
                     const std::optional<int> page = FakeRouteContext::parseInt(*raw);
                     if (!page)
                         return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                               QStringLiteral("/page"));
                     if (*page >= 0) {
                         // Without the lower bound, a setting of 0 would make every page empty.
                         const int perPage = std::max(1, ctx->settings().archivesPerPage);
                         // Pages count from 0: with 50 per page, page 1 skips 50 entries and shows
                         // the next 50. A page past the end gives an empty list, not an error.
                         // Widening to qsizetype before the multiplication keeps a large page
                         // number from overflowing int on 64-bit builds.
                         shown = all.mid(qsizetype(*page) * perPage, perPage);
                     }
                 }
                 QJsonArray result;
                 for (const FakeTankoubon &tank : shown)
                     result.append(FakeJson::tankoubon(tank));
                 // Both counts cover the whole list and not the page shown, so a client can work
                 // out how many pages there are.
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("result"), result},
                                                           {QStringLiteral("total"), int(all.size())},
                                                           {QStringLiteral("filtered"), int(all.size())}});
             });

    ctx->add("PUT", QStringLiteral("/api/tankoubons"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 // Trimmed before the test, so a name made of blanks alone is refused, and the
                 // trimmed form is what gets stored.
                 const QString name = params.text(QStringLiteral("name")).trimmed();
                 if (name.isEmpty())
                     return FakeRouteContext::failure(QStringLiteral("create_tankoubon"),
                                                      QStringLiteral("Tankoubon name not specified."));
                 const QString existing = params.text(QStringLiteral("tankid")).trimmed();
                 // A tankid turns creation into renaming: the callback changes the name alone, and
                 // the reply gives back the same id. A false result from updateTankoubon is
                 // answered as an unknown tankoubon.
                 if (!existing.isEmpty()) {
                     if (!ctx->library().updateTankoubon(existing, [&name](FakeTankoubon &t) { t.name = name; }))
                         return FakeRouteContext::failure(QStringLiteral("create_tankoubon"), UnknownTank);
                     return FakeRouteContext::operation(QStringLiteral("create_tankoubon"),
                                                        QJsonObject{{QStringLiteral("tankoubon_id"), existing}});
                 }
                 // Nothing but the name is set, so the other fields start with the defaults of
                 // FakeTankoubon; the id for the reply comes from addTankoubon.
                 FakeTankoubon tank;
                 tank.name = name;
                 const QString id = ctx->library().addTankoubon(tank);
                 return FakeRouteContext::operation(QStringLiteral("create_tankoubon"),
                                                    QJsonObject{{QStringLiteral("tankoubon_id"), id}});
             });

    ctx->add("GET", QStringLiteral("/api/tankoubons/{id}"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("get_tankoubon"), error);
                 if (!tank)
                     return error;
                 const QJsonObject record = FakeJson::tankoubon(*tank);
                 // The setting chooses the shape of the reply: the bare record, or the record
                 // under "result" with counts beside it.
                 if (!ctx->settings().wrappedTankoubonReply)
                     return FakeRouteContext::json(record);
                 // Counts the listed ids without resolving them, whereas the /full route counts
                 // the archives it found in the library.
                 const int count = int(tank->archives.size());
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("result"), record},
                                                           {QStringLiteral("total"), count},
                                                           {QStringLiteral("filtered"), count}});
             });

    ctx->add("GET", QStringLiteral("/api/tankoubons/{id}/full"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("get_tankoubon"), error);
                 if (!tank)
                     return error;
                 QList<FakeArchive> members = membersOf(ctx, *tank);
                 // Taken before the paging below cuts the list, so the counts in the reply stay
                 // those of the whole tankoubon.
                 const int total = int(members.size());
                 // Without a page parameter the default "-1" parses as a negative number and skips
                 // the paging, so all members are sent. Pages start at 0: with 3 per page and 7
                 // members, page 2 holds the seventh alone.
                 const std::optional<int> page =
                     FakeRouteContext::parseInt(params.text(QStringLiteral("page"), QStringLiteral("-1")));
                 if (!page)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                           QStringLiteral("/page"));
                 if (*page >= 0) {
                     const int perPage = std::max(1, ctx->settings().archivesPerPage);
                     members = members.mid(qsizetype(*page) * perPage, perPage);
                 }
                 // The record is built from the whole tankoubon, so paging narrows "full_data" and
                 // nothing else in it.
                 QJsonObject record = FakeJson::tankoubon(*tank);
                 record.insert(QStringLiteral("full_data"), FakeJson::archives(members));
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("result"), record},
                                                           {QStringLiteral("total"), total},
                                                           {QStringLiteral("filtered"), total}});
             });

    ctx->add("PUT", QStringLiteral("/api/tankoubons/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("update_tankoubon"), error);
                 if (!tank)
                     return error;
                 // Whatever can be refused is checked before updateTankoubon runs, so a failed
                 // request leaves the record as it was.
                 QJsonParseError parseError;
                 const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
                 if (parseError.error != QJsonParseError::NoError || !document.isObject())
                     return FakeRouteContext::failure(QStringLiteral("update_tankoubon"),
                                                      QStringLiteral("The body is not a JSON object."));
                 const QJsonObject body = document.object();
                 // Being optional, it tells a missing list from an empty one: a missing list keeps
                 // the members, while [] removes them all.
                 std::optional<QStringList> archives;
                 if (body.contains(QStringLiteral("archives"))) {
                     if (!body.value(QStringLiteral("archives")).isArray())
                         return FakeRouteContext::failure(QStringLiteral("update_tankoubon"),
                                                          QStringLiteral("\"archives\" must be a list of ids."));
                     QStringList ids;
                     const QJsonArray list = body.value(QStringLiteral("archives")).toArray();
                     // One unknown id refuses the whole request. A repeated id keeps its first
                     // place, so a, b, a is stored as a, b. The order sent becomes the member
                     // order, and with it the order in which pages are counted.
                     for (const QJsonValue &value : list) {
                         const QString id = value.toString();
                         if (!ctx->library().archive(id))
                             return FakeRouteContext::failure(QStringLiteral("update_tankoubon"),
                                                              QStringLiteral("Unknown archive %1.").arg(id));
                         if (!ids.contains(id))
                             ids << id;
                     }
                     archives = ids;
                 }
                 // Missing metadata, or metadata that is not an object, becomes an empty object,
                 // and then no field below changes. A key that is absent leaves its field alone.
                 const QJsonObject metadata = body.value(QStringLiteral("metadata")).toObject();
                 ctx->library().updateTankoubon(tank->id, [&](FakeTankoubon &t) {
                     if (archives)
                         t.archives = *archives;
                     if (metadata.contains(QStringLiteral("name")))
                         t.name = metadata.value(QStringLiteral("name")).toString();
                     if (metadata.contains(QStringLiteral("summary")))
                         t.summary = metadata.value(QStringLiteral("summary")).toString();
                     if (metadata.contains(QStringLiteral("tags"))) {
                         const QString tags = metadata.value(QStringLiteral("tags")).toString();
                         const QJsonValue append = metadata.value(QStringLiteral("append"));
                         // The flag may be a boolean, a number or numeric text such as "1". A
                         // missing flag converts to 0 and means replace.
                         const bool appending = append.isBool() ? append.toBool() : append.toVariant().toInt() != 0;
                         // The separator needs text on both sides: "a" with "b" appended becomes
                         // "a, b". In the other cases the sent text takes the place of the old
                         // tags.
                         if (appending && !t.tags.isEmpty() && !tags.isEmpty())
                             t.tags += QStringLiteral(", ") + tags;
                         else
                             t.tags = tags;
                     }
                 });
                 return FakeRouteContext::operation(QStringLiteral("update_tankoubon"), {},
                                                    QStringLiteral("Updated tankoubon \"%1\"!").arg(tank->name));
             });

    ctx->add("DELETE", QStringLiteral("/api/tankoubons/{id}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("delete_tankoubon"), error);
                 if (!tank)
                     return error;
                 ctx->library().removeTankoubon(tank->id);
                 return FakeRouteContext::operation(QStringLiteral("delete_tankoubon"));
             });

    ctx->add("GET", QStringLiteral("/api/tankoubons/{id}/thumbnail"), Access::Open,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("serve_tankoubon_thumbnail"), error);
                 if (!tank)
                     return error;
                 const QList<FakeArchive> members = membersOf(ctx, *tank);
                 // The stored page counts over the whole tankoubon. A value below 1 is read as 1,
                 // because locatePage needs at least 1.
                 const auto located = locatePage(members, std::max(1, tank->thumbnailPage));
                 // Nothing is located when no member has pages, or when the stored page lies past
                 // the end, as can happen after members were removed. The placeholder is sent
                 // then.
                 if (!located)
                     return FakeRouteContext::attachment(FakeArchiveBuilder::placeholderThumbnail(),
                                                         QStringLiteral("noThumb.png"));
                 // The first page of an archive is passed on as 0, other pages by their number.
                 // With members of 10 and 20 pages, thumbnail page 11 asks for the second archive
                 // with 0, and page 12 asks for it with 2.
                 const int page = located->second == 1 ? 0 : located->second;
                 return ctx->serveThumbnail(located->first, page, params.flag(QStringLiteral("no_fallback")));
             });

    ctx->add("PUT", QStringLiteral("/api/tankoubons/{id}/thumbnail"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("update_tankoubon_thumbnail"), error);
                 if (!tank)
                     return error;
                 const std::optional<int> page = FakeRouteContext::parseInt(params.text(QStringLiteral("page")));
                 if (!page)
                     return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                           QStringLiteral("/page"));
                 // The lower bound is tested first because locatePage would accept 0 or less
                 // whenever there is a member.
                 if (*page < 1 || !locatePage(membersOf(ctx, *tank), *page))
                     return FakeRouteContext::failure(QStringLiteral("update_tankoubon_thumbnail"),
                                                      QStringLiteral("Invalid page number."));
                 // Kept as a number over the whole tankoubon and translated when the thumbnail is
                 // read, so a later change of members can make it mean another picture.
                 ctx->library().updateTankoubon(tank->id, [page](FakeTankoubon &t) { t.thumbnailPage = *page; });
                 return FakeRouteContext::operation(
                     QStringLiteral("update_tankoubon_thumbnail"),
                     QJsonObject{{QStringLiteral("new_thumbnail"), FakeRouteContext::thumbnailPath(tank->id)}});
             });

    ctx->add("PUT", QStringLiteral("/api/tankoubons/{id}/progress/{page}"), Access::Progress,
             [ctx](const FakeRequest &request, const FakeRequestParams &) {
                 FakeResponse error;
                 const auto tank = findTank(ctx, request, QStringLiteral("update_tank_progress"), error);
                 if (!tank)
                     return error;
                 // Works like findTank: when it returns nothing, error holds the reply to send.
                 const std::optional<int> page = ctx->progressPage(request, QStringLiteral("update_tank_progress"), error);
                 if (!page)
                     return error;
                 // With members of 10 and 20 pages, page 15 gives the second archive and its page
                 // 5. The tankoubon then stores 15 and the archive stores 5.
                 const auto located = *page >= 1 ? locatePage(membersOf(ctx, *tank), *page) : std::nullopt;
                 if (!located)
                     return FakeRouteContext::failure(QStringLiteral("update_tank_progress"),
                                                      QStringLiteral("Invalid progress value."));
                 // Read once, so that both records and the reply carry the same time.
                 const qint64 now = QDateTime::currentSecsSinceEpoch();
                 ctx->library().updateTankoubon(tank->id, [&](FakeTankoubon &t) {
                     t.progress = *page;
                     t.lastReadTime = now;
                 });
                 // The located archive alone is marked as read here; the progress of the members
                 // before it stays as it was.
                 ctx->library().updateArchive(located->first.id, [&](FakeArchive &a) {
                     a.progress = located->second;
                     a.lastReadTime = now;
                 });
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("id"), tank->id},
                                                           {QStringLiteral("operation"),
                                                            QStringLiteral("update_tank_progress")},
                                                           {QStringLiteral("page"), *page},
                                                           {QStringLiteral("lastreadtime"), now},
                                                           {QStringLiteral("success"), 1}});
             });

    // This pattern also fits a PUT to /{id}/thumbnail, so it is added after that route, which has
    // to be matched first.
    ctx->add("PUT", QStringLiteral("/api/tankoubons/{id}/{archive}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) { return membership(ctx, request, true); });
    ctx->add("DELETE", QStringLiteral("/api/tankoubons/{id}/{archive}"), Access::Key,
             [ctx](const FakeRequest &request, const FakeRequestParams &) { return membership(ctx, request, false); });
}

} // namespace Tavrel::Tools
