/*
 * Checks how JSON scalars are rewritten into looser forms directly in the reply text. A table
 * gives each row its own settings and compares whole byte strings, so white space, member order
 * and the spelling of numbers are part of what is checked. A second test calls the same object on
 * a whole response, where the content type decides whether the body is touched.
 */
#include "tools/FakeServer/JsonLooseness.h"

#include <gtest/gtest.h>

using namespace Tavrel::Tools;

namespace {

// An empty `members` set puts no limit on names. With `b` and `n` named,
// `"b":[true,{"n":5,"m":6}]` becomes `[1,{"n":"5","m":6}]`: the array element goes by `b`, while
// `m` inside the object goes by its own name and stays.
struct Case
{
    const char *name;
    JsonLooseness::Booleans booleans;
    JsonLooseness::Numbers numbers;
    QSet<QString> members;
    QByteArray input;
    QByteArray expected;
};

} // namespace

TEST(JsonLoosenessTest, RewritesScalarsAndNothingElse)
{
    using B = JsonLooseness::Booleans;
    using N = JsonLooseness::Numbers;
    const QByteArray info = R"({"has_password":true,"nofun_mode":false,"archives_per_page":100,"name":"true 1"})";
    const Case cases[] = {
        {"keep", B::Keep, N::Keep, {}, info, info},
        {"booleans as numbers", B::Numbers, N::Keep, {}, info,
         R"({"has_password":1,"nofun_mode":0,"archives_per_page":100,"name":"true 1"})"},
        {"booleans as number texts", B::NumberTexts, N::Keep, {}, info,
         R"({"has_password":"1","nofun_mode":"0","archives_per_page":100,"name":"true 1"})"},
        {"booleans as texts", B::Texts, N::Keep, {}, info,
         R"({"has_password":"true","nofun_mode":"false","archives_per_page":100,"name":"true 1"})"},
        {"numbers as texts", B::Keep, N::Texts, {}, R"({"a":-1.5e3,"b":[0,12],"c":null})",
         R"({"a":"-1.5e3","b":["0","12"],"c":null})"},
        {"only named members, arrays inherit the name", B::Numbers, N::Texts, {QStringLiteral("b"), QStringLiteral("n")},
         R"({"a":true,"b":[true,{"n":5,"m":6}],"n":false})", R"({"a":true,"b":[1,{"n":"5","m":6}],"n":0})"},
        {"keys and escaped strings are left alone", B::Numbers, N::Texts, {},
         R"({"true":"say \"false\" 12","x\"y":true})", R"({"true":"say \"false\" 12","x\"y":1})"},
        {"white space and order survive", B::Numbers, N::Keep, {}, "{ \"z\" : true ,\n \"a\" : [ false ] }",
         "{ \"z\" : 1 ,\n \"a\" : [ 0 ] }"},
        {"a top-level scalar", B::Texts, N::Keep, {}, "true", "\"true\""},
        {"not JSON passes through", B::Numbers, N::Texts, {}, "<html>Oops</html>", "<html>Oops</html>"},
    };
    for (const Case &c : cases) {
        // All rows fail at the same line, so only this name tells them apart.
        SCOPED_TRACE(c.name);
        JsonLooseness looseness;
        looseness.booleans = c.booleans;
        looseness.numbers = c.numbers;
        looseness.members = c.members;
        EXPECT_EQ(looseness.apply(c.input).toStdString(), c.expected.toStdString());
    }
}

TEST(JsonLoosenessTest, AsTransformTouchesOnlyJsonReplies)
{
    JsonLooseness looseness;
    looseness.booleans = JsonLooseness::Booleans::Numbers;
    const FakeResponse json = looseness(FakeResponse::json(R"({"isnew":true})"));
    EXPECT_EQ(json.body, QByteArray(R"({"isnew":1})"));
    // The body is a valid JSON scalar on purpose: if the content type were ignored, it would
    // become `1`.
    const FakeResponse image = looseness(FakeResponse::bytes("true", "image/png"));
    EXPECT_EQ(image.body, QByteArray("true"));
}
