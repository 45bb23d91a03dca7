/*
 * Checks that a delete message sent over the process-wide messenger takes the matching record out
 * of the lists that view models hold, and that a record no list shows changes nothing. The list
 * tests build view models with null services, append records by hand, send a message and read the
 * list back. Since the messenger is shared by the whole process, a view model has to be gone
 * before registrations are counted. The last two tests leave messages aside: one checks how other
 * view models start out, the other resolves view models from the service container, which is
 * process-wide state too and must be reset afterwards.
 */
#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/DeleteCategoryMessage.h"
#include "Shared/Messages/DeleteTankoubonMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/ServiceCollection.h"
#include "Shared/ViewModels/Base/CategoryBaseViewModel.h"
#include "Shared/ViewModels/Base/TankoubonBaseViewModel.h"
#include "Shared/ViewModels/CategoriesViewModel.h"
#include "Shared/ViewModels/CategoryEditViewModel.h"
#include "Shared/ViewModels/TankoubonEditViewModel.h"
#include "Shared/ViewModels/TankoubonViewModel.h"
#include "Shared/ViewModels/TankoubonsViewModel.h"
#include "Shared/ViewModels/Tools/BulkEditorViewModel.h"
#include "Shared/ViewModels/Tools/DeduplicatorHiddenViewModel.h"
#include "Shared/ViewModels/Tools/DeduplicatorToolViewModel.h"
#include "Shared/ViewModels/Tools/RegistryManagerViewModel.h"

#include "tests/Support/Async.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace Tavrel::Shared;
using Tavrel::Testing::spinUntil;

namespace {

// Sets only the id and the name and leaves other fields at their defaults, which is enough because
// lists match a deleted record by id.
Models::Main::Category category(const QString &id, const QString &name)
{
    Models::Main::Category c;
    c.id = id;
    c.name = name;
    return c;
}

Models::Main::Tankoubon tankoubon(const QString &id, const QString &name)
{
    Models::Main::Tankoubon t;
    t.id = id;
    t.name = name;
    return t;
}

Models::Main::Archive archive(const QString &id, const QString &title)
{
    Models::Main::Archive a;
    a.arcid = id;
    a.title = title;
    return a;
}

// The ids a list shows, in order.
template<typename List, typename Id>
QStringList idsOf(const List &list, Id id)
{
    QStringList result;
    // The id argument is a pointer to a data member, so this one loop serves Category::id,
    // Tankoubon::id and Archive::arcid alike.
    for (const auto &record : list)
        result.append(record.*id);
    return result;
}

// The desktop adds its image processing to the container; nothing here decodes a picture.
class NoImageProcessing : public Services::ImageProcessingService
{
public:
    // The co_return makes this a coroutine, so a caller still gets a task it can await, one that
    // does no work.
    QCoro::Task<> init() override { co_return; }
    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        co_return decode(bytes, decodeSize);
    }
};

} // namespace

