#include "Shared/Json/Parser.h"

#include <cstdint>

namespace Tavrel::Shared::Json {

namespace {

// The parser reads a little past a document's end (what it finds there does not change the result), so the input
// must be followed by SIMDJSON_PADDING bytes that can be read. Memory is mapped in whole pages of 4 KiB or more:
// when those bytes lie in the page of the document's last byte, they can be read wherever the document is held,
// and it need not be copied into a padded buffer first (a library reply is tens of megabytes).
bool paddingReadable(const char *data, size_t size)
{
    constexpr std::uintptr_t page = 4096;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(data) + size - 1;
    return last % page + simdjson::SIMDJSON_PADDING < page;
}

} // namespace

QByteArrayView Parser::withoutByteOrderMark(QByteArrayView json)
{
    if (json.size() >= 3 && json[0] == '\xEF' && json[1] == '\xBB' && json[2] == '\xBF')
        return json.sliced(3);
    return json;
}

bool Parser::prepare(simdjson::dom::parser &parser, size_t capacity)
{
    return parser.allocate(capacity, ParserDepth) == simdjson::SUCCESS;
}

QString Parser::parse(simdjson::dom::parser &parser, QByteArrayView json, simdjson::dom::element &root)
{
    json = withoutByteOrderMark(json);
    const char *data = json.data() ? json.data() : "";
    const size_t size = size_t(json.size());
    // Otherwise the parser copies the input into a padded buffer (which it keeps for reuse).
    const bool copy = size == 0 || !paddingReadable(data, size);
    const auto error = parser.parse(data, size, copy).get(root);
    if (error == simdjson::SUCCESS)
        return QString();
    if (error == simdjson::DEPTH_ERROR)
        return QStringLiteral("invalid JSON: nested deeper than 64 levels");
    return QStringLiteral("invalid JSON: ") + QString::fromUtf8(simdjson::error_message(error));
}

} // namespace Tavrel::Shared::Json
