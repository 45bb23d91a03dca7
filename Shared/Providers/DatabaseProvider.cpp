/*
 * Fetches tag statistics, downloads the database backup and clears the "new" marks of all
 * archives. Statistics and clearing hand their reply to ApiExtensions::getResult(), while the
 * backup checks the status itself because its body is passed on raw instead of being decoded into
 * a record.
 */
#include "Shared/Providers/DatabaseProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Providers/RequestSender.h"

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::DownloadPayload;
using Models::Main::TagStats;

QCoro::Task<std::optional<QList<TagStats>>> DatabaseProvider::getTagStats()
{
    RestRequest request(QStringLiteral("api/database/stats"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<QList<TagStats>>(std::move(reply));
}

QCoro::Task<std::optional<DownloadPayload>> DatabaseProvider::backupJSON()
{
    RestRequest request(QStringLiteral("api/database/backup"));
    // Whatever another origin answers (a sign-in page, say) would be saved as the backup.
    request.setSameOriginOnly();
    // No download path is set on this request, so the backup is taken from the reply's body in
    // memory.
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    if (!reply.isTransportError() && reply.status == 200) {
        // Not decoded: the user gets the server's backup byte for byte.
        co_return DownloadPayload(std::move(reply.body), backupName(), backupType());
    }
    // Any status but 200 ends here too, so a 204 gives an error and no empty backup.
    co_await ApiExtensions::showError(std::move(reply));
    co_return std::nullopt;
}

QCoro::Task<bool> DatabaseProvider::clearAllNew()
{
    // One request covers the whole library; ArchivesProvider::clearNewArchive() does the same for
    // a single id.
    RestRequest request(QStringLiteral("api/database/isnew"), QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

} // namespace Tavrel::Shared::Providers
