/*
 * Runs the settings service against an in-memory store and in-memory files, and checks when the
 * profile list is written, what text lands and on which thread. Tests change profiles or request
 * saves, wait by running flushProfileSave to its end, then compare the recorded writes and the
 * file content with the list as it stands. To catch a save halfway, a test holds the files first
 * and releases them later. The fixture finishes the first load and its save beforehand, so that a
 * test counts only writes it caused.
 */
#include "Shared/Json/Json.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"
#include "tests/Support/Async.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

const QString profilesPath = QStringLiteral("/memory/roaming/Profiles.json");

// The profiles file as the current list would be written now.
QString currentText(const SettingsService &settings)
{
    // Uses the list at the moment of the call, so call it after the flush; a change in between
    // would make the comparison fail.
    return QString::fromUtf8(Json::write(settings.profiles()));
}

class ProfileSave : public ::testing::Test
{
protected:
    // The flush comes before the count, otherwise a save set off by init could show up among the
    // test's own writes.
    void SetUp() override
    {
        runTask(m_settings->init());
        runTask(m_settings->flushProfileSave());
        m_writesAtStart = m_files->writes().size();
    }

    // With 1 write at the start and 3 now, this returns the last two; it is empty when nothing was
    // written since.
    [[nodiscard]] QList<MemoryFiles::Write> newWrites() const { return m_files->writes().mid(m_writesAtStart); }

    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<MemoryFiles> m_files = std::make_shared<MemoryFiles>();
    // Held by pointer so that a test can destroy the service early, while the store and files live
    // on in the fixture.
    std::unique_ptr<SettingsService> m_settings = std::make_unique<SettingsService>(m_store, m_files, nullptr);
    qsizetype m_writesAtStart = 0;
};

TEST_F(ProfileSave, ChangesDuringAWriteEndInOneMoreWriteOfTheNewestList)
{
    // Must come before addProfile, because adding a profile already starts a save.
    m_files->hold(true);
    const std::shared_ptr<ServerProfile> home =
        m_settings->addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QString(), false);
    ASSERT_EQ(m_files->held(), 1);

    // While the first write is open: another profile, an edit, bookmarks and a burst of requests.
    m_settings->addProfile(QStringLiteral("Work"), QStringLiteral("http://work/"), QString(), false);
    m_settings->modifyProfile(home->uid(), QStringLiteral("Home 2"), QStringLiteral("http://nas/"), QString(), false);
    home->setBookmarks({std::make_shared<BookmarkedArchive>(QStringLiteral("abc"), 4, 10)});
    for (int i = 0; i < 5; ++i)
        m_settings->requestProfileSave();
    EXPECT_EQ(newWrites().size(), 1) << "a later write waits for the earlier one";

    // Holding ends before the release, so the follow-up write is not held in turn and the flush
    // can finish.
    m_files->hold(false);
    m_files->release();
    runTask(m_settings->flushProfileSave());
    const QList<MemoryFiles::Write> writes = newWrites();
    // The first write took its text before "Work" was added; the second covers the added profile,
    // the edit, the bookmarks and all five requests.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_FALSE(writes.first().text.contains(QStringLiteral("Work")));
    EXPECT_EQ(writes.last().text, currentText(*m_settings));
    EXPECT_EQ(m_files->content(profilesPath), currentText(*m_settings));
    EXPECT_EQ(m_files->maxActive(), 1);
}

TEST_F(ProfileSave, RequestsBeforeTheFileWasReadNeverWriteIt)
{
    // Needs its own files and service, as the fixture's service has already been through init.
    auto files = std::make_shared<MemoryFiles>();
    const QString existing = QStringLiteral("[{\"version\":2,\"uid\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"}]");
    files->put(profilesPath, existing);
    SettingsService early(m_store, files, nullptr);
    early.requestProfileSave();
    early.addProfile(QStringLiteral("Too early"), QStringLiteral("http://x/"), QString(), false);
    runTask(early.flushProfileSave());
    EXPECT_TRUE(files->writes().isEmpty());
    EXPECT_EQ(files->content(profilesPath), existing);

    runTask(early.init());
    runTask(early.flushProfileSave());
    // Only the profile from the file is left: the one added before init is not merged into the
    // loaded list.
    ASSERT_EQ(early.profiles().size(), 1);
    EXPECT_EQ(files->content(profilesPath), currentText(early));
}

