#include "Shared/Http/HttpClient.h"

#include "Shared/Extensions/SaveFileCommit.h"
#include "Shared/Http/CurlLibrary.h"
#include "Shared/Http/HttpLogging.h"
#include "Shared/Http/Origin.h"
#include "Shared/Json/Input.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QSaveFile>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Tavrel::Shared::Http {

Q_LOGGING_CATEGORY(lcHttp, "tavrel.http", QtInfoMsg)

namespace {

// Only where a handle exists, which only an open library made.
const CurlLibrary &curl()
{
    return *CurlLibrary::get();
}

QString forLog(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The most room made ahead for a body held in memory; past it the body grows as it comes.
constexpr qint64 MaxReservedBody = qint64(64) * 1024 * 1024;

// One request on its way, with the state of the hop now being sent.
struct Transfer
{
    quint64 id = 0;
    HttpRequest request;
    QPromise<HttpResponse> promise;
    QElapsedTimer clock;
    std::chrono::milliseconds timeout{0};
    int redirects = 0;
    quint64 cancelSubscription = 0;

    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    HttpResponse response;
    qint64 hopStartedMs = 0; // on the clock
    bool heardBack = false;  // any byte of this hop's reply
    bool headersDone = false;
    bool discardBody = false;
    std::unique_ptr<QSaveFile> file;
    QString writeError;
    qint64 bodySize = 0;

    ~Transfer() { releaseHandle(); }

    void releaseHandle()
    {
        if (easy)
            curl().easy_cleanup(easy);
        easy = nullptr;
        if (headerList)
            curl().slist_free_all(headerList);
        headerList = nullptr;
    }

    void resetHop()
    {
        response = HttpResponse{};
        response.url = request.url;
        hopStartedMs = clock.elapsed();
        heardBack = false;
        headersDone = false;
        discardBody = false;
        file.reset();
        writeError.clear();
        bodySize = 0;
        errorBuffer[0] = '\0';
    }

    // Called when the blank line after a final (non-1xx) header block arrives.
    bool onHeadersComplete()
    {
        headersDone = true;
        if (isRedirect(response.status) && request.maxRedirects > 0 && response.header("Location")) {
            discardBody = true;
            return true;
        }
        if (!request.downloadPath.isEmpty() && response.status >= 200 && response.status < 300) {
            file = std::make_unique<QSaveFile>(request.downloadPath);
            if (!file->open(QIODevice::WriteOnly)) {
                writeError = QStringLiteral("Cannot write \"%1\": %2").arg(request.downloadPath, file->errorString());
                file.reset();
                return false;
            }
        }
        // Read into room made once where the length is told and nothing inflates the body; a lying length gets
        // no more than a bounded reservation. The room left after it lets a JSON body be parsed where it lies.
        if (!file && !response.header("Content-Encoding")) {
            bool told = false;
            const qint64 length = response.header("Content-Length").value_or(QByteArray()).toLongLong(&told);
            if (told && length > 0 && length <= MaxReservedBody
                && (request.maxBodySize < 0 || length <= request.maxBodySize))
                response.body.reserve(qsizetype(length) + Json::InputPadding);
        }
        return true;
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Transfer *>(user);
        self->heardBack = true;
        const size_t total = size * count;
        const QByteArray line = QByteArray(data, qsizetype(total));
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("HTTP/")) {
            // A new status line: an interim reply or a redirect hop starts the header list afresh.
            self->response.headers.clear();
            self->headersDone = false;
            const qsizetype firstSpace = trimmed.indexOf(' ');
            const qsizetype secondSpace = firstSpace < 0 ? -1 : trimmed.indexOf(' ', firstSpace + 1);
            const QByteArray code = secondSpace < 0 ? trimmed.mid(firstSpace + 1)
                                                    : trimmed.mid(firstSpace + 1, secondSpace - firstSpace - 1);
            self->response.status = code.toInt();
            self->response.reason = secondSpace < 0 ? QString() : QString::fromUtf8(trimmed.mid(secondSpace + 1));
            return total;
        }
        if (trimmed.isEmpty()) {
            if (self->response.status >= 200 && !self->headersDone)
                return self->onHeadersComplete() ? total : 0;
            return total;
        }
        if ((line.startsWith(' ') || line.startsWith('\t')) && !self->response.headers.isEmpty()) {
            self->response.headers.last().second += ' ' + trimmed;
            return total;
        }
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0)
            self->response.headers.append({trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed()});
        return total;
    }

