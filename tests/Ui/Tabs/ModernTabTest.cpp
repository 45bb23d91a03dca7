/*
 * Drives a StandInTab directly, with no view around it, and checks what it returns and how often
 * it signals. Going back is tested from a table of handler answers; saved state, disposal and the
 * custom control have plain tests. Each case builds a fresh tab, so no handler or signal count
 * carries over.
 */
#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/IdTabState.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/Models/TabState.h"
#include "tests/Ui/Tabs/StandInTabs.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Tab;

struct BackCase
{
    const char *name;
    std::vector<bool> answers;
    // What backRequested() must return: the last answer, or false with no handlers.
    bool handled;
};

class ModernTabBackTest : public ::testing::TestWithParam<BackCase>
{
};

TEST_P(ModernTabBackTest, EveryHandlerIsAskedAndTheLastAnswers)
{
    StandInTab tab;
    int asked = 0;
    for (const bool answer : GetParam().answers) {
        // The answer is captured by value because the loop variable is gone when backRequested()
        // runs the handlers; the counter is shared by reference.
        tab.addGoBack([&asked, answer] {
            ++asked;
            return answer;
        });
    }
    EXPECT_EQ(tab.backRequested(), GetParam().handled);
    // Catches a chain that stops at the first true: {true, false} must count 2 and return false.
    EXPECT_EQ(asked, static_cast<int>(GetParam().answers.size()));
}

INSTANTIATE_TEST_SUITE_P(Handlers, ModernTabBackTest,
                         ::testing::Values(BackCase{"None", {}, false}, BackCase{"OneYes", {true}, true},
                                           BackCase{"OneNo", {false}, false},
                                           BackCase{"YesThenNo", {true, false}, false},
                                           BackCase{"NoThenYes", {false, true}, true}),
                         [](const ::testing::TestParamInfo<BackCase> &backCase) { return std::string(backCase.param.name); });

TEST(ModernTabTest, SavesAPlainStateOfItsKind)
{
    for (const Tab kind : {Tab::Archives, Tab::Bookmarks, Tab::Settings, Tab::Tools}) {
        StandInTab tab;
        QSignalSpy changed(&tab, &StandInTab::tabChanged);
        tab.setTab(kind);
        tab.setTab(kind);
        // A new tab already is Archives, so setting that signals nothing; another kind signals on
        // the first call and not on the repeat.
        EXPECT_EQ(changed.count(), kind == Tab::Archives ? 0 : 1);
        const std::shared_ptr<Shared::Models::TabState> state = tab.getTabState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->tab, kind);
        // Nothing but the kind: no id, archive or search that a restore would act on.
        EXPECT_EQ(dynamic_cast<Shared::Models::IdTabState *>(state.get()), nullptr);
        EXPECT_EQ(dynamic_cast<Shared::Models::ArchiveTabState *>(state.get()), nullptr);
        EXPECT_EQ(dynamic_cast<Shared::Models::SearchTabState *>(state.get()), nullptr);
    }
}

TEST(ModernTabTest, DisposeTellsTheViewOnce)
{
    StandInTab tab;
    QSignalSpy disposed(&tab, &StandInTab::disposed);
    EXPECT_FALSE(tab.isDisposed());
    tab.dispose();
    tab.dispose();
    EXPECT_TRUE(tab.isDisposed());
    EXPECT_EQ(disposed.count(), 1);
}

TEST(ModernTabTest, LetsGoOfAControlWhoseOwnerHasGone)
{
    StandInTab tab;
    QSignalSpy changed(&tab, &StandInTab::customTabControlChanged);
    // It has no parent, so the delete below is what ends it.
    auto *control = new QObject;
    tab.setCustomTabControl(control);
    tab.setCustomTabControl(control);
    EXPECT_EQ(tab.customTabControl(), control);
    EXPECT_EQ(changed.count(), 1);
    delete control;
    EXPECT_EQ(tab.customTabControl(), nullptr);
    // One signal for setting it, one for its destruction.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace Tavrel::Testing
