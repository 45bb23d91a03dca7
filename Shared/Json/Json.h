#pragma once

// The JSON layer's entry points. Every document of the core goes through them with one set of rules:
// - reading: member names match without regard to case; numbers are also accepted from strings; unknown
//   members are skipped; a member given twice takes the later value; a value of the wrong kind fails the whole
//   read with a message that names the member's path; comments, trailing commas, invalid UTF-8 and nesting
//   deeper than 64 levels fail; a UTF-8 byte-order mark at the start is skipped;
// - writing: members in declared order, nulls written unless a member omits them, compact or indented by two
//   blanks, every character outside printable ASCII and the HTML-sensitive ones escaped, UTF-8 without a
//   byte-order mark.
// A type has a JSON form when it declares a field table (see Fields) or is one of the types of Codec.h; any
// other type does not compile.

#include "Shared/Json/Codec.h"
#include "Shared/Json/Document.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/Fields.h"
#include "Shared/Json/Input.h"
#include "Shared/Json/Result.h"
#include "Shared/Json/Subtypes.h"
#include "Shared/Json/Value.h"
#include "Shared/Json/Writer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariantMap>

#include <concepts>

namespace Tavrel::Shared::Json {

namespace Detail {
using RootReader = bool (*)(void *context, const Value &root, Error &error);
// Parses with this thread's reusable parser and hands the root to `reader`; gives the parse error's or the
// reader's message, or an empty text.
[[nodiscard]] QString parseAndRead(Input json, RootReader reader, void *context);
void logWriteFailure(const QString &message);
} // namespace Detail

// Reads a value of T from an element of a parsed document.
template<typename T>
[[nodiscard]] Result<T> read(const Value &root)
{
    if constexpr (Codec<T>::nullable) {
        if (root.isNull())
            return Result<T>::fromNull();
    }
    T value{};
    Error error;
    if (!Codec<T>::read(root, value, error))
        return Result<T>::fromError(error.text());
    return Result<T>::fromValue(std::move(value));
}

namespace Detail {

template<typename T>
[[nodiscard]] Result<T> readDocument(Input json)
{
    std::optional<Result<T>> result;
    const QString error = parseAndRead(
        json,
        [](void *context, const Value &root, Error &) {
            static_cast<std::optional<Result<T>> *>(context)->emplace(read<T>(root));
            return true;
        },
        &result);
    if (!error.isEmpty())
        return Result<T>::fromError(error);
    return std::move(*result);
}

template<Record T>
[[nodiscard]] QString readDocumentInto(Input json, T &record)
{
    return parseAndRead(
        json,
        [](void *context, const Value &root, Error &error) {
            return T::jsonFields().readObject(*static_cast<T *>(context), root, error);
        },
        &record);
}

} // namespace Detail

// Reads a whole document as T. Nothing partly read comes back: a value, an error, or (for the literal null
// where T can be empty) neither. A QByteArray with InputPadding bytes of room left after its end is parsed where
// it lies, without a copy.
template<typename T>
[[nodiscard]] Result<T> read(QByteArrayView json)
{
    return Detail::readDocument<T>(Detail::input(json));
}

template<typename T, std::same_as<QByteArray> Bytes>
[[nodiscard]] Result<T> read(const Bytes &json)
{
    return Detail::readDocument<T>(Detail::input(json));
}

// Fills an existing record (one that cannot be copied or moved, such as a QObject) from a document that holds
// a JSON object; members the document lacks keep their values. Gives the error text, or an empty one.
template<Record T>
[[nodiscard]] QString readInto(QByteArrayView json, T &record)
{
    return Detail::readDocumentInto(Detail::input(json), record);
}

template<Record T, std::same_as<QByteArray> Bytes>
[[nodiscard]] QString readInto(const Bytes &json, T &record)
{
    return Detail::readDocumentInto(Detail::input(json), record);
}

template<typename T>
[[nodiscard]] Result<QByteArray> tryWrite(const T &value, bool indented = false)
{
    Writer writer(indented);
    Codec<T>::write(writer, value);
    if (writer.failed())
        return Result<QByteArray>::fromError(writer.error());
    return Result<QByteArray>::fromValue(writer.take());
}

// The JSON text of a value; empty (and logged) in the rare case that it has none: a NaN, nesting beyond 64
// levels, a member whose converter only reads, a polymorphic value of an unlisted type.
template<typename T>
[[nodiscard]] QByteArray write(const T &value, bool indented = false)
{
    Result<QByteArray> result = tryWrite(value, indented);
    if (!result.ok()) {
        Detail::logWriteFailure(result.error());
        return QByteArray();
    }
    return result.take();
}

// A settings file: one JSON object of named values, each read by ObjectToInferredTypesConverter (texts,
// date-times, 32-bit and 64-bit integers, doubles, booleans; objects and arrays as AnyValue). A member holding
// null is kept as an invalid QVariant; a document that is null gives an empty map.
[[nodiscard]] Result<QVariantMap> readSettings(QByteArrayView json);
// Writes the values indented, in key order; a value of a type the converter cannot write fails the call.
[[nodiscard]] Result<QByteArray> writeSettings(const QVariantMap &values);

} // namespace Tavrel::Shared::Json
