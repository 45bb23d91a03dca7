/*
 * Scans a JSON text once from left to right and copies it token by token, writing the chosen
 * booleans and numbers in another form on the way. apply keeps a stack with one Frame for each
 * open object or array, so that at a scalar the selected check knows which member the value
 * belongs to. The call operator runs apply on the body of a reply whose Content-Type contains
 * "json".
 */
#include "tools/FakeServer/JsonLooseness.h"

#include <QList>

namespace Tavrel::Tools {

namespace {

// Member names and string values are both quoted tokens, and expectKey tells them apart: in
// {"a":"b","c":1} it is true at "a", false after the colon and true again after the comma.
struct Frame
{
    bool object = false;
    bool expectKey = false;
    QByteArray key; // the member whose value is being written (inherited by an array from its member)
};

bool isNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

} // namespace

QByteArray JsonLooseness::apply(const QByteArray &json) const
{
    if (isIdentity())
        return json;
    QByteArray out;
    out.reserve(json.size() + json.size() / 8);
    QList<Frame> stack;
    const qsizetype n = json.size();
    qsizetype i = 0;

    const auto selected = [this, &stack]() {
        if (members.isEmpty())
            return true;
        // With a member list set, a scalar outside every object and array belongs to no member and
        // stays as it is.
        if (stack.isEmpty())
            return false;
        return members.contains(QString::fromUtf8(stack.last().key));
    };

    while (i < n) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype start = i++;
            while (i < n && json.at(i) != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. In text that breaks off here this can carry i past n, which std::min
                // below pulls back.
                if (json.at(i) == '\\')
                    ++i;
                ++i;
            }
            i = std::min(i + 1, n);
            const QByteArray token = json.mid(start, i - start);
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey)
                stack.last().key = token.mid(1, token.size() - 2);
            out += token;
            continue;
        }
        if (c == '{' || c == '[') {
            Frame frame;
            frame.object = c == '{';
            frame.expectKey = frame.object;
            // An array takes over its member's name, an object starts without one: with "tags" in
            // members, the 1 in {"tags":[1,{"n":2}]} is selected, but the 2 is not, since its own
            // key is "n".
            if (!frame.object && !stack.isEmpty())
                frame.key = stack.last().key;
            stack.append(frame);
            out += c;
            ++i;
            continue;
        }
        if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
            out += c;
            ++i;
            continue;
        }
        if (c == ':') {
            if (!stack.isEmpty())
                stack.last().expectKey = false;
            out += c;
            ++i;
            continue;
        }
        if (c == ',') {
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectKey = true;
            out += c;
            ++i;
            continue;
        }
        if (c == 't' || c == 'f' || c == 'n') {
            qsizetype end = i;
            while (end < n && json.at(end) >= 'a' && json.at(end) <= 'z')
                ++end;
            const QByteArray word = json.mid(i, end - i);
            const bool isBool = word == "true" || word == "false";
            if (isBool && booleans != Booleans::Keep && selected()) {
                const bool value = word == "true";
                switch (booleans) {
                case Booleans::Numbers:
                    out += value ? "1" : "0";
                    break;
                case Booleans::NumberTexts:
                    out += value ? "\"1\"" : "\"0\"";
                    break;
                case Booleans::Texts:
                    out += value ? "\"true\"" : "\"false\"";
                    break;
                case Booleans::Keep:
                    break;
                }
            } else {
                out += word;
            }
            i = end;
            continue;
        }
        // Sign, point and exponent belong to the token, so -1.5e3 is taken whole and becomes
        // "-1.5e3".
        if ((c >= '0' && c <= '9') || c == '-') {
            qsizetype end = i;
            while (end < n && isNumberChar(json.at(end)))
                ++end;
            const QByteArray number = json.mid(i, end - i);
            if (numbers == Numbers::Texts && selected())
                out += '"' + number + '"';
            else
                out += number;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

FakeResponse JsonLooseness::operator()(FakeResponse response) const
{
    if (response.header(QByteArrayLiteral("Content-Type")).contains("json"))
        response.body = apply(response.body);
    return response;
}

} // namespace Tavrel::Tools
