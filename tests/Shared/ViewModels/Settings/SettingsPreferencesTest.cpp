/*
 * Drives the page model through its preferences (default sort, bookmark category, thumbnail cache,
 * links and local server options) and compares the result with the settings, the service and the
 * fake server. The bookmark tests put a link into the fake library, then let reload() and
 * refreshCategories() bring it to the page. A picked category is shown at once while its request
 * is still under way, so these tests wait with spinUntil before they look at the confirmed link.
 * Signal spies and the server's request log show that nothing was announced or sent more often
 * than needed.
 */
#include "Shared/Services/IBrannockService.h"
#include "tests/Shared/Api/NotificationLog.h"
#include "tests/Shared/ViewModels/Settings/SettingsPageFixture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <functional>
#include <iterator>
#include <utility>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Category;
using Shared::Models::SettingType;
using Shared::ViewModels::SettingsPageViewModel;

// Keeps what the settings page hands to the local-server companion.
class RecordingBrannock : public Shared::Services::IBrannockService
{
public:
    QCoro::Task<QVariant> loadSetting(SettingType) override { co_return QVariant(); }
    // Calls are appended in order, so a test can check the latest pair as well as the total.
    QCoro::Task<> saveSetting(SettingType setting, QVariant value) override
    {
        saved.append({setting, value});
        co_return;
    }
    QList<QPair<SettingType, QVariant>> saved;
};

class SettingsPreferences : public SettingsPageFixture
{
protected:
    // The server's static categories in its order, with the bookmark link on the second of them.
    QList<Tools::FakeCategory> staticCategories()
    {
        QList<Tools::FakeCategory> out;
        // Without a dynamic category in the library, comparing the page's list with this one would
        // succeed even if the page filtered nothing.
        bool dynamic = false;
        for (const Tools::FakeCategory &category : m_server->library().categories()) {
            if (category.search.isEmpty())
                out.append(category);
            else
                dynamic = true;
        }
        EXPECT_TRUE(dynamic) << "the library should offer a dynamic category to leave out";
        return out;
    }

    // Reads m_model directly because model() is not const, so the page must have been made by an
    // earlier call to model().
    [[nodiscard]] QStringList ids() const
    {
        QStringList out;
        for (const Category &category : m_model->categories())
            out.append(category.id);
        return out;
    }

    // Counts PUT requests only; clearing the link is a DELETE and does not show up here.
    [[nodiscard]] int linkChanges() const
    {
        return requests("PUT", QStringLiteral("/api/categories/bookmark_link"));
    }
};

TEST_F(SettingsPreferences, SortIndexFollowsTheSettingAndStoresWhatIsPicked)
{
    reload();
    const QStringList namespaces = m_service->namespaces();
    // Index 1 is the starting position and index 0 the change, so two namespaces are the minimum.
    ASSERT_GE(namespaces.size(), 2);
    m_settings->setSortByDefault(namespaces[1]);

    EXPECT_EQ(model().sortBy(), namespaces);
    EXPECT_EQ(model().sortByIndex(), 1);
    QSignalSpy changed(&model(), &Shared::ViewModels::SettingsPageViewModel::sortByIndexChanged);

    // The position the page starts with is no change.
    model().setSortByIndex(1);
    EXPECT_EQ(changed.count(), 0);

    model().setSortByIndex(0);
    EXPECT_EQ(m_settings->sortByDefault(), namespaces[0]);
    EXPECT_EQ(changed.count(), 1);

    // Valid positions run from 0 to size - 1, and -1 stands for no selection. The values just
    // outside, size and -2, must change neither the setting nor the signal count.
    for (int outside : {static_cast<int>(namespaces.size()), -2}) {
        model().setSortByIndex(outside);
        EXPECT_EQ(m_settings->sortByDefault(), namespaces[0]);
    }
    EXPECT_EQ(changed.count(), 1);

    // Cleared by the user: the title sort, which is no namespace.
    model().setSortByIndex(-1);
    EXPECT_EQ(m_settings->sortByDefault(), QStringLiteral("title"));
    EXPECT_EQ(model().sortByIndex(), -1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SettingsPreferences, CategoriesAreTheStaticOnesWithTheBookmarkLinkPicked)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    ASSERT_GE(expected.size(), 2);
    m_server->library().setBookmarkLink(expected[1].id);
    reload();
    // This call makes the page, so the spy is in place before the first refresh takes the link
    // from none to the second category.
    QSignalSpy linkChanged(&model(), &Shared::ViewModels::SettingsPageViewModel::bookmarkLinkChanged);

    run(model().refreshCategories());

    QStringList expectedIds;
    for (const Tools::FakeCategory &category : expected)
        expectedIds.append(category.id);
    EXPECT_EQ(ids(), expectedIds);
    ASSERT_TRUE(model().bookmarkLink().has_value());
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    EXPECT_EQ(linkChanged.count(), 1);
    // Found on the server, so nothing goes back to it.
    EXPECT_EQ(linkChanges(), 0);

    // A refresh that finds the same link again is no change.
    run(model().refreshCategories());
    EXPECT_EQ(ids(), expectedIds);
    EXPECT_EQ(linkChanged.count(), 1);
}

