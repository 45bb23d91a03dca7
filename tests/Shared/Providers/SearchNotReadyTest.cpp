/*
 * Checks how a search behaves against a fake server that is not ready yet: it is sent again up to
 * a limit, ends in a single error notification when the tries run out, and stops silently on
 * cancellation. A test sets how many searches the server turns away, runs the provider, and then
 * compares the result with the server's request log and the notifications kept by the fixture.
 */
#include "Shared/Http/CancellationToken.h"
#include "Shared/Providers/SearchProvider.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Providers;
using namespace Tavrel::Testing;
using namespace std::chrono_literals;

namespace {

// A server whose search engine is starting answers the first searches with 204 and no body.
class SearchNotReadyTest : public ProvidersFixture
{
protected:
    [[nodiscard]] int searchRequests() const
    {
        // Only the search path counts, so other requests in the log cannot shift the numbers.
        int count = 0;
        const QList<Tavrel::Tools::FakeRequest> log = requests();
        for (const Tavrel::Tools::FakeRequest &request : log)
            count += request.path == QLatin1String("/api/search") ? 1 : 0;
        return count;
    }

    static Http::RestRequest request()
    {
        return SearchProvider::searchRequest(10, 0, std::nullopt, std::nullopt, false, false, std::nullopt,
                                             Models::Order::Ascending, true);
    }

    // The tries the tests allow, with pauses too short to wait for.
    static SearchProvider::StartupRetry quick(int tries) { return {tries, {1ms, 4ms}}; }
};

TEST_F(SearchNotReadyTest, ASearchIsAskedAgainWhileTheServerIsNotReadyUpToItsTries)
{
    struct Case
    {
        // How many searches the server turns away before it answers one.
        int notReady;
        bool found;
        // The smaller of notReady + 1 and the 5 tries: 1 refusal gives 2 requests, 40 refusals
        // still give 5.
        int requests;
    };
    const Case cases[] = {
        {0, true, 1},
        {1, true, 2},
        {4, true, 5}, // the last try answers
        {5, false, 5},
        {40, false, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notReady);
        // One fixture serves the whole loop. Without clearing, the second case would count 1 + 2 =
        // 3 requests instead of 2.
        server().http().clearRequestLog();
        m_notifications.clear();
        server().setSearchesNotReady(c.notReady);

        const auto answer = run(SearchProvider::fetch(request(), {}, quick(5)));

        EXPECT_EQ(answer.has_value(), c.found);
        if (answer) {
            EXPECT_FALSE(answer->data.isEmpty());
        }
        EXPECT_EQ(searchRequests(), c.requests);
        const QList<Notification> shown = m_notifications.received();
        if (c.found) {
            EXPECT_TRUE(shown.isEmpty()) << shown.value(0).title.toStdString();
            continue;
        }
        // One clear word, not the decoder's complaint about an empty body.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, SearchProvider::notReadyTitle());
        // The text depends on the number of tries, so this 5 has to match quick(5) above.
        EXPECT_EQ(shown.first().content, SearchProvider::notReadyContent(5));
        EXPECT_EQ(shown.first().severity, NotificationSeverity::Error);
        EXPECT_EQ(shown.first().duration, 5000);
    }
}

TEST_F(SearchNotReadyTest, TheLibrarysSearchWaitsForAServerThatIsStarting)
{
    // Two refusals and one answer make the 3 requests expected below. No retry settings are passed
    // here, so the test runs with those search() uses itself.
    server().setSearchesNotReady(2);
    const auto answer = run(SearchProvider::search(10, 0, std::nullopt, std::nullopt, false, false, std::nullopt,
                                                   Models::Order::Ascending));
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->data.isEmpty());
    EXPECT_EQ(searchRequests(), 3);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(SearchNotReadyTest, CancellingStopsTheTriesWithoutAWord)
{
    server().setSearchesNotReady(1000);
    const Http::CancellationToken cancellation;
    // Pauses far longer than the test waits: only the cancellation can end the search in time.
    QCoro::Task<std::optional<Models::Main::ArchiveSearch>> searching =
        SearchProvider::fetch(request(), cancellation, {5, {60s, 60s}});
    // Cancelling before the first request arrives would test a different case, the one at the end
    // of this test.
    ASSERT_TRUE(spinUntil([this] { return searchRequests() == 1; }));

    cancellation.cancel();
    EXPECT_FALSE(runTask(std::move(searching), 10s));
    EXPECT_EQ(searchRequests(), 1);
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // A search cancelled before it starts sends nothing.
    EXPECT_FALSE(run(SearchProvider::fetch(request(), cancellation, quick(5))));
    EXPECT_EQ(searchRequests(), 1);
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

} // namespace
