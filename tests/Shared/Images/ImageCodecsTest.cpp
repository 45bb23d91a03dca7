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
