/*
 * Exercises the host page's notification bar through its two entrances: a ShowNotification passed
 * through the process-wide Messenger, and a direct call of the page's showNotification(). The
 * tests open the host page, raise one or more messages and read the bar back from its QML items by
 * name. Timing is real, so in the duration cases the waits are chosen to fall between the time of
 * the replaced message and that of the one replacing it.
 */
#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QTest>
#include <QThread>

namespace Tavrel::Testing {
namespace {

using Shared::Messages::Messenger;
using Shared::Messages::Notification;
using Shared::Messages::NotificationSeverity;
using Shared::Messages::ShowNotification;

// The content is derived from the title, so the title alone tells one message from another. The
// default duration of 0 keeps the bar open until something closes or replaces it.
ShowNotification message(const QString &title, qint32 duration = 0,
                         NotificationSeverity severity = NotificationSeverity::Informational)
{
    Notification notification;
    notification.title = title;
    notification.content = title + QStringLiteral(" in detail");
    notification.duration = duration;
    notification.severity = severity;
    return ShowNotification(notification);
}

class HostTabPageNotificationTest : public HostTabPageFixture
{
protected:
    // A title item that is not found reads as an empty string, so this can be polled.
    [[nodiscard]] QString barTitle() const
    {
        QQuickItem *title = item(QStringLiteral("InfoBarTitle"));
        return title ? title->property("text").toString() : QString();
    }
    [[nodiscard]] bool barOpen() const { return isShown(QStringLiteral("Notifications")); }
};

TEST_F(HostTabPageNotificationTest, ShowsTheMessageAsPlainTextUntilClosed)
{
    openHostPage();
    const QString markup = QStringLiteral("<b>Archive</b> &amp; <i>co</i>");
    // On the page's own thread the message is handled inside send(), which is why the bar is
    // asserted at once, without spinning.
    Messenger::defaultInstance().send(message(markup, 0, NotificationSeverity::Error));
    ASSERT_TRUE(barOpen());
    // Equal text shows that the markup arrived unaltered; the text format checked below shows that
    // it is also drawn literally.
    EXPECT_EQ(barTitle(), markup);
    for (const QString &name : {QStringLiteral("InfoBarTitle"), QStringLiteral("InfoBarMessage")})
        EXPECT_EQ(item(name)->property("textFormat").toInt(), Qt::PlainText) << name.toStdString();
    EXPECT_EQ(page()->notificationSeverity(), 3);
    QTest::qWait(400);
    EXPECT_TRUE(barOpen()) << "a duration of 0 keeps it open";
    click(QStringLiteral("InfoBarCloseButton"));
    EXPECT_FALSE(barOpen());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageNotificationTest, ClosesAfterItsDurationUnlessReplaced)
{
    openHostPage();
    page()->showNotification(QStringLiteral("Short"), {}, 300, 1);
    EXPECT_TRUE(barOpen());
    EXPECT_TRUE(spinUntil([this] { return !barOpen(); }, std::chrono::seconds(5)));

    // The first one's timer runs out while the second is up: the second stays.
    page()->showNotification(QStringLiteral("First"), {}, 300, 0);
    page()->showNotification(QStringLiteral("Stays"), {}, 0, 2);
    // Three times the first message's 300: a timer that was not tied to its own message would have
    // closed the second by now.
    QTest::qWait(900);
    EXPECT_TRUE(barOpen());
    EXPECT_EQ(barTitle(), QStringLiteral("Stays"));

    // A replacement keeps its own, longer time.
    page()->showNotification(QStringLiteral("First"), {}, 200, 0);
    page()->showNotification(QStringLiteral("Longer"), {}, 1500, 0);
    // 700 lies between the two durations, past 200 and short of 1500, so an open bar here follows
    // the second message's time. It still has to close by itself afterwards.
    QTest::qWait(700);
    EXPECT_TRUE(barOpen());
    EXPECT_EQ(barTitle(), QStringLiteral("Longer"));
    EXPECT_TRUE(spinUntil([this] { return !barOpen(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageNotificationTest, ArrivesFromOtherThreads)
{
    openHostPage();
    std::unique_ptr<QThread> sender(QThread::create([] { Messenger::defaultInstance().send(message(QStringLiteral("Worker"))); }));
    sender->start();
    // wait() blocks the page's thread without running its event loop, so a sender that waited for
    // the page would time out here. The title is then polled, as a queued delivery needs events to
    // be processed.
    ASSERT_TRUE(sender->wait(5000));
    ASSERT_TRUE(spinUntil([this] { return barTitle() == QStringLiteral("Worker"); }));

    // The page is looked up on the test's thread; the worker gets just the finished pointer.
    Ui::Views::Main::HostTabPage *shown = page();
    std::unique_ptr<QThread> caller(QThread::create([shown] { shown->showNotification(QStringLiteral("Direct"), {}, 0, 0); }));
    caller->start();
    ASSERT_TRUE(caller->wait(5000));
    ASSERT_TRUE(spinUntil([this] { return barTitle() == QStringLiteral("Direct"); }));
    EXPECT_TRUE(barOpen());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageNotificationTest, ShowsAWarningKeptFromTheStart)
{
    // The hook runs before the connection, when the host page is not yet shown to receive
    // anything. sendOrKeep() holds the message until it is.
    openHostPage([] {
        Messenger::defaultInstance().sendOrKeep(message(QStringLiteral("Damaged file moved aside"), 0,
                                                        NotificationSeverity::Warning));
    });
    ASSERT_TRUE(spinUntil([this] { return barOpen(); }));
    EXPECT_EQ(barTitle(), QStringLiteral("Damaged file moved aside"));
    EXPECT_EQ(page()->notificationSeverity(), 2);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(HostTabPageNotificationTest, ShowsNothingSentAfterThePageIsLeft)
{
    openHostPage();
    // Leaving the page must not destroy it: the pointer is asserted to be still set below, so that
    // the closed bar is read from a living page.
    QPointer<Ui::Views::Main::HostTabPage> left = page();
    m_platform->goToPage(Shared::Models::Pages::FirstRun, Shared::Models::PagesTransition::None, {});
    ASSERT_TRUE(spinUntil([&] { return !left->isShown(); }));
    EXPECT_FALSE(Messenger::defaultInstance().isRegistered<ShowNotification>(left.data()));
    Messenger::defaultInstance().send(message(QStringLiteral("Too late")));
    // Gives a delivery that was queued the chance to arrive before the bar is found closed.
    QCoreApplication::processEvents();
    ASSERT_FALSE(left.isNull());
    EXPECT_FALSE(left->notificationOpen());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
