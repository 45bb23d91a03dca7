#include "Shared/Providers/ArchivesProvider.h"

#include "Shared/ApiExtensions.h"
#include "Shared/ApiLogging.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Http/Origin.h"
#include "Shared/Http/RestRequest.h"
#include "Shared/Providers/RequestSender.h"
#include "Shared/Services/ApiService.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <qcoro/qcorofuture.h>

#include <utility>

namespace Tavrel::Shared::Providers {

using Http::HttpResponse;
using Http::RestRequest;
using Models::DownloadPayload;
using Models::Main::Archive;
using Models::Main::ArchiveImages;
using Models::Main::DeleteArchiveResult;
using Models::Main::GenericApiResponse;
using Models::Main::MinionJob;
using Models::Main::ThumbnailRequest;

namespace {

// A failed download body that landed in the file is read back for its error record, when it is small enough to
// be one.
constexpr qint64 maxErrorBodyBytes = 1 << 20;

RestRequest archiveRequest(const QString &resource, const QString &id, QByteArray method = QByteArrayLiteral("GET"))
{
    RestRequest request(resource, std::move(method));
    request.addUrlSegment(QStringLiteral("id"), id);
    return request;
}

// Runs on a worker: the body of a failed download, and the file removed.
QByteArray takeFailedDownload(QString path)
{
    QByteArray body;
    QFile file(path);
    if (file.size() <= maxErrorBodyBytes && file.open(QIODevice::ReadOnly)) {
        body = file.readAll();
        file.close();
    }
    QFile::remove(path);
    return body;
}

// A 200 labelled as JSON or text is an error record or page that came with the wrong status, never picture bytes;
// kept, it would be cached and shown as a broken picture long after the server is well again.
bool carriesPicture(const HttpResponse &reply)
{
    const QByteArray type =
        reply.header("Content-Type").value_or(QByteArray()).split(';').first().trimmed().toLower();
    return !type.startsWith("text/") && type != "application/json" && !type.endsWith("+json");
}

} // namespace

QCoro::Task<std::optional<QList<Archive>>> ArchivesProvider::getArchives()
{
    RestRequest request(QStringLiteral("api/archives"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<QList<Archive>>(std::move(reply));
}

QCoro::Task<std::optional<Archive>> ArchivesProvider::getArchive(QString id)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/metadata"), id);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<Archive>(std::move(reply));
}

QCoro::Task<GenericApiResponse<Archive>> ArchivesProvider::getArchiveResponse(QString id)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/metadata"), id);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResponse<Archive>(std::move(reply));
}

QCoro::Task<std::optional<ThumbnailRequest>> ArchivesProvider::getThumbnail(QString id, int page,
                                                                            Http::CancellationToken cancellation)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/thumbnail"), id);
    request.addQueryParameter(QStringLiteral("no_fallback"), QStringLiteral("true"));
    request.addQueryParameter(QStringLiteral("page"), QString::number(page));
    request.setCancellation(cancellation);
    // Image bytes from anywhere but the server would be shown as its own.
    request.setSameOriginOnly();
    HttpResponse reply = co_await RequestSender::send(std::move(request));