    static size_t onBody(char *data, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Transfer *>(user);
        const size_t total = size * count;
        if (self->discardBody)
            return total;
        self->bodySize += qint64(total);
        if (self->request.maxBodySize >= 0 && self->bodySize > self->request.maxBodySize) {
            self->writeError = QStringLiteral("The reply is larger than the %1 bytes allowed.")
                                   .arg(self->request.maxBodySize);
            return 0;
        }
        if (self->file) {
            // A write that runs out of room part-way has no reason of its own; the rest tried again gives it.
            const QString reason = Extensions::SaveFileCommit::writeAll(*self->file, QByteArrayView(data, qsizetype(total)));
            if (!reason.isEmpty()) {
                self->writeError = QStringLiteral("Cannot write \"%1\": %2").arg(self->request.downloadPath, reason);
                return 0;
            }
            return total;
        }
        self->response.body.append(data, qsizetype(total));
        return total;
    }
};

// Below this rate for the whole stall limit an exchange counts as stalled.
constexpr int StallBytesPerSecond = 64;

// The stall limit in the whole seconds curl counts in, at least one.
long stallSeconds(std::chrono::milliseconds limit)
{
    return std::max(1L, long(std::chrono::ceil<std::chrono::seconds>(limit).count()));
}

} // namespace

