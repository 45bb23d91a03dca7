#pragma once

#include "Shared/Extensions/RetrySchedule.h"
#include "Shared/Http/CancellationToken.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/ArchiveSearch.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's archive search.
class SearchProvider
{
public:
    SearchProvider() = delete;

    // How often a search is asked while the server answers 204 without a body, as it does while its search
    // engine starts and after its cache was cleared: `tries` requests in all, with the schedule's pauses between.
    struct StartupRetry
    {
        int tries = 5;
        Extensions::RetrySchedule pauses;
    };

    // One page of results: the server's "start" is perPage × page, the first page being 0. An empty category
    // searches the whole library; a filter or sort key that is none is sent as its bare name. A server that is
    // not ready is asked again (see fetch()).
    static QCoro::Task<std::optional<Models::Main::ArchiveSearch>>
    search(int perPage, int page, std::optional<QString> filter, std::optional<QString> category, bool newOnly,
           bool untaggedOnly, std::optional<QString> sortBy, Models::Order order,
           Http::CancellationToken cancellation = {});

    // The answer to a search request. While the server answers 204 it is asked again, up to `retry.tries`
    // requests; then the search fails with notReadyTitle() and notReadyContent(). Any other failure is told as
    // every call tells it. Cancelling ends the requests and the pauses, and the search gives none without a word.
    static QCoro::Task<std::optional<Models::Main::ArchiveSearch>> fetch(Http::RestRequest request,
                                                                         Http::CancellationToken cancellation,
                                                                         StartupRetry retry);

    [[nodiscard]] static QString notReadyTitle() { return QStringLiteral("The server's search is not ready"); }
    [[nodiscard]] static QString notReadyContent(int tries);

    static QCoro::Task<bool> discardCache();

    // The request search() sends. Servers from 0.9.80 on group results by tankoubon unless told not to
    // (`groupByTanksFlag`); older ones know no such parameter.
    [[nodiscard]] static Http::RestRequest searchRequest(int perPage, int page, const std::optional<QString> &filter,
                                                         const std::optional<QString> &category, bool newOnly,
                                                         bool untaggedOnly, const std::optional<QString> &sortBy,
                                                         Models::Order order, bool groupByTanksFlag);
};

} // namespace Tavrel::Shared::Providers
