/*
 * Checks what deleting an archive through the archives service changes, on the server and in the
 * places here that name it. The set-up loads the index, then ties one target archive to a
 * bookmark, two not-duplicated pairs and two tabs, beside others that must survive. A test picks
 * the server's reply, runs the deletion and ends in one of two shared checks: everything forgotten
 * or everything kept. A reply that reports only the file as left behind counts as a deletion, with
 * a warning.
 */
#include "tests/Shared/Archives/ArchivesFixture.h"

#include "Shared/Messages/DeleteArchiveMessage.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/ArchiveHit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Messages::NotificationSeverity;
using Tavrel::Shared::Models::BookmarkedArchive;
using Tavrel::Shared::Models::Main::Archive;
using Tavrel::Shared::Models::Main::ArchiveHit;
using Tavrel::Tools::Fault;

namespace {

// Stands in for the archive editor's tab: id "Edit_" and the archive's id.
class EditTab : public StandInTab
{
public:
    explicit EditTab(const Archive &archive) : StandInTab(QStringLiteral("Edit_") + archive.arcid) {}
};

// Collects the ids from the delete messages. The handler reaches it through its self argument, so
// it captures nothing of the fixture.
struct DeletedArchives
{
    QStringList ids;
};

class DeleteArchiveTest : public ArchivesFixture
{
protected:
    void SetUp() override
    {
        ArchivesFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The editor's tab type has to be mapped before the set-up opens a tab of that kind below.
        m_tabs->mapTabToType<EditTab, Constructor<Archive>>(Models::Tab::ArchiveEdit);
        Messages::Messenger::defaultInstance().registerRecipient<Messages::DeleteArchiveMessage>(
            m_deleted, [](DeletedArchives &self, const Messages::DeleteArchiveMessage &message) {
                self.ids << message.value().arcid;
            });
        // Fills the index first, since the getArchive results below are dereferenced without a
        // check.
        reload();
        ids = serverIds();
        target = ids[0];
        m_profile->setBookmarks({std::make_shared<BookmarkedArchive>(target, 1, 5),
                                 std::make_shared<BookmarkedArchive>(ids[1], 2, 5)});
        // The target stands first in one pair and second in another, so both sides have to be
        // searched. The middle pair does not name it and must remain.
        m_profile->setMarkedAsNonDuplicated({ArchiveHit{target, ids[2]}, ArchiveHit{ids[1], ids[2]},
                                             ArchiveHit{ids[3], target}});
        openTab(Models::Tab::Archive, *m_service->getArchive(target), true);
        openTab(Models::Tab::ArchiveEdit, *m_service->getArchive(target), false);
        openTab(Models::Tab::Archive, *m_service->getArchive(ids[1]), true);
        // Drops the requests made while setting up, so the tests count only what the deletion
        // sends.
        m_server->http().clearRequestLog();
    }

    // Opens a tab and waits until it is there. With throughService the service picks the tab and
    // kind is not used.
    void openTab(Models::Tab kind, const Archive &archive, bool throughService)
    {
        // The spy is made before the call so that a signal sent during it is not lost.
        QSignalSpy opened(m_tabs.get(), &TabsService::tabOpened);
        if (throughService)
            m_service->openTab(archive, false);
        else
            m_tabs->openTab(kind, false, {QVariant::fromValue(archive)});
        // The count is looked at first because wait() notices only signals that arrive after it
        // starts, and would time out on a tab that opened at once.
        ASSERT_TRUE(opened.count() > 0 || opened.wait(5000));
    }

    [[nodiscard]] QStringList openTabIds() const
    {
        QStringList open;
        for (const std::shared_ptr<ICustomTab> &tab : m_tabs->tabItems())
            open << tab->customTabId();
        return open;
    }
    [[nodiscard]] QStringList bookmarkIds() const
    {
        QStringList marked;
        for (const std::shared_ptr<BookmarkedArchive> &b : m_profile->bookmarks())
            marked << b->archiveID;
        return marked;
    }
    [[nodiscard]] qsizetype deleteRequests() const
    {
        return requestsTo("DELETE", QStringLiteral("/api/archives/") + target);
    }

    // Every not-duplicated pair and bookmark naming the archive is gone, in memory and in the profiles file; so
    // are its tabs and its entry; the lists heard of it.
    void expectForgotten()
    {
        EXPECT_FALSE(m_service->getArchive(target).has_value());
        EXPECT_EQ(bookmarkIds(), QStringList({ids[1]}));
        EXPECT_EQ(m_profile->markedAsNonDuplicated(), QList<ArchiveHit>({ArchiveHit{ids[1], ids[2]}}));
        EXPECT_EQ(openTabIds(), QStringList({QStringLiteral("Archive_") + ids[1]}));
        EXPECT_TRUE(StandInTab::journal().contains(QStringLiteral("dispose Archive_") + target));
        EXPECT_TRUE(StandInTab::journal().contains(QStringLiteral("dispose Edit_") + target));
        EXPECT_EQ(m_deleted->ids, QStringList({target}));

        run(m_settings->flushProfileSave());
        const QJsonArray profiles = QJsonDocument::fromJson(fileBytes(m_settings->profilesPathLocation())).array();
        // An unreadable file would give an empty array, and the search for the target below would
        // then pass without proving anything.
        ASSERT_FALSE(profiles.isEmpty());
        const QByteArray saved = QJsonDocument(profiles).toJson(QJsonDocument::Compact);
        // Searching the whole text covers bookmarks and pairs alike, wherever in the profile the
        // id might be left.
        EXPECT_FALSE(saved.contains(target.toLatin1())) << "the saved profile still names the deleted archive";
        EXPECT_TRUE(saved.contains(ids[1].toLatin1()));
    }

