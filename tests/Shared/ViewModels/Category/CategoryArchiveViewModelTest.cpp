/*
 * Exercises the view model that lists categories for one archive and puts the archive in or takes
 * it out of them, against a fake server. Setup seeds the server's library before the view model is
 * built, and the tests load before they act, so that list, selection and server start in
 * agreement. A test then filters, toggles or reloads, and compares the view model's selection, the
 * selected role of the list row and the membership held by the server. Signal spies and the
 * request log show whether a step signalled or called more than it should. Injected delays hold a
 * request open so that the pending state can be examined.
 */
#include "Shared/ViewModels/CategoryArchiveViewModel.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"
#include "tests/Shared/Providers/ProvidersFixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::ViewModels::CategoryArchiveViewModel;
using Shared::ViewModels::Items::CategoryListModel;
using Tools::FakeCategory;

// Five static categories and a dynamic one whose name would match the searches; the archive is in "Tab" and
// "Zed", and only the dynamic one names it besides.
class CategoryArchiveViewModelTest : public ProvidersFixture
{
protected:
    void SetUp() override
    {
        ProvidersFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Whatever categories the library starts with are removed, so the names, order and counts
        // asserted by the tests come from the six added here.
        for (const FakeCategory &category : m_server->library().categories())
            m_server->library().removeCategory(category.id);
        m_archive = firstArchive().id;
        // The library must hold at least two archives. If the last were also the first, "ABC" and
        // "a b" would hold the archive under test and start out selected.
        const QString other = m_server->library().archives().last().id;
        // The order of these calls is the order the tests expect back: "Tab|ABC|cab|a b|Zed", with
        // the dynamic category left out.
        addCategory(QStringLiteral("Tab"), {m_archive, other});
        addCategory(QStringLiteral("ABC"), {other});
        addCategory(QStringLiteral("Dynamic ab"), {}, QStringLiteral("artist:someone"));
        addCategory(QStringLiteral("cab"), {});
        addCategory(QStringLiteral("a b"), {other});
        addCategory(QStringLiteral("Zed"), {m_archive});

        m_viewModel = std::make_unique<CategoryArchiveViewModel>(m_archive);
        // Attached for the whole test, the tester checks the list model's rows and signals at
        // every change. In Fatal mode an inconsistency aborts the run instead of failing one
        // expectation.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_viewModel->categories(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // Tears down in reverse order of creation: the tester watches a model reached through the view
    // model, so it goes first, and both go before the base fixture's own teardown.
    void TearDown() override
    {
        m_tester.reset();
        m_viewModel.reset();
        ProvidersFixture::TearDown();
    }

    // A non-empty search makes the category dynamic. The library hands out the id, which is kept
    // under the name; adding the same name twice would leave only the later id reachable.
    void addCategory(const QString &name, const QStringList &archives, const QString &search = {})
    {
        FakeCategory category;
        category.name = name;
        category.archives = archives;
        category.search = search;
        m_ids.insert(name, m_server->library().addCategory(category));
    }

    // A name that was never added gives a null string and no failure, so a misspelt name shows up
    // only in the assertion that uses the id.
    [[nodiscard]] QString id(const QString &name) const { return m_ids.value(name); }
    [[nodiscard]] QString id(const char *name) const { return m_ids.value(QString::fromUtf8(name)); }

    void load()
    {
        run(m_viewModel->load());
        // Six categories were added and the dynamic one is not taken. A failed ASSERT here leaves
        // only this helper, so the calling test still runs on.
        ASSERT_EQ(m_viewModel->allCategories().size(), 5);
    }

    // Reads the filtered list in row order, which can differ from the server's order after a
    // search.
    [[nodiscard]] QStringList shownNames() const
    {
        QStringList names;
        for (const auto &category : m_viewModel->categories()->categories())
            names << category.name;
        return names;
    }

    // Reads the selection without regard to the filter. The names come in the server's order, not
    // in the order of toggling: selecting "ABC" after "Tab" and "Zed" gives "Tab|ABC|Zed".
    [[nodiscard]] QStringList selectedNames() const
    {
        QStringList names;
        for (const auto &category : m_viewModel->selectedCategories())
            names << category.name;
        return names;
    }

    // Looks in the fake library directly instead of asking the view model. False means either that
    // the category lacks the archive or that it is gone, so callers that care must check for the
    // category first.
    [[nodiscard]] bool onServer(const QString &name) const
    {
        const auto category = m_server->library().category(id(name));
        return category && category->archives.contains(m_archive);
    }

    // Also false when the category is filtered out, because it then has no row. An EXPECT_FALSE on
    // it says something only while the category is shown.
    [[nodiscard]] bool shownSelected(const QString &name) const
    {
        CategoryListModel *model = m_viewModel->categories();
        const int row = model->indexOfId(id(name));
        return row >= 0 && model->data(model->index(row), CategoryListModel::SelectedRole).toBool();
    }

    // Requests that touched a category's membership.
    [[nodiscard]] int membershipRequests() const
    {
        int count = 0;
        for (const Tools::FakeRequest &request : requests()) {
            // Judged by the method alone, over the whole log since it was last cleared. Loading
            // adds nothing to the count, since it reads with GET.
            if (request.method == "PUT" || request.method == "DELETE")
                ++count;
        }
        return count;
    }

    QString m_archive;
    // Category name to the id the server's library gave it.
    QHash<QString, QString> m_ids;
    std::unique_ptr<CategoryArchiveViewModel> m_viewModel;
    // Declared after the view model, so that even without TearDown it is destroyed first.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

TEST_F(CategoryArchiveViewModelTest, LoadShowsStaticCategoriesAndSelectsThoseHoldingTheArchive)
{
    // Set up before the load to catch the selection going from nothing to two categories. The
    // expected count of 1 means that both arrive in a single signal.
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);
    load();
    EXPECT_EQ(shownNames().join(u'|'), QStringLiteral("Tab|ABC|cab|a b|Zed"));
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("Tab|Zed"));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_TRUE(shownSelected(QStringLiteral("Tab")));
    EXPECT_FALSE(shownSelected(QStringLiteral("ABC")));