TEST_F(ProfileSave, AFailedWriteIsToldOnceAndTheNextOneWritesTheWholeList)
{
    CrashLog crashes;
    NotificationLog told;
    // One failure for the save after addProfile, one for the repeated request below; the third
    // save gets through.
    m_files->failNextWrites(2);
    m_settings->addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QStringLiteral("secret"), false);
    runTask(m_settings->flushProfileSave());
    EXPECT_EQ(crashes.places(), QStringList{QStringLiteral("profile save")});
    // A failed save leaves the profile in memory, which is why the later write can still carry it.
    EXPECT_EQ(m_settings->profiles().size(), 1);
    EXPECT_FALSE(m_files->content(profilesPath).contains(QStringLiteral("Home")));
    ASSERT_EQ(told.received().size(), 1);
    EXPECT_EQ(told.received()[0].title, QStringLiteral("Profiles could not be saved"));
    EXPECT_EQ(told.received()[0].severity, Messages::NotificationSeverity::Error);
    EXPECT_TRUE(told.received()[0].content.startsWith(profilesPath + QStringLiteral(
        " cannot be written: No space left on device."))) << told.received()[0].content.toStdString();
    // The key belongs to the profile being saved and must not leak into a message shown to the
    // user.
    EXPECT_FALSE(told.received()[0].content.contains(QStringLiteral("secret")));

    // A second failure in a row says nothing more.
    m_settings->requestProfileSave();
    runTask(m_settings->flushProfileSave());
    EXPECT_EQ(told.received().size(), 1);

    m_settings->addProfile(QStringLiteral("Work"), QStringLiteral("http://work/"), QString(), false);
    runTask(m_settings->flushProfileSave());
    EXPECT_EQ(m_files->content(profilesPath), currentText(*m_settings));
    EXPECT_EQ(m_settings->profiles().size(), 2);

    // After a save that worked, a failure is news again.
    m_files->failNextWrites(1);
    m_settings->requestProfileSave();
    runTask(m_settings->flushProfileSave());
    EXPECT_EQ(told.received().size(), 2);
}

TEST_F(ProfileSave, RequestsFromWorkersAreWrittenOnTheUiThreadAndTheLastChangeLands)
{
    const std::shared_ptr<ServerProfile> profile =
        m_settings->addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QString(), false);
    runTask(m_settings->flushProfileSave());
    // Moves the baseline past the save of the new profile, so that newWrites() covers the workers'
    // requests only.
    m_writesAtStart = m_files->writes().size();

    // What the archive cache does from its workers: new bookmarks and a time stamp, then a save request.
    constexpr int workers = 8;
    constexpr int rounds = 200;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        // The worker number is captured by value because the loop goes on changing it; what is
        // captured by reference outlives the threads, which are joined below.
        threads.emplace_back([&, w] {
            for (int i = 0; i < rounds; ++i) {
                // Gives every call its own value: worker 3 in round 5 sets 605.
                profile->setCacheTimestamp(qint64(w) * rounds + i);
                profile->setBookmarks(
                    {std::make_shared<BookmarkedArchive>(QStringLiteral("w%1").arg(w), i, rounds)});
                m_settings->requestProfileSave();
            }
            ++done;
        });
    }
    // Saves are written on this thread, so it has to keep spinning while the workers run; joining
    // right away would block it. A timeout is only an EXPECT, so the joins are still reached, as
    // destroying a joinable thread ends the process.
    EXPECT_TRUE(spinUntil([&] { return done == workers; }, std::chrono::seconds(60)));
    for (std::thread &thread : threads)
        thread.join();
    runTask(m_settings->flushProfileSave());

    const QList<MemoryFiles::Write> writes = newWrites();
    ASSERT_FALSE(writes.isEmpty());
    // The workers make 8 * 200 = 1600 requests.
    EXPECT_LT(writes.size(), workers * rounds) << "requests while a save was under way were folded together";
    for (const MemoryFiles::Write &write : writes)
        EXPECT_EQ(write.thread, QThread::currentThreadId());
    EXPECT_EQ(m_files->maxActive(), 1);
    EXPECT_EQ(m_files->content(profilesPath), currentText(*m_settings));
}

TEST_F(ProfileSave, NothingRunsAfterTheServiceIsGone)
{
    m_files->hold(true);
    m_settings->addProfile(QStringLiteral("Home"), QStringLiteral("http://nas/"), QString(), false);
    m_settings->requestProfileSave();
    // Destroys the service while its first write is held and another save has been requested.
    m_settings.reset();
    m_files->hold(false);
    m_files->release();
    // The condition is never true, so this spins for the full 50 ms and gives anything left over a
    // chance to run.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    // The one write is the one that was already open before the reset.
    EXPECT_EQ(newWrites().size(), 1);
}

} // namespace
