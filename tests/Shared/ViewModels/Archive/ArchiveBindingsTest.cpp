/*
 * Exercises the archive and bookmark properties of the view model as a view would: by name through
 * Qt's property system, with values wrapped in QVariant. Each test writes a property, reads it
 * back, and counts change signals with a QSignalSpy, so a write that changes nothing has to stay
 * silent. The profile created in SetUp is shared between the settings service and the fixture,
 * which lets a test check what a bookmark write did to the stored list. The null collaborators
 * mean that these paths have to work from settings and profile alone.
 */
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/StubSettingsStorageService.h"
#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariant>

#include <memory>

namespace Tavrel::Testing {
namespace {

using Shared::Models::BookmarkedArchive;
using Shared::Models::ServerProfile;
using Shared::Models::Main::Archive;
using Shared::Services::SettingsService;
using Shared::ViewModels::Base::ArchiveBaseViewModel;

// Fields not set here keep their defaults, so an archive from this helper reads as not new unless
// the test sets isnew itself.
Archive archive(const QString &id, const QString &title, int pages = 10)
{
    Archive record;
    record.arcid = id;
    record.title = title;
    record.pagecount = pages;
    return record;
}

// The base on its own, with a profile and nothing else: what the views bind needs no server.
class ArchiveBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_settings = std::make_shared<SettingsService>(
            std::make_shared<Shared::Services::StubSettingsStorageService>(), nullptr, nullptr);
        m_profile = std::make_shared<ServerProfile>(QStringLiteral("Fake"), QStringLiteral("http://127.0.0.1:1/"),
                                                    QString(), false);
        // The settings and the fixture hold the same profile object, so a bookmark added through
        // the view model can be seen in m_profile->bookmarks() without reloading anything.
        m_settings->setProfile(m_profile);
        m_viewModel = std::make_unique<ArchiveBaseViewModel>(m_settings, nullptr, nullptr, nullptr, nullptr);
    }

    // A failed QVariant conversion yields a default-constructed Archive instead of an error. An
    // empty arcid alone therefore proves little, and the tests also compare real ids after a
    // write.
    [[nodiscard]] Archive boundArchive() const { return m_viewModel->property("archive").value<Archive>(); }
    [[nodiscard]] BookmarkedArchive boundBookmark() const
    {
        return m_viewModel->property("bookmarkedArchive").value<BookmarkedArchive>();
    }

    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<ServerProfile> m_profile;
    std::unique_ptr<ArchiveBaseViewModel> m_viewModel;
};

TEST_F(ArchiveBindings, TheArchiveRoundTripsAndNotifiesOnlyWhenAnotherArchiveComes)
{
    EXPECT_FALSE(m_viewModel->property("isNew").toBool());
    EXPECT_TRUE(boundArchive().arcid.isEmpty());

    // Created after the initial reads and before the first write, so the counts below start from
    // zero and belong to the writes in this test.
    QSignalSpy changed(m_viewModel.get(), &ArchiveBaseViewModel::archiveChanged);
    Archive first = archive(QStringLiteral("first"), QStringLiteral("First"));
    first.isnew = true;
    // For a declared property, setProperty tells whether the write was accepted, not whether the
    // value moved. The assertion thus proves that the property is writable, and the spy proves the
    // change.
    ASSERT_TRUE(m_viewModel->setProperty("archive", QVariant::fromValue(first)));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(boundArchive().arcid, QStringLiteral("first"));
    EXPECT_EQ(boundArchive().title, QStringLiteral("First"));
    EXPECT_EQ(m_viewModel->property("title").toString(), QStringLiteral("First"));
    EXPECT_TRUE(m_viewModel->property("isNew").toBool());

    // The same archive, whatever its other members say: nothing changes and nothing is said.
    ASSERT_TRUE(m_viewModel->setProperty("archive",
                                         QVariant::fromValue(archive(QStringLiteral("first"), QStringLiteral("Renamed")))));
    // The second value has the same arcid but another title and isnew unset. Identity is decided
    // by arcid, so the count stays at 1 and the title stays "First".
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(boundArchive().title, QStringLiteral("First"));

    ASSERT_TRUE(m_viewModel->setProperty("archive",
                                         QVariant::fromValue(archive(QStringLiteral("second"), QStringLiteral("Second")))));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(m_viewModel->archive().arcid, QStringLiteral("second"));
    // The flag follows the new archive: "first" was marked new, "second" was not, so no true value
    // may linger from the earlier one.
    EXPECT_FALSE(m_viewModel->property("isNew").toBool());
}

