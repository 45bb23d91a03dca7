/*
 * Loads archive cards against a fake server and follows their covers from the fetch, through a
 * decode on another thread, back to the UI thread. The decoder given to the cards does its work
 * through a real pipeline, but records the threads it ran on and the bytes behind each picture,
 * which lets a test tell one cover from another. Tests start loads as coroutines and finish them
 * with run(). Where order matters, they hold a decode, slow the server or keep the event loop
 * still, so that the race under test happens the same way each time.
 */
#include "Shared/Services/ThumbnailPipeline.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "tests/Shared/ViewModels/Items/ItemsFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Archive;
using Shared::Services::ImageProcessingService;
using Shared::Services::ThumbnailPipeline;
using Shared::ViewModels::Items::ArchiveItemViewModel;

// Decodes the way the desktop does, through a pipeline of its own, and notes on which threads it decoded and
// which bytes each picture came from. A decode can be held until the test lets it go.
class PipelinedDecoding : public ImageProcessingService
{
public:
    QCoro::Task<> init() override { co_return; }

    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }

    QCoro::Task<QImage> thumbnailToBitmap(std::shared_ptr<Shared::Services::ImagesService> images, QString id,
                                          int page, QSize decodeSize, Shared::Http::CancellationToken unwanted) override
    {
        ThumbnailPipeline::Decode decoding = [this, decodeSize](const QByteArray &bytes) {
            {
                // The lock ends with this block. Held across the wait below, it would block
                // threads() and every other decode until letGo().
                const QMutexLocker locked(&m_mutex);
                m_threads.push_back(QThread::currentThread());
            }
            // exchange() reads and clears the flag in one step, so only one decode is held even if
            // several begin together. It reports through m_held before it waits, which is how the
            // test knows that it has begun.
            if (m_holdNext.exchange(false)) {
                m_held.release();
                m_letGo.acquire();
            }
            QImage image = decode(bytes, decodeSize);
            const QMutexLocker locked(&m_mutex);
            // Copies of a QImage that share its data share its cache key, so the picture a card
            // shows later still leads back to its bytes. A picture changed on the way would have
            // another key, and sourceOf() would return an empty array.
            m_sources.insert(image.cacheKey(), bytes);
            return image;
        };
        QCoro::Task<QImage> loading =
            pipeline.decoded(std::move(images), std::move(id), page, std::move(decoding), std::move(unwanted));
        co_return co_await std::move(loading);
    }

    // The next decode waits, once it has begun, until letGo().
    void holdNext() { m_holdNext = true; }
    // Gives up after 20 seconds, so a decode that never starts fails the test instead of hanging
    // it.
    [[nodiscard]] bool waitUntilHeld() { return m_held.tryAcquire(1, 20000); }
    void letGo() { m_letGo.release(); }

    [[nodiscard]] QByteArray sourceOf(const QImage &image) const
    {
        const QMutexLocker locked(&m_mutex);
        return m_sources.value(image.cacheKey());
    }
    [[nodiscard]] std::vector<QThread *> threads() const
    {
        const QMutexLocker locked(&m_mutex);
        return m_threads;
    }

private:
    // Guards m_threads and m_sources, which decoding threads write while the test's thread reads
    // them.
    mutable QMutex m_mutex;
    std::vector<QThread *> m_threads;
    QHash<qint64, QByteArray> m_sources;
    std::atomic<bool> m_holdNext{false};
    QSemaphore m_held;
    QSemaphore m_letGo;

public:
    // Last, so that it ends its decodes before what they note into goes.
    ThumbnailPipeline pipeline;
};

class ThumbnailPipelineTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so it has to be
        // asked for here.
        if (HasFatalFailure())
            return;
        m_pipelined = std::make_shared<PipelinedDecoding>();
    }

    void TearDown() override
    {
        // The cards hold the decoder and services of the base fixture, so they go first and the
        // base comes last.
        m_cards.clear();
        m_pipelined.reset();
        ItemsFixture::TearDown();
    }

    ArchiveItemViewModel &card()
    {
        // The vector holds pointers, so a reference returned earlier stays good when a later card
        // makes it grow.
        m_cards.push_back(
            std::make_unique<ArchiveItemViewModel>(m_settings, nullptr, m_api, m_platform, nullptr, m_pipelined));
        m_cards.back()->setImagesService(m_images);
        recordFades(*m_cards.back());
        return *m_cards.back();
    }

    [[nodiscard]] int archiveCount() const { return int(m_server->library().archives().size()); }

    std::shared_ptr<PipelinedDecoding> m_pipelined;
    // Kept here, not in the tests, so that a test can destroy its cards while their loads are
    // still under way.
    std::vector<std::unique_ptr<ArchiveItemViewModel>> m_cards;
};

