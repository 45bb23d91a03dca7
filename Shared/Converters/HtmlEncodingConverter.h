#pragma once

#include "Shared/Json/Error.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <QString>
#include <QStringView>

namespace Tavrel::Shared::Converters {

// The server's name and message of the day arrive HTML-encoded. Read: the text with its character references
// replaced: every named reference of HTML 4.01 plus &apos; (names are case-sensitive), decimal (&#233;) and
// hexadecimal (&#xE9;) references. A reference that is not recognised, a numeric one beyond U+10FFFF or in the
// surrogate range, or one without its ';' stays as written. Null leaves the member null; other tokens fail.
//
// Only reads: a record with such a member cannot be written (the field table refuses it).
class HtmlEncodingConverter
{
public:
    [[nodiscard]] static bool read(const Json::Value &value, QString &out, Json::Error &error);
    static void write(Json::Writer &writer, const QString &value) = delete;

    [[nodiscard]] static QString decode(QStringView text);
};

} // namespace Tavrel::Shared::Converters
