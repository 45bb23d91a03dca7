/*
 * Answers searches over the fake library as a page of archives, as bare ids or as a random pick.
 * The three GET handlers turn their parameters into a FakeSearch::Query with readQuery and return
 * its validation reply when that fails. The paged and the ids handler then share searchPage, which
 * keeps the latest result in the context's state and cuts pages from it, while the random one runs
 * its own search. The handlers hold a pointer to the context, so it must outlive them.
 */
#include "tools/FakeServer/SearchRoutes.h"

#include "tools/FakeServer/FakeJson.h"
#include "tools/FakeServer/FakeSearch.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>

namespace Tavrel::Tools {

namespace {

using Access = FakeRouteContext::Access;

// Reads the search parameters; on a malformed one `error` holds the validation reply.
std::optional<FakeSearch::Query> readQuery(const FakeRequestParams &params, FakeResponse &error)
{
    FakeSearch::Query query;
    query.filter = params.text(QStringLiteral("filter"));
    query.category = params.text(QStringLiteral("category")).trimmed();
    // A missing or empty start leaves the query's default in place. Any negative number is folded
    // into -1, so -1 and -20 are the same request, while text that is no integer ends in a 400
    // reply.
    if (const auto start = params.value(QStringLiteral("start")); start && !start->isEmpty()) {
        const std::optional<int> value = FakeRouteContext::parseInt(*start);
        if (!value) {
            error = FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                   QStringLiteral("/start"));
            return std::nullopt;
        }
        query.start = *value < 0 ? -1 : *value;
    }
    const QString sortBy = params.text(QStringLiteral("sortby")).trimmed();
    if (!sortBy.isEmpty())
        query.sortBy = sortBy;
    // Only "desc", in upper or lower case, sorts downwards; any other order value, or none, means
    // ascending.
    query.descending = params.text(QStringLiteral("order")).trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive)
        == 0;
    query.newOnly = params.flag(QStringLiteral("newonly"));
    query.untaggedOnly = params.flag(QStringLiteral("untaggedonly"));
    query.hideCompleted = params.flag(QStringLiteral("hidecompleted"));
    query.groupByTanks = params.flag(QStringLiteral("groupby_tanks"), true);
    return query;
}

// Paging through a search asks for the same matches page after page, which a big library makes costly to
// find: the last search's are kept until the library changes.
FakeSearch::Result searchPage(FakeRouteContext &ctx, const FakeSearch::Query &query)
{
    const FakeLibrary::Snapshot library = ctx.library().snapshot();
    // The stored query has its start blanked to -1, so requests that differ only in start, such as
    // 0 and 100, compare equal and share one result.
    FakeSearch::Query every = query;
    every.start = -1;
    // Both tests are needed: the revision drops a result found in an older library, the query one
    // found for another search. The shared pointer keeps a result alive for this request even if
    // another request replaces the stored one meanwhile.
    std::shared_ptr<const FakeSearch::Found> found = ctx.withState([&](FakeRouteContext::State &state) {
        const bool kept = state.searchFound && state.searchFound->library.revision == library.revision
            && state.searchQuery == every;
        return kept ? state.searchFound : nullptr;
    });
    if (!found) {
        // The costly search runs between the two withState calls, not inside one. Two requests
        // that both find nothing stored therefore each search, and the later one's result stays.
        found = std::make_shared<const FakeSearch::Found>(FakeSearch::find(library, every));
        ctx.withState([&](FakeRouteContext::State &state) {
            state.searchQuery = every;
            state.searchFound = found;
        });
    }
    return FakeSearch::page(*found, query.start, ctx.settings().archivesPerPage);
}

} // namespace