TEST_F(ThumbnailPipelineTest, EveryCardGetsItsOwnCoverOnceDecodedOffTheUiThread)
{
    const int count = archiveCount();
    ASSERT_GE(count, 3);
    std::vector<QCoro::Task<>> loads;
    std::vector<std::unique_ptr<QSignalSpy>> changes;
    // Every load is started before the first is run to its end, so the covers are under way
    // together and a mix-up between cards could show.
    for (int i = 0; i < count; ++i) {
        ArchiveItemViewModel &shown = card();
        changes.push_back(std::make_unique<QSignalSpy>(&shown, &ArchiveItemViewModel::thumbnailChanged));
        loads.push_back(shown.load(record(i), 0, 120));
    }
    for (QCoro::Task<> &load : loads)
        run(std::move(load));

    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const ArchiveItemViewModel &shown = *m_cards.at(size_t(i));
        ASSERT_FALSE(shown.thumbnail().isNull());
        EXPECT_EQ(m_pipelined->sourceOf(shown.thumbnail()), thumbnailBytes(record(i).arcid, 0));
        EXPECT_EQ(shown.thumbnail().height(), 120);
        EXPECT_FALSE(shown.missingImage());
        EXPECT_EQ(changes.at(size_t(i))->count(), 1);
    }
    EXPECT_EQ(thumbnailRequests(), count);
    const std::vector<QThread *> threads = m_pipelined->threads();
    EXPECT_EQ(int(threads.size()), count);
    for (QThread *thread : threads)
        EXPECT_NE(thread, QCoreApplication::instance()->thread());

    // From memory the second time, through the pipeline all the same.
    ArchiveItemViewModel &again = card();
    run(again.load(record(0), 0, 120));
    EXPECT_EQ(m_pipelined->sourceOf(again.thumbnail()), thumbnailBytes(record(0).arcid, 0));
    EXPECT_EQ(thumbnailRequests(), count);
}

TEST_F(ThumbnailPipelineTest, CoversReadyWhileTheUiThreadIsBusyAreHandedBackInOneTurn)
{
    const int count = archiveCount();
    std::vector<QCoro::Task<>> loads;
    for (int i = 0; i < count; ++i)
        loads.push_back(card().load(record(i), 0, 120));
    const quint64 before = m_pipelined->pipeline.handBacks();
    // The UI thread takes no event until every cover has been fetched and decoded.
    for (int tries = 0; tries < 20000 && m_pipelined->pipeline.waitingForHandBack() < count; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above gives up after 20000 sleeps of a millisecond or more, and this line then ends
    // the test if covers are missing.
    ASSERT_EQ(m_pipelined->pipeline.waitingForHandBack(), count);
    // Delivers what has been posted to this thread. However many covers are waiting, handBacks()
    // may rise by one only.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_pipelined->pipeline.handBacks(), before + 1);
    for (int i = 0; i < count; ++i)
        EXPECT_FALSE(m_cards.at(size_t(i))->thumbnail().isNull()) << i;
    for (QCoro::Task<> &load : loads)
        run(std::move(load));
}

TEST_F(ThumbnailPipelineTest, ACardReboundWhileItsCoverIsDecodedShowsOnlyTheArchiveItIsBoundToLast)
{
    ArchiveItemViewModel &shown = card();
    QSignalSpy changes(&shown, &ArchiveItemViewModel::thumbnailChanged);
    m_pipelined->holdNext();
    auto toFirst = shown.load(record(0), 0, 120);
    // Without this wait the second load's decode could be the one held, and the run() below would
    // never finish.
    ASSERT_TRUE(m_pipelined->waitUntilHeld());
    auto toSecond = shown.load(record(1), 0, 120);
    run(std::move(toSecond));
    m_pipelined->letGo();
    // The first archive's picture arrives after the second's. The single change counted below
    // shows that it was dropped without a signal.
    run(std::move(toFirst));

    EXPECT_EQ(shown.archiveId(), record(1).arcid);
    ASSERT_FALSE(shown.thumbnail().isNull());
    EXPECT_EQ(m_pipelined->sourceOf(shown.thumbnail()), thumbnailBytes(record(1).arcid, 0));
    EXPECT_EQ(changes.count(), 1);

    // And straight back: the first archive's cover, from memory.
    run(shown.load(record(0), 0, 120));
    EXPECT_EQ(m_pipelined->sourceOf(shown.thumbnail()), thumbnailBytes(record(0).arcid, 0));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ThumbnailPipelineTest, ACardThatGoesWhileItsCoverIsFetchedHasItFetchedButNotDecoded)
{
    // Leaves 300 ms between the request and its answer, in which the card can be destroyed.
    m_server->http().setLatency(std::chrono::milliseconds(300));
    QCoro::Task<> loading = card().load(record(0), 0, 120);
    ASSERT_TRUE(spinUntil([&] { return thumbnailRequests() == 1; }));
    // The load is suspended at this point, and must still run to its end without its card.
    m_cards.clear();
    run(std::move(loading));
    // The fetch runs its course, so the cache keeps the bytes; the pipeline hands back what it did not decode.
    ASSERT_TRUE(spinUntil([&] {
        return m_images->thumbnailCache().contains(Shared::Services::ImagesService::thumbnailKey(record(0).arcid, 0))
               && m_pipelined->pipeline.waitingForHandBack() == 0;
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_pipelined->threads().empty());
}

TEST_F(ThumbnailPipelineTest, ACoverThatCannotBeHadOrDecodedShowsTheMissingImageMark)
{
    withoutThumbnails(record(1).arcid);
    // Bytes that are no image.
    m_images->thumbnailCache().insert(Shared::Services::ImagesService::thumbnailKey(record(2).arcid, 0),
                                      {QByteArray("no picture at all"), 1});
    // Archive 1 fails at the fetch, while archive 2 has bytes in the cache and fails at the
    // decode. Both must end in the same state, without a notification.
    for (const int index : {1, 2}) {
        SCOPED_TRACE(index);
        ArchiveItemViewModel &shown = card();
        run(shown.load(record(index), 0, 120));
        EXPECT_TRUE(shown.missingImage());
        EXPECT_TRUE(shown.thumbnail().isNull());
    }
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

} // namespace
} // namespace Tavrel::Testing