TEST_F(SettingsPreferences, TheCategoryListShowsTheBookmarkCategorySelectedAndPicksWhatIsSelected)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    ASSERT_GE(expected.size(), 2);
    m_server->library().setBookmarkLink(expected[0].id);
    reload();
    Shared::ViewModels::Items::CategoryListModel *list = model().categoryList();
    // The property that a view binds to must be the same list object that the test works on.
    ASSERT_EQ(model().property("categories").value<Shared::ViewModels::Items::CategoryListModel *>(), list);
    // Checks the consistency of the list at each model signal and aborts the test run on a
    // violation, so it has to be attached before the refresh fills the rows.
    QAbstractItemModelTester tester(list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy rowsChanged(list, &QAbstractItemModel::dataChanged);

    run(model().refreshCategories());
    ASSERT_EQ(list->rowCount(), expected.size());
    // Asks the list through its role, as a view would, so that list and page are checked against
    // each other.
    const auto selected = [&](int row) {
        return list->data(list->index(row), Shared::ViewModels::Items::CategoryListModel::SelectedRole).toBool();
    };
    EXPECT_EQ(list->data(list->index(1), Shared::ViewModels::Items::CategoryListModel::IdRole).toString(),
              expected[1].id);
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));

    // Selecting a row in the view picks it as the bookmark category; letting go of the picked row keeps it.
    rowsChanged.clear();
    ASSERT_TRUE(list->setData(list->index(1), true, Shared::ViewModels::Items::CategoryListModel::SelectedRole));
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
    // Row 0 loses the selection and row 1 gains it. The spy was cleared just before, so signals
    // from filling the list are not counted.
    EXPECT_EQ(rowsChanged.count(), 2);
    list->setData(list->index(1), false, Shared::ViewModels::Items::CategoryListModel::SelectedRole);
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    // The pick must be confirmed before the link is cleared, or the clear would overlap a change
    // that is still under way.
    ASSERT_TRUE(spinUntil([&] { return m_service->bookmarkLink() == expected[1].id; }));

    run(model().clearBookmarkLink());
    EXPECT_FALSE(selected(1));
}

TEST_F(SettingsPreferences, RefreshesThatOverlapFillTheListOnce)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    reload();
    // QCoro tasks start running when they are called, not when they are awaited. The second
    // refresh therefore begins before the event loop has had a chance to finish the first.
    QCoro::Task<> first = model().refreshCategories();
    QCoro::Task<> second = model().refreshCategories();
    run(std::move(first));
    run(std::move(second));
    const QStringList listed = ids();
    EXPECT_EQ(listed.size(), expected.size());
    // The size alone could hide a category listed twice in place of a missing one. A list filled
    // twice with 4 categories would have 8 entries and only 4 distinct ids, so the two checks
    // together demand each one once.
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), expected.size());
}