    // A second load replaces the lists rather than doubling them, and the selection did not change.
    run(m_viewModel->load());
    EXPECT_EQ(shownNames().join(u'|'), QStringLiteral("Tab|ABC|cab|a b|Zed"));
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(CategoryArchiveViewModelTest, LoadWithoutAReplyChangesNothing)
{
    load();
    // Only the second load loses its connection. The lists and selection filled by the first must
    // survive it, and the failure must reach the user as a notification.
    Tools::Fault drop;
    drop.dropConnection = true;
    m_server->http().addFault("GET", QStringLiteral("/api/categories"), drop);
    run(m_viewModel->load());
    EXPECT_EQ(shownNames().join(u'|'), QStringLiteral("Tab|ABC|cab|a b|Zed"));
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("Tab|Zed"));
    EXPECT_FALSE(m_notifications.received().isEmpty());
}

struct SearchCase
{
    const char *name;
    std::vector<const char *> texts; // typed one after another
    const char *shown;               // names joined by "|"
};
// GoogleTest finds this through the argument's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.name; }

class CategorySearchTest : public CategoryArchiveViewModelTest, public ::testing::WithParamInterface<SearchCase>
{
};

// Each search works on the list the one before it left: rows that still match stay where they are,
// and rows that match again are appended in server order. After "zed" only Zed is left, so
// clearing the text gives "Zed|Tab|ABC|cab|a b". This is why a case holds a sequence of texts and
// not just the last one.
TEST_P(CategorySearchTest, FiltersByNameKeepingPlacesAndAppendingReturns)
{
    load();
    for (const char *text : GetParam().texts)
        m_viewModel->search(QString::fromUtf8(text));
    EXPECT_EQ(shownNames().join(u'|'), QString::fromUtf8(GetParam().shown));
}

