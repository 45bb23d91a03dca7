/*
 * Builds JSON text by appending to one byte buffer, while a depth counter and a flag per depth
 * decide where commas and line breaks go. Callers open a container, give a name before the value
 * of an object member, and close in matching order; the pairing is not checked here. A value
 * writer first tests the error state, then lets beforeValue() place the separator, then appends
 * its text. Parsed values and stored JSON text are walked recursively through these same calls, so
 * they get the same escaping and depth limit. take() hands over the buffer, or an empty one after
 * an error.
 */
#include "Shared/Json/Writer.h"

#include "Shared/Json/Value.h"
#include "Shared/Json/ValueAccess.h"

#include <charconv>
#include <cmath>

namespace Tavrel::Shared::Json {

namespace {

// 1 where an ASCII character must be written as an escape.
constexpr std::array<bool, 128> escapeTable = [] {
    std::array<bool, 128> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    // DEL (0x7f) is listed by hand because it is a control character outside the range that the
    // loop above covers.
    for (const char c : {'"', '\\', '<', '>', '&', '\'', '+', '`', '\x7f'})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

constexpr char hexDigits[] = "0123456789ABCDEF";

void appendUnicodeEscape(QByteArray &out, char16_t unit)
{
    const char escape[6] = {'\\', 'u', hexDigits[(unit >> 12) & 0xf], hexDigits[(unit >> 8) & 0xf],
                            hexDigits[(unit >> 4) & 0xf], hexDigits[unit & 0xf]};
    out.append(escape, 6);
}

void appendEscaped(QByteArray &out, char16_t unit)
{
    switch (unit) {
    case u'\\':
        out.append("\\\\", 2);
        return;
    case u'\n':
        out.append("\\n", 2);
        return;
    case u'\r':
        out.append("\\r", 2);
        return;
    case u'\t':
        out.append("\\t", 2);
        return;
    case u'\b':
        out.append("\\b", 2);
        return;
    case u'\f':
        out.append("\\f", 2);
        return;
    default:
        appendUnicodeEscape(out, unit);
    }
}

} // namespace

Writer::Writer(bool indented)
    : m_indented(indented)
{
}

void Writer::appendQuoted(QByteArray &out, QStringView text)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    // A lower bound: one byte per unit plus the two quotes. Escapes take two to six bytes, so the
    // array may still grow.
    out.reserve(out.size() + size + 2);
    out.append('"');
    qsizetype i = 0;
    while (i < size) {
        // Copy the run of characters that need no escape in one go.
        qsizetype run = i;
        // The comparison with 128 has to come first, since the table has 128 entries and a larger
        // unit would index past its end.
        while (run < size && data[run] < 128 && !escapeTable[data[run]])
            ++run;
        if (run > i) {
            const qsizetype start = out.size();
            out.resize(start + (run - i));
            char *dest = out.data() + start;
            for (qsizetype k = i; k < run; ++k)
                *dest++ = static_cast<char>(data[k]);
            i = run;
            if (i == size)
                break;
        }
        const char16_t unit = data[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            appendUnicodeEscape(out, unit);
            appendUnicodeEscape(out, data[i + 1]);
            i += 2;
            continue;
        }
        // A lone surrogate has no UTF-8 form; readers would reject it.
        appendEscaped(out, QChar::isSurrogate(unit) ? u'\xfffd' : unit);
        ++i;
    }
    out.append('"');
}

QByteArray Writer::encodeName(QByteArrayView utf8Name)
{
    QByteArray out;
    appendQuoted(out, QString::fromUtf8(utf8Name));
    return out;
}

void Writer::newLine(int depth)
{
    m_out.append('\n');
    m_out.append(QByteArray(depth * 2, ' '));
}

// Places what must stand before a name or a value. For {"a":1,"b":2}, the name "a" marks depth 1
// as filled, the 1 only clears m_afterName, and the name "b" finds the mark and puts the comma.
void Writer::beforeValue()
{
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    // A top-level value has no container around it, so it gets neither comma nor line break.
    if (m_depth == 0)
        return;
    if (m_hasItems[m_depth])
        m_out.append(',');
    m_hasItems[m_depth] = true;
    if (m_indented)
        newLine(m_depth);
}

void Writer::open(char bracket)
{
    if (failed())
        return;
    // Tested before the depth grows, so m_depth stays at 64 or less and remains a valid index into
    // m_hasItems.
    if (m_depth >= MaxDepth) {
        fail(QStringLiteral("the value is nested deeper than %1 levels").arg(MaxDepth));
        return;
    }
    beforeValue();
    m_out.append(bracket);
    ++m_depth;
    // The slot may still be set from an earlier container at this depth; without the reset, the
    // second inner array of [[1],[2]] would start with a comma.
    m_hasItems[m_depth] = false;
}

void Writer::close(char bracket)
{
    if (failed() || m_depth == 0)
        return;
    // The closing bracket lines up with the line that opened the container. An empty container
    // skips the break and stays on one line, as {} or [].
    if (m_indented && m_hasItems[m_depth])
        newLine(m_depth - 1);
    --m_depth;
    m_out.append(bracket);
}

void Writer::beginObject()
{
    open('{');
}

void Writer::endObject()
{
    close('}');
}

void Writer::beginArray()
{
    open('[');
}

void Writer::endArray()
{
    close(']');
}

void Writer::name(QByteArrayView encodedName)
{
    if (failed())
        return;
    beforeValue();
    // Copied as it is, so a name without quotes or with raw special characters would break the
    // output.
    m_out.append(encodedName.data(), encodedName.size());
    if (m_indented)
        m_out.append(": ", 2);
    else
        m_out.append(':');
    m_afterName = true;
}

void Writer::key(QStringView key)
{
    if (failed())
        return;
    beforeValue();
    appendQuoted(m_out, key);
    if (m_indented)
        m_out.append(": ", 2);
    else
        m_out.append(':');
    m_afterName = true;
}

void Writer::writeNull()
{
    if (failed())
        return;
    beforeValue();
    m_out.append("null", 4);
}

void Writer::writeBool(bool value)
{
    if (failed())
        return;
    beforeValue();
    if (value)
        m_out.append("true", 4);
    else
        m_out.append("false", 5);
}

namespace {
template<typename Integer>
void appendInteger(QByteArray &out, Integer value)
{
    // Large enough for both 64-bit types, whose longest texts have 20 characters, such as
    // -9223372036854775808, so the conversion cannot run out of room. to_chars() adds no
    // terminating zero; the length comes from the returned pointer.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, result.ptr - buffer);
}
} // namespace

void Writer::writeInt(qint64 value)
{
    if (failed())
        return;
    beforeValue();
    appendInteger(m_out, value);
}

void Writer::writeUInt(quint64 value)
{
    if (failed())
        return;
    beforeValue();
    appendInteger(m_out, value);
}

void Writer::writeDouble(double value)
{
    if (failed())
        return;
    if (!std::isfinite(value)) {
        fail(QStringLiteral("%1 has no JSON form").arg(value));
        return;
    }
    beforeValue();
    char buffer[32];
    // Whole numbers below 10^15 as plain integers (3000000000, not 3e+09), so that they read back as integers;
    // everything else as the shortest text that reads back as the same double.
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value))) {
        // The cast is exact because the value is whole and below 10^15. Negative zero is kept out
        // of this branch, as an integer would lose its sign; it is written as -0 below.
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<qint64>(value));
        m_out.append(buffer, result.ptr - buffer);
        return;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    m_out.append(buffer, result.ptr - buffer);
}