TEST_F(SettingsPreferences, PickingACategoryTellsTheServerOnce)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    ASSERT_GE(expected.size(), 2);
    m_server->library().setBookmarkLink(expected[0].id);
    reload();
    run(model().refreshCategories());

    model().setBookmarkLinkId(expected[1].id);
    // Shown before the server has answered; the confirmed link is waited for on the next line.
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    ASSERT_TRUE(spinUntil([&] { return m_service->bookmarkLink() == expected[1].id; }));
    EXPECT_EQ(m_server->library().bookmarkLink(), expected[1].id);
    EXPECT_EQ(linkChanges(), 1);

    // The category that already is the bookmark category, and an id the list does not have.
    model().setBookmarkLinkId(expected[1].id);
    model().setBookmarkLinkId(QStringLiteral("SET_0000000000"));
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    // Neither pick may reach the server: the first changes nothing and the second is not in the
    // list, so the count stays at the one request from before.
    EXPECT_EQ(linkChanges(), 1);

    // Clearing has to empty all three places: the page, the service's confirmed link and the
    // server's library.
    run(model().clearBookmarkLink());
    EXPECT_FALSE(model().bookmarkLink().has_value());
    EXPECT_TRUE(m_service->bookmarkLink().isEmpty());
    EXPECT_TRUE(m_server->library().bookmarkLink().isEmpty());
}

TEST_F(SettingsPreferences, ARefusedLinkChangeOrClearLeavesTheConfirmedLink)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    ASSERT_GE(expected.size(), 2);
    m_server->library().setBookmarkLink(expected[0].id);
    reload();
    run(model().refreshCategories());
    ASSERT_EQ(model().bookmarkLinkId(), expected[0].id);
    // Attached after the first refresh, so it counts only the pick and its reversal, not the link
    // being found.
    QSignalSpy linkChanged(&model(), &Shared::ViewModels::SettingsPageViewModel::bookmarkLinkChanged);
    // The server turns the key down from now on.
    connectWithKey(false);

    model().setBookmarkLinkId(expected[1].id);
    // The pick is shown although the server is going to refuse it. The wait below then sees the
    // page return to the link that the service still holds.
    EXPECT_EQ(model().bookmarkLinkId(), expected[1].id);
    ASSERT_TRUE(spinUntil([&] { return model().bookmarkLinkId() == expected[0].id; }));
    EXPECT_EQ(m_service->bookmarkLink(), expected[0].id);
    EXPECT_EQ(m_server->library().bookmarkLink(), expected[0].id);
    EXPECT_EQ(linkChanges(), 1);
    // Shown picked, then shown back.
    EXPECT_EQ(linkChanged.count(), 2);

    // A refused clear raises no signal, so the count stays at 2: unlike a pick, it is not shown
    // first and then taken back.
    run(model().clearBookmarkLink());
    EXPECT_EQ(requests("DELETE", QStringLiteral("/api/categories/bookmark_link")), 1);
    EXPECT_EQ(model().bookmarkLinkId(), expected[0].id);
    EXPECT_EQ(m_service->bookmarkLink(), expected[0].id);
    EXPECT_EQ(m_server->library().bookmarkLink(), expected[0].id);
    EXPECT_EQ(linkChanged.count(), 2);
}

