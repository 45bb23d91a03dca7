#pragma once

#include "Shared/Http/HttpResponse.h"
#include "Shared/Http/RestClient.h"
#include "Shared/Http/RestRequest.h"

#include <QFuture>
#include <qcoro/qcorotask.h>
#include <QString>
#include <QUrl>

#include <memory>

namespace Tavrel::Shared::Services {
class ApiService;
}

namespace Tavrel::Shared::Providers {

// The one road of every server call: the request goes out on the REST client that ApiService holds at the moment
// it is sent, and that client is kept to the end of the exchange even when a new profile replaces it meanwhile.
// Before the first connection (or without an ApiService in the container) the call ends at once as a transport
// failure, so the reply rules report it like a server that cannot be reached.
class RequestSender
{
public:
    RequestSender() = delete;

    // None before the services are built or before the first connection.
    [[nodiscard]] static std::shared_ptr<Services::ApiService> apiService();
    [[nodiscard]] static std::shared_ptr<Http::RestClient> currentClient();

    // Sends on the current client and gives the reply; the client stays alive until the reply is in.
    [[nodiscard]] static QCoro::Task<Http::HttpResponse> send(Http::RestRequest request);
    // Sends on a client the caller took itself (to look at its base address, say); none gives "not connected".
    [[nodiscard]] static QCoro::Task<Http::HttpResponse> send(std::shared_ptr<Http::RestClient> client,
                                                              Http::RestRequest request);

    [[nodiscard]] static QString notConnectedError() { return QStringLiteral("Not connected to a server."); }
};

} // namespace Tavrel::Shared::Providers