void SearchRoutes::install(FakeRouteContext &context)
{
    FakeRouteContext *ctx = &context;

    ctx->add("GET", QStringLiteral("/api/search"), Access::Open, [ctx](const FakeRequest &, const FakeRequestParams &params) {
        // Counts down before the parameters are read: with searchesNotReady at 2, the next two
        // requests get an empty 204, even malformed ones, and the third is answered. The ids and
        // random routes do not touch this counter.
        const bool notReady = ctx->withState([](FakeRouteContext::State &state) {
            if (state.searchesNotReady <= 0)
                return false;
            --state.searchesNotReady;
            return true;
        });
        if (notReady)
            return FakeResponse::empty(204);
        FakeResponse error;
        const auto query = readQuery(params, error);
        if (!query)
            return error;
        const FakeSearch::Result result = searchPage(*ctx, *query);
        return FakeRouteContext::json(QJsonObject{{QStringLiteral("data"), FakeJson::archives(result.items)},
                                                  {QStringLiteral("recordsFiltered"), result.filtered},
                                                  {QStringLiteral("recordsTotal"), result.total}});
    });

    ctx->add("GET", QStringLiteral("/api/search/ids"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 FakeResponse error;
                 const auto query = readQuery(params, error);
                 if (!query)
                     return error;
                 const FakeSearch::Result result = searchPage(*ctx, *query);
                 QJsonArray ids;
                 for (const FakeArchive &item : result.items)
                     ids.append(item.id);
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("data"), ids},
                                                           {QStringLiteral("recordsFiltered"), result.filtered},
                                                           {QStringLiteral("recordsTotal"), result.total}});
             });

    ctx->add("GET", QStringLiteral("/api/search/random"), Access::Open,
             [ctx](const FakeRequest &, const FakeRequestParams &params) {
                 FakeResponse error;
                 auto query = readQuery(params, error);
                 if (!query)
                     return error;
                 // A start sent by the client is still checked by readQuery but has no influence
                 // on the pick.
                 query->start = -1;
                 int count = 5;
                 if (const auto raw = params.value(QStringLiteral("count")); raw && !raw->isEmpty()) {
                     const std::optional<int> value = FakeRouteContext::parseInt(*raw);
                     if (!value)
                         return FakeRouteContext::openApiError(400, QStringLiteral("Expected integer - got string."),
                                                               QStringLiteral("/count"));
                     // QList::mid takes a negative length as the whole list, so a negative count
                     // is raised to 0 and picks nothing. A count above the number of matches
                     // returns them all.
                     count = std::max(0, *value);
                 }
                 const FakeLibrary::Snapshot library = ctx->library().snapshot();
                 const FakeSearch::Result result = FakeSearch::run(library, *query, 1);
                 QList<FakeArchive> items = result.items;
                 // Seeded by the library and the number of earlier picks: random-looking, yet repeatable.
                 const quint32 call = ctx->withState([](FakeRouteContext::State &state) { return state.randomSearches++; });
                 const quint64 seed = ctx->library().options().seed;
                 // The 64-bit seed goes in as its low and high halves, followed by the call
                 // number, which starts at the counter's old value. A seed of 0x100000002 on call
                 // 3 gives {2, 1, 3}, so each call shuffles differently while a rerun with the
                 // same calls repeats them.
                 const quint32 parts[] = {quint32(seed), quint32(seed >> 32), call};
                 QRandomGenerator rng(parts, 3);
                 std::shuffle(items.begin(), items.end(), rng);
                 items = items.mid(0, count);
                 return FakeRouteContext::json(QJsonObject{{QStringLiteral("data"), FakeJson::archives(items)},
                                                           {QStringLiteral("recordsTotal"), result.total}});
             });

    ctx->add("DELETE", QStringLiteral("/api/search/cache"), Access::Key,
             [ctx](const FakeRequest &, const FakeRequestParams &) {
                 ctx->withState([](FakeRouteContext::State &state) {
                     // Only the time is noted, in seconds. The stored search result stays, as
                     // searchPage checks it against the library's revision anyway.
                     state.cacheLastCleared = QDateTime::currentSecsSinceEpoch();
                 });
                 return FakeRouteContext::operation(QStringLiteral("clear_cache"));
             });
}

} // namespace Tavrel::Tools
