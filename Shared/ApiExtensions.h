#pragma once

#include "Shared/Extensions/FutureExtensions.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Http/HttpResponse.h"
#include "Shared/Json/Json.h"
#include "Shared/Models/Main/GenericApiResponse.h"
#include "Shared/Models/Main/GenericApiResult.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

namespace Tavrel::Shared {

// The rules that turn a reply of the server into a record, a yes or no, or nothing. Nothing here raises: a failed
// call yields none (or false) and, unless it is silent, has already sent a ShowNotification of 5000 ms with
// severity Error. Bodies are decoded on the worker pool; the tasks continue on the thread that awaits them.
//
// Which notification a failure gives, first match wins:
// - no reply (refused, unresolved, timed out, cancelled): "Network Error" with the transport's text;
// - status 401, whatever the body: "Unauthorized" with the server's words (a refused key must not read as a
//   reply the client could not understand);
// - a body that is not the expected record, whatever the status: "Error while decoding response" with the
//   decoder's message;
// - a status other than 200 and 202: the body as a result record, titled by its operation with its error as
//   content, HTML-decoded (or, when it has none, the messages of the server's validation layer); a record
//   without an operation, or a body that is no result record at all, is titled "Error code: <status> <reason>",
//   and without a text of its own shows the request's address (never with its user name or password).
// No notification goes out without a title.
class ApiExtensions
{
public:
    ApiExtensions() = delete;

    [[nodiscard]] static QString networkErrorTitle() { return QStringLiteral("Network Error"); }
    [[nodiscard]] static QString decodingErrorTitle() { return QStringLiteral("Error while decoding response"); }
    [[nodiscard]] static QString unauthorizedTitle() { return QStringLiteral("Unauthorized"); }
    static constexpr qint32 notificationDuration = 5000;

    // The decoding rule, without notifications.
    template<typename T>
    static QCoro::Task<Models::Main::GenericApiResponse<T>> getResultInternal(Http::HttpResponse reply)
    {
        return decodeReply<T>(std::move(reply), true);
    }

    // The error record of a failed reply: the body read as a result record, or "Error code: ..." when it is none.
    // A record without an error text takes the messages of a validation reply ({"errors": [{message, path}]}).
    static QCoro::Task<Models::Main::GenericApiResult> getError(Http::HttpResponse reply);
    // Shows what went wrong with a reply that is not the success its caller waited for: "Network Error" without a
    // reply, else its error record.
    static QCoro::Task<> showError(Http::HttpResponse reply);
    // "Error code: 500 Internal Server Error": a failed reply's title when the server named no operation.
    [[nodiscard]] static QString statusTitle(int status, const QString &reason);

    // The decoded record, or none after a notification.
    template<typename T>
    static QCoro::Task<std::optional<T>> getResult(Http::HttpResponse reply);
    // The decoded record, or the failure that getResult would show ("Network Error" without a reply), unshown:
    // for a caller whose requests go out together and fail as one.
    template<typename T>
    static QCoro::Task<Models::Main::GenericApiResponse<T>> getResponse(Http::HttpResponse reply);
    template<typename T>
    static QCoro::Task<std::optional<T>> getResult(QFuture<Http::HttpResponse> reply);

    // For requests whose reply is only an operation result. A result whose "success" member is present and false
    // is a failure too, shown with its operation and error; an object without the member counts as success.
    static QCoro::Task<bool> getResult(Http::HttpResponse reply);
    static QCoro::Task<bool> getResult(QFuture<Http::HttpResponse> reply);

    // The decoded record, or none; never shows anything.
    template<typename T>
    static QCoro::Task<std::optional<T>> getResultNoError(Http::HttpResponse reply);
    template<typename T>
    static QCoro::Task<std::optional<T>> getResultNoError(QFuture<Http::HttpResponse> reply);

    // Sends one error notification (5000 ms, severity Error) on the default bus. Any thread.
    static void showNotification(const QString &title, const QString &content);
    static void showFailure(const Models::Main::GenericApiResult &error);

    // The address as a notification may show it: without user name and password.
    [[nodiscard]] static QString addressForDisplay(const QUrl &url);

    // What decoding a body gave: a value, or none with the decoder's message (empty for the literal null).
    template<typename T>
    struct Decoded
    {
        std::optional<T> value;
        QString message;
    };

