/*
 * Drives archive tabs through the window the way a user would: items are looked up by object name
 * or text, clicked with simulated mouse events, and the outcome is read from the tab's view model,
 * the settings, the fake server or the disk. Each test connects to the host first, and those that
 * open a tab wait until its page has loaded before touching it. Because results arrive through the
 * event loop, state is mostly polled with spinUntil instead of being read right after a click. The
 * tests that open tabs finish by requiring an empty list of collected warnings.
 */
#include "tests/Ui/Archive/ArchiveTabFixture.h"

#include "Ui/Services/FileDialogService.h"
#include "tests/Support/TestEnvironment.h"
#include "Ui/Views/Dialogs/ProgressConflict.h"

#include <QFileInfo>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Archive;
using Ui::Views::Tabs::ArchiveTab;

// Adds mouse-level helpers to the shared fixture. They go through the window, so a test notices
// when a control is hidden or a click no longer reaches it, which calling the view model directly
// would not show.
class ArchiveTabViewTest : public ArchiveTabFixture
{
protected:
    // Sends a left click to the middle of the item. A failed ASSERT here leaves only this helper;
    // the calling test carries on and fails at its next check.
    void clickItem(QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        // A hidden item still has a position, so without this check the click would land on
        // whatever is drawn there.
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        // The mouse event takes window coordinates, so the centre is mapped out of the item's own
        // system.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Searches from the root of the window and not from one tab's view, because flyout and dialog
    // items are looked up with it too.
    [[nodiscard]] QQuickItem *anywhere(const QString &name) const
    {
        return findItem(window()->contentItem(), name);
    }

    // Opens the reader settings flyout of the current tab from its strip button.
    QQuickItem *openFlyout(ArchiveTab *tab)
    {
        // The button is searched for inside this tab's own strip control, so a button of the same
        // name belonging to another tab cannot be picked. Failures return null, since ASSERT
        // macros work only in functions returning void; callers check the result.
        auto *strip = qobject_cast<QQuickItem *>(tab->customTabControl());
        if (!strip)
            return nullptr;
        QQuickItem *button = findItem(strip, QStringLiteral("ReaderSettingsButton"));
        if (!button)
            return nullptr;
        clickItem(button);
        QQuickItem *zoom = nullptr;
        // The lookup is repeated inside the predicate because the slider may not exist until the
        // flyout has opened. The slider's parent is then returned as proof that it did.
        spinUntil([&] { return (zoom = anywhere(QStringLiteral("ZoomSlider"))) && zoom->isVisible(); });
        return zoom ? zoom->parentItem() : nullptr;
    }
};

TEST_F(ArchiveTabViewTest, FlyoutChangesOnlyTheTabItBelongsTo)
{
    connectHost();
    // Opened before the tab under test, so that archive 0 is opened last and becomes the current
    // tab, the one whose flyout is used.
    ArchiveTab *other = open(1);
    ArchiveTab *current = open(0);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(current) && loadedPage(other); }));
    ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == current; }));
    ASSERT_NE(openFlyout(current), nullptr);
    auto *mine = current->content()->data();
    auto *theirs = other->content()->data();

    // Pairs a control's object name with the view model value it should flip. With std::function
    // the getters, each a lambda of its own type, fit into one table.
    struct Row
    {
        const char *control;
        std::function<bool(Shared::ViewModels::ArchivePageViewModel *)> value;
    };
    const Row rows[] = {
        {"ReadRtlSwitch", [](auto *vm) { return vm->readRtl(); }},
        {"TwoPagesSwitch", [](auto *vm) { return vm->twoPages(); }},
        {"SetBuilderCheck", [](auto *vm) { return vm->setBuilder(); }},
        {"FitWidthSwitch", [](auto *vm) { return vm->fitToWidth(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control);
        // Only the current tab's value is read here, yet it is also what the other tab is compared
        // with below. Both tabs must therefore start out with equal values.
        const bool before = row.value(mine);
        clickItem(anywhere(QString::fromLatin1(row.control)));
        EXPECT_TRUE(spinUntil([&] { return row.value(mine) != before; }));
        EXPECT_EQ(row.value(theirs), before) << "another tab changed";
    }
    QQuickItem *zoom = anywhere(QStringLiteral("ZoomSlider"));
    ASSERT_NE(zoom, nullptr);
    // Setting the value from code does not emit the slider's moved signal, which is meant for user
    // interaction, so it is invoked by hand. The current tab must then be at 250 while the other
    // stays at 100.
    zoom->setProperty("value", 250.0);
    QMetaObject::invokeMethod(zoom, "moved");
    EXPECT_EQ(mine->zoomValue(), 250);
    EXPECT_EQ(theirs->zoomValue(), 100);

    // The stored settings stay as they were, and a new tab starts from them.
    EXPECT_FALSE(m_settings->readRtl());
    EXPECT_FALSE(m_settings->twoPages());
    EXPECT_EQ(m_settings->defaultZoom(), 100);
    // Opened after all the changes: had the 250 zoom or the reading direction leaked into the
    // stored settings, this tab would start with them.
    ArchiveTab *fresh = open(2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->content()->data()->readRtl());
    EXPECT_EQ(fresh->content()->data()->zoomValue(), 100);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

// Flips the vertical reader on and off again in one tab and checks how the other flyout rows
// follow.
TEST_F(ArchiveTabViewTest, VerticalReaderLowersTheZoomMinimumAndDisablesThePagedRows)
{
    connectHost();
    ArchiveTab *current = open(0);
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(current); }));
    ASSERT_TRUE(spinUntil([&] { return m_tabs->currentTab().get() == current; }));
    ASSERT_NE(openFlyout(current), nullptr);
    // Rows that apply only to paged reading; they must be enabled exactly when the vertical reader
    // is off.
    const QStringList paged{QStringLiteral("ReadRtlSwitch"), QStringLiteral("TwoPagesSwitch"),
                            QStringLiteral("SetBuilderCheck"), QStringLiteral("FitWidthSwitch"),
                            QStringLiteral("FitScaleLimitSlider")};
    // Each pass clicks the switch once, so the order matters: from the initial off state the first
    // click gives true and the second gives false. The zoom minimum goes to 50 and then back to
    // 100.
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "paged");
        clickItem(anywhere(QStringLiteral("VerticalReaderSwitch")));
        ASSERT_TRUE(spinUntil([&] { return current->content()->data()->useVerticalReader() == vertical; }));
        EXPECT_EQ(anywhere(QStringLiteral("ZoomSlider"))->property("from").toDouble(), vertical ? 50.0 : 100.0);
        for (const QString &name : paged)
            EXPECT_EQ(anywhere(name)->isEnabled(), !vertical) << name.toStdString();
        // The switch must not disable itself along with the paged rows, or the second pass could
        // not turn the vertical reader off.
        EXPECT_TRUE(anywhere(QStringLiteral("VerticalReaderSwitch"))->isEnabled());
    }
    EXPECT_FALSE(m_settings->useVerticalReader());
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabViewTest, ProgressConflictIsSettledTheWayTheUserPicks)
{
    enum class Pick { Local, Remote, Escape };
    // The same page differs by one between the two columns. Keeping local page index 2 makes the
    // server store 3, and taking the server's 8 moves the bookmark to index 7. Escape leaves both
    // sides as they were, 8 and 2, so they still disagree.
    const struct
    {
        const char *name;
        Pick pick;
        int serverProgress; // counted from 1
        int bookmarkPage;   // counted from 0
    } cases[] = {
        {"local", Pick::Local, 3, 2},
        {"remote", Pick::Remote, 8, 7},
        {"escape", Pick::Escape, 8, 2},
    };
    // One archive per case, so that an answer given in one case cannot settle the next. The bound
    // has to grow with the table above, because the cases use the same index.
    for (int index = 0; index < 3; ++index) {
        m_server->library().updateArchive(m_fakeIds.at(index), [](Tools::FakeArchive &record) {
            record.progress = 8;
        });
    }
    trackProgress();
    connectHost();
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the tab is opened, so that opening finds index 2 here, shown as page 3,
        // against page 8 on the server.
        bookmark(index, 2);
        ArchiveTab *opened = open(index);
        ASSERT_NE(opened, nullptr);
        QQuickItem *dialogView = nullptr;
        // The visible local option stands for the whole dialog. Nothing may be clicked before it
        // shows.
        ASSERT_TRUE(spinUntil([&] {
            dialogView = anywhere(QStringLiteral("ProgressConflictLocal"));
            return dialogView && dialogView->isVisible();
        })) << "no question about the progress";
        QQuickItem *local = anywhere(QStringLiteral("ProgressConflictLocal"));
        QQuickItem *remote = anywhere(QStringLiteral("ProgressConflictRemote"));
        EXPECT_EQ(local->property("text").toString(), QStringLiteral("Use local (3/%1)").arg(archive(index).pagecount));
        EXPECT_EQ(remote->property("text").toString(), QStringLiteral("Use remote (8/%1)").arg(archive(index).pagecount));
        switch (c.pick) {
        case Pick::Local:
            clickItem(local);
            // Marking an option does not close the question; Continue does. The button is matched
            // by its text, and inherits() takes the class name as a string, so no private Qt
            // header is needed.
            clickItem(findItemWhere(window()->contentItem(), [](QQuickItem *item) {
                return item->inherits("QQuickAbstractButton") && item->isVisible()
                    && item->property("text").toString() == QLatin1String("Continue");
            }));
            break;
        case Pick::Remote:
            clickItem(remote);
            clickItem(findItemWhere(window()->contentItem(), [](QQuickItem *item) {
                return item->inherits("QQuickAbstractButton") && item->isVisible()
                    && item->property("text").toString() == QLatin1String("Continue");
            }));
            break;
        case Pick::Escape:
            QTest::keyClick(window(), Qt::Key_Escape);
            break;
        }
        ASSERT_TRUE(spinUntil([&] { return opened->content()->firstLoadDone(); }));
        // Only the local case has to change the server, from 8 to 3, and that write may arrive
        // after the page has loaded, hence the polling. In the other two cases the 8 must remain.
        EXPECT_TRUE(spinUntil([&] {
            return m_server->library().archive(m_fakeIds.at(index))->progress == c.serverProgress;
        })) << m_server->library().archive(m_fakeIds.at(index))->progress;
        EXPECT_EQ(opened->content()->data()->bookmarkProgress(), c.bookmarkPage);
        // A failure while handling the answer could surface as a dialog of its own, so its title
        // is searched for in the whole window.
        EXPECT_EQ(findItemWhere(window()->contentItem(),
                                               [](QQuickItem *item) {
                                                   return item->objectName() == QLatin1String("DialogTitle")
                                                       && item->property("text").toString()
                                                       == QLatin1String("Internal Error");
                                               }),
                  nullptr)
            << "the conflict ended in an error";
        ++index;
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabViewTest, ThumbnailClickOnThePageOpensTheReaderThere)
{
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    QQuickItem *view = contentView(opened);
    ASSERT_NE(view, nullptr);
    QQuickItem *tile = nullptr;
    // Tiles can appear after the page itself has loaded, so the search runs again on every poll.
    ASSERT_TRUE(spinUntil([&] {
        tile = findItemWhere(view, [](QQuickItem *item) {
            // Parameter 1 is used and not 0, because toInt() also gives 0 for a property that is
            // missing. The reader must then open on that same page, 1.
            return item->objectName() == QLatin1String("ImageTile") && item->property("commandParameter").toInt() == 1
                && item->isVisible();
        });
        return tile != nullptr;
    }));
    clickItem(tile);
    ASSERT_TRUE(spinUntil([&] { return opened->content()->data()->showReader(); }));
    const auto spread = opened->content()->data()->readerContent();
    ASSERT_TRUE(spread.has_value());
    EXPECT_EQ(spread->page, 1);
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

} // namespace
} // namespace Tavrel::Testing

