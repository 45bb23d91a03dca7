#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"
#include "Shared/Models/Version.h"

#include <QStringView>

#include <optional>

namespace Tavrel::Shared::Converters {

// Version texts as servers and the update service send them, suffixes and all. The version is the leading run
// of dot-separated decimal numbers after an optional "v" ("0.9.81-rc1" is 0.9.81: a suffix never lends its
// digits). Of that run:
// - five dots or more (six numbers or more) is no version: the member is left empty and the read goes on;
// - two to four numbers, each at most 2147483647, is the version;
// - anything else fails the read: no number, one number ("1", "1..2"), five numbers ("1.2.3.4.5").
// Null leaves the member empty; a token that is not text fails. Written as the text of the version.
class VersionConverter
{
public:
    enum class Outcome {
        Version,
        NoVersion,
        Invalid,
    };

    [[nodiscard]] static bool read(const Json::Value &value, std::optional<Models::Version> &out, Json::Error &error);
    static void write(Json::Writer &writer, const std::optional<Models::Version> &value);

    // The rule above on a text; `version` is set for Outcome::Version.
    [[nodiscard]] static Outcome interpret(QStringView text, Models::Version &version);
};

} // namespace Tavrel::Shared::Converters
