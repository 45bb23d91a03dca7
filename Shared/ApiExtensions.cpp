/*
 * Turns failed replies, and replies that carry only a yes or no, into error records and
 * notifications. A yes/no reply is decoded through getResultInternal into a record that keeps an
 * absent success member apart from a false one. For a failed reply, getError decodes the body on
 * the worker pool and fills in the title and text that are missing. The result leaves through
 * showFailure or showNetworkError, which write a log line and send the notification. Transport
 * errors branch off before decoding, as they have no body to read.
 */
#include "Shared/ApiExtensions.h"

#include "Shared/ApiLogging.h"
#include "Shared/Converters/BoolConverter.h"
#include "Shared/Converters/HtmlEncodingConverter.h"
#include "Shared/Extensions/PoolTask.h"
#include "Shared/Messages/ShowNotification.h"

namespace Tavrel::Shared {

using Models::Main::GenericApiResult;

namespace {

// A result record that also tells whether "success" was sent at all: only a success member that is present and
// false makes a yes/no call fail. It reads exactly what GenericApiResult reads, so both decode the same bodies.
struct OperationOutcome
{
    QString operation;
    // Three states: empty when the member was not sent, otherwise what BoolConverter made of it,
    // so both 0 and "0" arrive here as false.
    std::optional<bool> success;
    QString error;

    static const Json::Fields<OperationOutcome> &jsonFields();
};

// Lets BoolConverter fill an optional. The optional is assigned only after a successful read, so a
// value that fails to convert leaves it as it was.
class PresentBoolConverter
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, std::optional<bool> &out, Json::Error &error)
    {
        bool flag = false;
        if (!Converters::BoolConverter::read(value, flag, error))
            return false;
        out = flag;
        return true;
    }
};

const Json::Fields<OperationOutcome> &OperationOutcome::jsonFields()
{
    static const Json::Fields<OperationOutcome> fields{
        Json::field("operation", &OperationOutcome::operation),
        Json::field("success", &OperationOutcome::success, PresentBoolConverter{}),
        Json::field("error", &OperationOutcome::error, Converters::HtmlEncodingConverter{}),
    };
    return fields;
}

// What the server's request-validation layer answers instead of a result record (a malformed id, a missing key):
// {"errors": [{"message": "String is too short: 5/40.", "path": "/id"}], "status": 400}.
struct ValidationError
{
    QString message;
    QString path;

    static const Json::Fields<ValidationError> &jsonFields();
};

struct ValidationErrors
{
    QList<ValidationError> errors;

    static const Json::Fields<ValidationErrors> &jsonFields();
};

const Json::Fields<ValidationError> &ValidationError::jsonFields()
{
    static const Json::Fields<ValidationError> fields{
        Json::field("message", &ValidationError::message),
        Json::field("path", &ValidationError::path),
    };
    return fields;
}

const Json::Fields<ValidationErrors> &ValidationErrors::jsonFields()
{
    static const Json::Fields<ValidationErrors> fields{
        Json::field("errors", &ValidationErrors::errors),
    };
    return fields;
}

