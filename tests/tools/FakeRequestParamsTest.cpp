/*
 * Checks how request parameters are read from a query string and from a body. Each test builds a
 * request in memory with the helper and hands it to FakeRequestParams, so no server or socket
 * takes part. The first test covers decoding and flags in the query; the second covers urlencoded
 * and multipart bodies, including ones that cannot be parsed.
 */
#include "tools/FakeServer/FakeRequestParams.h"

#include <gtest/gtest.h>

using namespace Tavrel::Tools;

namespace {

FakeRequest request(const QByteArray &target, const QByteArray &contentType = {}, const QByteArray &body = {})
{
    FakeRequest r;
    r.method = "PUT";
    r.target = target;
    // An empty content type adds no header at all, so query-only cases run as requests that
    // declare no body type.
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    r.body = body;
    return r;
}

} // namespace

TEST(FakeRequestParamsTest, QueryDecodingFollowsTheWebFramework)
{
    // Both spellings of a space are here, so "A+B%20C" must come out as "A B C". An encoded %2C
    // must stay inside its value, as in "artist:x, y".
    const FakeRequestParams params(request("/api/x?title=A+B%20C&tags=artist%3Ax%2C%20y&bare&empty=&u=%E2%AD%90&dup=1&dup=2"));
    EXPECT_EQ(params.text(QStringLiteral("title")), QStringLiteral("A B C"));
    EXPECT_EQ(params.text(QStringLiteral("tags")), QStringLiteral("artist:x, y"));
    // A bare name counts as present with an empty value. The ASSERT guards the dereference on the
    // next line.
    ASSERT_TRUE(params.value(QStringLiteral("bare")).has_value());
    EXPECT_TRUE(params.value(QStringLiteral("bare"))->isEmpty());
    EXPECT_TRUE(params.has(QStringLiteral("empty")));
    EXPECT_FALSE(params.has(QStringLiteral("missing")));
    EXPECT_EQ(params.text(QStringLiteral("u")), QString(QChar(0x2B50)));
    EXPECT_EQ(params.text(QStringLiteral("dup")), QStringLiteral("2")) << "the last value wins";

    struct Flag
    {
        const char *value;
        bool expected;
    };
    for (const Flag &f : {Flag{"1", true}, Flag{"true", true}, Flag{"TRUE", true}, Flag{"on", true},
                          Flag{"0", false}, Flag{"false", false}, Flag{"", false}, Flag{"yes", false}}) {
        SCOPED_TRACE(f.value);
        const FakeRequestParams p(request(QByteArray("/x?f=") + f.value));
        // The default passed in is the opposite of the expected result, so a flag that merely fell
        // back to its default would fail. For "f=" the default is true and the answer must still
        // be false: empty is not the same as absent.
        EXPECT_EQ(p.flag(QStringLiteral("f"), !f.expected), f.expected);
    }
    EXPECT_TRUE(FakeRequestParams(request("/x")).flag(QStringLiteral("f"), true));
}

TEST(FakeRequestParamsTest, FormBodiesAddToTheQuery)
{
    // The name is in both query and body, and the body's value must win. The charset suffix on the
    // content type must not stop the form from being recognised.
    const FakeRequestParams urlencoded(
        request("/api/categories?name=query", "application/x-www-form-urlencoded; charset=utf-8", "name=Body+Name&pinned=1"));
    EXPECT_EQ(urlencoded.text(QStringLiteral("name")), QStringLiteral("Body Name"));
    EXPECT_TRUE(urlencoded.flag(QStringLiteral("pinned")));

    // The file's data contains its own CRLF, so a parser that ended a part at the first line break
    // would return just "PK".
    const QByteArray multipart = "--XyZ\r\n"
                                 "Content-Disposition: form-data; name=\"name\"\r\n\r\n"
                                 "Über\r\n"
                                 "--XyZ\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n"
                                 "Content-Type: application/zip\r\n\r\n"
                                 "PK\r\n\x01\x02\r\n"
                                 "--XyZ--\r\n";
    const FakeRequestParams form(request("/api/categories", "multipart/form-data; boundary=XyZ", multipart));
    EXPECT_EQ(form.text(QStringLiteral("name")), QStringLiteral("Über"));
    EXPECT_FALSE(form.has(QStringLiteral("file"))) << "files are parts, not fields";
    // The plain field counts as a part too, which puts the file at index 1.
    ASSERT_EQ(form.parts().size(), 2);
    EXPECT_EQ(form.parts().at(1).fileName, QStringLiteral("a.zip"));
    EXPECT_EQ(form.parts().at(1).contentType, QByteArray("application/zip"));
    EXPECT_EQ(form.parts().at(1).data, QByteArray("PK\r\n\x01\x02"));

    // With no closing boundary the body yields nothing, not a partial field.
    const FakeRequestParams broken(request("/x", "multipart/form-data; boundary=XyZ", "--XyZ\r\nno end"));
    EXPECT_TRUE(broken.items().isEmpty());
    const FakeRequestParams wrongBoundary(request("/x", "multipart/form-data", multipart));
    EXPECT_TRUE(wrongBoundary.items().isEmpty());
}