TEST(DeletionMessagesTest, ADeletedCategoryLeavesTheCategoriesList)
{
    // Null services are enough because the records are appended by hand and the test asks for no
    // load, which is also why loading() still holds its starting value of true.
    ViewModels::CategoriesViewModel vm(nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(vm.loading());
    EXPECT_EQ(vm.categories().count(), 0);
    // In Fatal mode the tester ends the process as soon as the model's signals and its rows
    // disagree. It is attached before the appends so that both the insertions and the removal are
    // watched.
    QAbstractItemModelTester tester(&vm.categories(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char *key : {"1", "2", "3"})
        vm.categories().append(category(QString::fromLatin1(key), QStringLiteral("name")));
    // Created after the three appends, so it counts only changes caused by the messages below.
    QSignalSpy count(&vm.categories(), &ViewModels::Items::RecordListModelBase::countChanged);

    // The message says "renamed" where the list says "name", so the row can be found by id alone.
    // Sent on the list's own thread, the removal is visible as soon as send returns, with no event
    // loop run in between.
    Messages::Messenger::defaultInstance().send(
        Messages::DeleteCategoryMessage(category(QStringLiteral("2"), QStringLiteral("renamed"))));
    EXPECT_EQ(idsOf(vm.categories().records(), &Models::Main::Category::id),
              (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(count.count(), 1);

    // Id 9 matches no row: the count stays at 2, and the spy still holds the single signal from
    // the first deletion.
    Messages::Messenger::defaultInstance().send(
        Messages::DeleteCategoryMessage(category(QStringLiteral("9"), QStringLiteral("never shown"))));
    EXPECT_EQ(vm.categories().count(), 2);
    EXPECT_EQ(count.count(), 1);
}

TEST(DeletionMessagesTest, ADeletedTankoubonLeavesTheTankoubonsList)
{
    ViewModels::TankoubonsViewModel vm(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(vm.loading());
    QAbstractItemModelTester tester(&vm.tankoubons(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char *key : {"1", "2", "3"})
        vm.tankoubons().append(tankoubon(QString::fromLatin1(key), QStringLiteral("name")));
    // The display role has to give the name, since a view asks for that role when it draws a row's
    // text.
    EXPECT_EQ(vm.tankoubons().data(vm.tankoubons().index(0), Qt::DisplayRole).toString(), QStringLiteral("name"));

    // This removes the last row, where the category test removes the middle one and the archive
    // test the first, so between them the three tests cover both ends of a list.
    Messages::Messenger::defaultInstance().send(
        Messages::DeleteTankoubonMessage(tankoubon(QStringLiteral("3"), QStringLiteral("renamed"))));
    EXPECT_EQ(idsOf(vm.tankoubons().records(), &Models::Main::Tankoubon::id),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    Messages::Messenger::defaultInstance().send(
        Messages::DeleteTankoubonMessage(tankoubon(QStringLiteral("9"), QStringLiteral("never shown"))));
    EXPECT_EQ(vm.tankoubons().count(), 2);
}

TEST(DeletionMessagesTest, ADeletedArchiveLeavesTheTankoubonsArchives)
{
    ViewModels::TankoubonViewModel vm(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(vm.loading());
    QAbstractItemModelTester tester(&vm.archives(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const char *key : {"1", "2", "3"})
        vm.archives().append(archive(QString::fromLatin1(key), QStringLiteral("title")));

    // Archives are matched on arcid, not on the title, which differs here on purpose.
    Messages::Messenger::defaultInstance().send(
        Messages::DeleteArchiveMessage(archive(QStringLiteral("1"), QStringLiteral("renamed"))));
    EXPECT_EQ(idsOf(vm.archives().archives(), &Models::Main::Archive::arcid),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}));

    Messages::Messenger::defaultInstance().send(
        Messages::DeleteArchiveMessage(archive(QStringLiteral("9"), QStringLiteral("never shown"))));
    EXPECT_EQ(vm.archives().count(), 2);
}

TEST(DeletionMessagesTest, ADeletionSentFromAWorkerIsAppliedOnTheListsThread)
{
    ViewModels::CategoriesViewModel categories(nullptr, nullptr, nullptr, nullptr);
    ViewModels::TankoubonsViewModel tankoubons(nullptr, nullptr, nullptr, nullptr, nullptr);
    ViewModels::TankoubonViewModel archives(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    categories.categories().append(category(QStringLiteral("c"), {}));
    tankoubons.tankoubons().append(tankoubon(QStringLiteral("t"), {}));
    archives.archives().append(archive(QStringLiteral("a"), {}));
    // The view models were created on this thread, so it is the one their lists belong to.
    QThread *uiThread = QThread::currentThread();
    bool onUiThread = true;
    // The three lists are different types, so the braces need the explicit base pointer type to
    // form one list.
    for (QAbstractItemModel *model : std::initializer_list<QAbstractItemModel *>{
             &categories.categories(), &tankoubons.tankoubons(), &archives.archives()})
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [&] { onUiThread = onUiThread && QThread::currentThread() == uiThread; });

    // QThread::create hands back a thread that has not started and belongs to the caller, hence
    // the unique_ptr.
    std::unique_ptr<QThread> worker(QThread::create([] {
        auto &bus = Messages::Messenger::defaultInstance();
        bus.send(Messages::DeleteCategoryMessage(category(QStringLiteral("c"), {})));
        bus.send(Messages::DeleteTankoubonMessage(tankoubon(QStringLiteral("t"), {})));
        bus.send(Messages::DeleteArchiveMessage(archive(QStringLiteral("a"), {})));
    }));
    worker->start();
    // Waiting for the worker blocks this thread without running its event loop, so removals handed
    // over to this thread can still be pending afterwards.
    ASSERT_TRUE(worker->wait(10s));
    // Spinning the loop lets the pending removals run. All three lists must be empty before the
    // wait ends, so a lost message shows up as a time-out.
    ASSERT_TRUE(spinUntil([&] {
        return categories.categories().count() == 0 && tankoubons.tankoubons().count() == 0
            && archives.archives().count() == 0;
    }));
    EXPECT_TRUE(onUiThread);
}

TEST(DeletionMessagesTest, AGoneViewModelNoLongerListens)
{
    auto &bus = Messages::Messenger::defaultInstance();
    {
        // The inner block ends the view model's life before the send. The check inside it proves
        // that the constructor registered a listener, without which the count of zero below would
        // mean nothing.
        ViewModels::CategoriesViewModel vm(nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(bus.isRegistered<Messages::DeleteCategoryMessage>(&vm));
    }
    // Nobody to deliver to: the send must simply find no recipient.
    bus.send(Messages::DeleteCategoryMessage(category(QStringLiteral("1"), {})));
    // This counts every listener for the message in the process, so a view model leaked by an
    // earlier test would fail it too.
    EXPECT_EQ(bus.registrationCount<Messages::DeleteCategoryMessage>(), 0);
}

TEST(DeletionMessagesTest, TheOtherShellsStartEmpty)
{
    ViewModels::CategoryEditViewModel edit(nullptr);
    EXPECT_EQ(edit.name(), QString());
    EXPECT_EQ(edit.archives().count(), 0);
    QSignalSpy nameSpy(&edit, &ViewModels::CategoryEditViewModel::nameChanged);
    // Setting the same name twice must notify once, as the second call changes nothing.
    edit.setName(QStringLiteral("Favourites"));
    edit.setName(QStringLiteral("Favourites"));
    EXPECT_EQ(nameSpy.count(), 1);

    ViewModels::TankoubonEditViewModel tankEdit(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(tankEdit.archives().count(), 0);

    ViewModels::Tools::DeduplicatorHiddenViewModel hidden(nullptr);
    EXPECT_EQ(hidden.hidden().count(), 0);

    ViewModels::Tools::BulkEditorViewModel bulk(nullptr);
    EXPECT_EQ(bulk.categories().count(), 0);
    EXPECT_EQ(bulk.plugins().count(), 0);

    ViewModels::Tools::RegistryManagerViewModel registry(nullptr);
    EXPECT_EQ(registry.registries().count(), 0);
    EXPECT_EQ(registry.plugins().count(), 0);
    EXPECT_EQ(registry.registryUrl(), QString());
    QAbstractItemModelTester registriesTester(&registry.registries(),
                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester pluginsTester(&bulk.plugins(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A default-made record is enough to make the lists insert a row, and clearing them later
    // makes them remove it, both under the eyes of the testers.
    bulk.plugins().append({});
    registry.registries().append({});
    EXPECT_EQ(bulk.plugins().count(), 1);
    EXPECT_EQ(registry.registries().count(), 1);
    bulk.plugins().clear();
    registry.registries().clear();
}

TEST(DeletionMessagesTest, TheContainerBuildsEveryOneOfThem)
{
    // The guard after this call holds the address 1 because unique_ptr skips its deleter for a
    // null pointer; the address is never dereferenced. Being declared before the resolved view
    // models, the guard is destroyed after them, so they are released before the container is
    // reset.
    Services::Service::buildServices([](Services::ServiceCollection &services) {
        // The interface is named explicitly so that the stub is registered under the type other
        // services ask for.
        services.addSingleton<Services::ImageProcessingService>(std::make_shared<NoImageProcessing>());
    });
    // Left built, the container would leak into the next test of this process even after a failed check.
    const std::unique_ptr<void, void (*)(void *)> reset(reinterpret_cast<void *>(1),
                                                          [](void *) { Services::Service::resetForTesting(); });
    // Singletons are shared; transients are made per tab.
    const auto categories = Services::Service::resolve<ViewModels::CategoriesViewModel>();
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories, Services::Service::resolve<ViewModels::CategoriesViewModel>());
    const auto tankoubon = Services::Service::resolve<ViewModels::TankoubonViewModel>();
    ASSERT_NE(tankoubon, nullptr);
    // The first instance is still held here, so a second one cannot reuse its address and the
    // comparison is reliable.
    EXPECT_NE(tankoubon, Services::Service::resolve<ViewModels::TankoubonViewModel>());
    // For these types, a non-null result is the whole check: it shows that the container knows the
    // type and can build it.
    EXPECT_NE(Services::Service::resolve<ViewModels::CategoryEditViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::Base::CategoryBaseViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::Base::TankoubonBaseViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::TankoubonsViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::TankoubonEditViewModel>(), nullptr);
    const auto finder = Services::Service::resolve<ViewModels::Tools::DeduplicatorToolViewModel>();
    ASSERT_NE(finder, nullptr);
    // The duplicate finder is shared like the categories, so both calls must give the same
    // instance.
    EXPECT_EQ(finder, Services::Service::resolve<ViewModels::Tools::DeduplicatorToolViewModel>());
    EXPECT_NE(Services::Service::resolve<ViewModels::Tools::DeduplicatorHiddenViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::Tools::BulkEditorViewModel>(), nullptr);
    EXPECT_NE(Services::Service::resolve<ViewModels::Tools::RegistryManagerViewModel>(), nullptr);
}