    // Nothing of the archive has changed here.
    void expectKept()
    {
        EXPECT_TRUE(m_service->getArchive(target).has_value());
        EXPECT_EQ(bookmarkIds(), QStringList({target, ids[1]}));
        // Three pairs and three tabs are what the set-up made, so the counts show that none was
        // lost.
        EXPECT_EQ(m_profile->markedAsNonDuplicated().size(), 3);
        EXPECT_EQ(openTabIds().size(), 3);
        EXPECT_TRUE(m_deleted->ids.isEmpty());
    }

    std::shared_ptr<DeletedArchives> m_deleted = std::make_shared<DeletedArchives>();
    QStringList ids;
    QString target;
};

// The id has the right form but is unknown here. The call must give up before any request, and
// without telling the user.
TEST_F(DeleteArchiveTest, ArchiveNotInTheIndexSendsNothing)
{
    EXPECT_FALSE(run(m_service->deleteArchive(QStringLiteral("0123456789abcdef0123456789abcdef01234567"))));
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());
    EXPECT_TRUE(m_notifications.received().isEmpty());
}

TEST_F(DeleteArchiveTest, DeletedArchiveLeavesNoTrace)
{
    // Made after the set-up, so the reload there is not counted and one deletion must give exactly
    // one signal.
    QSignalSpy changed(m_service.get(), &ArchivesService::archivesChanged);

    EXPECT_TRUE(run(m_service->deleteArchive(target)));

    EXPECT_EQ(deleteRequests(), 1);
    EXPECT_FALSE(m_server->library().archive(target).has_value());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m_notifications.received().isEmpty());
    expectForgotten();
}

TEST_F(DeleteArchiveTest, MetadataDeletedButFileLeftIsAWarningAndTheArchiveIsGone)
{
    Fault fileLeft;
    // Unlike the refused reply further down, this one sets no error status and names the file. It
    // is read as metadata gone and file left, so the call still returns true.
    fileLeft.body = QByteArrayLiteral("{\"operation\":\"delete_archive\",\"id\":\"x\",\"filename\":\"/content/x.zip\","
                                      "\"success\":0,\"error\":\"The file could not be deleted.\"}");
    fileLeft.contentType = "application/json";
    m_server->http().addFault("DELETE", QStringLiteral("/api/archives/{id}"), fileLeft);

    EXPECT_TRUE(run(m_service->deleteArchive(target)));

    Messages::Notification expected;
    expected.title = QStringLiteral("An error ocurred while deleting archive");
    expected.content = QStringLiteral("Metadata has been deleted, remove file manually.");
    expected.duration = 0;
    expected.severity = NotificationSeverity::Warning;
    // Comparing the whole list also rules out a second notification beside the warning.
    EXPECT_EQ(m_notifications.received(), QList<Messages::Notification>({expected}));
    expectForgotten();
}

struct DeleteFailure
{
    const char *name;
    Fault fault;
};

void PrintTo(const DeleteFailure &c, std::ostream *os)
{
    *os << c.name;
}

// Runs on the full set-up of the base class, so each failure has bookmarks, pairs and tabs it
// could wrongly remove.
class DeleteArchiveFailureTest : public DeleteArchiveTest, public ::testing::WithParamInterface<DeleteFailure>
{
};

TEST_P(DeleteArchiveFailureTest, FailedDeletionChangesNothing)
{
    m_server->http().addFault("DELETE", QStringLiteral("/api/archives/{id}"), GetParam().fault);

    EXPECT_FALSE(run(m_service->deleteArchive(target)));

    // Only the last notification is compared, which leaves room for others shown before it. The
    // assertion keeps last() from being called on an empty list.
    const QList<Messages::Notification> shown = m_notifications.received();
    ASSERT_FALSE(shown.isEmpty());
    Messages::Notification expected;
    expected.title = QStringLiteral("Unable to delete archive");
    expected.duration = 0;
    expected.severity = NotificationSeverity::Error;
    EXPECT_EQ(shown.last(), expected);
    EXPECT_EQ(shown.last().content, QString());
    expectKept();
}

// The server answers with a readable record, but with status 423 and success 0.
Fault refused()
{
    Fault fault;
    fault.status = 423;
    fault.body = QByteArrayLiteral("{\"operation\":\"delete_archive\",\"success\":0,\"error\":\"Locked\"}");
    fault.contentType = "application/json";
    return fault;
}

// The connection closes without a reply, so the outcome on the server is unknown and the archive
// must stay here.
Fault dropped()
{
    Fault fault;
    fault.dropConnection = true;
    return fault;
}

// A reply arrives without an error status set, but its body is not JSON. It cannot confirm the
// deletion, so it counts as a failure.
Fault garbled()
{
    Fault fault;
    fault.body = QByteArrayLiteral("<html>oops</html>");
    fault.contentType = "text/html";
    return fault;
}

// The three rows differ in how far the reply gets: readable but refused, none at all, and
// unreadable. All must end in the same notification and the same kept state.
INSTANTIATE_TEST_SUITE_P(Replies, DeleteArchiveFailureTest,
                         ::testing::Values(DeleteFailure{"Refused", refused()}, DeleteFailure{"NoReply", dropped()},
                                           DeleteFailure{"NotARecord", garbled()}),
                         [](const ::testing::TestParamInfo<DeleteFailure> &param) {
                             return std::string(param.param.name);
                         });

} // namespace
