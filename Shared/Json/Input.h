#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <concepts>

namespace Tavrel::Shared::Json {

// The room a document's bytes may keep after their end, in their own allocation, to be parsed where they lie:
// the parser's wide loads read that far past the end. Bytes without it are copied into a padded buffer first.
// Whoever reads a large document into memory (an HTTP body, say) reserves it.
inline constexpr qsizetype InputPadding = 64;

namespace Detail {

// Bytes to parse and how many bytes of their allocation follow them.
struct Input
{
    QByteArrayView bytes;
    qsizetype roomAfter = 0;
};

inline Input input(QByteArrayView json)
{
    return {json, 0};
}

// Only what lies after the bytes in their own block counts; a raw or shared view of other memory has none.
template<std::same_as<QByteArray> Bytes>
Input input(const Bytes &json)
{
    return {QByteArrayView(json), const_cast<QByteArray &>(json).data_ptr().freeSpaceAtEnd()};
}

} // namespace Detail

} // namespace Tavrel::Shared::Json
