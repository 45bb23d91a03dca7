#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

namespace Tavrel::Shared::Converters {

// An archive's "isnew" flag: a JSON boolean on current servers, text ("none", "block", "true") or null on
// older ones. Read: null is false, a boolean is itself, the text "block" or "true" in any case is true and any
// other text false; numbers and everything else fail. Written as a JSON boolean.
class ArchiveNewConverter
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, bool &out, Json::Error &error);
    static void write(Json::Writer &writer, bool value);
};

} // namespace Tavrel::Shared::Converters
