/*
 * Checks how the image service fetches pages, image sizes and thumbnails: what it caches, when it
 * downloads again, and what happens to requests that coincide or are cancelled. The tests put
 * faults on the fake server's routes, run the service's coroutines to their end and compare the
 * results with the number of requests in the server's log. Bytes and sizes are both turned into
 * strings, where an empty one stands for no result, so that one parameterised test can cover
 * requests of different types. Delayed replies make requests overlap, and hanging ones leave time
 * to cancel.
 */
#include "tests/Shared/Images/ImagesFixture.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

using namespace Tavrel::Shared::Http;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Tools;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

const QString PageRoute = QStringLiteral("/api/archives/{id}/page");
const QString ThumbnailRoute = QStringLiteral("/api/archives/{id}/thumbnail");

// Base64 lets arbitrary bytes be compared as text. No bytes and an empty byte array both give an
// empty string.
QString describe(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(bytes->toBase64()) : QString();
}

// A size of (0, 0), the service's answer for a page it could not get, becomes an empty string; 800
// by 600 becomes "800x600".
QString describe(QSize size)
{
    return size.isEmpty() ? QString() : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

using PageImagesTest = ImagesFixture;

TEST_F(PageImagesTest, APageIsServedFromMemoryAndForceDownloadsItAgainAndReplacesIt)
{
    const QString path = pagePaths().first();
    const auto first = run(images().getImageCached(path));
    ASSERT_TRUE(first);
    EXPECT_FALSE(QImage::fromData(*first).isNull());
    EXPECT_EQ(run(images().getImageCached(path)), first);
    EXPECT_EQ(pageRequests(), 1);

    // The server now sends other bytes for that page; only a forced fetch sees them.
    Fault changed;
    changed.body = QByteArrayLiteral("a newer page");
    changed.contentType = QByteArrayLiteral("image/png");
    server().http().addFault("GET", PageRoute, changed);
    EXPECT_EQ(run(images().getImageCached(path)), first);
    EXPECT_EQ(pageRequests(), 1);

    EXPECT_EQ(run(images().getImageCached(path, true)), QByteArray("a newer page"));
    EXPECT_EQ(pageRequests(), 2);
    EXPECT_EQ(run(images().getImageCached(path)), QByteArray("a newer page"));
    // The forced bytes took the place of the old ones under the same key, so there is still one
    // entry.
    EXPECT_EQ(images().pageCache().count(), 1);
    EXPECT_EQ(pageRequests(), 2);
}

TEST_F(PageImagesTest, AFailedOrEmptyPageIsNoneSilentAndNotCached)
{
    const QString path = pagePaths().first();
    struct Case
    {
        const char *name;
        Fault fault;
    };
    Fault missing;
    missing.status = 404;
    Fault empty;
    empty.body = QByteArray();
    Fault dropped;
    dropped.dropConnection = true;
    const std::vector<Case> cases{{"status 404", missing}, {"empty body", empty}, {"no reply", dropped}};

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults from the previous case must go, so that each case meets only its own.
        server().http().clearFaults();
        server().http().addFault("GET", PageRoute, c.fault);
        EXPECT_FALSE(run(images().getImageCached(path)));
        EXPECT_EQ(run(images().getImageSizeCached(path)), QSize(0, 0));
        EXPECT_EQ(images().pageCache().count(), 0);
        // A size of (0, 0) from a failed download is not kept, so a later request can still find
        // the real size. Bytes that arrive but are no image are treated differently, as the next
        // test shows.
        EXPECT_EQ(images().sizeCache().count(), 0);
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // Once the server answers again, the page comes.
    server().http().clearFaults();
    EXPECT_TRUE(run(images().getImageCached(path)));
    EXPECT_FALSE(run(images().getImageCached(QString())));
}

TEST_F(PageImagesTest, ASizeIsTheImagesOwnAndIsKeptEvenWhenTheBytesAreNoImage)
{
    const QStringList paths = pagePaths();
    const QSize size = run(images().getImageSizeCached(paths.first()));
    const auto bytes = run(images().getImageCached(paths.first()));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(size, QImage::fromData(*bytes).size());
    EXPECT_FALSE(size.isEmpty());
    // The size request already downloaded the page and left its bytes in the page cache, so asking
    // for the bytes cost no second request.
    EXPECT_EQ(pageRequests(), 1);

    // Bytes the library cannot identify have the size (0, 0), and asking again does not download again.
    Fault garbage;
    garbage.body = QByteArrayLiteral("not an image at all");
    server().http().addFault("GET", PageRoute, garbage);
    // The last page has to be another one than the first, whose size is already cached and would
    // be returned without meeting the fault.
    EXPECT_EQ(run(images().getImageSizeCached(paths.last())), QSize(0, 0));
    EXPECT_EQ(run(images().getImageSizeCached(paths.last())), QSize(0, 0));
    // One request for the first page and one for the garbage; the repeated question was answered
    // from the size cache.
    EXPECT_EQ(pageRequests(), 2);
    EXPECT_EQ(images().sizeCache().get(paths.last()), QSize(0, 0));

    // Sizes outlive their pages: the reader rebuilds its spreads without downloading again.
    images().pageCache().clear();
    EXPECT_EQ(run(images().getImageSizeCached(paths.first())), size);
    EXPECT_EQ(pageRequests(), 2);
}

// Several views asking for one thing at the same moment.
struct AtOnce
{
    const char *name;
    // Takes both the page path and the archive id, so that page and thumbnail requests fit one
    // signature; a row ignores the one it does not need.
    std::function<QCoro::Task<QString>(ImagesService &, QString path, QString id)> ask;
    QLatin1String route;
    // Requests expected on the route for all the views together, not for each.
    int downloads;
};

void PrintTo(const AtOnce &row, std::ostream *out)
{
    *out << row.name;
}

// The strings are taken by value because a coroutine keeps its own copy across a suspension. The
// service is only referenced and has to outlive the task.
QCoro::Task<QString> page(ImagesService &images, QString path, QString, bool force)
{
    co_return describe(co_await images.getImageCached(path, force));
}

QCoro::Task<QString> size(ImagesService &images, QString path, QString)
{
    co_return describe(co_await images.getImageSizeCached(path));
}

QCoro::Task<QString> thumbnail(ImagesService &images, QString, QString id, int number, bool force)
{
    co_return describe(co_await images.getThumbnailCached(id, number, force));
}

// QCoro's tasks start at once, so every view is under way before the first one's download returns.
QCoro::Task<QStringList> askAtOnce(const AtOnce &row, ImagesService &images, QString path, QString id, int views)
{
    // All tasks are created before the first one is awaited. Awaiting inside the first loop would
    // run the requests one after another, and they would never overlap.
    std::vector<QCoro::Task<QString>> asking;
    for (int i = 0; i < views; ++i)
        asking.push_back(row.ask(images, path, id));
    QStringList results;
    for (QCoro::Task<QString> &task : asking)
        results.append(co_await std::move(task));
    co_return results;
}

// The fixture already brings GoogleTest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class OneDownloadTest : public ImagesFixture, public ::testing::WithParamInterface<AtOnce>
{
};

TEST_P(OneDownloadTest, ViewsAskingForTheSameThingAtOnceCauseOneDownload)
{
    const QString path = pagePaths().first();
    // Slow replies keep the first view's download open while the others line up behind it.
    Fault slow;
    slow.delay = 100ms;
    server().http().addFault("GET", PageRoute, slow);
    // Both routes are slowed because the row decides which of them is used.
    server().http().addFault("GET", ThumbnailRoute, slow);

    const QStringList results = run(askAtOnce(GetParam(), images(), path, archiveId(), 4));
    ASSERT_EQ(results.size(), 4);
    EXPECT_FALSE(results.first().isEmpty());
    // Together with the check that the first result is not empty, this shows that the waiting
    // views got the real answer and not just no result.
    for (const QString &result : results)
        EXPECT_EQ(result, results.first());
    EXPECT_EQ(requestsEndingWith(GetParam().route), GetParam().downloads);
}

// The forced rows expect one download too: one that finishes after a forced request was made is
// fresh enough for it, so the views waiting behind the first take its result.
INSTANTIATE_TEST_SUITE_P(
    Caches, OneDownloadTest,
    ::testing::Values(
        AtOnce{"page", [](ImagesService &i, QString p, QString d) { return page(i, p, d, false); },
               QLatin1String("/page"), 1},
        AtOnce{"forced_page", [](ImagesService &i, QString p, QString d) { return page(i, p, d, true); },
               QLatin1String("/page"), 1},
        AtOnce{"size", &size, QLatin1String("/page"), 1},
        AtOnce{"cover_thumbnail", [](ImagesService &i, QString p, QString d) { return thumbnail(i, p, d, 0, false); },
               QLatin1String("/thumbnail"), 1},
        // The first view waits for the server's job and asks again; the others take what it brought.
        AtOnce{"page_thumbnail", [](ImagesService &i, QString p, QString d) { return thumbnail(i, p, d, 1, false); },
               QLatin1String("/thumbnail"), 2},
        AtOnce{"forced_thumbnail", [](ImagesService &i, QString p, QString d) { return thumbnail(i, p, d, 0, true); },
               QLatin1String("/thumbnail"), 1}),
    [](const ::testing::TestParamInfo<AtOnce> &row) { return std::string(row.param.name); });

TEST_F(PageImagesTest, AForcedFetchAfterAnEarlierDownloadStillDownloads)
{
    const QString path = pagePaths().first();
    ASSERT_TRUE(run(images().getImageCached(path)));
    // Stored before this forced request was made, so it does not count as fresh.
    ASSERT_TRUE(run(images().getImageCached(path, true)));
    EXPECT_EQ(pageRequests(), 2);
}

// Where a request is when it is cancelled.
enum class CancelAt { Before, WaitingForTheKey, Downloading };

struct Cancelled
{
    const char *name;
    CancelAt at;
    bool size; // the size request rather than the page's
};

void PrintTo(const Cancelled &row, std::ostream *out)
{
    *out << row.name;
}

class CancelledPageTest : public ImagesFixture, public ::testing::WithParamInterface<Cancelled>
{
protected:
    // The token is passed by value. The test cancels its own copy later and relies on both copies
    // sharing one state.
    QCoro::Task<QString> ask(QString path, CancellationToken token)
    {
        if (GetParam().size)
            co_return describe(co_await images().getImageSizeCached(path, token));
        co_return describe(co_await images().getImageCached(path, false, token));
    }
};

TEST_P(CancelledPageTest, ACancelledRequestGivesNoneAndCachesNothing)
{
    const QString path = pagePaths().first();
    const Cancelled row = GetParam();
    CancellationToken token;
    // Filled only in the waiting rows, and used further down to tell them from the others.
    std::optional<QCoro::Task<QString>> first;

    if (row.at == CancelAt::Before)
        token.cancel();
    if (row.at == CancelAt::Downloading) {
        Fault hang;
        // With a reply that never comes, only the cancellation can end the request; a merely slow
        // one might finish first.
        hang.hang = true;
        server().http().addFault("GET", PageRoute, hang);
    }
    if (row.at == CancelAt::WaitingForTheKey) {
        // Another view holds the key with a slow download; this one waits behind it.
        Fault slow;
        slow.delay = 300ms;
        server().http().addFault("GET", PageRoute, slow);
        // Sends the same kind of request as the row, with a token nobody cancels. The task starts
        // at once, so it holds the key before the request under test begins.
        first.emplace(ask(path, CancellationToken()));
    }

    QCoro::Task<QString> asked = ask(path, token);
    if (row.at == CancelAt::Downloading) {
        // Waits until the server has logged the request, so that the cancel hits a running
        // download and not one still to be sent.
        ASSERT_TRUE(spinUntil([this] { return pageRequests() == 1; }));
    }
    token.cancel();
    // None for a page and (0, 0) for a size both come out as an empty string, so one check serves
    // both kinds.
    EXPECT_EQ(runTask(std::move(asked), 10s), QString());

    if (first) {
        // The view that was not cancelled still gets its page.
        EXPECT_FALSE(runTask(std::move(*first), 10s).isEmpty());
        EXPECT_EQ(pageRequests(), 1);
    } else {
        EXPECT_EQ(images().pageCache().count(), 0);
        // Cancelled beforehand, the request never reaches the server; cancelled while downloading,
        // it is already in the log.
        EXPECT_EQ(pageRequests(), row.at == CancelAt::Before ? 0 : 1);
    }
    // Only the size_waiting row leaves a size behind, stored by the view that was not cancelled.
    // Moving the task out above does not empty the optional, so first still tests as true here.
    EXPECT_EQ(images().sizeCache().count(), row.size && first ? 1 : 0);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Caches, CancelledPageTest,
                         ::testing::Values(Cancelled{"page_before", CancelAt::Before, false},
                                           Cancelled{"page_waiting", CancelAt::WaitingForTheKey, false},
                                           Cancelled{"page_downloading", CancelAt::Downloading, false},
                                           Cancelled{"size_before", CancelAt::Before, true},
                                           Cancelled{"size_waiting", CancelAt::WaitingForTheKey, true},
                                           Cancelled{"size_downloading", CancelAt::Downloading, true}),
                         [](const ::testing::TestParamInfo<Cancelled> &row) { return std::string(row.param.name); });

} // namespace
