/*
 * Exercises the dependency container: a ServiceCollection gathers registrations, build turns them
 * into a provider, and resolve makes or hands out shared instances. Clock, Journal and Archive
 * form a chain of dependencies that write their construction and destruction to g_log, where the
 * tests read off the order. The remaining tests cover lifetimes, replacement of registrations,
 * resolution from several threads, and failures such as a missing dependency, a cycle or a factory
 * that throws. The log is shared by the whole process, so the fixture empties it before each test.
 */
#include "Shared/Services/ServiceCollection.h"
#include "Shared/Services/ServiceNotRegisteredError.h"
#include "Shared/Services/ServiceProvider.h"
#include "Shared/Services/ServiceResolutionError.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

using namespace Tavrel::Shared::Services;

namespace {

// What the services under test did, in order.
QStringList g_log;

// The service type under which the various clocks are registered. Within a test each
// implementation returns its own number from now, so the number tells which registration was
// resolved.
struct Clock
{
    virtual ~Clock() = default;
    virtual int now() const = 0;
};

// Logs both ends of its life, so the log shows how many were made as well as when.
struct FixedClock : Clock
{
    FixedClock() { g_log.append(QStringLiteral("FixedClock")); }
    ~FixedClock() override { g_log.append(QStringLiteral("~FixedClock")); }
    int now() const override { return 42; }
};

// Holds a shared pointer to its clock, so the clock cannot be destroyed before the journal. The
// member is public so that tests can compare which clock was injected.
struct Journal
{
    explicit Journal(std::shared_ptr<Clock> clock) : clock(std::move(clock)) { g_log.append(QStringLiteral("Journal")); }
    ~Journal() { g_log.append(QStringLiteral("~Journal")); }
    std::shared_ptr<Clock> clock;
};

// Needs the clock directly and also through the journal, which makes it possible to check that
// both paths lead to the same singleton.
struct Archive
{
    Archive(std::shared_ptr<Clock> clock, std::shared_ptr<Journal> journal)
        : clock(std::move(clock))
        , journal(std::move(journal))
    {
        g_log.append(QStringLiteral("Archive"));
    }
    ~Archive() { g_log.append(QStringLiteral("~Archive")); }
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Journal> journal;
};

// Has no dependencies and logs nothing; it serves where only identity, position or count matters.
struct Page
{
};

// Left out of the registrations to provoke the error for an unknown type. One test does register
// it, through a replacement that finds nothing to replace.
struct Unregistered
{
};

class ServiceProviderTest : public ::testing::Test
{
protected:
    // Services from an earlier test may have logged their destruction at its very end, after its
    // last check.
    void SetUp() override { g_log.clear(); }
};

TEST_F(ServiceProviderTest, InjectsDependenciesInConstructorOrderAndTearsDownInReverse)
{
    ServiceCollection services;
    // Registered in another order than they are needed: construction follows the constructors.
    services.addSingleton<Archive, Archive, Clock, Journal>()
        .addSingleton<Journal, Journal, Clock>()
        .addSingleton<Clock, FixedClock>();
    auto provider = services.build();

    // Resolving the archive first makes the clock, then the journal, which gets the clock already
    // made, and then the archive itself. FixedClock therefore appears once in the log.
    const auto archive = provider->resolve<Archive>();
    EXPECT_EQ(archive->clock->now(), 42);
    EXPECT_EQ(archive->clock, archive->journal->clock);
    EXPECT_EQ(archive->journal, provider->resolve<Journal>());
    EXPECT_EQ(g_log, (QStringList{QStringLiteral("FixedClock"), QStringLiteral("Journal"), QStringLiteral("Archive")}));

    g_log.clear();
    // Destroys the container while the archive is still held here; the archive's members in turn
    // hold the clock and the journal.
    provider.reset();
    // Whoever still holds a singleton keeps it, and what it depends on, alive past the container.
    EXPECT_TRUE(g_log.isEmpty());
    // A count of 1 means the container has let go of its own reference.
    EXPECT_EQ(archive.use_count(), 1);
}

TEST_F(ServiceProviderTest, SingletonsDieWithTheContainerInReverseCreationOrder)
{
    ServiceCollection services;
    services.addSingleton<Clock, FixedClock>().addSingleton<Journal, Journal, Clock>();
    {
        // Lives only in this inner block, and the resolved journal is not kept, so everything is
        // destroyed at the closing brace.
        auto provider = services.build();
        (void)provider->resolve<Journal>();
        // Drops the construction entries, so the comparison sees only the destructions.
        g_log.clear();
    }
    EXPECT_EQ(g_log, (QStringList{QStringLiteral("~Journal"), QStringLiteral("~FixedClock")}));
}

TEST_F(ServiceProviderTest, TransientsAreNewEachTimeSingletonsAreShared)
{
    ServiceCollection services;
    services.addSingleton<Clock, FixedClock>().addTransient<Journal, Journal, Clock>().addTransient<Page>();
    auto provider = services.build();

    const auto first = provider->resolve<Journal>();
    const auto second = provider->resolve<Journal>();
    EXPECT_NE(first, second);
    // A new transient still receives the shared singletons: two journals, one clock.
    EXPECT_EQ(first->clock, second->clock);
    // Both temporaries live until the comparison is over, so the second page cannot reuse the
    // address of the first.
    EXPECT_NE(provider->resolve<Page>(), provider->resolve<Page>());
    EXPECT_EQ(provider->resolve<Clock>(), provider->resolve<Clock>());
}

TEST_F(ServiceProviderTest, UnregisteredTypeRaisesAnErrorNamingIt)
{
    ServiceCollection services;
    services.addSingleton<Clock, FixedClock>();
    auto provider = services.build();

    try {
        (void)provider->resolve<Unregistered>();
        FAIL() << "no error";
    } catch (const ServiceNotRegisteredError &error) {
        EXPECT_TRUE(error.serviceTypeName().endsWith(QStringLiteral("Unregistered"))) << error.what();
        EXPECT_NE(std::string(error.what()).find("Unregistered"), std::string::npos);
    }
    // The same absence gives a null pointer through tryResolve, for callers that can do without
    // the service.
    EXPECT_EQ(provider->tryResolve<Unregistered>(), nullptr);
    EXPECT_FALSE(provider->isRegistered<Unregistered>());

    // A dependency that is missing surfaces the same way, naming the dependency.
    ServiceCollection broken;
    // The collection builds although the journal's clock is missing; the gap comes to light only
    // when the journal is resolved.
    broken.addSingleton<Journal, Journal, Clock>();
    auto brokenProvider = broken.build();
    EXPECT_THROW((void)brokenProvider->resolve<Journal>(), ServiceNotRegisteredError);
}

TEST_F(ServiceProviderTest, ReadyMadeInstancesAndFactories)
{
    auto clock = std::make_shared<FixedClock>();
    int made = 0;
    ServiceCollection services;
    // The factory is handed the provider so that it can fetch dependencies itself. It counts
    // through a reference, and as a transient's factory it runs for each resolution, twice in this
    // test.
    services.addSingleton<Clock>(clock).addTransient<Journal>([&made](ServiceProvider &provider) {
        ++made;
        return std::make_shared<Journal>(provider.resolve<Clock>());
    });
    // The service type is Clock, but the entry records the type of the instance that was passed
    // in.
    EXPECT_EQ(services.at(0).implementationType, std::type_index(typeid(FixedClock)));
    auto provider = services.build();

    EXPECT_EQ(provider->resolve<Clock>(), clock);
    EXPECT_EQ(provider->resolve<Journal>()->clock, clock);
    (void)provider->resolve<Journal>();
    EXPECT_EQ(made, 2);
}

TEST_F(ServiceProviderTest, ReplacementKeepsThePositionAndTheCount)
{
    struct OtherClock : Clock
    {
        int now() const override { return 7; }
    };

    ServiceCollection services;
    // Gives the positions Page 0, Clock 1 and Journal 2, with Journal as a transient.
    services.addSingleton<Page>().addSingleton<Clock, FixedClock>().addTransient<Journal, Journal, Clock>();
    services.replaceSingleton<Clock, OtherClock>();
    // Keeps the type and its dependency and changes only the lifetime, which is why two
    // resolutions further down yield the same journal.
    services.replaceSingleton<Journal, Journal, Clock>();

    ASSERT_EQ(services.size(), 3);
    EXPECT_EQ(services.indexOf<Clock>(), 1);
    EXPECT_EQ(services.at(1).implementationType, std::type_index(typeid(OtherClock)));
    EXPECT_EQ(services.indexOf<Journal>(), 2);
    EXPECT_EQ(services.at(2).lifetime, ServiceLifetime::Singleton);

    // Replacing what is not there adds it at the end.
    services.replaceTransient<Unregistered>();
    EXPECT_EQ(services.indexOf<Unregistered>(), 3);

    auto provider = services.build();
    EXPECT_EQ(provider->resolve<Clock>()->now(), 7);
    EXPECT_EQ(provider->resolve<Journal>(), provider->resolve<Journal>());
}

TEST_F(ServiceProviderTest, ReplacementAlsoDropsLaterDuplicates)
{
    struct OtherClock : Clock
    {
        int now() const override { return 7; }
    };
    struct ThirdClock : Clock
    {
        int now() const override { return 3; }
    };

    ServiceCollection services;
    // Clock is registered twice, at positions 0 and 2, with Page between them.
    services.addSingleton<Clock, FixedClock>().addSingleton<Page>().addSingleton<Clock, OtherClock>();
    // The last registration wins at resolution...
    EXPECT_EQ(services.build()->resolve<Clock>()->now(), 7);
    // ...so a replacement that left a later one in place would not take effect.
    services.replaceSingleton<Clock, ThirdClock>();
    // Three entries become two: the new clock takes position 0 and the one at position 2 is
    // removed. The same collection can then be built a second time.
    EXPECT_EQ(services.size(), 2);
    EXPECT_EQ(services.indexOf<Clock>(), 0);
    EXPECT_EQ(services.build()->resolve<Clock>()->now(), 3);
}

TEST_F(ServiceProviderTest, ConcurrentFirstResolutionMakesOneSingleton)
{
    // A local struct cannot use the automatic variables of the function around it, hence static;
    // atomic because several threads might construct at once.
    static std::atomic<int> constructed{0};
    struct Slow
    {
        Slow()
        {
            ++constructed;
            // Stretches the construction so that the other threads ask for the service while the
            // first is still making it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };

    ServiceCollection services;
    services.addSingleton<Slow>();
    auto provider = services.build();

    constexpr int threads = 8;
    // Lets all eight threads go together; otherwise the first could be finished before the last
    // had started.
    std::latch start(threads);
    std::vector<std::shared_ptr<Slow>> seen(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        workers.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each worker writes only its own element of a vector sized beforehand, so the writes
            // need no lock.
            seen[static_cast<size_t>(i)] = provider->resolve<Slow>();
        });
    }
    for (auto &worker : workers)
        worker.join();

    EXPECT_EQ(constructed.load(), 1);
    for (const auto &instance : seen)
        EXPECT_EQ(instance, seen.front());
}

// The child is given this object as parent because Qt moves children along with their parent to
// another thread; without a parent it would stay behind on the worker.
class Notifier : public QObject
{
public:
    QObject child{this};
};

// The singleton outlives the thread that happens to ask first, so it must not stay tied to that
// thread. The transient registration is there as the contrast.
TEST_F(ServiceProviderTest, QObjectSingletonFirstResolvedOnAWorkerBelongsToTheContainersThread)
{
    ServiceCollection services;
    services.addSingleton<Notifier>().addTransient<QObject>(
        [](ServiceProvider &) { return std::make_shared<QObject>(); });
    auto provider = services.build();

    std::shared_ptr<Notifier> singleton;
    std::shared_ptr<QObject> transient;
    QThread *worker = nullptr;
    std::thread thread([&] {
        worker = QThread::currentThread();
        singleton = provider->resolve<Notifier>();
        transient = provider->resolve<QObject>();
    });
    // The results are read only after the join, which orders the worker's writes before the
    // checks.
    thread.join();

    EXPECT_EQ(singleton->thread(), QThread::currentThread());
    EXPECT_EQ(singleton->child.thread(), QThread::currentThread());
    // A transient belongs to whoever asked for it.
    EXPECT_EQ(transient->thread(), worker);
}

// Declared ahead because each constructor names the other type.
struct Left;
struct Right;
// Half of a cycle with Right: neither can be constructed through the container, since each needs
// the other finished first.
struct Left
{
    explicit Left(std::shared_ptr<Right>) {}
};
struct Right
{
    explicit Right(std::shared_ptr<Left>) {}
};

TEST_F(ServiceProviderTest, DependencyCycleRaisesInsteadOfHanging)
{
    ServiceCollection services;
    // Both registrations are accepted. Only resolving runs into the cycle: Left asks for Right,
    // which asks for Left while that is still being made.
    services.addSingleton<Left, Left, Right>().addSingleton<Right, Right, Left>();
    auto provider = services.build();

    try {
        (void)provider->resolve<Left>();
        FAIL() << "no error";
    } catch (const ServiceResolutionError &error) {
        const std::string message = error.what();
        // The message has to show the chain of types, so that whoever reads it can find the cycle.
        EXPECT_NE(message.find("Left -> "), std::string::npos) << message;
        EXPECT_NE(message.find("Right"), std::string::npos) << message;
    }
    // Nothing was left locked or half-made.
    EXPECT_THROW((void)provider->resolve<Right>(), ServiceResolutionError);
}

TEST_F(ServiceProviderTest, FailedSingletonConstructionIsTriedAgainAtTheNextResolution)
{
    int attempts = 0;
    ServiceCollection services;
    services.addSingleton<Page>([&attempts](ServiceProvider &) {
        // The first attempt throws and leaves no instance behind. The second makes the page, and
        // the third resolution gets that page without calling the factory, so attempts ends at 2.
        if (++attempts == 1)
            throw std::runtime_error("damaged file");
        return std::make_shared<Page>();
    });
    auto provider = services.build();

    EXPECT_THROW((void)provider->resolve<Page>(), std::runtime_error);
    const auto page = provider->resolve<Page>();
    EXPECT_EQ(provider->resolve<Page>(), page);
    EXPECT_EQ(attempts, 2);
}

} // namespace