// In the narrowing case "a" drops only Zed, and "ab" then drops "a b", whose blank parts the two
// letters. The case names become part of the test names, so they must be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, CategorySearchTest,
    ::testing::Values(
        // The dynamic category matches too, and is still never shown.
        SearchCase{"CaseInsensitiveContains", {"ab"}, "Tab|ABC|cab"},
        SearchCase{"NoMatchEmpties", {"xyz"}, ""},
        SearchCase{"ClearingAfterNoMatchRestoresServerOrder", {"xyz", ""}, "Tab|ABC|cab|a b|Zed"},
        SearchCase{"ReturnsGoToTheEnd", {"zed", ""}, "Zed|Tab|ABC|cab|a b"},
        SearchCase{"NarrowingKeepsPlaces", {"a", "ab"}, "Tab|ABC|cab"},
        SearchCase{"BlankIsAMatchingCharacter", {"a b"}, "a b"}),
    [](const ::testing::TestParamInfo<SearchCase> &p) { return std::string(p.param.name); });

TEST_F(CategoryArchiveViewModelTest, FilteringNeverCallsTheServerNorChangesTheSelection)
{
    load();
    // The spies and the cleared log start after the load, which itself signals the selection and
    // calls the server.
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);
    QSignalSpy text(m_viewModel.get(), &CategoryArchiveViewModel::searchTextChanged);
    m_server->http().clearRequestLog();

    // "Zed" and then "Tab" leave the list while selected, and come back.
    for (const QString &search : {QStringLiteral("ab"), QStringLiteral("xyz"), QStringLiteral("cab"), QString()})
        m_viewModel->search(search);
    // The text is already empty here, so the fifth search must stay silent: five calls, four
    // signals.
    m_viewModel->search(QString());

    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(text.count(), 4);
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("Tab|Zed"));
    EXPECT_TRUE(shownSelected(QStringLiteral("Zed")));
    EXPECT_TRUE(onServer(QStringLiteral("Tab")));
    EXPECT_TRUE(onServer(QStringLiteral("Zed")));
    EXPECT_FALSE(onServer(QStringLiteral("ABC")));
}

TEST_F(CategoryArchiveViewModelTest, TogglesAddAndRemoveOnTheServer)
{
    load();
    // Created after the load, so the count of 2 below is one signal for each of the two toggles.
    // The server's agreement adds no further signal.
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);

    EXPECT_TRUE(run(m_viewModel->toggle(id(QStringLiteral("ABC")), true)));
    EXPECT_TRUE(onServer(QStringLiteral("ABC")));
    EXPECT_TRUE(run(m_viewModel->toggle(id(QStringLiteral("Tab")), false)));
    EXPECT_FALSE(onServer(QStringLiteral("Tab")));
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("ABC|Zed"));
    EXPECT_EQ(selection.count(), 2);
    EXPECT_FALSE(m_viewModel->isPending(id(QStringLiteral("ABC"))));

    // A category filtered out of the list can still be toggled, and keeps its state when it comes back.
    m_viewModel->search(QStringLiteral("cab"));
    // Runs while only "cab" is shown, so the toggle has to find the category by id among all of
    // them and not through a row.
    EXPECT_TRUE(run(m_viewModel->toggle(id(QStringLiteral("Zed")), false)));
    EXPECT_FALSE(onServer(QStringLiteral("Zed")));
    m_viewModel->search(QString());
    EXPECT_FALSE(shownSelected(QStringLiteral("Zed")));
    EXPECT_TRUE(shownSelected(QStringLiteral("ABC")));
}

