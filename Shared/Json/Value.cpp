#include "Shared/Json/Value.h"

#include "Shared/Json/ValueAccess.h"

#include <QStringDecoder>

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tavrel::Shared::Json {

using simdjson::dom::element_type;

namespace {

// Widens the ASCII start of `in` into `out` and gives how many bytes it took: all of them, or up to the first
// byte of a multi-byte sequence.
qsizetype widenAscii(const char *in, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        if (const int high = _mm_movemask_epi8(bytes)) {
            const int ascii = std::countr_zero(unsigned(high));
            for (int k = 0; k < ascii; ++k)
                out[i + k] = char16_t(uchar(in[i + k]));
            return i + ascii;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < size; ++i) {
        const uchar c = uchar(in[i]);
        if (c >= 0x80)
            return i;
        out[i] = c;
    }
    return size;
}

} // namespace

QString fromUtf8(QByteArrayView utf8)
{
    const qsizetype size = utf8.size();
    if (size == 0)
        return QString::fromUtf8(QByteArrayView("", 0));
    // Every string of every reply passes here, most of them plain ASCII: one allocation of the final size and a
    // widening copy, rather than Qt's general decoder. A UTF-8 text never has more UTF-16 units than bytes.
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const qsizetype ascii = widenAscii(utf8.data(), size, out);
    if (ascii == size)
        return text;
    // The parser has checked the UTF-8 already. The decoder keeps a U+FEFF where the rest starts, which
    // QString::fromUtf8 would take for a byte-order mark and drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out + ascii), utf8.sliced(ascii));
    text.truncate(end - reinterpret_cast<const QChar *>(out));
    return text;
}

Value::Type Value::type() const
{
    switch (ValueAccess::element(*this).type()) {
    case element_type::NULL_VALUE:
        return Type::Null;
    case element_type::BOOL:
        return Type::Bool;
    case element_type::INT64:
        return Type::Integer;
    case element_type::UINT64:
        return Type::Unsigned;
    case element_type::DOUBLE:
        return Type::Double;
    case element_type::STRING:
        return Type::String;
    case element_type::ARRAY:
        return Type::Array;
    case element_type::OBJECT:
        return Type::Object;
    }
    return Type::Null;
}

bool Value::isNumber() const
{
    const auto t = type();
    return t == Type::Integer || t == Type::Unsigned || t == Type::Double;
}

bool Value::toBool() const
{
    bool value = false;
    return ValueAccess::element(*this).get_bool().get(value) == simdjson::SUCCESS && value;
}

qint64 Value::toInt64() const
{
    int64_t value = 0;
    return ValueAccess::element(*this).get_int64().get(value) == simdjson::SUCCESS ? value : 0;
}

quint64 Value::toUInt64() const
{
    uint64_t value = 0;
    return ValueAccess::element(*this).get_uint64().get(value) == simdjson::SUCCESS ? value : 0;
}

double Value::toDouble() const
{
    double value = 0;
    return ValueAccess::element(*this).get_double().get(value) == simdjson::SUCCESS ? value : 0;
}

QByteArrayView Value::utf8() const
{
    std::string_view text;
    if (ValueAccess::element(*this).get_string().get(text) != simdjson::SUCCESS)
        return {};
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

QString Value::toString() const
{
    return fromUtf8(utf8());
}

qsizetype Value::size() const
{
    const auto element = ValueAccess::element(*this);
    if (element.is_array())
        return qsizetype(simdjson::dom::array(element).size());
    if (element.is_object())
        return qsizetype(simdjson::dom::object(element).size());
    return 0;
}

QByteArray Value::toJson() const
{
    const std::string text = simdjson::minify(ValueAccess::element(*this));
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString Value::kindName() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return QStringLiteral("a boolean");
    case Type::Integer:
    case Type::Unsigned:
    case Type::Double:
        return QStringLiteral("a number");
    case Type::String:
        return QStringLiteral("a string");
    case Type::Array:
        return QStringLiteral("an array");
    case Type::Object:
        return QStringLiteral("an object");
    }
    return QString();
}

Value Value::ArrayIterator::operator*() const
{
    return ValueAccess::make(*ValueAccess::arrayIterator(*this));
}

Value::ArrayIterator &Value::ArrayIterator::operator++()
{
    auto it = ValueAccess::arrayIterator(*this);
    ++it;
    *this = ValueAccess::make(it);
    return *this;
}

bool Value::ArrayIterator::operator==(const ArrayIterator &other) const
{
    return ValueAccess::arrayIterator(*this) == ValueAccess::arrayIterator(other);
}

Member Value::ObjectIterator::operator*() const
{
    const auto it = ValueAccess::objectIterator(*this);
    const std::string_view key = it.key();
    return Member{QByteArrayView(key.data(), qsizetype(key.size())), ValueAccess::make(it.value())};
}

Value::ObjectIterator &Value::ObjectIterator::operator++()
{
    auto it = ValueAccess::objectIterator(*this);
    ++it;
    *this = ValueAccess::make(it);
    return *this;
}

bool Value::ObjectIterator::operator==(const ObjectIterator &other) const
{
    return ValueAccess::objectIterator(*this) == ValueAccess::objectIterator(other);
}

Value::Range<Value::ArrayIterator> Value::elements() const
{
    simdjson::dom::array array;
    if (ValueAccess::element(*this).get_array().get(array) != simdjson::SUCCESS) {
        // Two default iterators compare equal without touching a document.
        const simdjson::dom::array::iterator none;
        return {ValueAccess::make(none), ValueAccess::make(none)};
    }
    return {ValueAccess::make(array.begin()), ValueAccess::make(array.end())};
}

Value::Range<Value::ObjectIterator> Value::members() const
{
    simdjson::dom::object object;
    if (ValueAccess::element(*this).get_object().get(object) != simdjson::SUCCESS) {
        const simdjson::dom::object::iterator none;
        return {ValueAccess::make(none), ValueAccess::make(none)};
    }
    return {ValueAccess::make(object.begin()), ValueAccess::make(object.end())};
}

} // namespace Tavrel::Shared::Json