// "String is too short: 5/40. (/id)", one line per error.
[[nodiscard]] QString validationText(const QByteArray &body)
{
    const ApiExtensions::Decoded<ValidationErrors> decoded = ApiExtensions::decodeBody<ValidationErrors>(body);
    // A body of another shape is no failure here: it gives an empty text, as does a list whose
    // messages are all empty, and getError then falls back to the address.
    if (!decoded.value)
        return QString();
    QStringList lines;
    for (const ValidationError &error : decoded.value->errors) {
        if (error.message.isEmpty())
            continue;
        lines.append(error.path.isEmpty() ? error.message
                                          : error.message + QStringLiteral(" (") + error.path + QLatin1Char(')'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Runs on a worker. A record without an error text of its own takes the validation layer's messages, so that its
// notification does not come up blank.
[[nodiscard]] std::optional<GenericApiResult> decodeErrorRecord(QByteArray body)
{
    ApiExtensions::Decoded<GenericApiResult> decoded = ApiExtensions::decodeBody<GenericApiResult>(body);
    // The second decoding of the same body is spent only on a record that came without a text.
    if (decoded.value && decoded.value->error.isEmpty())
        decoded.value->error = validationText(body);
    return std::move(decoded.value);
}

} // namespace

QString ApiExtensions::addressForDisplay(const QUrl &url)
{
    if (url.isEmpty())
        return QStringLiteral("");
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

GenericApiResult ApiExtensions::decodingError(const QString &message)
{
    GenericApiResult error;
    error.operation = decodingErrorTitle();
    error.success = false;
    error.error = message;
    return error;
}

QString ApiExtensions::statusTitle(int status, const QString &reason)
{
    return QStringLiteral("Error code: ") + QString::number(status) + QLatin1Char(' ') + reason;
}

// Takes the reply by value, so the coroutine owns it while it is suspended; status, reason and
// address are still needed after the body is decoded.
QCoro::Task<GenericApiResult> ApiExtensions::getError(Http::HttpResponse reply)
{
    std::optional<GenericApiResult> record;
    if (!reply.isTransportError()) {
        QFuture<std::optional<GenericApiResult>> decoding = Extensions::PoolTask::run(&decodeErrorRecord, reply.body);
        record = co_await decoding;
    }

    // No record means a transport error or a body that did not decode. A 502 with an HTML page and
    // the reason "Bad Gateway" starts here with an empty record and ends up titled "Error code:
    // 502 Bad Gateway", with the request's address as its text.
    if (!record) {
        record.emplace();
        record->success = false;
    }
    // A 401 replaces even an operation the server named, while the server's error text stays.
    if (reply.status == 401)
        record->operation = unauthorizedTitle();
    else if (record->operation.isEmpty())
        record->operation = statusTitle(reply.status, reply.reason);
    // Something to go on when the server said nothing: which request failed.
    if (record->error.isEmpty())
        record->error = addressForDisplay(reply.url);
    co_return std::move(*record);
}

QCoro::Task<> ApiExtensions::showError(Http::HttpResponse reply)
{
    if (reply.isTransportError()) {
        showNetworkError(reply);
        co_return;
    }
    const GenericApiResult error = co_await getError(std::move(reply));
    showFailure(error);
}

QCoro::Task<bool> ApiExtensions::getResult(Http::HttpResponse reply)
{
    if (reply.isTransportError()) {
        showNetworkError(reply);
        co_return false;
    }
    // Copied before the reply is moved into the decoding, since a refusal without an operation is
    // titled with them.
    const int status = reply.status;
    const QString reason = reply.reason;
    Models::Main::GenericApiResponse<OperationOutcome> response =
        co_await getResultInternal<OperationOutcome>(std::move(reply));
    if (!response.ok) {
        // The error is set here: decodeReply fills it on each path that leaves ok false.
        showFailure(*response.error);
        co_return false;
    }
    const OperationOutcome &outcome = *response.data;
    // Only a status of 200 or 202 gets this far. With 200 and the reason "OK", {"success": false}
    // shows "Error code: 200 OK" and gives false, while {} leaves the optional empty and gives
    // true.
    if (outcome.success.has_value() && !*outcome.success) {
        GenericApiResult failure;
        failure.operation = outcome.operation.isEmpty() ? statusTitle(status, reason) : outcome.operation;
        failure.error = outcome.error;
        showFailure(failure);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> ApiExtensions::getResult(QFuture<Http::HttpResponse> reply)
{
    Http::HttpResponse response = co_await Extensions::FutureExtensions::takeResult(std::move(reply));
    co_return co_await getResult(std::move(response));
}

void ApiExtensions::showNotification(const QString &title, const QString &content)
{
    Messages::ShowNotification::send(title, content, notificationDuration, Messages::NotificationSeverity::Error);
}

void ApiExtensions::showFailure(const GenericApiResult &error)
{
    // Only the operation is logged; the error text goes to the notification alone.
    qCInfo(lcApi).noquote() << "server call failed:" << error.operation;
    showNotification(error.operation, error.error);
}

void ApiExtensions::showNetworkError(const Http::HttpResponse &reply)
{
    qCInfo(lcApi).noquote() << "no reply from the server:" << reply.error;
    showNotification(networkErrorTitle(), reply.error);
}

} // namespace Tavrel::Shared