TEST_F(SettingsPreferences, PicksWhileAChangeIsOnItsWayEndOnTheServersLastAnswer)
{
    // Two picks in a row, the second made before the first is answered. In the third row the link
    // is on 0, 1 is accepted and 3 is refused because it is gone, so the page falls back to 1
    // after two requests. In the fourth row 2 is refused, which leaves the link on 0; the second
    // pick asks for just that, so one request is enough.
    struct Case
    {
        const char *name;
        // Picked first; the server's reply to it is delayed.
        int first;
        // Picked while the first is unanswered, and shown at once.
        int then;
        // The category that the server has lost by the time it is asked for it, for good.
        int gone;
        // The category on which page, service and server must agree in the end.
        int ends;
        // The number of PUT requests for the case, refused ones included.
        int changes;
    };
    // Categories by their place among the static ones; the link starts on the first.
    const std::vector<Case> cases{
        {"back to the linked one", 1, 0, -1, 0, 2},
        {"another one", 1, 2, -1, 2, 2},
        {"the second refused", 1, 3, 3, 1, 2},
        {"the first refused, then back to the linked one", 2, 0, 2, 0, 1},
    };
    const QList<Tools::FakeCategory> categories = staticCategories();
    // The third row uses index 3, so there must be at least four.
    ASSERT_GE(categories.size(), 4);
    // The cases share one server, and a removed category stays removed. The third row takes away
    // 3, which the fourth no longer needs, so new rows must not rely on 2 or 3 if they are added
    // behind these.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server->library().setBookmarkLink(categories[0].id);
        // A new page for each case, so that no pick from the case before is still pending in it.
        m_model.reset();
        reload(true);
        run(model().refreshCategories());
        ASSERT_EQ(m_service->bookmarkLink(), categories[0].id);
        if (c.gone >= 0)
            m_server->library().removeCategory(categories[c.gone].id);
        // Leaves only the requests of this case's picks for linkChanges() to count.
        m_server->http().clearRequestLog();
        // The reply to the first pick is held back; the second pick comes before it could be read in any case.
        Tools::Fault held;
        held.delay = std::chrono::milliseconds(300);
        // The delay is set on the path of the first pick and used up by one request, so the
        // request for the second pick is not held back by it.
        held.times = 1;
        m_server->http().addFault("PUT", QStringLiteral("/api/categories/bookmark_link/") + categories[c.first].id,
                                  held);

        model().setBookmarkLinkId(categories[c.first].id);
        model().setBookmarkLinkId(categories[c.then].id);
        EXPECT_EQ(model().bookmarkLinkId(), categories[c.then].id);

        const QString ends = categories[c.ends].id;
        // All three conditions are needed together. When the link ends where it began, as in the
        // first row, the service and the page already match before any request was sent, and only
        // the count shows that the work has been done. The count alone would not tell whether the
        // last answer has arrived.
        EXPECT_TRUE(spinUntil([&] {
            return linkChanges() == c.changes && m_service->bookmarkLink() == ends
                && model().bookmarkLinkId() == ends;
        })) << "link " << m_service->bookmarkLink().toStdString() << ", shown "
            << model().bookmarkLinkId().toStdString() << ", " << linkChanges() << " changes";
        EXPECT_EQ(m_server->library().bookmarkLink(), ends);
        // A delay that was not used up would otherwise carry over into the next case.
        m_server->http().clearFaults();
    }
}

TEST_F(SettingsPreferences, AnOldServerKeepsNoBookmarkCategory)
{
    const QList<Tools::FakeCategory> expected = staticCategories();
    m_server->library().setBookmarkLink(expected[0].id);
    reload();
    m_server->updateSettings([](Tools::FakeServerSettings &settings) { settings.version = QStringLiteral("0.9.30"); });
    // The page goes by the flags in m_api, which have to take in the new version first; the
    // assertion below makes sure that they did.
    reportServer();
    ASSERT_FALSE(m_api->controlFlags()->v0940());
    // Drops the requests made by loading and reporting, so that an empty log at the end proves
    // that neither command contacted the server.
    m_server->http().clearRequestLog();

    run(model().refreshCategories());
    EXPECT_TRUE(model().categories().isEmpty());
    run(model().clearBookmarkLink());
    EXPECT_EQ(m_server->library().bookmarkLink(), expected[0].id);
    EXPECT_TRUE(m_server->http().requestLog().isEmpty());
}

TEST_F(SettingsPreferences, TheThumbnailCacheIsMeasuredAndCleared)
{
    const QString folder = m_images->thumbnailFolder();
    ASSERT_FALSE(folder.isEmpty());
    // Two files share a folder and the third lies in another, so the count has to walk the whole
    // tree: 1000 + 24 + 300 = 1324 bytes.
    const struct
    {
        const char *path;
        int bytes;
    } files[] = {{"ab/abcdef/0.cache", 1000}, {"ab/abcdef/1.cache", 24}, {"cd/cdef01/0.cache", 300}};
    for (const auto &file : files) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(file.path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(file.bytes, 'x'));
    }

    QSignalSpy busy(&model(), &Shared::ViewModels::SettingsPageViewModel::progressCacheChanged);
    QSignalSpy size(&model(), &Shared::ViewModels::SettingsPageViewModel::thumbnailCacheSizeChanged);
    run(model().updateThumbnailCacheSize());
    EXPECT_EQ(model().thumbnailCacheSize(), 1324);
    EXPECT_FALSE(model().progressCache());
    // Each operation turns the busy flag on and off again, which makes two signals for the count
    // and four once the clearing is done.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(size.count(), 1);

    run(model().clearThumbnailCache());
    EXPECT_EQ(model().thumbnailCacheSize(), 0);
    EXPECT_FALSE(model().progressCache());
    EXPECT_EQ(busy.count(), 4);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ab/abcdef/0.cache")));
}

