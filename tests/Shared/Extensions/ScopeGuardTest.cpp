/*
 * Checks that a guard runs its step when a scope ends, whether normally, by an exception or early
 * by hand, and that it leaves an owner alone that has already been destroyed. Counters show how
 * often the steps ran.
 */
#include "Shared/Extensions/ScopeGuard.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <stdexcept>

using Tavrel::Shared::Extensions::ScopeGuard;

namespace {

// An owner whose flag is set through a setter, as the view models' are.
class Owner : public QObject
{
public:
    void setBusy(bool busy)
    {
        m_busy = busy;
        // Counts the calls, since m_busy alone would not show a second lowering.
        ++changes;
    }
    bool m_busy = false;
    int changes = 0;
};

} // namespace

TEST(ScopeGuardTest, TheStepRunsOnEveryWayOutAndOnceAtMost)
{
    int runs = 0;
    {
        const ScopeGuard guard([&runs] { ++runs; });
    }
    EXPECT_EQ(runs, 1);

    try {
        const ScopeGuard guard([&runs] { ++runs; });
        throw std::runtime_error("out");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(runs, 2);

    {
        ScopeGuard guard([&runs] { ++runs; });
        guard.runNow();
        EXPECT_EQ(runs, 3);
        // The step is spent: neither this call nor the guard's destructor may raise the count
        // above 3.
        guard.runNow();
    }
    EXPECT_EQ(runs, 3);
}

TEST(ScopeGuardTest, AFlagComesDownUnlessItsOwnerWentFirst)
{
    auto owner = std::make_unique<Owner>();
    bool flag = false;
    {
        // The guard needs a name: an unnamed one would be destroyed at the end of this statement
        // and lower the flag at once.
        const auto raised = ScopeGuard::raise(owner.get(), flag);
        EXPECT_TRUE(flag);
        const auto busy = ScopeGuard::raise(owner.get(), &Owner::setBusy);
        EXPECT_TRUE(owner->m_busy);
    }
    EXPECT_FALSE(flag);
    EXPECT_FALSE(owner->m_busy);
    EXPECT_EQ(owner->changes, 2);

    int runs = 0;
    {
        const ScopeGuard guard(owner.get(), [&runs] { ++runs; });
        const auto busy = ScopeGuard::raise(owner.get(), &Owner::setBusy);
        // The owner dies while both guards are alive. At the closing brace neither may act, as the
        // setter would then be called on a destroyed object.
        owner.reset();
    }
    EXPECT_EQ(runs, 0);
}
