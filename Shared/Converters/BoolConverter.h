#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

namespace Tavrel::Shared::Converters {

// The server writes its flags as true/false, as 0/1 or as text. Read: text is true exactly when it is "1" or
// "true" in any case; a number is true when it is a non-zero integer (a fraction or more than 64 bits fails);
// a JSON boolean is itself; null, objects and arrays fail. Written as the string "1" or "0".
class BoolConverter
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, bool &out, Json::Error &error);
    static void write(Json::Writer &writer, bool value);
};

} // namespace Tavrel::Shared::Converters
