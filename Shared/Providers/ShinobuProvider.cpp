/*
 * Reads the state of the server's background worker and sends it commands, one request per call
 * and no state kept. Reading uses a GET-style request without a method argument, while the
 * commands are POSTs.
 */
#include "Shared/Providers/ShinobuProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Providers/RequestSender.h"

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::Main::ShinobuRescan;
using Models::Main::ShinobuStatus;

QCoro::Task<std::optional<ShinobuStatus>> ShinobuProvider::getShinobuStatus()
{
    RestRequest request(QStringLiteral("api/shinobu"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    // The variant that reports no error: a failed status query gives none and leaves it to the
    // caller to show that.
    co_return co_await ApiExtensions::getResultNoError<ShinobuStatus>(std::move(reply));
}

QCoro::Task<bool> ShinobuProvider::restartWorker()
{
    RestRequest request(QStringLiteral("api/shinobu/restart"), QByteArrayLiteral("POST"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    // Only success or failure is passed on; the worker's new state has to be asked for with
    // getShinobuStatus().
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<bool> ShinobuProvider::stopWorker()
{
    RestRequest request(QStringLiteral("api/shinobu/stop"), QByteArrayLiteral("POST"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

// Unlike the other two commands this one decodes the reply's body, so a failure is none rather
// than false.
QCoro::Task<std::optional<ShinobuRescan>> ShinobuProvider::rescan()
{
    RestRequest request(QStringLiteral("api/shinobu/rescan"), QByteArrayLiteral("POST"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<ShinobuRescan>(std::move(reply));
}

} // namespace Tavrel::Shared::Providers
