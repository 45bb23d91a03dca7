/*
 * Tests the message bus: who receives a message, in what order, on which thread, and what happens
 * once a recipient is gone. Recipients register a handler per message type; send() calls the
 * handlers directly, and sendOrKeep() also stores a message that found no recipient until one
 * registers for its type. Pages log their deliveries into a string list, so that order and count
 * can be compared. The last test uses the process-wide bus and has to clear it of kept messages
 * first.
 */
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/DeleteCategoryMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tavrel::Shared::Messages;
using Tavrel::Shared::Models::Main::Archive;

namespace {

class Page : public QObject
{
public:
    explicit Page(QString name, QStringList *calls) : m_name(std::move(name)), m_calls(calls) {}
    void take(const ShowNotification &message) { m_calls->append(m_name + QLatin1Char(':') + message.value().title); }

    QString m_name;
    // Not owned: the list is shared by the pages of a test and declared before them, so that it
    // outlives them.
    QStringList *m_calls;
};

// A recipient that is not a QObject, held by shared_ptr.
struct ListModel
{
    QStringList removed;
};

ShowNotification notice(const QString &title)
{
    return ShowNotification(Notification{title, QString(), 5000, NotificationSeverity::Warning});
}

// Captures nothing and gets its page from the bus, so the same handler serves several recipients.
auto takeNotice = [](Page &page, const ShowNotification &message) { page.take(message); };

TEST(MessengerTest, DeliversSynchronouslyInRegistrationOrderAndByExactType)
{
    Messenger bus;
    QStringList calls;
    Page first(QStringLiteral("first"), &calls);
    Page second(QStringLiteral("second"), &calls);
    bus.registerRecipient<ShowNotification>(&first, takeNotice);
    bus.registerRecipient<ShowNotification>(&second, takeNotice);
    bus.registerRecipient<DeleteArchiveMessage>(&second, [](Page &page, const DeleteArchiveMessage &message) {
        page.m_calls->append(page.m_name + QStringLiteral(" deleted ") + message.value().arcid);
    });
    bus.registerRecipient<DeleteCategoryMessage>(&first, [](Page &page, const DeleteCategoryMessage &message) {
        page.m_calls->append(page.m_name + QStringLiteral(" dropped ") + message.value().id);
    });

    bus.send(notice(QStringLiteral("a")));
    // Delivered before send() returned, in the order of registration.
    EXPECT_EQ(calls, QStringList({QStringLiteral("first:a"), QStringLiteral("second:a")}));

    Archive archive;
    archive.arcid = QStringLiteral("abc");
    // Just the second page registered for this type, so the list grows from two entries to three.
    bus.send(DeleteArchiveMessage(archive));
    EXPECT_EQ(calls.last(), QStringLiteral("second deleted abc"));
    EXPECT_EQ(calls.size(), 3);

    Tavrel::Shared::Models::Main::Category category;
    category.id = QStringLiteral("SET_0000000001");
    bus.send(DeleteCategoryMessage(category));
    EXPECT_EQ(calls.last(), QStringLiteral("first dropped SET_0000000001"));
    EXPECT_EQ(calls.size(), 4);
}

TEST(MessengerTest, DestroyedQObjectRecipientIsNeverCalledAndIsDropped)
{
    Messenger bus;
    QStringList calls;
    Page kept(QStringLiteral("kept"), &calls);
    auto gone = std::make_unique<Page>(QStringLiteral("gone"), &calls);
    bus.registerRecipient<ShowNotification>(gone.get(), takeNotice);
    bus.registerRecipient<ShowNotification>(&kept, takeNotice);
    ASSERT_EQ(bus.registrationCount<ShowNotification>(), 2);

    EXPECT_TRUE(bus.isRegistered<ShowNotification>(gone.get()));
    // Destroying the page is enough; no unregister call is needed, and the count falls before any
    // further send.
    gone.reset();
    EXPECT_EQ(bus.registrationCount<ShowNotification>(), 1);

    bus.send(notice(QStringLiteral("b")));
    EXPECT_EQ(calls, QStringList({QStringLiteral("kept:b")}));
}

TEST(MessengerTest, ExpiredSharedRecipientIsNeverCalledAndIsDroppedAtTheNextSend)
{
    Messenger bus;
    auto model = std::make_shared<ListModel>();
    bool aliveDuringCall = false;
    std::weak_ptr<ListModel> watch = model;
    // Passing the shared_ptr itself, not model.get(), lets the bus follow the lifetime of a
    // recipient that is not a QObject.
    bus.registerRecipient<DeleteArchiveMessage>(model, [&](ListModel &m, const DeleteArchiveMessage &message) {
        aliveDuringCall = !watch.expired();
        m.removed.append(message.value().arcid);
    });

    Archive archive;
    archive.arcid = QStringLiteral("x1");
    bus.send(DeleteArchiveMessage(archive));
    EXPECT_EQ(model->removed, QStringList({QStringLiteral("x1")}));
    EXPECT_TRUE(aliveDuringCall);

    // The bus holds no strong reference: the model goes when its owner lets go.
    model.reset();
    EXPECT_TRUE(watch.expired());
    // Sending with an expired recipient must not run the handler, which would write to a destroyed
    // model. The entry has to be gone after this send, so the count is taken below it.
    bus.send(DeleteArchiveMessage(archive));
    EXPECT_EQ(bus.registrationCount<DeleteArchiveMessage>(), 0);
}

TEST(MessengerTest, RegisteringAgainReplacesAndUnregisteringStops)
{
    Messenger bus;
    QStringList calls;
    Page page(QStringLiteral("p"), &calls);
    bus.registerRecipient<ShowNotification>(&page, takeNotice);
    // A registration is identified by recipient and message type, so this handler takes the place
    // of the first; a bus that added it instead would log "p:c" as well.
    bus.registerRecipient<ShowNotification>(&page, [](Page &p, const ShowNotification &) {
        p.m_calls->append(QStringLiteral("replaced"));
    });
    bus.send(notice(QStringLiteral("c")));
    EXPECT_EQ(calls, QStringList({QStringLiteral("replaced")}));

    bus.unregister<ShowNotification>(&page);
    bus.send(notice(QStringLiteral("d")));
    EXPECT_EQ(calls.size(), 1);
    EXPECT_FALSE(bus.isRegistered<ShowNotification>(&page));
}

TEST(MessengerTest, HandlersMayUnregisterOthersAndDestroyThemselvesDuringDelivery)
{
    Messenger bus;
    QStringList calls;
    auto first = std::make_unique<Page>(QStringLiteral("first"), &calls);
    Page second(QStringLiteral("second"), &calls);
    Page third(QStringLiteral("third"), &calls);
    // p refers to the page that first owns, so take() has to come before the reset and nothing may
    // touch p after it. second is unregistered while the delivery is already under way, and still
    // must not be called.
    bus.registerRecipient<ShowNotification>(first.get(), [&](Page &p, const ShowNotification &m) {
        p.take(m);
        bus.unregister<ShowNotification>(&second);
        first.reset(); // a page closed by its own notification
    });
    bus.registerRecipient<ShowNotification>(&second, takeNotice);
    bus.registerRecipient<ShowNotification>(&third, takeNotice);

    bus.send(notice(QStringLiteral("e")));
    EXPECT_EQ(calls, QStringList({QStringLiteral("first:e"), QStringLiteral("third:e")}));
    EXPECT_EQ(bus.registrationCount<ShowNotification>(), 1);
}

TEST(MessengerTest, DeliveryRunsOnTheSendersThread)
{
    Messenger bus;
    QStringList calls;
    Page page(QStringLiteral("p"), &calls);
    QThread *deliveredOn = nullptr;
    bus.registerRecipient<ShowNotification>(&page,
                                            [&](Page &, const ShowNotification &) { deliveredOn = QThread::currentThread(); });

    std::unique_ptr<QThread> worker(QThread::create([&] { bus.send(notice(QStringLiteral("f"))); }));
    worker->start();
    // The wait orders the worker's write to deliveredOn before the read below, and keeps the bus
    // and the page alive while the worker uses them.
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_EQ(deliveredOn, worker.get());
}

TEST(MessengerTest, DefaultInstanceIsOneBus)
{
    EXPECT_EQ(&Messenger::defaultInstance(), &Messenger::defaultInstance());
}

} // namespace