namespace Tavrel::Testing {
namespace {

// Runs one download that the user cancels and one that is saved, and looks at the button before,
// during and after the question.
TEST_F(ArchiveTabViewTest, DownloadStaysOffUntilTheSaveDialogAnswers)
{
    using Ui::Services::FileDialogService;
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    QQuickItem *button = findItemWhere(contentView(opened), [](QQuickItem *item) {
        return item->objectName() == QLatin1String("DownloadButton");
    });
    ASSERT_NE(button, nullptr);

    // These three locals link the test and the save handler: the handler sets asked, and the test
    // sets answered once it has looked at the button. An empty chosen path means the user
    // cancelled.
    bool asked = false;
    bool answered = false;
    QString chosen;
    FileDialogService::setSaveHandler([&](Ui::Services::SaveFileOptions) -> QCoro::Task<QString> {
        asked = true;
        // Awaiting a short timer hands control back to the event loop between looks at the flag. A
        // blocking loop would hang, since the test sets the flag on this same thread.
        while (!answered) {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(10);
            co_await tick;
        }
        co_return chosen;
    });
    const QString target = testHome() + QStringLiteral("/saved-archive.zip");
    // The cancelled pass comes first, while the target does not exist yet; after a successful save
    // the check for a missing file could not hold.
    for (const QString &path : {QString(), target}) {
        SCOPED_TRACE(path.isEmpty() ? "cancelled" : "saved");
        // Both flags are cleared before the click. Left over from the first pass, asked would end
        // the wait too early and answered would let the handler return at once.
        asked = false;
        answered = false;
        chosen = path;
        ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));
        clickItem(button);
        ASSERT_TRUE(spinUntil([&] { return asked; })) << "no save dialog";
        // Looked at while the handler still holds back its answer, so the button is seen in the
        // middle of the question.
        EXPECT_FALSE(button->isEnabled()) << "a second download could start meanwhile";
        answered = true;
        EXPECT_TRUE(spinUntil([&] { return button->isEnabled(); }));
        if (path.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(target)) << "a cancelled save wrote a file";
        } else {
            // A new QFileInfo is built on every poll because one object caches what it has read
            // about the file.
            EXPECT_TRUE(spinUntil([&] { return QFileInfo(target).size() > 0; })) << "nothing was saved";
        }
    }
    // The handler refers to locals of this test, so it is removed before they go out of scope.
    FileDialogService::setSaveHandler({});
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ArchiveTabViewTest, EditCategoriesAndDeleteNeedTheKeyOnAServerWithAPassword)
{
    connectHost();
    ArchiveTab *opened = open(0);
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(spinUntil([&] { return loadedPage(opened) && opened->content()->firstLoadDone(); }));
    const auto profile = m_settings->profile();
    // Kept aside because the second pass overwrites the key in the profile and the third puts it
    // back.
    const QString key = profile->serverApiKey();
    const QStringList guarded{QStringLiteral("EditButton"), QStringLiteral("CategoriesButton"),
                              QStringLiteral("DeleteButton")};
    // The last pass shows that the buttons return once the key is back, not only that they
    // disappear. Setting the key comes before notifyChanged, so whoever reacts reads the new
    // value.
    for (const bool withKey : {true, false, true}) {
        SCOPED_TRACE(withKey ? "with the key" : "without a key");
        profile->setServerApiKey(withKey ? key : QString());
        profile->notifyChanged();
        for (const QString &name : guarded) {
            QQuickItem *button = findItemWhere(contentView(opened), [&name](QQuickItem *item) {
                return item->objectName() == name;
            });
            // The button must be found even without a key: it stays in the item tree and only its
            // visibility changes.
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_TRUE(spinUntil([&] { return button->isVisible() == withKey; })) << name.toStdString();
        }
        // The download needs no key.
        EXPECT_TRUE(findItemWhere(contentView(opened), [](QQuickItem *item) {
                        return item->objectName() == QLatin1String("DownloadButton");
                    })->isVisible());
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

// Compiles each view by itself with the window's engine, so its imports are resolved as in the
// program. No object is created, so a broken file is reported by name with the QML error text.
TEST_F(ArchiveTabViewTest, ViewsBuild)
{
    connectHost();
    QQmlEngine *engine = qmlEngine(window()->contentItem());
    ASSERT_NE(engine, nullptr);
    for (const char *file : {"Views/Tabs/ArchiveTabView.qml", "Views/Tabs/Content/ArchiveTabContentView.qml",
                             "Views/Items/ArchiveImageView.qml", "Views/Tabs/ArchiveTabStrip.qml",
                             "Views/Tabs/ReaderSettingsFlyout.qml", "Views/Controls/ArchiveTags.qml"}) {
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Tavrel/Ui/") + QString::fromLatin1(file)));
        EXPECT_TRUE(component.isReady()) << file << ": " << component.errorString().toStdString();
    }
}

} // namespace
} // namespace Tavrel::Testing