    if (reply.isTransportError())
        co_return std::nullopt;
    if (reply.status == 200) {
        if (!carriesPicture(reply))
            co_return std::nullopt;
        ThumbnailRequest result;
        result.data = std::move(reply.body);
        co_return result;
    }
    if (reply.status == 202) {
        // The server has started making it. A body that is no job is left for the caller to tell: a grid asks for
        // many thumbnails at once and would otherwise show one notice per card and try.
        Models::Main::GenericApiResponse<MinionJob> job =
            co_await ApiExtensions::getResultInternal<MinionJob>(std::move(reply));
        ThumbnailRequest result;
        if (job.ok)
            result.job = std::move(job.data);
        else
            result.error = std::move(job.error);
        co_return result;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ArchiveImages>> ArchivesProvider::extractArchive(QString id)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/files"), id);
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<ArchiveImages>(std::move(reply));
}

QCoro::Task<std::optional<DownloadPayload>> ArchivesProvider::downloadArchive(QString id, QString extension)
{
    // The path is made (and stale leftovers pruned) off the calling thread.
    QFuture<QString> pathFuture = Extensions::PoolTask::run(&DownloadPayload::temporaryDownloadPath);
    const QString target = co_await pathFuture;

    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/download"), id);
    request.setDownloadPath(target);
    // A large archive takes longer than any limit on the whole exchange; only a server that stops sending ends it.
    request.setTimeout(std::chrono::milliseconds(0));
    request.setStallTimeout(Services::ApiService::clientOptions().requestTimeout);
    // Whatever another origin answers (a sign-in page, say) would be saved as the archive.
    request.setSameOriginOnly();
    HttpResponse reply = co_await RequestSender::send(std::move(request));

    if (reply.isTransportError()) {
        co_await ApiExtensions::showError(std::move(reply));
        co_return std::nullopt;
    }
    if (reply.status == 200) {
        if (reply.bodyFile.isEmpty() && !reply.body.isEmpty())
            qCWarning(lcApi) << "a download came back in memory instead of a file";
        // The archive's id is the name of last resort, when the server names no file. Off this thread: telling the
        // type may read the start of the file. Only the name comes back, so that the payload, which removes the
        // file with its last copy, is made here and nowhere else.
        QFuture<QString> naming = Extensions::PoolTask::run(&DownloadPayload::suggestedFileName, reply, id, extension);
        const QString fileName = co_await naming;
        co_return DownloadPayload::fromContent(reply, fileName);
    }

    // Any other 2xx went to the file too: read it back for the error record, and leave nothing behind.
    if (!reply.bodyFile.isEmpty()) {
        QFuture<QByteArray> bodyFuture = Extensions::PoolTask::run(&takeFailedDownload, reply.bodyFile);
        reply.body = co_await bodyFuture;
        reply.bodyFile.clear();
    }
    co_await ApiExtensions::showError(std::move(reply));
    co_return std::nullopt;
}

QCoro::Task<bool> ArchivesProvider::clearNewArchive(QString id)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/isnew"), id, QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<bool> ArchivesProvider::updateArchive(QString id, std::optional<QString> title,
                                                  std::optional<QString> tags, std::optional<QString> summary)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}/metadata"), id, QByteArrayLiteral("PUT"));
    // An empty text must still carry "=" (it clears the member), so a null QString becomes an empty one.
    const auto present = [](const QString &text) { return text.isNull() ? QStringLiteral("") : text; };
    if (title)
        request.addQueryParameter(QStringLiteral("title"), present(*title));
    if (tags)
        request.addQueryParameter(QStringLiteral("tags"), present(*tags));
    if (summary)
        request.addQueryParameter(QStringLiteral("summary"), present(*summary));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<std::optional<DeleteArchiveResult>> ArchivesProvider::deleteArchive(QString id)
{
    RestRequest request = archiveRequest(QStringLiteral("api/archives/{id}"), id, QByteArrayLiteral("DELETE"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<DeleteArchiveResult>(std::move(reply));
}

QCoro::Task<std::optional<QByteArray>> ArchivesProvider::getImage(std::optional<QString> path,
                                                                  Http::CancellationToken cancellation)
{
    if (!path || path->isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<Http::RestClient> client = RequestSender::currentClient();
    if (!client)
        co_return std::nullopt;
    const QUrl base = client->baseUrl();

    // Nothing is sent for an address on another origin (the client would refuse it too).
    const std::optional<QString> resource = pagePathResource(*path, base);
    if (!resource) {
        qCInfo(lcApi) << "a page path on another server was not requested";
        co_return std::nullopt;
    }
    RestRequest request(*resource);
    request.setCancellation(cancellation);
    // The rule holds for redirects too: the client stops at one that leads elsewhere.
    request.setSameOriginOnly();
    HttpResponse reply = co_await RequestSender::send(client, std::move(request));

    if (reply.isTransportError() || reply.status != 200 || !carriesPicture(reply))
        co_return std::nullopt;
    co_return std::move(reply.body);
}

QCoro::Task<bool> ArchivesProvider::updateProgress(QString id, int progress)
{
    RestRequest request =
        archiveRequest(QStringLiteral("api/archives/{id}/progress/{progress}"), id, QByteArrayLiteral("PUT"));
    request.addUrlSegment(QStringLiteral("progress"), QString::number(progress));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult(std::move(reply));
}

QCoro::Task<std::optional<MinionJob>> ArchivesProvider::regenerateThumbnails(bool force)
{
    RestRequest request(QStringLiteral("api/regen_thumbs"), QByteArrayLiteral("POST"));
    request.addQueryParameter(QStringLiteral("force"), force ? QStringLiteral("1") : QStringLiteral("0"));
    HttpResponse reply = co_await RequestSender::send(std::move(request));
    co_return co_await ApiExtensions::getResult<MinionJob>(std::move(reply));
}

std::optional<QString> ArchivesProvider::pagePathResource(const QString &path, const QUrl &base)
{
    // A reference that names a host ("http://...", "//host/...") goes out only to the server's own origin, and
    // then whole: the client would read "//host/x" as a path on the server.
    const QUrl reference(path, QUrl::TolerantMode);
    if (!reference.scheme().isEmpty() || !reference.host().isEmpty() || path.startsWith(QLatin1String("//"))) {
        const QUrl absolute = base.resolved(reference);
        if (!reference.isValid() || !Http::Origin::same(absolute, base))
            return std::nullopt;
        return absolute.toString(QUrl::FullyEncoded);
    }
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    QString prefix = base.path(QUrl::FullyEncoded);
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    if (prefix.size() > 1 && path.startsWith(prefix))
        return path.mid(prefix.size());
    return path;
}

} // namespace Tavrel::Shared::Providers
