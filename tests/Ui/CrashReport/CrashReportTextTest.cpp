#include "Ui/Services/CrashReportClient.h"
#include "Ui/Services/CrashReportDsn.h"
#include "Shared/Services/CrashReportScrubber.h"

#include <QDir>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Ui::Services::CrashReportClient;
using Ui::Services::CrashReportDsn;
using Shared::Services::CrashReportScrubber;

TEST(CrashReportDsnTest, AWellFormedAddressGivesTheEnvelopeAddressAndNoSecret)
{
    struct Case
    {
        const char *dsn;
        const char *envelope;
        const char *shown;
    };
    const Case cases[] = {
        {"https://abc123@o1.ingest.example.io/4507", "https://o1.ingest.example.io/api/4507/envelope/",
         "https://abc123@o1.ingest.example.io/4507"},
        {"http://abc123:oldsecret@127.0.0.1:9000/42", "http://127.0.0.1:9000/api/42/envelope/",
         "http://abc123@127.0.0.1:9000/42"},
        {"https://abc123@example.org/relay/sentry/7/", "https://example.org/relay/sentry/api/7/envelope/",
         "https://abc123@example.org/relay/sentry/7"},
        {"  HTTPS://abc123@Example.org/7  ", "https://example.org/api/7/envelope/", "https://abc123@example.org/7"},
    };
    for (const Case &c : cases) {
        const auto dsn = CrashReportDsn::parse(QString::fromLatin1(c.dsn));
        ASSERT_TRUE(dsn.has_value()) << c.dsn;
        EXPECT_EQ(dsn->publicKey(), QStringLiteral("abc123")) << c.dsn;
        EXPECT_EQ(dsn->envelopeUrl().toString(), QLatin1String(c.envelope)) << c.dsn;
        EXPECT_EQ(dsn->toString(), QLatin1String(c.shown)) << c.dsn;
        EXPECT_EQ(dsn->authHeader(QStringLiteral("1.2.3.4")),
                  QByteArray("Sentry sentry_version=7, sentry_key=abc123, sentry_client=tavrel/1.2.3.4"));
    }
}

TEST(CrashReportDsnTest, AnythingElseIsRefused)
{
    const char *refused[] = {
        "",
        "abc123@example.org/7",
        "mailto:abc123@example.org",
        "file:///abc123/7",
        "https://example.org/7",         // no public key
        "https://abc123@example.org",    // no project
        "https://abc123@example.org/",   // no project
        "https://abc123@/7",             // no host
        "https://abc123@example.org/7#x", // a fragment
        "https://ab c@example.org/7",
        "https://abc123@example.org/a.b",
    };
    for (const char *text : refused)
        EXPECT_FALSE(CrashReportDsn::parse(QString::fromLatin1(text)).has_value()) << text;
}

TEST(CrashReportScrubberTest, SecretsLeaveTheTextAndTheRestStays)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"GET http://user:secret@host/api/info failed", "GET http://host/api/info failed"},
        {"https://me:p@ss:w0rd@nas.local:3000/", "https://nas.local:3000/"},
        {"http://user@host/x and https://a:b@c/d", "http://host/x and https://c/d"},
        {"Authorization: Bearer dGhlIGtleQ== was refused", "Authorization: Bearer [Filtered] was refused"},
        {"basic dXNlcjpwYXNz", "basic [Filtered]"},
        {"mail someone@example.org about http://host/a@b", "mail someone@example.org about http://host/a@b"},
        {"plain text", "plain text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CrashReportScrubber::scrub(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CrashReportScrubberTest, PathsInTheHomeFolderLoseTheUsersName)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"Could not write /home/alice/.local/share/Tavrel/Session.json: disk full",
         "Could not write ~/.local/share/Tavrel/Session.json: disk full"},
        {"'/home/alice/Downloads/a.zip' and \"/home/alice/b\"", "'~/Downloads/a.zip' and \"~/b\""},
        {"the folder /home/alice is full.", "the folder ~ is full."},
        {"file:///home/alice/x.avif failed", "file://~/x.avif failed"},
        {"(/home/alice/a,/home/alice/b)", "(~/a,~/b)"},
        // Other users' folders and names that only begin like the home folder stay.
        {"/home/alicebob/x and /home/alice-old/y", "/home/alicebob/x and /home/alice-old/y"},
        {"/srv/home/alice/x", "/srv/home/alice/x"},
        {"/tmp/tavrel/x and /usr/lib/libjxl.so", "/tmp/tavrel/x and /usr/lib/libjxl.so"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CrashReportScrubber::scrub(QString::fromUtf8(c.in), QStringLiteral("/home/alice")),
                  QString::fromUtf8(c.out))
            << c.in;
        // A home given with a trailing slash is the same folder.
        EXPECT_EQ(CrashReportScrubber::scrub(QString::fromUtf8(c.in), QStringLiteral("/home/alice/")),
                  QString::fromUtf8(c.out))
            << c.in;
    }
    // Without a home of its own nothing is taken.
    EXPECT_EQ(CrashReportScrubber::scrub(QStringLiteral("/etc/x"), QStringLiteral("/")), QStringLiteral("/etc/x"));
    // The running user's home is the default.
    EXPECT_EQ(CrashReportScrubber::scrub(QDir::homePath() + QStringLiteral("/x")), QStringLiteral("~/x"));
}

TEST(CrashReportArchitectureTest, ArchitecturesGetTheServiceNames)
{
    const std::pair<const char *, const char *> names[] = {
        {"x86_64", "X64"}, {"i386", "X86"}, {"arm64", "Arm64"}, {"arm", "Arm"}, {"riscv64", "RiscV64"},
        {"mips64", "mips64"},
    };
    for (const auto &[qt, service] : names)
        EXPECT_EQ(CrashReportClient::architectureName(QString::fromLatin1(qt)), QLatin1String(service)) << qt;
}

} // namespace
} // namespace Tavrel::Testing