// Start-up warnings come before the host page; the first page that registers gets the newest of them, once.
TEST(MessengerTest, KeptMessagesReachTheFirstRecipientOnceAndOnlyWhenNobodyHeardThem)
{
    Messenger bus;
    QStringList calls;
    // Ten messages go out unheard and the eight newest are kept: w1 and w2 give way to w9 and w10.
    // The plain send() after them stores nothing, so its message does not show up later.
    for (int i = 1; i <= 10; ++i)
        bus.sendOrKeep(notice(QStringLiteral("w%1").arg(i)));
    bus.send(notice(QStringLiteral("plain")));

    Page first(QStringLiteral("first"), &calls);
    // Registering delivers the kept messages at once, oldest first, and empties the store, which
    // is why the second page below gets none of them.
    bus.registerRecipient<ShowNotification>(&first, takeNotice);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first:w3"), QStringLiteral("first:w4"), QStringLiteral("first:w5"),
                                  QStringLiteral("first:w6"), QStringLiteral("first:w7"), QStringLiteral("first:w8"),
                                  QStringLiteral("first:w9"), QStringLiteral("first:w10")}));

    calls.clear();
    Page second(QStringLiteral("second"), &calls);
    bus.registerRecipient<ShowNotification>(&second, takeNotice);
    bus.sendOrKeep(notice(QStringLiteral("heard")));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first:heard"), QStringLiteral("second:heard")}));

    // Kept per type: another type's recipient takes none of them.
    calls.clear();
    bus.unregisterAll(&first);
    bus.unregisterAll(&second);
    // With both pages unregistered nobody hears this one, so it is kept again.
    bus.sendOrKeep(notice(QStringLiteral("later")));
    auto model = std::make_shared<ListModel>();
    bus.registerRecipient<DeleteCategoryMessage>(model, [](ListModel &m, const DeleteCategoryMessage &) {
        m.removed.append(QStringLiteral("x"));
    });
    EXPECT_TRUE(model->removed.isEmpty());
    Page third(QStringLiteral("third"), &calls);
    bus.registerRecipient<ShowNotification>(&third, takeNotice);
    EXPECT_EQ(calls, QStringList{QStringLiteral("third:later")});
}

