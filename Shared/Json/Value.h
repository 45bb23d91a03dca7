#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace Tavrel::Shared::Json {

class ValueAccess;
struct Member;

// UTF-8 text of a JSON string as a QString. Unlike QString::fromUtf8 it keeps a leading U+FEFF (which Qt takes
// for a byte-order mark and drops), and it gives an empty, not a null, QString for empty text.
[[nodiscard]] QString fromUtf8(QByteArrayView utf8);

// A view of one element of a parsed document. It is valid while the document that it came from lives and is
// not parsed over; copy out what must outlive it (toString(), toJson(), AnyValue).
//
// The parser's element type stays inside the JSON layer's sources: record headers include this file and need
// no parser headers.
class Value
{
public:
    enum class Type : unsigned char {
        Null,
        Bool,
        // An integer within the signed 64-bit range.
        Integer,
        // An integer above the signed 64-bit range that fits 64 unsigned bits.
        Unsigned,
        // Every other number: with a fraction, an exponent, or an integer too large for 64 bits.
        Double,
        String,
        Array,
        Object,
    };

    [[nodiscard]] Type type() const;
    [[nodiscard]] bool isNull() const { return type() == Type::Null; }
    [[nodiscard]] bool isBool() const { return type() == Type::Bool; }
    [[nodiscard]] bool isNumber() const;
    [[nodiscard]] bool isString() const { return type() == Type::String; }
    [[nodiscard]] bool isArray() const { return type() == Type::Array; }
    [[nodiscard]] bool isObject() const { return type() == Type::Object; }

    // Each of these expects the matching type; on another type it gives the zero value.
    [[nodiscard]] bool toBool() const;
    [[nodiscard]] qint64 toInt64() const;
    [[nodiscard]] quint64 toUInt64() const;
    [[nodiscard]] double toDouble() const;
    [[nodiscard]] QByteArrayView utf8() const;
    // A string's text; the empty string gives an empty, not a null, QString.
    [[nodiscard]] QString toString() const;

    // Number of elements of an array or members of an object.
    [[nodiscard]] qsizetype size() const;

    // The value as compact JSON text: an independent copy.
    [[nodiscard]] QByteArray toJson() const;

    // "a string", "an object", ...: for error messages.
    [[nodiscard]] QString kindName() const;

    class ArrayIterator
    {
    public:
        Value operator*() const;
        ArrayIterator &operator++();
        bool operator==(const ArrayIterator &other) const;

    private:
        friend class ValueAccess;
        alignas(8) std::byte m_raw[16];
    };

    class ObjectIterator
    {
    public:
        Member operator*() const;
        ObjectIterator &operator++();
        bool operator==(const ObjectIterator &other) const;

    private:
        friend class ValueAccess;
        alignas(8) std::byte m_raw[16];
    };

    template<typename Iterator>
    struct Range
    {
        Iterator first;
        Iterator last;
        Iterator begin() const { return first; }
        Iterator end() const { return last; }
    };

    // Elements of an array; an empty range for anything else.
    [[nodiscard]] Range<ArrayIterator> elements() const;
    // Members of an object in input order; an empty range for anything else.
    [[nodiscard]] Range<ObjectIterator> members() const;

private:
    friend class ValueAccess;
    Value() = default;
    alignas(8) std::byte m_raw[16];
};

// One member of a parsed object: its name as UTF-8 (escapes resolved) and its value.
struct Member
{
    QByteArrayView key;
    Value value;
};

} // namespace Tavrel::Shared::Json
