#pragma once

// Internal to the JSON layer's sources: how every document is parsed.

#include "Shared/Json/Input.h"

#include <QByteArrayView>
#include <QString>

#include <simdjson.h>

namespace Tavrel::Shared::Json {

class Parser
{
public:
    // One more than the deepest nesting we accept: the parser counts a container's contents as a level.
    static constexpr size_t ParserDepth = 65;

    [[nodiscard]] static QByteArrayView withoutByteOrderMark(QByteArrayView json);
    // Sets up a parser with our depth limit.
    [[nodiscard]] static bool prepare(simdjson::dom::parser &parser, size_t capacity);
    // Parses into the parser's document; on failure gives the message, else an empty text. `roomAfter` is how
    // many bytes of the input's own allocation follow it.
    [[nodiscard]] static QString parse(simdjson::dom::parser &parser, QByteArrayView json, qsizetype roomAfter,
                                       simdjson::dom::element &root);
};

} // namespace Tavrel::Shared::Json
