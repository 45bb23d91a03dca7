/*
 * Turns a request's query string and form body into one list of decoded name-value pairs, plus the
 * raw parts of a multipart body. The constructor appends the query pairs first and the body fields
 * after them, and value() searches that list from the back, so a body field wins over a query
 * parameter of the same name. has(), text() and flag() go through value() and share that rule.
 * Uploaded files stay out of the pair list and are found only among the parts.
 */
#include "tools/FakeServer/FakeRequestParams.h"

namespace Tavrel::Tools {

namespace {

QString decodeComponent(QByteArray text)
{
    // Plus signs must become blanks before the percent-decoding, or an encoded plus would be lost
    // too: "a+b%2Bc" gives "a b+c".
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// The value of a parameter in a header such as `form-data; name="x"; filename="y"`.
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &raw : pieces) {
        const QByteArray piece = raw.trimmed();
        // Only the first "=" separates, so `boundary=a=b` yields "a=b". The parameter name is
        // lowered before the comparison, so callers must pass `name` in lower case.
        const qsizetype eq = piece.indexOf('=');
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

FakeRequestParams::FakeRequestParams(const FakeRequest &request)
{
    const qsizetype mark = request.target.indexOf('?');
    if (mark >= 0)
        m_items = parseUrlEncoded(request.target.mid(mark + 1));

    const QByteArray type = request.header(QByteArrayLiteral("Content-Type"));
    const QByteArray mime = type.split(';').first().trimmed().toLower();
    if (mime == "application/x-www-form-urlencoded") {
        m_items += parseUrlEncoded(request.body);
    } else if (mime == "multipart/form-data") {
        const QByteArray boundary = headerParameter(type, QByteArrayLiteral("boundary"));
        // A body with broken framing adds nothing: the parts stay empty and the query pairs remain
        // usable.
        if (auto parts = parseMultipart(request.body, boundary)) {
            m_parts = *parts;
            for (const Part &part : std::as_const(m_parts)) {
                if (part.fileName.isEmpty())
                    m_items.append({part.name, QString::fromUtf8(part.data)});
            }
        }
    }
}

QList<QPair<QString, QString>> FakeRequestParams::parseUrlEncoded(const QByteArray &text)
{
    QList<QPair<QString, QString>> items;
    const QList<QByteArray> pairs = text.split('&');
    for (const QByteArray &pair : pairs) {
        // Empty pieces are dropped and only the first "=" splits: "a=1&&b&c=x=y" gives a "1", b
        // empty and c "x=y".
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeComponent(pair), QString(QLatin1String(""))});
        else
            items.append({decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return items;
}

std::optional<QList<FakeRequestParams::Part>> FakeRequestParams::parseMultipart(const QByteArray &body,
                                                                                const QByteArray &boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = QByteArrayLiteral("--") + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<Part> parts;
    // At the top of each round `pos` stands on a delimiter. After it must come "--" (the end) or a
    // line break (another part). A truncated body matches neither, since mid() past the end is
    // empty, and so the whole body is refused rather than returned in part.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return std::nullopt;
        Part part;
        const QList<QByteArray> lines = body.mid(pos, headersEnd - pos).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = QString::fromUtf8(headerParameter(value, QByteArrayLiteral("name")));
                part.fileName = QString::fromUtf8(headerParameter(value, QByteArrayLiteral("filename")));
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // The line break before the next delimiter belongs to the framing, so it is searched for
        // with the delimiter and left out of the data. Skipping its two bytes below puts `pos`
        // back on a delimiter.
        const qsizetype next = body.indexOf(QByteArrayLiteral("\r\n") + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        pos = next + 2;
    }
}

bool FakeRequestParams::has(const QString &name) const
{
    return value(name).has_value();
}

std::optional<QString> FakeRequestParams::value(const QString &name) const
{
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items.at(i).first == name)
            return m_items.at(i).second;
    }
    return std::nullopt;
}

QString FakeRequestParams::text(const QString &name, const QString &fallback) const
{
    return value(name).value_or(fallback);
}

bool FakeRequestParams::flag(const QString &name, bool fallback) const
{
    const std::optional<QString> raw = value(name);
    if (!raw)
        return fallback;
    const QString v = raw->trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("on");
}

} // namespace Tavrel::Tools