// The helpers build the whole notification from its parts; only the keeping one outlives a bus nobody listens to.
TEST(MessengerTest, NotificationHelpersSendTheWholeNotificationAndOnlyOneIsKept)
{
    Messenger &bus = Messenger::defaultInstance();
    // What earlier tests of this process left kept goes to a recipient of its own first.
    auto earlier = std::make_shared<int>(0);
    bus.registerRecipient<ShowNotification>(earlier, [](int &, const ShowNotification &) {});
    // Registering has already drained the kept messages. This recipient must go before the next
    // sends, or it would hear them and nothing would be kept.
    bus.unregisterAll(earlier.get());
    ShowNotification::send(QStringLiteral("unheard"), QStringLiteral("dropped"), 5000, NotificationSeverity::Error);
    ShowNotification::sendOrKeep(QStringLiteral("Settings were reset"), QStringLiteral("the defaults apply"), 0,
                                 NotificationSeverity::Warning);

    std::vector<Notification> received;
    auto page = std::make_shared<int>(0);
    // The kept warning arrives during this call, so received has to exist before it, and the
    // warning comes first in the list.
    bus.registerRecipient<ShowNotification>(
        page, [&received](int &, const ShowNotification &message) { received.push_back(message.value()); });
    ShowNotification::send(QStringLiteral("Cannot open the tab"), QStringLiteral("heard"), 5000,
                           NotificationSeverity::Informational);
    // The handler holds a reference to the local received, while the bus lives on after the test,
    // so the registration must not be left behind.
    bus.unregisterAll(page.get());

    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (Notification{QStringLiteral("Settings were reset"), QStringLiteral("the defaults apply"), 0,
                                          NotificationSeverity::Warning}));
    EXPECT_EQ(received[1], (Notification{QStringLiteral("Cannot open the tab"), QStringLiteral("heard"), 5000,
                                          NotificationSeverity::Informational}));
}