TEST_F(CategoryArchiveViewModelTest, TogglesThatNeedNoCallMakeNone)
{
    load();
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);
    m_server->http().clearRequestLog();

    // These two ask for the state the category already has, which counts as success without a
    // request.
    EXPECT_TRUE(run(m_viewModel->toggle(id(QStringLiteral("Tab")), true)));
    EXPECT_TRUE(run(m_viewModel->toggle(id(QStringLiteral("ABC")), false)));
    // A dynamic category and an id that was not loaded cannot be toggled: the answer is false,
    // again without a request or a change of selection.
    EXPECT_FALSE(run(m_viewModel->toggle(id(QStringLiteral("Dynamic ab")), true)));
    EXPECT_FALSE(run(m_viewModel->toggle(QStringLiteral("SET_0000000000"), true)));

    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(selection.count(), 0);
}

struct RefusalCase
{
    const char *name;
    const char *category;
    // The state the toggle asks for. It must be the opposite of the state after loading ("ABC" and
    // "cab" start unselected, "Tab" selected), because the test expects !select once the toggle is
    // turned back.
    bool select;
    // Makes the server refuse the change without making it.
    std::function<void(CategoryArchiveViewModelTest &)> refuse;
};
void PrintTo(const RefusalCase &c, std::ostream *out) { *out << c.name; }

// The helpers are public because the lambdas in the cases call them from outside the class. Those
// lambdas receive the base fixture, as this class is declared after RefusalCase and depends on it.
// Their cast down is valid only because the test body runs on an object of this class.
class CategoryRefusalTest : public CategoryArchiveViewModelTest, public ::testing::WithParamInterface<RefusalCase>
{
public:
    void removeOnServer(const QString &name) { m_server->library().removeCategory(id(name)); }
    void dropKey() { connectWith(false); }
};

TEST_P(CategoryRefusalTest, ARefusedToggleIsTurnedBack)
{
    load();
    const RefusalCase &refusal = GetParam();
    const QString name = QString::fromLatin1(refusal.category);
    const bool wasOnServer = onServer(name);
    // Happens after the load, so the view model still knows the category and goes as far as
    // sending the request.
    refusal.refuse(*static_cast<CategoryArchiveViewModelTest *>(this));
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);
    QList<bool> shownStates;
    // Records the state of the row under test at each data change in the list, which is the only
    // way to see the short-lived state that is gone again when run() returns.
    QObject::connect(m_viewModel->categories(), &QAbstractItemModel::dataChanged, m_viewModel.get(),
            [&] { shownStates << shownSelected(name); });

    EXPECT_FALSE(run(m_viewModel->toggle(id(name), refusal.select)));

    EXPECT_EQ(m_viewModel->isSelected(id(name)), !refusal.select);
    EXPECT_EQ(shownSelected(name), !refusal.select);
    EXPECT_FALSE(m_viewModel->isPending(id(name)));
    // Shown as the user asked while the call ran, then turned back.
    ASSERT_FALSE(shownStates.isEmpty());
    EXPECT_EQ(shownStates.first(), refusal.select);
    // One signal for taking the choice and one for turning it back.
    EXPECT_EQ(selection.count(), 2);
    EXPECT_FALSE(m_notifications.received().isEmpty());
    // Where the refusal came from removing the category, there is no membership left to compare.
    if (m_server->library().category(id(name))) {
        EXPECT_EQ(onServer(name), wasOnServer);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, CategoryRefusalTest,
    ::testing::Values(
        RefusalCase{"AddToAGoneCategory", "ABC", true,
                    [](CategoryArchiveViewModelTest &fixture) {
                        static_cast<CategoryRefusalTest &>(fixture).removeOnServer(QStringLiteral("ABC"));
                    }},
        RefusalCase{"AddWithoutTheKey", "cab", true,
                    [](CategoryArchiveViewModelTest &fixture) { static_cast<CategoryRefusalTest &>(fixture).dropKey(); }},
        RefusalCase{"RemoveWithoutTheKey", "Tab", false,
                    [](CategoryArchiveViewModelTest &fixture) { static_cast<CategoryRefusalTest &>(fixture).dropKey(); }}),
    [](const ::testing::TestParamInfo<RefusalCase> &p) { return std::string(p.param.name); });