// An entry listed by the walk and gone before it is measured or deleted (a write's own clean-up, another
// program) is skipped: no failure is told, the page is not left busy and the size shown is what is there.
TEST_F(SettingsPreferences, AnEntryThatVanishesWhileTheCacheIsCountedOrDeletedIsSkipped)
{
    const QString folder = m_images->thumbnailFolder();
    ASSERT_FALSE(folder.isEmpty());
    // A failed assertion in here leaves only the lambda, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    const auto writeFiles = [&folder] {
        for (const auto &[file, bytes] : {std::pair{"ab/abcdef/0.cache", 1000}, std::pair{"ab/abcdef/1.cache", 24},
                                          std::pair{"cd/cdef01/0.cache", 300}}) {
            const QString path = folder + QLatin1Char('/') + QString::fromLatin1(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray(bytes, 'x'));
        }
    };
    // The full tree holds 1324 bytes. Losing the 24-byte file leaves 1300 and losing the 300-byte
    // file leaves 1024, while the two folder rows keep 1324 during the count and matter only for
    // the clearing.
    const struct
    {
        const char *vanishing;
        // The count walks files only: a folder never vanishes under it.
        qint64 counted;
    } cases[] = {{"ab/abcdef/1.cache", 1300}, {"cd/cdef01/0.cache", 1024}, {"cd/cdef01", 1324}, {"ab", 1324}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vanishing);
        ASSERT_NO_FATAL_FAILURE(writeFiles());
        const QString vanishing = folder + QLatin1Char('/') + QString::fromLatin1(c.vanishing);
        // Makes the race repeatable: the entry is deleted at the moment the cache walk reports its
        // path. Removing a folder takes its contents along, so with "ab" the two files below it
        // are gone too.
        m_images->setCacheEntryStep([vanishing](const QString &path) {
            if (path != vanishing)
                return;
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        });
        NotificationLog notifications;

        run(model().updateThumbnailCacheSize());
        EXPECT_EQ(model().thumbnailCacheSize(), c.counted);
        EXPECT_FALSE(model().progressCache());

        // The count may have lost an entry, so the tree is made whole again to let the same entry
        // vanish during the clearing.
        ASSERT_NO_FATAL_FAILURE(writeFiles());
        run(model().clearThumbnailCache());
        EXPECT_EQ(model().thumbnailCacheSize(), 0);
        EXPECT_FALSE(model().progressCache());
        // Hidden and system entries are included so that leftovers of those kinds count as well.
        // The dot entries are left out, or no folder would be empty.
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // Each notification is reported as a failure with its text, since a skipped entry is not
        // something to tell the user.
        for (const Shared::Messages::Notification &told : notifications.received())
            ADD_FAILURE() << told.title.toStdString() << ": " << told.content.toStdString();
        m_images->setCacheEntryStep({});
    }
}

TEST_F(SettingsPreferences, OnlyAbsoluteAddressesAreOpened)
{
    const struct
    {
        const char *text;
        bool opened;
    } cases[] = {
        {"https://github.com/Difegue/LANraragi", true},
        {"http://127.0.0.1:3000/", true},
        {"relative/path", false},
        {"", false},
        {"http://", false},
        {"not an address at all", false},
    };
    for (const auto &c : cases) {
        // Emptied for each row, so the size is that row's own 0 or 1.
        m_platform->launched.clear();
        EXPECT_EQ(run(model().openLink(QString::fromLatin1(c.text))), c.opened) << c.text;
        EXPECT_EQ(m_platform->launched.size(), c.opened ? 1 : 0) << c.text;
    }
}

