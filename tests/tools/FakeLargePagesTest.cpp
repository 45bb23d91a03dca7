// The fake server as the reader's benchmarks and the end-to-end road use it: pages of scan sizes, with the grain
// of paper, behind a network's latency.
#include "tests/tools/BlockingHttp.h"
#include "tools/FakeServer/FakeArchiveBuilder.h"
#include "tools/FakeServer/FakeLanraragiServer.h"
#include "tools/FakeServer/FakeLibrary.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

#include <chrono>

using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

// The fixed seed makes the sizes and page counts checked below repeatable. Four archives of 12 to
// 16 pages give between 48 and 64 pages, enough for a spread of sizes without slow tests.
FakeLibrary::Options smallLibrary()
{
    FakeLibrary::Options o;
    o.seed = 21;
    o.archives = 4;
    o.minPages = 12;
    o.maxPages = 16;
    return o;
}

// Jitter and spreads are set to zero so that the range accounts for the differences in size;
// otherwise the checks on limits and proportions would not hold. An invalid largest size, as from
// QSize(), means no range.
FakeArchiveBuilder::Options rangedPages(QSize smallest, QSize largest)
{
    FakeArchiveBuilder::Options o;
    o.pageSize = smallest;
    o.largestPageSize = largest;
    o.formats = {FakePageFormat::Jpeg};
    o.sizeJitterPercent = 0;
    o.spreadPercent = 0;
    return o;
}

} // namespace

TEST(FakeLargePagesTest, PagesSpreadOverTheSizeRangeAlikeOnEveryRun)
{
    const FakeLibrary library(smallLibrary());
    // The smallest and the largest side of one page grow together, so a page keeps its portrait shape.
    const QSize smallest(200, 300);
    const QSize largest(400, 600);
    FakeArchiveBuilder builder(rangedPages(smallest, largest));
    // A separate builder with equal options, so that equal sizes can't come from something the
    // first one remembered.
    FakeArchiveBuilder again(rangedPages(smallest, largest));
    QSet<int> widths;
    for (const FakeArchive &archive : library.archives()) {
        SCOPED_TRACE(archive.id.toStdString());
        const QList<FakePage> pages = builder.pages(archive);
        const QList<FakePage> repeated = again.pages(archive);
        ASSERT_EQ(pages.size(), repeated.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QSize size = pages[i].size;
            EXPECT_EQ(size, repeated[i].size) << "page " << i + 1;
            // A few pixels of wobble below the smallest, as before.
            EXPECT_GE(size.width(), smallest.width() - 3);
            EXPECT_LE(size.width(), largest.width());
            EXPECT_GE(size.height(), smallest.height() - 3);
            EXPECT_LE(size.height(), largest.height());
            // Both ends of the range have the ratio 1.5. The tolerance leaves room for the wobble:
            // 300 / 197 is about 1.523 and still passes, while width and height picked
            // independently would soon miss it.
            EXPECT_NEAR(double(size.height()) / size.width(), 1.5, 0.03) << "page " << i + 1;
            // Widths are grouped in steps of 20 pixels, so the wobble alone can't pass for
            // variety: 197 and 200 fall in groups 9 and 10, and 400 in group 20. More than four
            // groups need a real spread.
            widths.insert(size.width() / 20);
        }
    }
    EXPECT_GT(widths.size(), 4) << "pages of one library differ in size";
}

TEST(FakeLargePagesTest, ARangeNoLargerThanThePageSizeChangesNothing)
{
    const FakeLibrary library(smallLibrary());
    FakeArchiveBuilder::Options plain;
    plain.pageSize = QSize(300, 450);
    FakeArchiveBuilder::Options degenerate = plain;
    // Not larger on both sides: no range.
    for (const QSize largest : {QSize(), QSize(300, 450), QSize(200, 900), QSize(900, 200)}) {
        SCOPED_TRACE(testing::Message() << largest.width() << "x" << largest.height());
        degenerate.largestPageSize = largest;
        FakeArchiveBuilder a(plain);
        FakeArchiveBuilder b(degenerate);
        for (const FakeArchive &archive : library.archives()) {
            const QList<FakePage> left = a.pages(archive);
            const QList<FakePage> right = b.pages(archive);
            ASSERT_EQ(left.size(), right.size());
            for (qsizetype i = 0; i < left.size(); ++i) {
                // Path and format are compared along with the size, because an ignored range must
                // not shift any of the other choices made for a page.
                EXPECT_EQ(left[i].size, right[i].size);
                EXPECT_EQ(left[i].path, right[i].path);
                EXPECT_EQ(left[i].format, right[i].format);
            }
        }
    }
}

