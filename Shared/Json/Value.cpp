#include "Shared/Json/Value.h"

#include "Shared/Json/ValueAccess.h"

#include <QStringDecoder>

#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Tavrel::Shared::Json {

using simdjson::dom::element_type;

namespace {

// Copies the ASCII bytes of in[from, to) that come before the first byte of a multi-byte sequence; gives where
// it stopped.
qsizetype copyAscii(const char *in, qsizetype from, qsizetype to, char16_t *out)
{
    for (; from < to; ++from) {
        const uchar c = uchar(in[from]);
        if (c >= 0x80)
            return from;
        out[from] = c;
    }
    return to;
}

#if defined(__SSE2__)
// Sixteen bytes at `at` widened, unless one of them starts a multi-byte sequence: then the ASCII before it is copied
// and its place given; -1 otherwise.
inline qsizetype widenBlock(const char *in, qsizetype at, char16_t *out)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
    if (const int high = _mm_movemask_epi8(bytes))
        return copyAscii(in, at, at + std::countr_zero(unsigned(high)), out);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at + 8), _mm_unpackhi_epi8(bytes, zero));
    return -1;
}

// Eight bytes at `at` widened, unless one of them starts a multi-byte sequence; whether they were.
inline bool widenEight(const char *in, qsizetype at, char16_t *out)
{
    quint64 word = 0;
    std::memcpy(&word, in + at, sizeof(word));
    if (word & 0x8080808080808080ull)
        return false;
    const __m128i bytes = _mm_cvtsi64_si128(qint64(word));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    return true;
}

// The blocks after `from` and, for the few bytes left, one last block that overlaps what is done already (two
// blocks of eight for a text of eight to fifteen bytes).
qsizetype widenTail(const char *in, qsizetype from, qsizetype size, char16_t *out)
{
    for (; from + 16 <= size; from += 16) {
        if (const qsizetype stop = widenBlock(in, from, out); stop >= 0)
            return stop;
    }
    if (from == size)
        return size;
    if (size >= 16) {
        const qsizetype stop = widenBlock(in, size - 16, out);
        return stop >= 0 ? stop : size;
    }
    if (from == 0 && size >= 8 && widenEight(in, 0, out) && widenEight(in, size - 8, out))
        return size;
    return copyAscii(in, from, size, out);
}

#if defined(__GNUC__)
// Thirty-two bytes at a time where the processor has AVX2: the strings of a large reply are most of its bytes.
// The last few are done here too, in the same instructions: the older ones that the rest of the program is built
// with run slowly after wide registers were used until these are cleared, which the compiler does on return but
// not on a jump to another function. `size` is at least 16.
__attribute__((target("avx2"))) qsizetype widenWide(const char *in, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        if (const int high = _mm256_movemask_epi8(bytes))
            return copyAscii(in, i, i + std::countr_zero(unsigned(high)), out);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
    }
    if (i + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        if (const int high = _mm_movemask_epi8(bytes))
            return copyAscii(in, i, i + std::countr_zero(unsigned(high)), out);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), _mm256_cvtepu8_epi16(bytes));
        i += 16;
    }
    if (i == size)
        return size;
    // One block that ends with the text; the bytes before `i` in it are known to be ASCII.
    const qsizetype at = size - 16;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
    if (const unsigned high = unsigned(_mm_movemask_epi8(bytes)) >> (i - at))
        return copyAscii(in, i, i + std::countr_zero(high), out);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + at), _mm256_cvtepu8_epi16(bytes));
    return size;
}

bool detectWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool hasWide = detectWide();
#endif
#endif

// Widens the ASCII start of `in` into `out` and gives how many bytes it took: all of them, or up to the first
// byte of a multi-byte sequence.
qsizetype widenAscii(const char *in, qsizetype size, char16_t *out)
{
#if defined(__SSE2__)
#if defined(__GNUC__)
    if (hasWide && size >= 16)
        return widenWide(in, size, out);
#endif
    return widenTail(in, 0, size, out);
#else
    return copyAscii(in, 0, size, out);
#endif
}

bool isContinuation(char c)
{
    return (uchar(c) & 0xC0) == 0x80;
}

// Decodes the well-formed UTF-8 of in[from, size) into `out` (each ASCII run widened in one go); gives where it
// stopped reading and writing: at the end, or at the first byte that does not start a well-formed sequence.
std::pair<qsizetype, qsizetype> decodeWellFormed(const char *in, qsizetype from, qsizetype size, char16_t *out,
                                                 qsizetype written)
{
    while (from < size) {
        const uchar lead = uchar(in[from]);
        if (lead < 0x80) {
            const qsizetype run = widenAscii(in + from, size - from, out + written);
            from += run;
            written += run;
            continue;
        }
        if (lead >= 0xC2 && lead < 0xE0 && from + 1 < size && isContinuation(in[from + 1])) {
            out[written++] = char16_t(((lead & 0x1F) << 6) | (uchar(in[from + 1]) & 0x3F));
            from += 2;
            continue;
        }
        if (lead >= 0xE0 && lead < 0xF0 && from + 2 < size && isContinuation(in[from + 1])
            && isContinuation(in[from + 2])) {
            const char32_t code = char32_t(((lead & 0x0F) << 12) | ((uchar(in[from + 1]) & 0x3F) << 6)
                                           | (uchar(in[from + 2]) & 0x3F));
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
                out[written++] = char16_t(code);
                from += 3;
                continue;
            }
        } else if (lead >= 0xF0 && lead < 0xF5 && from + 3 < size && isContinuation(in[from + 1])
                   && isContinuation(in[from + 2]) && isContinuation(in[from + 3])) {
            const char32_t code = char32_t(((lead & 0x07) << 18) | ((uchar(in[from + 1]) & 0x3F) << 12)
                                           | ((uchar(in[from + 2]) & 0x3F) << 6) | (uchar(in[from + 3]) & 0x3F));
            if (code >= 0x10000 && code <= 0x10FFFF) {
                out[written++] = QChar::highSurrogate(code);
                out[written++] = QChar::lowSurrogate(code);
                from += 4;
                continue;
            }
        }
        break;
    }
    return {from, written};
}

} // namespace

qsizetype Detail::decodeUtf8(QByteArrayView utf8, char16_t *out)
{
    const qsizetype size = utf8.size();
    // Every string of every reply passes here, most of them plain ASCII: a widening copy rather than Qt's general
    // decoder.
    const qsizetype ascii = widenAscii(utf8.data(), size, out);
    if (ascii == size)
        return size;
    // A U+FEFF anywhere is kept as a character (QString::fromUtf8 would take one at the start for a byte-order
    // mark and drop it).
    auto [read, written] = decodeWellFormed(utf8.data(), ascii, size, out, ascii);
    if (read < size) {
        // Bytes that are not UTF-8 (the parser lets none through): Qt's decoder gives its replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QChar *end = decoder.appendToBuffer(reinterpret_cast<QChar *>(out + written), utf8.sliced(read));
        written = end - reinterpret_cast<const QChar *>(out);
    }
    return written;
}

QString fromUtf8(QByteArrayView utf8)
{
    const qsizetype size = utf8.size();
    if (size == 0)
        return QString::fromUtf8(QByteArrayView("", 0));
    // One allocation: a UTF-8 text never has more UTF-16 units than bytes.
    QString text(size, Qt::Uninitialized);
    const qsizetype written = Detail::decodeUtf8(utf8, reinterpret_cast<char16_t *>(text.data()));
    if (written < size)
        text.truncate(written);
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
