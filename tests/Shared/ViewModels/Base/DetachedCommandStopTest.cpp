/*
 * Checks that detached tasks which are still waiting can be ended when the program stops. Each
 * test starts a task through DetachedCommand, lets it reach a long wait (a job poll, a retry pause
 * or a plain delay), then calls stopAll and looks at what the task did afterwards. The thumbnail
 * tests also drop the fixture's own pointer to the service first, so a weak pointer shows whether
 * the ended task released its share. Anything passed to the unhandled handler is collected and has
 * to stay empty.
 */
#include "Shared/Services/CrashReporter.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Base/UiDelay.h"
#include "tests/Shared/Images/ImagesFixture.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace Tavrel::Testing {
namespace {

using namespace std::chrono_literals;
using Shared::Services::CrashReporter;
using Shared::Services::ImagesService;
using Shared::ViewModels::DetachedCommand;
using Shared::ViewModels::UiDelay;

// A card's thumbnail load: it holds the service for as long as it runs, as the views' loads do.
QCoro::Task<> loadThumbnail(std::shared_ptr<ImagesService> images, QString id, bool *ended)
{
    // A stop has to come out of this await as a normal return, because an exception would skip the
    // assignment below and leave the flag false. The service and id are taken by value, so the
    // coroutine frame owns them across the suspension.
    const std::optional<QByteArray> bytes = co_await images->getThumbnailCached(std::move(id), 1);
    Q_UNUSED(bytes)
    *ended = true;
}

QCoro::Task<> pauseThen(std::chrono::milliseconds pause, bool *after)
{
    // Here the opposite holds: a stop during the pause must not resume into the assignment below,
    // or the step after the wait would run while the program is ending.
    co_await UiDelay::timer()(pause);
    *after = true;
}

class DetachedCommandStopTest : public ImagesFixture
{
protected:
    void SetUp() override
    {
        ImagesFixture::SetUp();
        // The handler captures this, so TearDown has to replace it before the fixture is
        // destroyed.
        CrashReporter::setUnhandledHandler([this](std::exception_ptr, const QString &where) { reported.append(where); });
    }
    void TearDown() override
    {
        CrashReporter::setUnhandledHandler({});
        ImagesFixture::TearDown();
    }

    // Counts the job status polls in the fake server's log, which tells a test how far a waiting
    // task has come.
    [[nodiscard]] int statusRequests() const
    {
        int count = 0;
        const QList<Tools::FakeRequest> log = requests();
        for (const Tools::FakeRequest &request : log)
            count += request.path.startsWith(QLatin1String("/api/minion/")) ? 1 : 0;
        return count;
    }

    QStringList reported;
};

TEST_F(DetachedCommandStopTest, ATaskInATenMinuteJobWaitEndsAtTheProgramsEndAndLetsTheImagesServiceGo)
{
    // The server never finishes making the thumbnail.
    Tools::FakeJobQueue::Rules rules = server().jobs().rules();
    rules.pollsToFinish = -1;
    rules.finishAfter = -1ms;
    server().jobs().setRules(rules);

    bool ended = false;
    DetachedCommand::run(loadThumbnail(m_images, archiveId(), &ended), QStringLiteral("loading a card's thumbnail"));
    // Two polls show that the task is past the thumbnail request and inside the repeated job wait,
    // which is the state the stop has to interrupt.
    ASSERT_TRUE(spinUntil([this] { return statusRequests() >= 2; }));
    EXPECT_EQ(DetachedCommand::running(), QStringList{QStringLiteral("loading a card's thumbnail")});

    // The weak pointer is taken before the reset, since it can observe the service without keeping
    // it alive.
    const std::weak_ptr<ImagesService> service = m_images;
    m_images.reset();
    // The waiting task is what holds it now.
    ASSERT_FALSE(service.expired());

    EXPECT_EQ(DetachedCommand::stopAll(10s), 0);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(DetachedCommand::running().isEmpty());
    // Expiry proves that the coroutine frame was destroyed, not merely that its last statement
    // ran, because the frame held the remaining reference.
    EXPECT_TRUE(service.expired());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", ").toStdString();
}

TEST_F(DetachedCommandStopTest, AThumbnailBetweenTriesEndsAtTheProgramsEndWithoutAskingAgain)
{
    // A 202 whose job does not decode, and a pause between tries longer than the test.
    Tools::Fault unreadable;
    unreadable.status = 202;
    unreadable.body = QByteArrayLiteral("<html>busy</html>");
    unreadable.contentType = QByteArrayLiteral("text/html");
    server().http().addFault("GET", QStringLiteral("/api/archives/{id}/thumbnail"), unreadable);
    m_images->setThumbnailRetrySchedule({std::chrono::minutes(10), std::chrono::minutes(10)});

    bool ended = false;
    DetachedCommand::run(loadThumbnail(m_images, archiveId(), &ended), QStringLiteral("loading a card's thumbnail"));
    const auto thumbnailRequests = [this] {
        int count = 0;
        const QList<Tools::FakeRequest> log = requests();
        for (const Tools::FakeRequest &request : log)
            count += request.path.endsWith(QLatin1String("/thumbnail")) ? 1 : 0;
        return count;
    };
    // Once the first request is logged, the next try is ten minutes away, so a further request
    // during the test could come only from the stop cutting the pause short.
    ASSERT_TRUE(spinUntil([&] { return thumbnailRequests() == 1; }));

    const std::weak_ptr<ImagesService> service = m_images;
    m_images.reset();
    EXPECT_EQ(DetachedCommand::stopAll(10s), 0);
    EXPECT_TRUE(ended);
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_TRUE(service.expired());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", ").toStdString();
}

TEST_F(DetachedCommandStopTest, APauseAtTheProgramsEndEndsTheTaskQuietlyWithoutTheStepAfterIt)
{
    bool after = false;
    DetachedCommand::run(pauseThen(std::chrono::minutes(5), &after), QStringLiteral("waiting before the first-run page"));
    ASSERT_EQ(DetachedCommand::running().size(), 1);

    EXPECT_EQ(DetachedCommand::stopAll(10s), 0);
    EXPECT_FALSE(after);
    EXPECT_TRUE(DetachedCommand::running().isEmpty());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", ").toStdString();

    // Tasks started after the end was handled wait as usual.
    after = false;
    // The stop must not stay in force: a later pause of 1 ms has to elapse normally and reach the
    // step after it.
    runTask(pauseThen(1ms, &after));
    EXPECT_TRUE(after);
}

} // namespace
} // namespace Tavrel::Testing