TEST_F(CategoryArchiveViewModelTest, ReloadFollowsTheServersMembership)
{
    load();
    m_server->library().updateCategory(id(QStringLiteral("cab")),
                                       [this](FakeCategory &c) { c.archives.append(m_archive); });
    m_server->library().updateCategory(id(QStringLiteral("Zed")), [](FakeCategory &c) { c.archives.clear(); });
    // This category holds the archive but was unknown at the last load. A reload refreshes
    // membership only for the categories already listed, so it must appear neither in the
    // selection nor in the count of five.
    FakeCategory fresh;
    fresh.name = QStringLiteral("New on the server");
    fresh.archives = {m_archive};
    m_server->library().addCategory(fresh);

    run(m_viewModel->reload());
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("Tab|cab"));
    EXPECT_EQ(m_viewModel->allCategories().size(), 5);

    // Takes "cab" out of the list and back in, to show that the reloaded state belongs to the
    // category and not just to the row that was shown at the time.
    m_viewModel->search(QStringLiteral("xyz"));
    m_viewModel->search(QStringLiteral("cab"));
    EXPECT_TRUE(shownSelected(QStringLiteral("cab")));
}

TEST_F(CategoryArchiveViewModelTest, ALoadDuringAToggleKeepsTheUsersChoice)
{
    load();
    // The add is held back long enough for a whole load to pass it.
    Tools::Fault slow;
    slow.delay = std::chrono::seconds(3);
    slow.times = 1;
    m_server->http().addFault("PUT", QStringLiteral("/api/categories/{id}/{archive}"), slow);
    // Starts the toggle without waiting for it, unlike run() on toggle(). The choice is pending as
    // soon as the call returns.
    m_viewModel->setSelected(id("ABC"), true);
    ASSERT_TRUE(m_viewModel->isPending(id("ABC")));

    run(m_viewModel->load());
    // Proves that the load finished inside the delay. Were the toggle already over, the two checks
    // that follow would say nothing about a load passing it.
    ASSERT_TRUE(m_viewModel->isPending(id("ABC")));
    EXPECT_TRUE(m_viewModel->isSelected(id("ABC")));
    EXPECT_TRUE(shownSelected(QStringLiteral("ABC")));

    ASSERT_TRUE(spinUntil([&] { return !m_viewModel->isPending(id("ABC")); }));
    EXPECT_TRUE(onServer(QStringLiteral("ABC")));
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("Tab|ABC|Zed"));
}

// A list that left the server before a toggle began is older than the user's choice: neither a reload nor a load
// that brings it back afterwards may undo the toggle.
TEST_F(CategoryArchiveViewModelTest, AListOlderThanAToggleDoesNotUndoIt)
{
    // Both ways of refreshing go through the same race. Each round starts with a load, so "Tab"
    // must be a member again by the end of the first.
    for (const bool fullLoad : {false, true}) {
        SCOPED_TRACE(fullLoad ? "load" : "reload");
        load();
        ASSERT_TRUE(m_viewModel->isSelected(id("Tab")));
        // The list is taken at once (Tab still holds the archive) and handed over late.
        Tools::Fault late;
        late.delay = std::chrono::milliseconds(500);
        late.times = 1;
        m_server->http().addFault("GET", QStringLiteral("/api/categories"), late);
        // The task starts running when it is called, so the list request goes out now, while its
        // result is collected only by run() further down.
        QCoro::Task<> refresh = fullLoad ? m_viewModel->load() : m_viewModel->reload();
        // The toggle may begin only once the list request has reached the server; otherwise the
        // list would not be older than the choice.
        ASSERT_TRUE(spinUntil([&] { return m_server->http().stats().inFlightRequests == 1; }));

        // Completes within the 500 ms for which the list is held, so the toggle is no longer
        // pending when the old list arrives. Being pending therefore cannot be what protects it.
        EXPECT_TRUE(run(m_viewModel->toggle(id("Tab"), false)));
        run(std::move(refresh));
        EXPECT_FALSE(onServer(QStringLiteral("Tab")));
        EXPECT_FALSE(m_viewModel->isSelected(id("Tab")));
        EXPECT_FALSE(shownSelected(QStringLiteral("Tab")));

        // Put the archive back for the second round.
        EXPECT_TRUE(run(m_viewModel->toggle(id("Tab"), true)));
        m_server->http().clearFaults();
    }
}

