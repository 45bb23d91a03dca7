/*
 * Checks how a REST client turns a base address and a request description into an HTTP exchange,
 * first without a network and then against a local fake server. The address tests call buildUrl
 * and buildRequest directly and compare the encoded URL, body, headers and transport settings. The
 * fixture tests send through a client whose base has a sub-path, wait for the returned future, and
 * then read the fake server's request log to see what really arrived. Faults put on that server
 * make it hang or redirect, which covers time-outs, disposal and headers that must not follow a
 * redirect to another origin.
 */
#include "Shared/Http/RestClient.h"
#include "tests/Support/Async.h"
#include "tools/FakeServer/FakeHttpServer.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

// One row of the address table: a base and a request go in, and the exact encoded address comes
// out. The address is kept as encoded text so that a row pins every percent sign.
struct AddressCase
{
    const char *name;
    const char *base;
    RestRequest request;
    const char *expected; // nullptr: refused
};

TEST(RestClientAddressTest, AddressesAreFormedRelativeToTheBase)
{
    // Holds the characters that would change a query's meaning if left raw: a space, the
    // separators & and =, a plus that form decoders read as a space, and a non-ASCII letter. The
    // expected text is a%20b%26c%3Dd%2B%C3%A9, where the last two bytes are the letter's UTF-8
    // form.
    const QString filter = QStringLiteral("a b&c=d+é");
    const AddressCase cases[] = {
        {"plain", "http://127.0.0.1:3000/", RestRequest(QStringLiteral("api/info")), "http://127.0.0.1:3000/api/info"},
        {"base without slash, path with one", "http://127.0.0.1:3000", RestRequest(QStringLiteral("/api/info")),
         "http://127.0.0.1:3000/api/info"},
        {"sub-path base without slash", "http://nas.local/lrr", RestRequest(QStringLiteral("/api/info")),
         "http://nas.local/lrr/api/info"},
        {"sub-path base with slash", "https://nas.local:8443/lrr/", RestRequest(QStringLiteral("api/info")),
         "https://nas.local:8443/lrr/api/info"},
        {"empty path", "http://nas.local/lrr", RestRequest(QString()), "http://nas.local/lrr/"},
        {"segments are percent-encoded", "http://h/",
         RestRequest(QStringLiteral("api/categories/{id}/{archive}"), "PUT")
             .addUrlSegment(QStringLiteral("id"), QStringLiteral("SET_1 2/3?#"))
             .addUrlSegment(QStringLiteral("archive"), QStringLiteral("é-_.~")),
         "http://h/api/categories/SET_1%202%2F3%3F%23/%C3%A9-_.~"},
        {"query in the order added, bare and empty values", "http://h/",
         RestRequest(QStringLiteral("api/search"))
             .addParameter(QStringLiteral("start"), QStringLiteral("50"))
             .addParameter(QStringLiteral("newonly"), QStringLiteral("false"))
             .addParameter(QStringLiteral("filter"), filter)
             .addParameter(QStringLiteral("bare"))
             .addParameter(QStringLiteral("empty"), QString())
             .addParameter(QStringLiteral("order"), QStringLiteral("asc")),
         "http://h/api/search?start=50&newonly=false&filter=a%20b%26c%3Dd%2B%C3%A9&bare&empty=&order=asc"},
        {"query parameters travel in the query on any method", "http://h/",
         RestRequest(QStringLiteral("api/plugins/use"), "POST")
             .addQueryParameter(QStringLiteral("plugin"), QStringLiteral("ehplugin"))
             .addQueryParameter(QStringLiteral("id"), QStringLiteral("abc"))
             .addQueryParameter(QStringLiteral("arg"), QString()),
         "http://h/api/plugins/use?plugin=ehplugin&id=abc&arg="},
        {"a path keeps its own query", "http://h/lrr",
         RestRequest(QStringLiteral("/api/archives/abc/page?path=chapter%201/p%C3%A9ge_01.jpg")),
         "http://h/lrr/api/archives/abc/page?path=chapter%201/p%C3%A9ge_01.jpg"},
        {"own query first, then the added ones", "http://h/",
         RestRequest(QStringLiteral("api/archives/abc/page?path=a/b.jpg"))
             .addQueryParameter(QStringLiteral("key"), QStringLiteral("v w")),
         "http://h/api/archives/abc/page?path=a/b.jpg&key=v%20w"},
        {"an absolute address elsewhere is refused", "http://h/", RestRequest(QStringLiteral("http://evil.example/x")),
         nullptr},
        {"a network-path reference is refused", "http://h/", RestRequest(QStringLiteral("///evil.example/x")),
         nullptr},
        {"another scheme of the same host is refused", "http://h/", RestRequest(QStringLiteral("https://h/x")),
         nullptr},
        {"another port of the same host is refused", "http://h:3000/", RestRequest(QStringLiteral("http://h:3001/x")),
         nullptr},
        {"the same origin written out in full is allowed", "http://h:3000/lrr",
         RestRequest(QStringLiteral("http://H:3000/api/info")), "http://h:3000/api/info"},
        {"a base that is not an absolute address is refused", "nas.local/lrr", RestRequest(QStringLiteral("api")),
         nullptr},
    };
    for (const AddressCase &c : cases) {
        // All rows share the same assertion lines, so the row name in the trace is what tells
        // which one failed.
        SCOPED_TRACE(c.name);
        const RestClient client(QUrl(QString::fromUtf8(c.base)));
        QString error;
        // A refusal shows in two ways at once, a message in error and an invalid URL, and the
        // checks below require both. On success the message must stay empty.
        const QUrl url = client.buildUrl(c.request, &error);
        if (c.expected) {
            EXPECT_EQ(error, QString());
            // The encoded bytes are compared because two spellings of an escape can look alike in
            // a decoded URL. For example, the slash inside the segment value "SET_1 2/3?#" must
            // stay %2F, or it would split the path into one more segment.
            EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(url.isValid());
        }
    }
}

