/*
 * Starts the program's window through the harness and checks its title, minimum size and first
 * page.
 */
#include "tests/Support/TestEnvironment.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQuickWindow>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

TEST(MainWindowTest, OpensOnTheLoadingPageWithoutWarnings)
{
    // Made before the harness, so it exists while the window starts and outlives the harness at
    // the end.
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    ASSERT_NE(harness.window(), nullptr);
    EXPECT_EQ(harness.window()->title(), QStringLiteral("Tavrel"));
    EXPECT_EQ(harness.window()->minimumSize(), QSize(500, 320));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return harness.currentPageView() != nullptr; }));
    EXPECT_EQ(harness.currentPageName(), QStringLiteral("LoadingPage"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
