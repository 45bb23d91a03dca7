#pragma once

#include "tools/FakeServer/FakeHttpServer.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace Tavrel::Tools {

// Rewrites the scalars of a JSON reply the way other servers (older versions, other builds) write them:
// booleans as 0/1 or as text, numbers as text. A lexical rewrite: member order, strings and white space stay
// exactly as they were. Text that is not JSON passes through unchanged.
class JsonLooseness
{
public:
    enum class Booleans {
        Keep,
        Numbers,     // true -> 1, false -> 0
        NumberTexts, // true -> "1", false -> "0"
        Texts,       // true -> "true", false -> "false"
    };
    enum class Numbers {
        Keep,
        Texts, // 12 -> "12", -1.5 -> "-1.5"
    };

    Booleans booleans = Booleans::Keep;
    Numbers numbers = Numbers::Keep;
    // Only the values of these members (also inside their arrays) change; empty: every member.
    QSet<QString> members;

    [[nodiscard]] QByteArray apply(const QByteArray &json) const;
    // For use as a fault transform: rewrites the body of a JSON reply, leaves any other reply alone.
    [[nodiscard]] FakeResponse operator()(FakeResponse response) const;
    [[nodiscard]] bool isIdentity() const { return booleans == Booleans::Keep && numbers == Numbers::Keep; }
};

} // namespace Tavrel::Tools