// addParameter picks its place by method and body: the query for a GET, a form body for a POST
// that has none, and the query again once the request brings its own body. addQueryParameter, used
// in the table above, stays in the query even on a POST.
TEST(RestClientAddressTest, GetOrPostParametersBecomeAFormBodyOnOtherMethods)
{
    RestClient client(QUrl(QStringLiteral("http://h/")));
    RestRequest post(QStringLiteral("api/thing"), "POST");
    post.addParameter(QStringLiteral("title"), QStringLiteral("A & B"));
    // A parameter added without a value is written as its bare name with no equals sign, so the
    // body ends in &flag and not in &flag=.
    post.addParameter(QStringLiteral("flag"));
    const HttpRequest http = client.buildRequest(post);
    EXPECT_EQ(http.url.toEncoded(), "http://h/api/thing");
    EXPECT_EQ(http.method, "POST");
    EXPECT_EQ(http.body, "title=A%20%26%20B&flag");
    EXPECT_EQ(http.header("Content-Type"), "application/x-www-form-urlencoded");

    // With a body of its own, the parameters stay in the query.
    RestRequest withBody(QStringLiteral("api/thing"), "PUT");
    withBody.addParameter(QStringLiteral("x"), QStringLiteral("1"));
    withBody.setBody(R"({"a":1})", "application/json");
    const HttpRequest put = client.buildRequest(withBody);
    EXPECT_EQ(put.url.toEncoded(), "http://h/api/thing?x=1");
    EXPECT_EQ(put.body, R"({"a":1})");
    EXPECT_EQ(put.header("Content-Type"), "application/json");

    // A GET without parameters must get neither an empty form body nor a content type. The header
    // lookup returns an optional, so an absent header can be told from an empty one.
    const HttpRequest get = client.buildRequest(RestRequest(QStringLiteral("api/archives")));
    EXPECT_TRUE(get.body.isEmpty());
    EXPECT_FALSE(get.header("Content-Type").has_value());
}