TEST(FakeLargePagesTest, GrainedPagesAreLargerFilesOfTheSameImageSizeAndTheSameBytesEachTime)
{
    const FakeLibrary library(smallLibrary());
    // The two option sets differ in grain alone, so any difference in the bytes below comes from
    // it.
    FakeArchiveBuilder::Options flat = rangedPages(QSize(600, 900), QSize());
    FakeArchiveBuilder::Options grained = flat;
    grained.grain = true;
    FakeArchiveBuilder flatBuilder(flat);
    FakeArchiveBuilder grainBuilder(grained);
    FakeArchiveBuilder grainAgain(grained);

    const FakeArchive archive = library.archives().first();
    const QList<FakePage> pages = grainBuilder.pages(archive);
    // Takes the first page and the middle one, such as 0 and 6 of 12, as encoding every page at
    // this size would be slow.
    for (const qsizetype i : {qsizetype(0), pages.size() / 2}) {
        const FakePage &page = pages.at(i);
        SCOPED_TRACE(page.path.toStdString());
        const QByteArray plain = flatBuilder.pageBytes(archive, page);
        const QByteArray noisy = grainBuilder.pageBytes(archive, page);
        ASSERT_FALSE(noisy.isEmpty());
        // This builder was never asked for its page list, so the bytes must follow from the
        // options, the archive and the page passed in, and not from earlier calls.
        EXPECT_EQ(noisy, grainAgain.pageBytes(archive, page)) << "the grain follows from the page, not from chance";
        // A scan of that size is a few hundred kilobytes; the flat drawing compresses to far less.
        EXPECT_GT(noisy.size(), plain.size() * 2);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(noisy, "JPEG"));
        EXPECT_EQ(decoded.size(), page.size);
    }
    // Different pages, different grain.
    EXPECT_NE(grainBuilder.pageBytes(archive, pages.at(0)), grainBuilder.pageBytes(archive, pages.at(1)));
}

TEST(FakeLargePagesTest, GrainKeepsThePictureRecognisable)
{
    QImage page = FakeArchiveBuilder::renderPage(QStringLiteral("a1b2c3d4"), 7, QSize(200, 300));
    // The grain is added in place, so the untouched picture is kept first. QImage shares its
    // pixels until one copy is written to, and this one then keeps the old ones.
    const QImage before = page;
    FakeArchiveBuilder::addGrain(page, 99);
    ASSERT_EQ(page.size(), before.size());
    qint64 worst = 0;
    qint64 changed = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = page.pixel(x, y);
            // Only the red channel is compared, so the limits below say nothing about green and
            // blue.
            const qint64 difference = std::abs(qRed(a) - qRed(b));
            worst = std::max(worst, difference);
            changed += difference > 0 ? 1 : 0;
        }
    }
    EXPECT_LE(worst, 16) << "the noise is fine: the page number stays readable";
    // The page has 200 * 300 = 60000 pixels, so more than 30000 must differ. This keeps the upper
    // limit above from being met by a grain that does nothing.
    EXPECT_GT(changed, qint64(page.width()) * page.height() / 2) << "most pixels carry some noise";
}

// The parameter is the latency the server is started with, and the whole test runs once for each
// value.
class FakeLatencyTest : public ::testing::TestWithParam<std::chrono::milliseconds>
{
};

// Lower bounds only: a reply may always come later on a busy machine, never sooner.
TEST_P(FakeLatencyTest, EveryReplyWaitsTheLatencyAndAFaultsDelayComesOnTop)
{
    const std::chrono::milliseconds latency = GetParam();
    FakeLanraragiServer::Options options;
    options.library = smallLibrary();
    options.files.pageSize = QSize(100, 150);
    options.latency = latency;
    FakeLanraragiServer server(options);
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.http().latency(), latency);
    BlockingHttp http;
    const Headers key{{"Authorization", server.authorizationHeader()}};

    // Times one request from just before it is sent until the full reply is back, and hands the
    // status out through the pointer. A fast failure would otherwise be hard to tell from a
    // missing latency.
    const auto timed = [&](const QString &path, int *status) {
        QElapsedTimer clock;
        clock.start();
        const HttpResult reply = http.get(server.url(path), key);
        *status = reply.status;
        return std::chrono::milliseconds(clock.elapsed());
    };
    int status = 0;
    EXPECT_GE(timed(QStringLiteral("api/info"), &status), latency);
    EXPECT_EQ(status, 200);
    const QString archive = server.library().archives().first().id;
    EXPECT_GE(timed(QStringLiteral("api/archives/%1/files").arg(archive), &status), latency);
    EXPECT_EQ(status, 200);
    EXPECT_GE(timed(QStringLiteral("no/such/route"), &status), latency) << "an error is no quicker";
    EXPECT_EQ(status, 404);

    Fault slow;
    slow.delay = 150ms;
    server.http().addFault("GET", QStringLiteral("/api/info"), slow);
    // The two waits add up: with a latency of 120 ms and the fault's 150 ms the reply takes at
    // least 270 ms.
    EXPECT_GE(timed(QStringLiteral("api/info"), &status), latency + slow.delay);
    EXPECT_EQ(status, 200);
}

// With 0 ms the plain bounds hold trivially, so that run checks the statuses and that a fault's
// delay works without any latency.
INSTANTIATE_TEST_SUITE_P(Latencies, FakeLatencyTest, ::testing::Values(0ms, 120ms, 300ms));

TEST(FakeLatencyTest, LatencyChangesWhileTheServerRunsAndNeverGoesBelowNothing)
{
    FakeHttpServer server;
    server.route("GET", QStringLiteral("/x"), [](const FakeRequest &) { return FakeResponse::bytes("x", "text/plain"); });
    ASSERT_TRUE(server.start());
    BlockingHttp http;
    // The values go down as well as up, so each change must reach the running server. The negative
    // one is stored as zero: latency() returns 0 ms for -50 ms.
    for (const auto latency : {200ms, 0ms, -50ms}) {
        server.setLatency(latency);
        EXPECT_EQ(server.latency(), std::max(0ms, latency));
        QElapsedTimer clock;
        clock.start();
        // The base address ends in a slash, so the relative "x" resolves to the registered path
        // /x.
        const HttpResult reply = http.get(server.baseUrl().resolved(QUrl(QStringLiteral("x"))));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, QByteArray("x"));
        EXPECT_GE(std::chrono::milliseconds(clock.elapsed()), std::max(0ms, latency));
    }
}
