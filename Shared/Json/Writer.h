#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>

namespace Tavrel::Shared::Json {

class Value;

// Our JSON writer: compact, or indented by two blanks with one member or element per line. Text is escaped so
// that the output is plain printable ASCII: \\ \n \r \t \b \f as such; the HTML-sensitive characters
// " < > & ' + ` and every other character outside printable ASCII as \u sequences with upper-case hex digits
// (UTF-16 units, so pairs for the astral planes): a quote comes out as \u0022, not \". Numbers are written as
// numbers. Nesting deeper than 64 containers fails the write.
//
// A failed write keeps its first error and ignores everything after it.
class Writer
{
public:
    static constexpr int MaxDepth = 64;

    explicit Writer(bool indented = false);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // A member name that is already quoted and escaped (see encodeName): the field tables encode theirs once.
    void name(QByteArrayView encodedName);
    // A member name given as text, for dictionary keys.
    void key(QStringView key);

    void writeNull();
    void writeBool(bool value);
    void writeInt(qint64 value);
    void writeUInt(quint64 value);
    // NaN and the infinities have no JSON form and fail the write.
    void writeDouble(double value);
    void writeString(QStringView text);
    void writeString(QLatin1StringView text);
    // Copies a parsed value, re-encoded by our rules and indentation.
    void writeValue(const Value &value);
    // Compact JSON text of one value (an AnyValue's), re-encoded; invalid text fails the write.
    void writeJson(QByteArrayView json);

    void fail(const QString &message);
    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; }

    [[nodiscard]] QByteArray take();

    // "name" quoted and escaped, ready for name().
    [[nodiscard]] static QByteArray encodeName(QByteArrayView utf8Name);
    // Appends the escaped, quoted form of the text.
    static void appendQuoted(QByteArray &out, QStringView text);

private:
    void beforeValue();
    void newLine(int depth);
    void open(char bracket);
    void close(char bracket);

    QByteArray m_out;
    QString m_error;
    bool m_indented;
    bool m_afterName = false;
    int m_depth = 0;
    // Whether the container at each depth already holds an item: decides the comma.
    std::array<bool, MaxDepth + 2> m_hasItems{};
};

} // namespace Tavrel::Shared::Json
