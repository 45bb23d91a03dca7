#pragma once

// Internal to the JSON layer's sources: the readers of plain values, on the parser's element itself. The
// codecs and the field table's direct path both end here, so the rules live in one place.

#include "Shared/Json/Error.h"
#include "Shared/Models/Version.h"

#include <QDateTime>
#include <QString>

#include <simdjson.h>

namespace Tavrel::Shared::Json {

class ElementReaders
{
public:
    [[nodiscard]] static bool readBool(const simdjson::dom::element &element, bool &out, Error &error);
    [[nodiscard]] static bool readInt32(const simdjson::dom::element &element, qint32 &out, Error &error);
    [[nodiscard]] static bool readInt64(const simdjson::dom::element &element, qint64 &out, Error &error);
    [[nodiscard]] static bool readDouble(const simdjson::dom::element &element, double &out, Error &error);
    [[nodiscard]] static bool readString(const simdjson::dom::element &element, QString &out, Error &error);
    [[nodiscard]] static bool readDateTime(const simdjson::dom::element &element, QDateTime &out, Error &error);
    [[nodiscard]] static bool readVersion(const simdjson::dom::element &element, Models::Version &out, Error &error);
    [[nodiscard]] static bool readIntegerInRange(const simdjson::dom::element &element, qint64 min, qint64 max,
                                                 qint64 &out, Error &error);

    [[nodiscard]] static QString kindName(const simdjson::dom::element &element);
    [[nodiscard]] static QString expected(const char *what, const simdjson::dom::element &element);
};

} // namespace Tavrel::Shared::Json
