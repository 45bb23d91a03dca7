#include "Shared/Services/ImageCodecs.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

using Tavrel::Shared::Services::ImageCodecs;

namespace {

// The registry lives for the process, so each test registers modules under names of its own and looks only at
// those.
QStringList ranOf(const QString &prefix)
{
    return ImageCodecs::configuredModules().filter(prefix);
}

} // namespace

TEST(ImageCodecsTest, ModulesRunOnceInRegistrationOrderAndLateOnesAtTheNextCall)
{
    QStringList calls;
    ImageCodecs::addModule(QStringLiteral("order.jxl"), [&calls] { calls.append(QStringLiteral("jxl")); });
    ImageCodecs::addModule(QStringLiteral("order.avif"), [&calls] { calls.append(QStringLiteral("avif")); });
    // The same name again is the same module, not a second one.
    ImageCodecs::addModule(QStringLiteral("order.jxl"), [&calls] { calls.append(QStringLiteral("jxl again")); });

    ImageCodecs::configureDefault();
    ImageCodecs::configureDefault();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("jxl"), QStringLiteral("avif")}));

    ImageCodecs::addModule(QStringLiteral("order.late"), [&calls] { calls.append(QStringLiteral("late")); });
    ImageCodecs::configureDefault();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("jxl"), QStringLiteral("avif"), QStringLiteral("late")}));
    EXPECT_EQ(ranOf(QStringLiteral("order.")),
              (QStringList{QStringLiteral("order.jxl"), QStringLiteral("order.avif"), QStringLiteral("order.late")}));
}

TEST(ImageCodecsTest, AModuleThatThrowsDoesNotKeepTheOthersFromRunning)
{
    int after = 0;
    ImageCodecs::addModule(QStringLiteral("throws.broken"), [] { throw std::runtime_error("no library"); });
    ImageCodecs::addModule(QStringLiteral("throws.after"), [&after] { ++after; });
    ImageCodecs::addModule(QStringLiteral("throws.empty"), {});

    EXPECT_NO_THROW(ImageCodecs::configureDefault());
    EXPECT_NO_THROW(ImageCodecs::configureDefault());
    EXPECT_EQ(after, 1);
    EXPECT_EQ(ranOf(QStringLiteral("throws.")).size(), 3);
}

// A module runs with the registry held: one that registers another, asks what has run or configures again from
// inside its own run finds the registry its own, not locked against it.
TEST(ImageCodecsTest, AModuleMayRegisterAskAndConfigureFromInsideItsRun)
{
    QStringList calls;
    QStringList seenInside;
    ImageCodecs::addModule(QStringLiteral("nested.outer"), [&] {
        calls.append(QStringLiteral("outer"));
        ImageCodecs::addModule(QStringLiteral("nested.inner"), [&calls] { calls.append(QStringLiteral("inner")); });
        seenInside = ranOf(QStringLiteral("nested."));
        ImageCodecs::configureDefault();
    });

    ImageCodecs::configureDefault();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
    EXPECT_EQ(seenInside, QStringList{QStringLiteral("nested.outer")});
    EXPECT_EQ(ranOf(QStringLiteral("nested.")),
              (QStringList{QStringLiteral("nested.outer"), QStringLiteral("nested.inner")}));
}