TEST(RestClientAddressTest, TheExchangeSettingsOfARequestReachTheTransport)
{
    RestClient client(QUrl(QStringLiteral("http://h/")));
    const HttpRequest plain = client.buildRequest(RestRequest(QStringLiteral("api/archives")));
    // Unset time-outs arrive as empty optionals, which is different from the explicit zero that
    // the download request below sets and expects to find unchanged.
    EXPECT_FALSE(plain.timeout);
    EXPECT_FALSE(plain.stallTimeout);
    EXPECT_FALSE(plain.sameOriginOnly);
    EXPECT_TRUE(plain.downloadPath.isEmpty());
    // Held in memory, so bounded; a request's own limit stands, and a file takes what comes.
    EXPECT_EQ(plain.maxBodySize, RestClient::maxReplyInMemory());
    EXPECT_EQ(client.buildRequest(RestRequest(QStringLiteral("api/x")).setMaxBodySize(10)).maxBodySize, 10);

    // What keeps a page on its server and lets a large download run: lost on the way, either fails quietly.
    RestRequest download(QStringLiteral("api/archives/x/download"));
    download.setTimeout(std::chrono::milliseconds(0))
        .setStallTimeout(std::chrono::seconds(100))
        .setDownloadPath(QStringLiteral("/tmp/file.part"))
        .setSameOriginOnly();
    const HttpRequest http = client.buildRequest(download);
    EXPECT_EQ(http.timeout, std::chrono::milliseconds(0));
    EXPECT_EQ(http.stallTimeout, std::chrono::seconds(100));
    EXPECT_EQ(http.downloadPath, QStringLiteral("/tmp/file.part"));
    EXPECT_TRUE(http.sameOriginOnly);
    // The download request sets no limit of its own, so the -1 results from its download path.
    // Without that path it would have got the in-memory limit checked above.
    EXPECT_EQ(http.maxBodySize, -1);
}

// Each test gets a fresh fixture and so its own server with an empty log, which is why the tests
// can rely on exact log sizes and on first() and last().
class RestClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs against a
        // server that failed to start.
        ASSERT_TRUE(m_server.start());
        m_server.route("GET", QStringLiteral("/lrr/api/info"), [](const FakeRequest &) {
            return FakeResponse::json(R"({"name":"LANraragi"})");
        });
        // Echoes the body, so the reply itself shows which bytes the server received.
        m_server.route("POST", QStringLiteral("/lrr/api/thing"), [](const FakeRequest &request) {
            return FakeResponse::bytes(request.body, "text/plain");
        });
    }

    std::unique_ptr<RestClient> makeClient(bool withKey)
    {
        // The base ends in /lrr without a slash. Requests must still land below it, at
        // /lrr/api/info, and not replace that last segment as ordinary relative resolution would.
        auto client = std::make_unique<RestClient>(m_server.baseUrl().resolved(QUrl(QStringLiteral("/lrr"))));
        client->addDefaultHeader("User-Agent", "Tavrel");
        // Without the key a client carries only the User-Agent default, which lets a test check
        // that the other headers come from these calls and not from the client itself.
        if (withKey) {
            client->addDefaultHeader("Authorization", "Bearer " + QByteArray("secret-key").toBase64());
            client->addDefaultHeader("Accept-Language", "en");
        }
        return client;
    }

    FakeHttpServer m_server;
};

TEST_F(RestClientTest, DefaultHeadersGoWithEveryRequest)
{
    auto client = makeClient(true);
    // This path has a leading slash and the second request's has none; both must reach the same
    // route under /lrr.
    RestRequest request(QStringLiteral("/api/info"));
    request.addHeader("Accept-Language", "de");
    const HttpResponse response = waitFor(client->send(request));
    ASSERT_EQ(response.error, QString());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, R"({"name":"LANraragi"})");

    const HttpResponse second = waitFor(client->send(RestRequest(QStringLiteral("api/info"))));
    EXPECT_EQ(second.status, 200);

    const QList<FakeRequest> log = m_server.requestLog();
    // Stops the test here if the count is wrong, because at(0) and at(1) below need both entries.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).header("User-Agent"), "Tavrel");
    EXPECT_EQ(log.at(0).header("Authorization"), "Bearer c2VjcmV0LWtleQ==");
    // A request's own header wins over the default of the same name.
    EXPECT_EQ(log.at(0).header("Accept-Language"), "de");
    // The second request shows that the override applied to one request only and left the client's
    // default at "en".
    EXPECT_EQ(log.at(1).header("Accept-Language"), "en");

    auto anonymous = makeClient(false);
    EXPECT_EQ(waitFor(anonymous->send(RestRequest(QStringLiteral("api/info")))).status, 200);
    const FakeRequest last = m_server.requestLog().last();
    EXPECT_FALSE(last.hasHeader("Authorization"));
    EXPECT_FALSE(last.hasHeader("Accept-Language"));
    EXPECT_FALSE(last.hasHeader("Cookie"));
}

