#include "Shared/Providers/RequestSender.h"

#include "Shared/ApiLogging.h"
#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/Service.h"

#include <qcoro/qcorofuture.h>

#include <exception>
#include <utility>

namespace Tavrel::Shared::Providers {

std::shared_ptr<Services::ApiService> RequestSender::apiService()
{
    if (!Services::Service::isBuilt())
        return {};
    try {
        return Services::Service::api();
    } catch (const std::exception &e) {
        // A call never raises to its caller; the missing service shows up as "not connected".
        qCWarning(lcApi) << "no API service to send a request with:" << e.what();
        return {};
    }
}

std::shared_ptr<Http::RestClient> RequestSender::currentClient()
{
    const std::shared_ptr<Services::ApiService> api = apiService();
    return api ? api->client() : nullptr;
}

QCoro::Task<Http::HttpResponse> RequestSender::send(Http::RestRequest request)
{
    // Read once: a profile switch while the request runs does not move it to the new client.
    return send(currentClient(), std::move(request));
}

QCoro::Task<Http::HttpResponse> RequestSender::send(std::shared_ptr<Http::RestClient> client,
                                                    Http::RestRequest request)
{
    if (!client)
        co_return Http::HttpResponse::transportError(QUrl(), notConnectedError());
    QFuture<Http::HttpResponse> reply = client->send(request);
    co_return co_await Extensions::FutureExtensions::takeResult(std::move(reply));
}

} // namespace Tavrel::Shared::Providers