    // Runs on a worker: catches everything, so that no decoder failure leaves the worker.
    template<typename T>
    [[nodiscard]] static Decoded<T> decodeBody(QByteArray body)
    {
        Decoded<T> decoded;
        try {
            Json::Result<T> result = Json::read<T>(body);
            if (result.ok())
                decoded.value.emplace(result.take());
            else
                decoded.message = result.error();
        } catch (const std::exception &e) {
            decoded.value.reset();
            decoded.message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            decoded.value.reset();
            decoded.message = QStringLiteral("unknown error");
        }
        return decoded;
    }

private:
    // getResultInternal; without `keepBody` the response has no body, and the body of a success goes to the
    // worker that decodes it, to be freed there.
    template<typename T>
    static QCoro::Task<Models::Main::GenericApiResponse<T>> decodeReply(Http::HttpResponse reply, bool keepBody);

    [[nodiscard]] static Models::Main::GenericApiResult decodingError(const QString &message);
    static void showNetworkError(const Http::HttpResponse &reply);
};

template<typename T>
QCoro::Task<Models::Main::GenericApiResponse<T>> ApiExtensions::decodeReply(Http::HttpResponse reply, bool keepBody)
{
    Models::Main::GenericApiResponse<T> response;
    response.code = reply.status;

    // A refused key is told as such, whatever the body: a list call would otherwise read the server's error
    // object as a list that does not decode.
    if (reply.status == 401) {
        response.error = co_await getError(std::move(reply));
        co_return response;
    }

    const bool success = reply.status == 200 || reply.status == 202;
    Decoded<T> decoded;
    // A transport failure has no body to decode: it ends as a decoding failure without a message.
    if (!reply.isTransportError()) {
        // Only a failure reads the body again. Freeing a list of the whole library (tens of megabytes) takes the
        // thread that does it several milliseconds, which the worker can spare and the UI thread cannot.
        QByteArray body = success && !keepBody ? std::exchange(reply.body, QByteArray()) : reply.body;
        // A function and an argument, not a capturing lambda: g++ 12 destroys a lambda made inside a co_await
        // expression twice.
        QFuture<Decoded<T>> decoding = Extensions::PoolTask::run(&ApiExtensions::decodeBody<T>, std::move(body));
        decoded = co_await Extensions::FutureExtensions::takeResult(std::move(decoding));
    }

    if (!decoded.value) {
        response.error = decodingError(decoded.message);
        co_return response;
    }
    if (success) {
        response.data = std::move(decoded.value);
        response.body = std::move(reply.body);
        response.ok = true;
        co_return response;
    }
    response.error = co_await getError(std::move(reply));
    co_return response;
}

template<typename T>
QCoro::Task<std::optional<T>> ApiExtensions::getResult(Http::HttpResponse reply)
{
    if (reply.isTransportError()) {
        showNetworkError(reply);
        co_return std::nullopt;
    }
    Models::Main::GenericApiResponse<T> response = co_await decodeReply<T>(std::move(reply), false);
    if (response.ok)
        co_return std::move(response.data);
    showFailure(*response.error);
    co_return std::nullopt;
}

template<typename T>
QCoro::Task<Models::Main::GenericApiResponse<T>> ApiExtensions::getResponse(Http::HttpResponse reply)
{
    if (reply.isTransportError()) {
        Models::Main::GenericApiResponse<T> response;
        response.error.emplace();
        response.error->operation = networkErrorTitle();
        response.error->error = reply.error;
        co_return response;
    }
    co_return co_await decodeReply<T>(std::move(reply), false);
}

template<typename T>
QCoro::Task<std::optional<T>> ApiExtensions::getResult(QFuture<Http::HttpResponse> reply)
{
    Http::HttpResponse response = co_await Extensions::FutureExtensions::takeResult(std::move(reply));
    co_return co_await getResult<T>(std::move(response));
}

template<typename T>
QCoro::Task<std::optional<T>> ApiExtensions::getResultNoError(Http::HttpResponse reply)
{
    if (reply.isTransportError())
        co_return std::nullopt;
    Models::Main::GenericApiResponse<T> response = co_await decodeReply<T>(std::move(reply), false);
    if (!response.ok)
        co_return std::nullopt;
    co_return std::move(response.data);
}

template<typename T>
QCoro::Task<std::optional<T>> ApiExtensions::getResultNoError(QFuture<Http::HttpResponse> reply)
{
    Http::HttpResponse response = co_await Extensions::FutureExtensions::takeResult(std::move(reply));
    co_return co_await getResultNoError<T>(std::move(response));
}

} // namespace Tavrel::Shared
