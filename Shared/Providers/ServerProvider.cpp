/*
 * Asks the server about itself, its plug-ins and its jobs. Each method builds one request, awaits
 * RequestSender and gives the reply to ApiExtensions for decoding; no state is shared between
 * calls. getServerInfo() differs from the others in choosing its result by status code, and one
 * getMinionStatus() can be cancelled.
 */
#include "Shared/Providers/ServerProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Providers/RequestSender.h"

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::Main::MinionStatus;
using Models::Main::Plugin;
using Models::Main::PluginType;
using Models::Main::ServerInfo;
using Models::Main::UsePluginResult;

QCoro::Task<std::optional<ServerInfo>> ServerProvider::getServerInfo()
{
    // A transport failure has no status to judge, so it ends the call before any decoding.
    RestRequest request(QStringLiteral("api/info"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    if (reply.isTransportError())
        co_return std::nullopt;
    // Read before the reply is moved into the decoder; afterwards its status could not be relied
    // on.
    const int status = reply.status;
    Models::Main::GenericApiResponse<ServerInfo> response =
        co_await ApiExtensions::getResultInternal<ServerInfo>(std::move(reply));
    if (status == 200)
        co_return std::move(response.data);
    // Kept apart from the other failures so that a caller can tell a refused key from a server
    // that gave no usable answer.
    if (status == 401)
        co_return ServerInfo::unauthorized();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QList<Plugin>>> ServerProvider::getPlugins(PluginType type)
{
    RestRequest request(QStringLiteral("api/plugins/{type}"));
    request.addUrlSegment(QStringLiteral("type"), pluginTypeSegment(type));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<QList<Plugin>>(std::move(reply));
}

// The strings are taken by value because a coroutine's reference parameters could dangle once it
// is suspended. They travel in the query, although the request is a POST.
QCoro::Task<std::optional<UsePluginResult>> ServerProvider::usePlugin(QString plugin, QString id,
                                                                      std::optional<QString> arg)
{
    RestRequest request(QStringLiteral("api/plugins/use"), QByteArrayLiteral("POST"));
    request.addQueryParameter(QStringLiteral("plugin"), plugin);
    request.addQueryParameter(QStringLiteral("id"), id);
    request.addQueryParameter(QStringLiteral("arg"), arg);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<UsePluginResult>(std::move(reply));
}

// Once sent, this request cannot be called off by the caller; the overload with a token is for
// callers that may leave while waiting.
QCoro::Task<std::optional<MinionStatus>> ServerProvider::getMinionStatus(int job)
{
    RestRequest request(QStringLiteral("api/minion/{job}"));
    request.addUrlSegment(QStringLiteral("job"), QString::number(job));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<MinionStatus>(std::move(reply));
}

QCoro::Task<std::optional<MinionStatus>> ServerProvider::getMinionStatus(int job, Http::CancellationToken cancellation)
{
    RestRequest request(QStringLiteral("api/minion/{job}"));
    request.addUrlSegment(QStringLiteral("job"), QString::number(job));
    // The token is not moved here, since it is asked again once the reply is in. That second check
    // must come before getResult(), which would otherwise report the cut-off request as a failure.
    request.setCancellation(cancellation);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    // Whoever cancelled no longer wants the answer, nor a word about the request it cut off.
    if (cancellation.isCancelled())
        co_return std::nullopt;
    co_return co_await ApiExtensions::getResult<MinionStatus>(std::move(reply));
}

QString ServerProvider::pluginTypeSegment(PluginType type)
{
    // Without a default label, compilers can warn when a new enumerator has no case. A value
    // matching no case falls through to its number: 12 gives "12".
    switch (type) {
    case PluginType::Login:
        return QStringLiteral("login");
    case PluginType::Metadata:
        return QStringLiteral("metadata");
    case PluginType::Script:
        return QStringLiteral("script");
    case PluginType::Download:
        return QStringLiteral("download");
    case PluginType::All:
        return QStringLiteral("all");
    }
    return QString::number(static_cast<int>(type));
}

} // namespace Tavrel::Shared::Providers