class HttpClient::Engine : public std::enable_shared_from_this<Engine>
{
public:
    explicit Engine(const HttpClientOptions &options)
        : m_options(options)
        , m_curl(CurlLibrary::get())
    {
        // Without the library every request fails at once, with the reason.
        if (!m_curl)
            return;
        m_multi = m_curl->multi_init();
        m_curl->multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(std::max(1, options.maxConnectionsPerHost)));
        m_curl->multi_setopt(m_multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 0L);
        // The cache would otherwise shrink with the number of running transfers and close warm connections.
        m_curl->multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(std::max(64, options.maxConnectionsPerHost * 4)));
        // A std::thread, joined on shutdown, so that all the network thread did is ordered before the engine goes
        // in a way ThreadSanitizer follows too (QThread::wait waits inside Qt, out of its sight).
        m_thread = std::thread([this] { run(); });
        pthread_setname_np(m_thread.native_handle(), "tavrel-http");
    }

    ~Engine()
    {
        shutdown();
        if (m_curl)
            m_curl->multi_cleanup(m_multi);
    }

    QFuture<HttpResponse> submit(HttpRequest request)
    {
        auto transfer = std::make_unique<Transfer>();
        transfer->request = std::move(request);
        transfer->timeout = transfer->request.timeout.value_or(m_options.requestTimeout);
        transfer->clock.start();
        transfer->promise.start();
        QFuture<HttpResponse> future = transfer->promise.future();

        const quint64 id = m_nextId.fetch_add(1);
        transfer->id = id;
        // Subscribed before the transfer is queued; a cancel that comes before the network thread has seen the
        // transfer is caught there by asking the token.
        if (const auto &token = transfer->request.cancellation) {
            std::weak_ptr<Engine> weak = weak_from_this();
            transfer->cancelSubscription = token->subscribe([weak, id] {
                if (auto engine = weak.lock())
                    engine->cancel(id);
            });
        }
        {
            std::unique_lock lock(m_mutex);
            if (!m_stopping && m_curl) {
                m_incoming.push_back(std::move(transfer));
                lock.unlock();
                m_curl->multi_wakeup(m_multi);
                return future;
            }
        }
        if (transfer->request.cancellation)
            transfer->request.cancellation->unsubscribe(transfer->cancelSubscription);
        finish(*transfer, HttpResponse::transportError(transfer->request.url, m_curl ? HttpErrors::cancelled()
                                                                                     : CurlLibrary::failure()));
        return future;
    }

    void cancel(quint64 id)
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_curl)
            return;
        m_cancels.push_back(id);
        m_curl->multi_wakeup(m_multi);
    }

    void cancelAll()
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || !m_curl)
            return;
        m_cancelAll = true;
        m_curl->multi_wakeup(m_multi);
    }

    void shutdown()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping && !m_thread.joinable())
                return;
            m_stopping = true;
        }
        if (m_curl)
            m_curl->multi_wakeup(m_multi);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> incoming;
            std::vector<quint64> cancels;
            bool all = false;
            bool stopping = false;
            {
                std::lock_guard lock(m_mutex);
                incoming.swap(m_incoming);
                cancels.swap(m_cancels);
                all = std::exchange(m_cancelAll, false);
                stopping = m_stopping;
            }
            for (auto &transfer : incoming) {
                Transfer *raw = transfer.get();
                const quint64 id = raw->id;
                const bool cancelled = raw->request.cancellation && raw->request.cancellation->isCancelled();
                m_running.emplace(id, std::move(transfer));
                if (cancelled)
                    complete(id, HttpResponse::transportError(raw->request.url, HttpErrors::cancelled()));
                else
                    startHop(*raw);
            }
            if (stopping || all) {
                std::vector<quint64> ids;
                for (const auto &entry : m_running)
                    ids.push_back(entry.first);
                for (quint64 id : ids)
                    abort(id, HttpErrors::cancelled());
                if (stopping)
                    return;
            }
            for (quint64 id : cancels)
                abort(id, HttpErrors::cancelled());

            int active = 0;
            m_curl->multi_perform(m_multi, &active);
            drainMessages();
            endSilentStalls();
            m_curl->multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
    }

    // curl's stall check starts only once a connection is the transfer's: one queued behind the pool's busy
    // connections would wait out their stall and then its own. Until the first byte of the reply, the wait counts
    // as a stall from the moment the hop was started.
    void endSilentStalls()
    {
        std::vector<quint64> stalled;
        for (const auto &[id, transfer] : m_running) {
            const std::optional<std::chrono::milliseconds> &limit = transfer->request.stallTimeout;
            if (!limit || transfer->heardBack || !transfer->easy)
                continue;
            if (transfer->clock.elapsed() - transfer->hopStartedMs >= stallSeconds(*limit) * 1000)
                stalled.push_back(id);
        }
        for (quint64 id : stalled)
            abort(id, HttpErrors::timedOut());
    }

    void startHop(Transfer &transfer)
    {
        transfer.releaseHandle();
        transfer.resetHop();
        const HttpRequest &request = transfer.request;

        const bool limited = transfer.timeout.count() > 0;
        const auto elapsed = std::chrono::milliseconds(transfer.clock.elapsed());
        const auto remaining = transfer.timeout - elapsed;
        if (limited && remaining.count() <= 0) {
            complete(transfer.id, HttpResponse::transportError(request.url, HttpErrors::timedOut()));
            return;
        }
        if (!request.url.isValid() || request.url.isRelative()) {
            const QString error = QStringLiteral("The address is not valid.");
            complete(transfer.id, HttpResponse::transportError(request.url, error));
            return;
        }

        CURL *easy = m_curl->easy_init();
        transfer.easy = easy;
        const QByteArray url = request.url.toEncoded(QUrl::RemoveFragment);
        m_curl->easy_setopt(easy, CURLOPT_URL, url.constData());
        m_curl->easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        m_curl->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
        m_curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        m_curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by hand so that secret headers stay with their origin, port included.
        m_curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Should following ever be curl's again, its credentials must still stay with the first host.
        m_curl->easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        m_curl->easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        m_curl->easy_setopt(easy, CURLOPT_MAXAGE_CONN, long(m_options.idleConnectionTimeout.count()));
        if (limited)
            m_curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(remaining.count()));
        if (request.stallTimeout) {
            const long seconds = stallSeconds(*request.stallTimeout);
            // A trickle counts as a stall: a server that drips a byte a second would hold a download for days.
            m_curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, long(StallBytesPerSecond));
            m_curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
            m_curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
        }
        m_curl->easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        m_curl->easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        m_curl->easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        m_curl->easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        m_curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
        m_curl->easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);

        const QByteArray method = request.method.toUpper();
        const bool sendsBody = !request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
        if (method == "GET") {
            m_curl->easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            m_curl->easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (sendsBody) {
            m_curl->easy_setopt(easy, CURLOPT_POST, 1L);
            m_curl->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            m_curl->easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
            if (method != "POST")
                m_curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        } else {
            m_curl->easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        }

        bool hasContentType = false;
        for (const auto &[name, value] : request.headers) {
            hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
            // "Name;" is curl's way to send a header with an empty value; "Name:" would remove it.
            const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
            transfer.headerList = m_curl->slist_append(transfer.headerList, line.constData());
        }
        // No "Expect: 100-continue" round trip for bodies, and no made-up form type for a POST without a body.
        transfer.headerList = m_curl->slist_append(transfer.headerList, "Expect:");
        if (sendsBody && !hasContentType)
            transfer.headerList = m_curl->slist_append(transfer.headerList, "Content-Type:");
        m_curl->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

        m_curl->multi_add_handle(m_multi, easy);
    }

    void drainMessages()
    {
        int queued = 0;
        while (CURLMsg *message = m_curl->multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            Transfer *transfer = nullptr;
            m_curl->easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
            m_curl->multi_remove_handle(m_multi, easy);
            if (transfer)
                onHopDone(*transfer, code);
        }
    }

    void onHopDone(Transfer &transfer, CURLcode code)
    {
        if (code != CURLE_OK) {
            QString error;
            if (code == CURLE_OPERATION_TIMEDOUT)
                error = HttpErrors::timedOut();
            else if (!transfer.writeError.isEmpty())
                error = transfer.writeError;
            else if (transfer.errorBuffer[0] != '\0')
                error = QString::fromUtf8(transfer.errorBuffer).trimmed();
            else
                error = QString::fromUtf8(m_curl->easy_strerror(code));
            if (transfer.file)
                transfer.file->cancelWriting();
            complete(transfer.id, HttpResponse::transportError(transfer.request.url, error));
            return;
        }

        HttpResponse &response = transfer.response;
        if (transfer.discardBody && isRedirect(response.status)) {
            // The last hop's "302 Found" would tell the user nothing about what went wrong.
            if (transfer.redirects >= transfer.request.maxRedirects) {
                complete(transfer.id,
                         HttpResponse::transportError(transfer.request.url, HttpErrors::tooManyRedirects()));
                return;
            }
            switch (followRedirect(transfer)) {
            case Redirect::Followed:
                return;
            case Redirect::Refused:
                complete(transfer.id,
                         HttpResponse::transportError(transfer.request.url, HttpErrors::redirectedElsewhere()));
                return;
            case Redirect::HandedBack:
                break;
            }
        }
        if (transfer.file) {
            if (const QString reason = Extensions::SaveFileCommit::commit(*transfer.file); !reason.isEmpty()) {
                const QString error =
                    QStringLiteral("Cannot write \"%1\": %2").arg(transfer.request.downloadPath, reason);
                complete(transfer.id, HttpResponse::transportError(transfer.request.url, error));
                return;
            }
            response.bodyFile = transfer.request.downloadPath;
        }
        // Grown piece by piece (inflated, or of no told length), a body can hold nearly twice its size, and a kept
        // one (a cached page) would keep that room. A page-sized body gets a fresh copy, not a shrink in place: the
        // tails a shrink frees are too small for the next body to grow into, and the heap grows around them. A body
        // too big to copy lightly lives in pages of its own, which a shrink gives back whole.
        if (response.body.capacity() - response.body.size() > response.body.size() / 8) {
            if (response.body.size() <= MaxReservedBody)
                response.body = QByteArray(response.body.constData(), response.body.size());
            else
                response.body.squeeze();
        }
        complete(transfer.id, std::move(response));
    }

    enum class Redirect {
        Followed,
        HandedBack, // no usable Location: the redirect reply is the answer
        Refused,    // another origin, for a request that may not leave its own
    };

    Redirect followRedirect(Transfer &transfer)
    {
        HttpRequest &request = transfer.request;
        const QByteArray location = transfer.response.header("Location").value_or(QByteArray());
        const QUrl target = request.url.resolved(QUrl::fromEncoded(location));
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
            return Redirect::HandedBack;

        const bool elsewhere = Origin(target) != Origin(request.url);
        if (elsewhere && request.sameOriginOnly) {
            qCDebug(lcHttp) << "refused a redirect from" << forLog(request.url) << "to another origin";
            return Redirect::Refused;
        }
        const int status = transfer.response.status;
        ++transfer.redirects;
        if (elsewhere) {
            // Another origin never sees what was meant for this one.
            request.headers.removeIf([&request](const auto &entry) { return request.isSecretHeader(entry.first); });
        }
        const QByteArray method = request.method.toUpper();
        if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
            request.method = QByteArrayLiteral("GET");
            request.body.clear();
            request.removeHeader("Content-Type");
            request.removeHeader("Content-Length");
        }
        qCDebug(lcHttp) << status << "redirect from" << forLog(request.url) << "to" << forLog(target);
        request.url = target;
        startHop(transfer);
        return Redirect::Followed;
    }

    void abort(quint64 id, const QString &error)
    {
        const auto found = m_running.find(id);
        if (found == m_running.end())
            return;
        Transfer &transfer = *found->second;
        if (transfer.easy)
            m_curl->multi_remove_handle(m_multi, transfer.easy);
        if (transfer.file)
            transfer.file->cancelWriting();
        complete(id, HttpResponse::transportError(transfer.request.url, error));
    }

    void complete(quint64 id, HttpResponse response)
    {
        const auto found = m_running.find(id);
        if (found == m_running.end())
            return;
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        m_running.erase(found);
        transfer->releaseHandle();
        transfer->file.reset();
        if (transfer->request.cancellation)
            transfer->request.cancellation->unsubscribe(transfer->cancelSubscription);

        if (response.isTransportError())
            qCDebug(lcHttp) << transfer->request.method.constData() << forLog(transfer->request.url) << "failed after"
                            << transfer->clock.elapsed() << "ms:" << response.error;
        else
            qCDebug(lcHttp) << transfer->request.method.constData() << forLog(transfer->request.url) << "->"
                            << response.status << "in" << transfer->clock.elapsed() << "ms";
        finish(*transfer, std::move(response));
    }

    static void finish(Transfer &transfer, HttpResponse response)
    {
        transfer.promise.addResult(std::move(response));
        transfer.promise.finish();
    }

    HttpClientOptions m_options;
    const CurlLibrary *m_curl = nullptr;
    CURLM *m_multi = nullptr;
    std::thread m_thread;
    std::atomic<quint64> m_nextId{1};

    std::mutex m_mutex; // guards the members below
    std::deque<std::unique_ptr<Transfer>> m_incoming;
    std::vector<quint64> m_cancels;
    bool m_cancelAll = false;
    bool m_stopping = false;

    // Network thread only.
    std::unordered_map<quint64, std::unique_ptr<Transfer>> m_running;
};

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(options)
    , m_engine(std::make_shared<Engine>(options))
{
}

HttpClient::~HttpClient()
{
    m_engine->shutdown();
}

QFuture<HttpResponse> HttpClient::send(HttpRequest request)
{
    return m_engine->submit(std::move(request));
}

void HttpClient::cancelAll()
{
    m_engine->cancelAll();
}

void HttpClient::openLibrary()
{
    CurlLibrary::open();
}

} // namespace Tavrel::Shared::Http
