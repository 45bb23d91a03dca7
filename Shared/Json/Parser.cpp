#include "Shared/Json/Parser.h"

namespace Tavrel::Shared::Json {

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
    // The input has no padding for the parser's wide loads, so it copies it (into a buffer it keeps for reuse).
    const auto error = parser.parse(json.data() ? json.data() : "", size_t(json.size()), true).get(root);
    if (error == simdjson::SUCCESS)
        return QString();
    if (error == simdjson::DEPTH_ERROR)
        return QStringLiteral("invalid JSON: nested deeper than 64 levels");
    return QStringLiteral("invalid JSON: ") + QString::fromUtf8(simdjson::error_message(error));
}

} // namespace Tavrel::Shared::Json
