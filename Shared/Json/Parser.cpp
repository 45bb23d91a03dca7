#include "Shared/Json/Parser.h"

#include <sys/mman.h>

#include <cstdint>

static_assert(Tavrel::Shared::Json::InputPadding >= simdjson::SIMDJSON_PADDING);

namespace Tavrel::Shared::Json {

namespace {

// A large document's parser is fresh memory, met page by page as the parse fills it: thousands of page faults
// for a library reply. Asked for huge pages, the kernel faults its buffers in two-megabyte steps instead. Only
// buffers above 32 MB are advised, which the allocator with its usual settings always maps on their own, and only
// whole huge pages inside each: the advice reaches nothing else.
void preferHugePages(const void *buffer, size_t bytes)
{
    constexpr size_t ownMapping = size_t(32) << 20;
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (bytes <= ownMapping)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t from = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = (start + bytes) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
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
    if (parser.allocate(capacity, ParserDepth) != simdjson::SUCCESS)
        return false;
    // The document's buffers are otherwise made by the first parse; made now, they can be advised.
    if (capacity * sizeof(uint64_t) <= (size_t(32) << 20))
        return true;
    if (parser.doc.allocate(capacity) != simdjson::SUCCESS)
        return false;
    // Lower bounds of the parser's sizes for its tape, its copies of the strings and its structural indexes.
    preferHugePages(parser.doc.tape.get(), capacity * sizeof(uint64_t));
    preferHugePages(parser.doc.string_buf.get(), capacity / 3 * 5);
    preferHugePages(parser.implementation->structural_indexes.get(), capacity * sizeof(uint32_t));
    return true;
}

QString Parser::parse(simdjson::dom::parser &parser, QByteArrayView json, qsizetype roomAfter,
                      simdjson::dom::element &root)
{
    json = withoutByteOrderMark(json);
    const char *data = json.data() ? json.data() : "";
    const size_t size = size_t(json.size());
    // The parser's wide loads read up to SIMDJSON_PADDING bytes past the end (what they find there does not
    // change the result). Where the input's own allocation holds them, it is parsed where it lies; otherwise the
    // parser copies it into a padded buffer first (which it keeps for reuse), a copy of tens of megabytes for a
    // library reply.
    const bool copy = size == 0 || roomAfter < qsizetype(simdjson::SIMDJSON_PADDING);
    const auto error = parser.parse(data, size, copy).get(root);
    if (error == simdjson::SUCCESS)
        return QString();
    if (error == simdjson::DEPTH_ERROR)
        return QStringLiteral("invalid JSON: nested deeper than 64 levels");
    return QStringLiteral("invalid JSON: ") + QString::fromUtf8(simdjson::error_message(error));
}

} // namespace Tavrel::Shared::Json
