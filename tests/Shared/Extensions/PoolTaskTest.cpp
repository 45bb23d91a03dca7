#include "Shared/Extensions/PoolTask.h"
#include "tests/Support/Async.h"
#include "tests/Support/HeldPool.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <numeric>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Extensions::PoolTask;

// The arguments are filled on this thread just before the hand-off and read on a pooled one: an ordering the
// thread sanitizer cannot follow shows here as a race on them.
TEST(PoolTask, ThePooledThreadReadsTheArgumentsAsTheCallerLeftThem)
{
    QThread *caller = QThread::currentThread();
    QList<QFuture<qsizetype>> runs;
    QList<qsizetype> expected;
    for (int round = 0; round < 16; ++round) {
        std::vector<int> numbers(1000 + round, round);
        const QByteArray text(64 + round, char('a' + round));
        expected.append(qsizetype(numbers.size()) * round + text.size());
        runs.append(PoolTask::run(
            [caller](const std::vector<int> &values, const QByteArray &bytes) -> qsizetype {
                if (QThread::currentThread() == caller)
                    return -1;
                return std::accumulate(values.cbegin(), values.cend(), qsizetype(0)) + bytes.count(bytes.front());
            },
            std::move(numbers), text));
    }
    for (qsizetype i = 0; i < runs.size(); ++i)
        EXPECT_EQ(waitFor(runs[i]), expected[i]) << "round " << i;
}

TEST(PoolTask, WorkGivenAPoolRunsInThatPool)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    QFuture<int> held = PoolTask::run(&pool, [gate] {
        gate.wait();
        return 3;
    });
    EXPECT_EQ(pool.activeThreadCount(), 1);
    release.set_value();
    EXPECT_EQ(waitFor(held), 3);
}

TEST(PoolTask, WorkRunsOnTheProgramsOwnPoolAndNotOnQtsGlobalOne)
{
    QFuture<std::pair<bool, bool>> where = PoolTask::run([] {
        return std::pair(PoolTask::workPool()->contains(QThread::currentThread()),
                         QThreadPool::globalInstance()->contains(QThread::currentThread()));
    });
    EXPECT_EQ(waitFor(where), std::pair(true, false));
}

// Qt's painter splits a large copy through a clip of many pieces into parts on Qt's global pool, and the painting
// thread waits for them: the program's work, however long it takes, must not stand in their way.
TEST(PoolTask, APaintingWaitsForNoneOfTheProgramsWork)
{
    HeldPool held;
    constexpr int side = 1024;
    constexpr int square = 16;
    const QColor paint(10, 20, 30);
    std::future<std::pair<QRgb, QRgb>> painting = std::async(std::launch::async, [paint] {
        QImage picture(side, side, QImage::Format_RGB32);
        picture.fill(paint);
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::white);
        // A chequerboard: every line of the image is dozens of pieces of the clip.
        QRegion clip;
        for (int y = 0; y < side; y += square) {
            for (int x = (y / square % 2) * square; x < side; x += 2 * square)
                clip += QRect(x, y, square, square);
        }
        QPainter painter(&image);
        painter.setClipRegion(clip);
        painter.drawImage(0, 0, picture);
        painter.end();
        return std::pair(image.pixel(0, 0), image.pixel(square, 0));
    });
    const bool painted = painting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    held.release();
    ASSERT_TRUE(painted) << "the painting waited for the program's work";
    EXPECT_EQ(painting.get(), std::pair(paint.rgb(), QColor(Qt::white).rgb()));
}

} // namespace
} // namespace Tavrel::Testing
