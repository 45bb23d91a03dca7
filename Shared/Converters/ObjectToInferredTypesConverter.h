#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <QVariant>

namespace Tavrel::Shared::Converters {

// Values of the settings files, whose type is not declared anywhere: the JSON decides.
// Read, by the kind of value:
// - a string: a QDateTime when it is an ISO 8601 date or date-time (see Json::IsoDateTime), else a QString;
// - an integer: int when it fits 32 bits, qint64 when it fits 64, else double; any number with a fraction or
//   an exponent is a double;
// - true and false: bool;
// - an object or an array: a Json::AnyValue holding a copy;
// - null: no value (an invalid QVariant).
// Write by the QVariant's type: bool, the integer types (enumerations included) and double as numbers, QDateTime
// (and QDate) as ISO 8601 text, QString as text, AnyValue as its JSON, an invalid QVariant as null. Any other
// type fails the write. So a bool, an int and a text read back as the same type; a double without fraction
// reads back as an int.
class ObjectToInferredTypesConverter
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, QVariant &out, Json::Error &error);
    static void write(Json::Writer &writer, const QVariant &value);
    [[nodiscard]] static bool isNull(const QVariant &value) { return !value.isValid(); }
};

} // namespace Tavrel::Shared::Converters