TEST_F(SettingsPreferences, LocalServerOptionsReachTheCompanionOnlyForAnIntegratedProfile)
{
    auto brannock = std::make_shared<RecordingBrannock>();
    // Built by hand because model() passes no companion.
    SettingsPageViewModel page(m_settings, m_images, m_service, m_platform, nullptr, m_api, m_tabs, brannock);
    // Each row pairs a setter with the option and value that the companion should receive. The
    // same rows run three times: without integration, with it, and once more with nothing left to
    // change.
    const struct
    {
        std::function<void()> change;
        SettingType setting;
        // The form in which the value is handed on, which can differ from the property: port 3000
        // arrives as the string "3000".
        QVariant value;
    } cases[] = {
        {[&] { page.setContentFolder(QStringLiteral("/srv/content")); }, SettingType::ContentFolder,
         QStringLiteral("/srv/content")},
        {[&] { page.setThumbnailFolder(QStringLiteral("/srv/thumbs")); }, SettingType::ThumbnailFolder,
         QStringLiteral("/srv/thumbs")},
        {[&] { page.setStartServerAutomatically(true); }, SettingType::StartServerAutomatically, true},
        {[&] { page.setStartWithWindows(true); }, SettingType::StartWithWindows, true},
        {[&] { page.setForceDebugMode(true); }, SettingType::ForceDebugMode, true},
        {[&] { page.setUseWSL2(true); }, SettingType::UseWSL2, true},
        {[&] { page.setNetworkPort(3000); }, SettingType::NetworkPort, QStringLiteral("3000")},
    };

    // Not integrated: the values change, nothing is handed on.
    for (const auto &c : cases)
        c.change();
    EXPECT_EQ(page.networkPort(), 3000);
    EXPECT_TRUE(brannock->saved.isEmpty());

    // Moves the options away from the table's values, so that the next pass over the rows counts
    // as changes again.
    page.setContentFolder(QString());
    page.setThumbnailFolder(QString());
    page.setStartServerAutomatically(false);
    page.setStartWithWindows(false);
    page.setForceDebugMode(false);
    page.setUseWSL2(false);
    page.setNetworkPort(0);
    // A missing folder is ignored altogether.
    EXPECT_EQ(page.contentFolder(), QStringLiteral("/srv/content"));

    m_profile->setIntegration(true);
    // The empty folders above were ignored, so both folders still hold the table's values and need
    // a different one here. The profile is integrated by now, so these two writes are recorded and
    // have to be cleared before counting starts.
    page.setContentFolder(QStringLiteral("/other"));
    page.setThumbnailFolder(QStringLiteral("/other"));
    brannock->saved.clear();
    QSignalSpy port(&page, &SettingsPageViewModel::networkPortChanged);
    for (const auto &c : cases) {
        c.change();
        // Stops before last() is called on an empty list.
        ASSERT_FALSE(brannock->saved.isEmpty());
        EXPECT_EQ(brannock->saved.last().first, c.setting);
        EXPECT_EQ(brannock->saved.last().second, c.value);
    }
    // One entry for each row, so no setter handed its value on twice.
    EXPECT_EQ(brannock->saved.size(), static_cast<qsizetype>(std::size(cases)));
    // The same value again is no change and is not handed on.
    for (const auto &c : cases)
        c.change();
    EXPECT_EQ(brannock->saved.size(), static_cast<qsizetype>(std::size(cases)));
    // The port went from 0 to 3000 once; setting 3000 again raised nothing.
    EXPECT_EQ(port.count(), 1);

    // A key that names no option stores nothing.
    run(page.saveSetting(true, QStringLiteral("None")));
    // The profile is still integrated, so it is the key alone that keeps these two from being
    // stored.
    run(page.saveSetting(true, QStringLiteral("Nonsense")));
    EXPECT_EQ(brannock->saved.size(), static_cast<qsizetype>(std::size(cases)));
}

} // namespace
} // namespace Tavrel::Testing
