/*
 * Checks where an exception from a detached command ends up. Small coroutines are run through
 * DetachedCommand while a sink installed in CrashReporter records the command's name and the
 * exception's message. A failure must arrive there once and leave the awaited task finishing
 * normally, and a success must leave the sink untouched.
 */
#include "Shared/Services/CrashReporter.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "tests/Support/Async.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <exception>
#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Services::CrashReporter;
using Shared::ViewModels::DetachedCommand;

QCoro::Task<> raising(bool *reached)
{
    *reached = true;
    throw std::runtime_error("the server went away");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the plain call, before DetachedCommand::run received any task.
    co_return;
}

QCoro::Task<> finishing(bool *reached)
{
    *reached = true;
    co_return;
}

class DetachedCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CrashReporter::setSink([this](std::exception_ptr error, const QString &where) {
            reports.append(where);
            try {
                // An exception_ptr does not expose its content, so it is rethrown here to read the
                // message.
                std::rethrow_exception(error);
            } catch (const std::exception &caught) {
                messages.append(QString::fromUtf8(caught.what()));
            }
        });
    }
    // The sink captures this and must not outlive the fixture.
    void TearDown() override { CrashReporter::setSink({}); }

    QStringList reports;
    QStringList messages;
};

TEST_F(DetachedCommandTest, WhatACommandRaisesIsReportedUnderItsNameAndGoesNoFurther)
{
    bool reached = false;
    EXPECT_NO_THROW(runTask(DetachedCommand::run(raising(&reached), QStringLiteral("reloadSearch"))));
    EXPECT_TRUE(reached);
    EXPECT_EQ(reports, QStringList{QStringLiteral("reloadSearch")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("the server went away")});
}

TEST_F(DetachedCommandTest, ACommandThatFinishesReportsNothing)
{
    bool reached = false;
    runTask(DetachedCommand::run(finishing(&reached), QStringLiteral("loadPage")));
    EXPECT_TRUE(reached);
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
} // namespace Tavrel::Testing