// A second click on a row whose change is still on its way is refused; the row is told to read its state again,
// so a check box that flipped under the click shows the state that is on its way.
TEST_F(CategoryArchiveViewModelTest, AToggleOverOneOnItsWayIsRefusedAndTheRowReadAgain)
{
    load();
    Tools::Fault slow;
    slow.delay = std::chrono::seconds(2);
    slow.times = 1;
    m_server->http().addFault("PUT", QStringLiteral("/api/categories/{id}/{archive}"), slow);
    m_viewModel->setSelected(id("ABC"), true);
    ASSERT_TRUE(m_viewModel->isPending(id("ABC")));

    CategoryListModel *model = m_viewModel->categories();
    const int row = model->indexOfId(id("ABC"));
    // A data change covers a range of rows. Spreading it out makes a refresh of more than the one
    // row, or a repeated one, fail the comparison.
    QList<int> rowsTold;
    QObject::connect(model, &QAbstractItemModel::dataChanged, m_viewModel.get(),
                     [&](const QModelIndex &first, const QModelIndex &last) {
                         for (int r = first.row(); r <= last.row(); ++r)
                             rowsTold << r;
                     });
    // Begins after the first toggle has signalled, so that a count of 0 means the refused click
    // changed no selection.
    QSignalSpy selection(m_viewModel.get(), &CategoryArchiveViewModel::selectedIdsChanged);
    // The model accepts the write and returns true even though the change is refused. The refusal
    // shows only in the row's unchanged state.
    ASSERT_TRUE(model->setData(model->index(row), Qt::Unchecked, Qt::CheckStateRole));

    EXPECT_EQ(rowsTold, QList<int>{row});
    EXPECT_TRUE(shownSelected(QStringLiteral("ABC")));
    EXPECT_TRUE(model->data(model->index(row), CategoryListModel::PendingRole).toBool());
    EXPECT_EQ(selection.count(), 0);

    ASSERT_TRUE(spinUntil([&] { return !m_viewModel->isPending(id("ABC")); }));
    EXPECT_TRUE(onServer(QStringLiteral("ABC")));
    // Only the first click reached the server.
    EXPECT_EQ(membershipRequests(), 1);
}

TEST_F(CategoryArchiveViewModelTest, TheListsSelectedRoleGoesToTheServer)
{
    load();
    CategoryListModel *model = m_viewModel->categories();
    const QModelIndex abc = model->index(model->indexOfId(id(QStringLiteral("ABC"))));
    // The model can be written through its own role with a bool or through the check state role,
    // as a check box does. "ABC" takes the first way and "Tab" the second.
    ASSERT_TRUE(model->setData(abc, true, CategoryListModel::SelectedRole));
    EXPECT_TRUE(model->data(abc, CategoryListModel::SelectedRole).toBool());
    // Waits for both sides: the server can have made the change before its reply has reached the
    // view model, and until then the category is still pending.
    ASSERT_TRUE(spinUntil([&] { return onServer(QStringLiteral("ABC")) && !m_viewModel->isPending(id("ABC")); }));

    const QModelIndex tab = model->index(model->indexOfId(id(QStringLiteral("Tab"))));
    ASSERT_TRUE(model->setData(tab, Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(spinUntil([&] { return !onServer(QStringLiteral("Tab")) && !m_viewModel->isPending(id("Tab")); }));
    EXPECT_EQ(selectedNames().join(u'|'), QStringLiteral("ABC|Zed"));
    EXPECT_EQ(model->data(tab, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(membershipRequests(), 2);
}

} // namespace
} // namespace Tavrel::Testing
