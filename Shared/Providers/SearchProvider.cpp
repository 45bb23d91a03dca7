/*
 * Builds requests to the server's search endpoint and turns the replies into results. search()
 * lets searchRequest() put the parameters together, leaving out or adding some by the server's
 * version, and hands the request to fetch(). That sends it, repeats it with pauses while the
 * server answers 204, and leaves every other uncancelled reply to ApiExtensions. Nothing is kept
 * between calls: the attempt count lives in the coroutine.
 */
#include "Shared/Providers/SearchProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/ApiLogging.h"
#include "Shared/Extensions/CancellablePause.h"
#include "Shared/Extensions/OrderExtensions.h"
#include "Shared/Providers/RequestSender.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::Main::ArchiveSearch;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Plain function, not a coroutine, so it may take its strings by reference; search() holds its own
// copies while it waits. With perPage 100, page 3 gives start=300.
RestRequest SearchProvider::searchRequest(int perPage, int page, const std::optional<QString> &filter,
                                          const std::optional<QString> &category, bool newOnly, bool untaggedOnly,
                                          const std::optional<QString> &sortBy, Models::Order order,
                                          bool groupByTanksFlag)
{
    RestRequest request(QStringLiteral("api/search"));
    // In 64 bits: a page far out must not wrap round to an earlier one.
    request.addParameter(QStringLiteral("start"), QString::number(qint64(perPage) * qint64(page)));
    request.addParameter(QStringLiteral("newonly"), flag(newOnly));
    request.addParameter(QStringLiteral("untaggedonly"), flag(untaggedOnly));
    request.addParameter(QStringLiteral("filter"), filter);
    // None and empty mean the same here and leave the parameter out. The filter and the sort key
    // are handed on as they are, even when none.
    if (category && !category->isEmpty())
        request.addParameter(QStringLiteral("category"), category);
    request.addParameter(QStringLiteral("sortby"), sortBy);
    request.addParameter(QStringLiteral("order"), Extensions::OrderExtensions::string(order));
    if (groupByTanksFlag)
        request.addParameter(QStringLiteral("groupby_tanks"), QStringLiteral("false"));
    return request;
}

QCoro::Task<std::optional<ArchiveSearch>> SearchProvider::search(int perPage, int page, std::optional<QString> filter,
                                                                 std::optional<QString> category, bool newOnly,
                                                                 bool untaggedOnly, std::optional<QString> sortBy,
                                                                 Models::Order order,
                                                                 Http::CancellationToken cancellation)
{
    const std::shared_ptr<Services::ApiService> api = RequestSender::apiService();
    // Without a service the version is unknown, so the flag is false and the grouping parameter is
    // not sent.
    const bool v0980 = api && api->controlFlags()->v0980();
    RestRequest request =
        searchRequest(perPage, page, filter, category, newOnly, untaggedOnly, sortBy, order, v0980);
    co_return co_await fetch(std::move(request), std::move(cancellation), StartupRetry{});
}

// Each round ends in one of three ways: cancelled (none, silently), answered (the decoded result
// or its failure), or 204, which leads to a pause and another round until the tries are used up.
QCoro::Task<std::optional<ArchiveSearch>> SearchProvider::fetch(RestRequest request,
                                                                Http::CancellationToken cancellation,
                                                                StartupRetry retry)
{
    request.setCancellation(cancellation);
    const Http::CancellationToken stopping = ViewModels::DetachedCommand::stopping();
    for (int attempt = 1;; ++attempt) {
        // The stopping token counts only from the second attempt on: a first request still goes
        // out while the application stops, but it is not repeated.
        if (cancellation.isCancelled() || (attempt > 1 && stopping.isCancelled()))
            co_return std::nullopt;
        // The request is not moved from, because a later round sends it again.
        HttpResponse reply = co_await RequestSender::send(request);
        // Whoever cancelled has gone: neither the answer nor a word about the request it cut off.
        if (cancellation.isCancelled())
            co_return std::nullopt;
        if (reply.isTransportError() || reply.status != 204)
            co_return co_await ApiExtensions::getResult<ArchiveSearch>(std::move(reply));
        // Checked after sending, so `tries` counts requests, not repeats: 5 gives requests 1 to 5
        // with four pauses between them, and 0 still sends one.
        if (attempt >= retry.tries) {
            qCInfo(lcApi) << "the server's search answered 204" << attempt << "times";
            ApiExtensions::showNotification(notReadyTitle(), notReadyContent(attempt));
            co_return std::nullopt;
        }
        // The schedule counts from 0, so attempt 1 is followed by pause(0). A pause cut short
        // needs no check here, as the loop's first test ends the search.
        co_await Extensions::CancellablePause::wait(retry.pauses.pause(attempt - 1), cancellation, {}, false, stopping);
    }
}

QString SearchProvider::notReadyContent(int tries)
{
    return QStringLiteral("The server answered %1 searches in a row without results (204 No Content): its search "
                          "engine is still starting or rebuilding its cache. Try again in a moment.")
        .arg(tries);
}

// The searches that follow may be answered 204 while the cache is rebuilt; fetch() bridges that
// time.
QCoro::Task<bool> SearchProvider::discardCache()
{
    RestRequest request(QStringLiteral("api/search/cache"), QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

} // namespace Tavrel::Shared::Providers
