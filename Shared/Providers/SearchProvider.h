#pragma once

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

    // One page of results: the server's "start" is perPage × page, the first page being 0. An empty category
    // searches the whole library; a filter or sort key that is none is sent as its bare name.
    static QCoro::Task<std::optional<Models::Main::ArchiveSearch>>
    search(int perPage, int page, std::optional<QString> filter, std::optional<QString> category, bool newOnly,
           bool untaggedOnly, std::optional<QString> sortBy, Models::Order order);

    static QCoro::Task<bool> discardCache();

    // The request search() sends. Servers from 0.9.80 on group results by tankoubon unless told not to
    // (`groupByTanksFlag`); older ones know no such parameter.
    [[nodiscard]] static Http::RestRequest searchRequest(int perPage, int page, const std::optional<QString> &filter,
                                                         const std::optional<QString> &category, bool newOnly,
                                                         bool untaggedOnly, const std::optional<QString> &sortBy,
                                                         Models::Order order, bool groupByTanksFlag);
};

} // namespace Tavrel::Shared::Providers
