#include "Shared/Services/CrashReporter.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "tests/Support/Async.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Services::CrashReporter;
using Shared::ViewModels::DetachedCommand;

QCoro::Task<> raising()
{
    throw std::runtime_error("gone");
    co_return;
}

// Where a failure lands decides whether the user sees it: unhandled ones go to the application's handler only
// (it reports them itself, so the sink must not count them a second time); expected ones only to the sink.
class CrashReporterRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CrashReporter::setSink([this](std::exception_ptr, const QString &where) { sunk.append(where); });
        CrashReporter::setUnhandledHandler([this](std::exception_ptr, const QString &where) { unhandled.append(where); });
    }
    void TearDown() override
    {
        CrashReporter::setUnhandledHandler({});
        CrashReporter::setSink({});
    }

    QStringList sunk;
    QStringList unhandled;
};

TEST_F(CrashReporterRoutingTest, EachKindOfFailureReachesOneReceiver)
{
    runTask(DetachedCommand::run(raising(), QStringLiteral("a command")));
    CrashReporter::capture(std::make_exception_ptr(std::runtime_error("x")), QStringLiteral("a prune"));
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("a command")});
    EXPECT_EQ(sunk, QStringList{QStringLiteral("a prune")});

    // Without a handler an unhandled failure is still reported, as an expected one.
    CrashReporter::setUnhandledHandler({});
    runTask(DetachedCommand::run(raising(), QStringLiteral("another command")));
    EXPECT_EQ(unhandled.size(), 1);
    EXPECT_EQ(sunk, (QStringList{QStringLiteral("a prune"), QStringLiteral("another command")}));

    // A handler that fails goes no further.
    CrashReporter::setUnhandledHandler([](std::exception_ptr, const QString &) { throw std::logic_error("x"); });
    EXPECT_NO_THROW(CrashReporter::unhandled(std::make_exception_ptr(std::runtime_error("y")), QStringLiteral("z")));
}

} // namespace
} // namespace Tavrel::Testing
