#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// The outcome of decoding one reply as T. Either `ok` with `data` (and the body), or not `ok` with `error`.
template<typename T>
class GenericApiResponse
{
public:
    std::optional<T> data;                  // set only when ok
    std::optional<GenericApiResult> error;  // set whenever not ok
    QByteArray body;                        // the reply body; set only when ok
    qint32 code = 0;                        // the HTTP status; 0 when no reply arrived
    // The body decoded as T and the status is 200 or 202.
    bool ok = false;

    // The body as text; none unless ok. Made on demand: a list of the whole library is tens of megabytes.
    [[nodiscard]] std::optional<QString> text() const
    {
        if (!ok)
            return std::nullopt;
        return QString::fromUtf8(body);
    }
};

} // namespace Tavrel::Shared::Models::Main