void Writer::writeString(QStringView text)
{
    if (failed())
        return;
    beforeValue();
    appendQuoted(m_out, text);
}

void Writer::writeString(QLatin1StringView text)
{
    writeString(QString(text));
}

// Recurses into containers. Once open() has failed on depth, the nested calls return at their
// first test, so the recursion goes no further down. A number parsed as 3e2 is a Double and is
// written as 300.
void Writer::writeValue(const Value &value)
{
    if (failed())
        return;
    switch (value.type()) {
    case Value::Type::Null:
        writeNull();
        return;
    case Value::Type::Bool:
        writeBool(value.toBool());
        return;
    case Value::Type::Integer:
        writeInt(value.toInt64());
        return;
    case Value::Type::Unsigned:
        writeUInt(value.toUInt64());
        return;
    case Value::Type::Double:
        writeDouble(value.toDouble());
        return;
    case Value::Type::String:
        writeString(value.toString());
        return;
    case Value::Type::Array:
        beginArray();
        for (const Value element : value.elements())
            writeValue(element);
        endArray();
        return;
    case Value::Type::Object:
        beginObject();
        for (const Member member : value.members()) {
            key(fromUtf8(member.key));
            writeValue(member.value);
        }
        endObject();
        return;
    }
}

void Writer::writeJson(QByteArrayView json)
{
    if (failed())
        return;
    // Its own parser: this may run while the thread's shared parser holds a document being read.
    simdjson::dom::parser parser;
    // Refers to memory owned by the parser, which therefore has to live until writeValue() has
    // finished.
    simdjson::dom::element element;
    if (parser.allocate(size_t(json.size()), MaxDepth + 1) != simdjson::SUCCESS
        || parser.parse(json.data(), size_t(json.size())).get(element) != simdjson::SUCCESS) {
        fail(QStringLiteral("the stored JSON value is not valid JSON"));
        return;
    }
    // The levels of this text count on top of those already open: at depth 60, a text with five
    // nested containers fails in open().
    writeValue(ValueAccess::make(element));
}

void Writer::fail(const QString &message)
{
    // The message must not be empty, because failed() judges by the text alone.
    if (m_error.isEmpty())
        m_error = message;
}

QByteArray Writer::take()
{
    if (failed())
        return QByteArray();
    return std::move(m_out);
}

} // namespace Tavrel::Shared::Json