TEST_F(RestClientTest, FormBodiesAndRequestTimeOutsReachTheServer)
{
    auto client = makeClient(true);
    RestRequest post(QStringLiteral("api/thing"), "POST");
    post.addParameter(QStringLiteral("name"), QStringLiteral("x y"));
    EXPECT_EQ(waitFor(client->send(post)).body, "name=x%20y");
    EXPECT_EQ(m_server.requestLog().last().header("Content-Type"), "application/x-www-form-urlencoded");

    Fault hang;
    hang.hang = true;
    // Added after the POST and limited to GET, so the echo exchange above is unaffected. With the
    // server never answering, only the request's own 200 ms time-out can end the wait.
    m_server.addFault("GET", QStringLiteral("*"), hang);
    RestRequest slow(QStringLiteral("api/info"));
    slow.setTimeout(200ms);
    EXPECT_EQ(waitFor(client->send(slow)).error, QStringLiteral("The request timed out."));
}

TEST_F(RestClientTest, TheKeyStaysBehindWhenTheServerRedirectsElsewhere)
{
    // Two servers listening at the same time cannot share an address and port, so this one counts
    // as another origin.
    FakeHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.route("GET", QStringLiteral("/api/info"), [](const FakeRequest &) { return FakeResponse::json("{}"); });
    Fault redirect;
    redirect.redirectTo = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("/api/info"))).toString();
    m_server.addFault("GET", QStringLiteral("/lrr/api/info"), redirect);

    auto client = makeClient(true);
    // The third argument marks the header as one that must not leave the origin. Authorization is
    // added without it in makeClient and is still expected to be dropped, while the unmarked
    // User-Agent travels on.
    client->addDefaultHeader("X-Session", "private", true);
    const HttpResponse response = waitFor(client->send(RestRequest(QStringLiteral("api/info"))));
    EXPECT_EQ(response.status, 200);
    ASSERT_EQ(elsewhere.requestLog().size(), 1);
    const FakeRequest landed = elsewhere.requestLog().first();
    EXPECT_FALSE(landed.hasHeader("Authorization"));
    EXPECT_FALSE(landed.hasHeader("X-Session"));
    EXPECT_EQ(landed.header("User-Agent"), "Tavrel");
    // Proves that the first hop did carry the header, so its absence at the second server comes
    // from the redirect and not from its never having been sent.
    EXPECT_EQ(m_server.requestLog().first().header("X-Session"), "private");
}

TEST_F(RestClientTest, ARequestForAnotherOriginIsNeverSent)
{
    auto client = makeClient(true);
    FakeHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    const QUrl foreign = elsewhere.baseUrl().resolved(QUrl(QStringLiteral("/api/info")));
    // The full foreign address is passed as the request path. The refusal arrives through the
    // future as a transport error with status 0, and the two empty logs show that nothing went out
    // to either server.
    const HttpResponse response = waitFor(client->send(RestRequest(foreign.toString())));
    EXPECT_TRUE(response.isTransportError());
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(elsewhere.requestLog().isEmpty());
    EXPECT_TRUE(m_server.requestLog().isEmpty());
    // The message names the address, never the key.
    EXPECT_FALSE(response.error.contains(QStringLiteral("c2VjcmV0")));
}

TEST_F(RestClientTest, DisposingEndsRunningAndLaterRequests)
{
    Fault hang;
    hang.hang = true;
    m_server.addFault("GET", QStringLiteral("*"), hang);
    auto client = makeClient(true);
    QFuture<HttpResponse> running = client->send(RestRequest(QStringLiteral("api/info")));
    // Waits until the server holds the request. Disposing earlier could end it before it was sent,
    // and the test would no longer cover a running exchange.
    ASSERT_TRUE(spinUntil([this] { return m_server.stats().inFlightRequests == 1; }));
    EXPECT_FALSE(client->isDisposed());
    client->dispose();
    EXPECT_TRUE(client->isDisposed());
    // The server would hang on, so the future can finish within the limit only because dispose
    // ended it.
    const HttpResponse ended = waitFor(running, 2s);
    EXPECT_EQ(ended.error, QStringLiteral("The request was cancelled."));
    EXPECT_EQ(ended.status, 0);

    const HttpResponse later = waitFor(client->send(RestRequest(QStringLiteral("api/info"))), 2s);
    EXPECT_TRUE(later.isTransportError());
    // Still one entry, the request that was cancelled: the send after disposal finished with an
    // error and did not reach the server.
    EXPECT_EQ(m_server.requestLog().size(), 1);

    // The headers stay readable after disposal.
    EXPECT_EQ(client->defaultHeader("User-Agent"), "Tavrel");
}

} // namespace
