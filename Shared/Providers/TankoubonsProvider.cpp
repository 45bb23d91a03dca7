/*
 * Fetches one tankoubon and evens out two reply shapes. The body is first decoded as the wrapped
 * form; if that succeeds but holds no id, the same bytes are decoded again as a bare record, which
 * is then put into the wrapper.
 */
#include "Shared/Providers/TankoubonsProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Models/Main/Tankoubon.h"
#include "Shared/Providers/RequestSender.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::Main::Tankoubon;
using Models::Main::TankoubonsItem;

QCoro::Task<std::optional<TankoubonsItem>> TankoubonsProvider::getTankoubon(QString id, int page)
{
    RestRequest request(QStringLiteral("api/tankoubons/{id}"));
    request.addUrlSegment(QStringLiteral("id"), id);
    request.addQueryParameter(QStringLiteral("include_full_data"), QStringLiteral("0"));
    request.addQueryParameter(QStringLiteral("page"), QString::number(page));
    HttpResponse reply = co_await RequestSender::send(std::move(request));

    // Taken before the reply is moved away, as the second decoding needs the bytes.
    const QByteArray body = reply.body; // shared, not copied
    std::optional<TankoubonsItem> item = co_await ApiExtensions::getResult<TankoubonsItem>(std::move(reply));
    // Two cases end here: a failed call, already dealt with by getResult(), and a wrapped reply,
    // known by its id.
    if (!item || !item->result.id.isEmpty())
        co_return item;

    // No "result": the bare record of a 0.9.81 server. An object that is no tankoubon either stays as it came.
    QFuture<ApiExtensions::Decoded<Tankoubon>> decoding =
        Extensions::PoolTask::run(&ApiExtensions::decodeBody<Tankoubon>, body);
    ApiExtensions::Decoded<Tankoubon> bare = co_await decoding;
    if (bare.value && !bare.value->id.isEmpty()) {
        // Counted before the record is moved out. A bare record brings no totals, so its member
        // count serves for both: 12 archives give total 12 and filtered 12.
        const int members = int(bare.value->archives.size());
        item->result = std::move(*bare.value);
        item->total = members;
        item->filtered = members;
    }
    co_return item;
}

} // namespace Tavrel::Shared::Providers