TEST_F(ArchiveBindings, BookmarkedIsWritableAndSaysOnlyRealChanges)
{
    // The page count of 0 is deliberate, since it makes the bookmark's page and the page count
    // equal. A test for "bookmarked" based on comparing the two would fail here.
    m_viewModel->setArchive(archive(QStringLiteral("a"), QStringLiteral("A"), 0));
    EXPECT_FALSE(m_viewModel->property("bookmarked").toBool());
    QSignalSpy bookmarked(m_viewModel.get(), &ArchiveBaseViewModel::bookmarkedChanged);

    ASSERT_TRUE(m_viewModel->setProperty("bookmarked", true));
    // A bookmark on page 0 of an archive that has no pages is still a bookmark.
    EXPECT_TRUE(m_viewModel->property("bookmarked").toBool());
    EXPECT_EQ(bookmarked.count(), 1);
    ASSERT_EQ(m_profile->bookmarks().size(), 1);
    EXPECT_EQ(m_profile->bookmarks().first()->archiveID, QStringLiteral("a"));
    // Pages are stored from 0 and displayed from 1, so the stored page 0 shows as 1.
    EXPECT_EQ(boundBookmark().bookmarkProgressDisplay(), 1);

    ASSERT_TRUE(m_viewModel->setProperty("bookmarked", true));
    // Writing true over true adds neither a signal nor a second entry to the profile's list.
    EXPECT_EQ(bookmarked.count(), 1);
    EXPECT_EQ(m_profile->bookmarks().size(), 1);

    ASSERT_TRUE(m_viewModel->setProperty("bookmarked", false));
    EXPECT_FALSE(m_viewModel->property("bookmarked").toBool());
    EXPECT_EQ(bookmarked.count(), 2);
    EXPECT_TRUE(m_profile->bookmarks().isEmpty());
}

TEST_F(ArchiveBindings, AWrittenBookmarkRecordIsTheProfilesOwnWhenItHasOne)
{
    auto kept = std::make_shared<BookmarkedArchive>(QStringLiteral("a"), 3, 10);
    m_profile->setBookmarks({kept});
    // The profile's one bookmark belongs to "a", so binding "b" leaves the view model without a
    // bookmark and the next write is a real change.
    m_viewModel->setArchive(archive(QStringLiteral("b"), QStringLiteral("B")));
    ASSERT_FALSE(m_viewModel->bookmarked());
    QSignalSpy record(m_viewModel.get(), &ArchiveBaseViewModel::bookmarkedArchiveChanged);
    QSignalSpy bookmarked(m_viewModel.get(), &ArchiveBaseViewModel::bookmarkedChanged);

    // A view hands over a copy (with its own page): the view model shows the record the profile saves.
    ASSERT_TRUE(m_viewModel->setProperty("bookmarkedArchive",
                                         QVariant::fromValue(BookmarkedArchive(QStringLiteral("a"), 7, 10))));
    // This compares shared pointers, so it demands the very object held by the profile. An equal
    // copy would not pass, and edits to such a copy would miss the profile's record. The page is
    // therefore 3 from kept, not 7 from the value written.
    EXPECT_EQ(m_viewModel->bookmarkedArchive(), kept);
    EXPECT_EQ(boundBookmark().page, 3);
    EXPECT_EQ(record.count(), 1);
    EXPECT_EQ(bookmarked.count(), 1);

    // The same archive's record again changes nothing.
    ASSERT_TRUE(m_viewModel->setProperty("bookmarkedArchive", QVariant::fromValue(*kept)));
    EXPECT_EQ(record.count(), 1);

    // A record the profile does not hold is shown as it came.
    ASSERT_TRUE(m_viewModel->setProperty("bookmarkedArchive",
                                         QVariant::fromValue(BookmarkedArchive(QStringLiteral("c"), 0, 0))));
    EXPECT_EQ(boundBookmark().archiveID, QStringLiteral("c"));
    EXPECT_TRUE(m_viewModel->bookmarked());
    EXPECT_EQ(record.count(), 2);

    // The not-bookmarked stand-in means no bookmark.
    ASSERT_TRUE(
        m_viewModel->setProperty("bookmarkedArchive", QVariant::fromValue(BookmarkedArchive::notBookmarked())));
    EXPECT_FALSE(m_viewModel->property("bookmarked").toBool());
    EXPECT_EQ(record.count(), 3);
    // The total is one more than the flips of the flag, which goes from false to true with "a" and
    // back to false here. Replacing "a" with "c" leaves it true, so the signal does not stand for
    // a flip alone.
    EXPECT_EQ(bookmarked.count(), 3);
    // None of this touched the profile's list.
    EXPECT_EQ(m_profile->bookmarks(), (QList<std::shared_ptr<BookmarkedArchive>>{kept}));
}

} // namespace
} // namespace Tavrel::Testing
