/*
 * Drives the desktop platform service through a live window and checks what a caller can observe:
 * queued dialogs, page changes, theme, launched addresses, screen scaling, clipboard text and
 * version parsing. The window tests begin on the first-run page, because the fixture's SetUp waits
 * for it. Dialog tests start a task with request(), which records its end in a shared outcome,
 * then wait for the dialog to settle, send a click or key, and wait for that outcome. Dialogs
 * share one lock, so its available count must be back at 1 after each answer or failure. The
 * version test needs no window and builds its own service.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Models/Version.h"
#include "Shared/Services/IDialog.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/MissingMemberError.h"
#include "Shared/Services/TabsService.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Platform/PlatformWindowFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Shared::Models::Dialog;
using Shared::Models::IDialogResult;
using Shared::Models::Pages;
using Shared::Models::PagesTransition;
using Shared::Models::Symbol;
using Shared::Models::Tab;
using Shared::Models::Version;
using Ui::Services::DesktopPlatformService;

class DesktopPlatformServiceTest : public PlatformWindowFixture
{
};

// A dialog whose showing fails: the lock must come back all the same.
class FailingDialog : public Shared::Services::IDialog
{
public:
    // The co_return after the throw is never reached, but it makes this function a coroutine. The
    // exception is therefore kept in the returned task and comes out where that task is awaited,
    // not from the call itself.
    QCoro::Task<IDialogResult> showAsync(QObject *) override
    {
        throw std::runtime_error("the view did not load");
        co_return IDialogResult::None;
    }
};

TEST_F(DesktopPlatformServiceTest, ShowsOneDialogAtATimeInTheOrderAsked)
{
    // A QCoro task starts running as soon as it is called, so the order of these two calls is the
    // order in which they ask for the dialog lock.
    const auto first = request(m_platform->openGenericDialog(QStringLiteral("First"), QStringLiteral("Yes"), {}, {},
                                                             QStringLiteral("one")));
    const auto second = request(m_platform->openGenericDialog(QStringLiteral("Second"), QStringLiteral("Yes"), {},
                                                              QStringLiteral("Cancel"), QStringLiteral("two")));
    ASSERT_TRUE(waitForDialog(QStringLiteral("First")));
    // Give the second request every chance to jump the queue.
    QTest::qWait(100);
    EXPECT_EQ(visibleItems(QStringLiteral("DialogTitle")).size(), 1);
    EXPECT_EQ(shownTitle(), QStringLiteral("First"));
    EXPECT_FALSE(second->done);

    // The click can be sent straight away because waitForDialog returned only once the title and
    // all its parents were opaque and at full scale.
    click(visibleItem(QStringLiteral("PrimaryButton")));
    ASSERT_TRUE(waitUntilDone(first));
    EXPECT_EQ(first->result, IDialogResult::Primary);

    // The second dialog appears only after the first was answered, and its own task is still
    // pending while it is shown.
    ASSERT_TRUE(waitForDialog(QStringLiteral("Second")));
    EXPECT_FALSE(second->done);
    // Escape answers None, not the result of a button, even though this dialog has a Cancel
    // button.
    QTest::keyClick(m_harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntilDone(second));
    EXPECT_EQ(second->result, IDialogResult::None);
    EXPECT_EQ(m_platform->dialogLock().availableCount(), 1);
    // The task may end while the dialog is still visible, so the empty window is waited for and
    // not checked at once.
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return visibleItems(QStringLiteral("DialogTitle")).isEmpty(); }));
}

TEST_F(DesktopPlatformServiceTest, ReachesOnlyTheKindsThatHaveAViewHere)
{
    for (const Tab kind : {Tab::ArchiveEdit, Tab::Categories, Tab::CategoryEdit, Tab::Web, Tab::Tankoubons,
                           Tab::Tankoubon, Tab::TankoubonEdit}) {
        EXPECT_FALSE(m_platform->hasTab(static_cast<int>(kind))) << static_cast<int>(kind);
    }
    for (const Dialog kind : {Dialog::CreateCategory, Dialog::ValidateApi, Dialog::ThumbnailPicker,
                              Dialog::CreateTankoubon}) {
        EXPECT_FALSE(m_platform->hasDialog(static_cast<int>(kind))) << static_cast<int>(kind);
    }
    for (const Dialog kind : {Dialog::ServerProfile, Dialog::Markdown, Dialog::CategoryArchive,
                              Dialog::ProgressConflict}) {
        EXPECT_TRUE(m_platform->hasDialog(static_cast<int>(kind))) << static_cast<int>(kind);
    }
    // Served by its own operation rather than the map.
    EXPECT_TRUE(m_platform->hasDialog(static_cast<int>(Dialog::Generic)));
    // Generic is the one kind here where the two questions differ: hasDialog says true,
    // isDialogMapped says false.
    EXPECT_FALSE(m_platform->isDialogMapped(Dialog::Generic));
    // Numbers outside the enum, above or below it, answer false and do not throw.
    EXPECT_FALSE(m_platform->hasTab(99));
    EXPECT_FALSE(m_platform->hasDialog(-1));

    // The archive cards read their icons from the symbols.
    for (const Symbol symbol : {Symbol::Favorite, Symbol::Pictures}) {
        const QUrl icon = m_platform->symbol(symbol).toUrl();
        EXPECT_EQ(icon.scheme(), QStringLiteral("qrc")) << static_cast<int>(symbol);
        // QFile names a resource by a colon and its path, so qrc:/a/b.svg is looked up as
        // :/a/b.svg. This proves the icon is really built in and not just a well-formed address.
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + icon.path())) << icon.toString().toStdString();
    }
    EXPECT_NE(m_platform->symbol(Symbol::Favorite), m_platform->symbol(Symbol::Pictures));
}

TEST_F(DesktopPlatformServiceTest, RefusesADialogKindWithoutAViewAndKeepsTheLockFree)
{
    // Generic belongs in this list although hasDialog accepts it: openDialog looks for a mapped
    // view and finds none.
    for (const Dialog kind : {Dialog::CreateCategory, Dialog::ValidateApi, Dialog::ThumbnailPicker,
                              Dialog::CreateTankoubon, Dialog::Generic}) {
        EXPECT_THROW(runTask(m_platform->openDialog(kind, {})), Shared::Services::KeyNotFoundError)
            << static_cast<int>(kind);
        EXPECT_EQ(m_platform->dialogLock().availableCount(), 1) << static_cast<int>(kind);
    }
    // A mapped kind with arguments its class does not take fails inside the lock, and gives it back.
    EXPECT_THROW(runTask(m_platform->openDialog(Dialog::Markdown, {42})), Shared::Services::MissingMemberError);
    EXPECT_EQ(m_platform->dialogLock().availableCount(), 1);
    // So does a dialog whose showing fails; its error reaches the caller.
    EXPECT_THROW(runTask(m_platform->showDialog(std::make_shared<FailingDialog>())), std::runtime_error);
    EXPECT_EQ(m_platform->dialogLock().availableCount(), 1);

    // The next dialog still opens.
    const auto next = request(m_platform->openGenericDialog(QStringLiteral("After"), QStringLiteral("Ok"), {}, {},
                                                            QString()));
    // A free count alone would not show that the lock still works, so a real dialog is opened and
    // answered after all the failures.
    ASSERT_TRUE(waitForDialog(QStringLiteral("After")));
    click(visibleItem(QStringLiteral("PrimaryButton")));
    ASSERT_TRUE(waitUntilDone(next));
    EXPECT_EQ(next->result, IDialogResult::Primary);
}

TEST_F(DesktopPlatformServiceTest, LoadingWithDrillInReplacesTheShownPage)
{
    QQuickItem *frame = findItem(m_harness->window()->contentItem(), QStringLiteral("FrameContent"));
    ASSERT_NE(frame, nullptr);
    // Kept only to compare addresses later. The page may be gone after the navigation, so this
    // pointer must not be dereferenced then.
    QQuickItem *before = m_harness->currentPageView();
    ASSERT_NE(before, nullptr);

    m_platform->goToPage(Pages::Loading, PagesTransition::DrillIn, {});
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("LoadingPage"));
    // A depth of 1 means the new page took the place of the old one; a page pushed on top would
    // give 2.
    EXPECT_EQ(frame->property("depth").toInt(), 1);
    EXPECT_NE(m_harness->currentPageView(), before);
    // This must be checked before anything runs the event loop, or the animation could already be
    // over.
    EXPECT_TRUE(frame->property("busy").toBool()) << "the drill-in is animated";
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !frame->property("busy").toBool(); }));
    EXPECT_EQ(frame->property("depth").toInt(), 1) << "there is no way back to the first-run page";

    // Without a transition the page is there at once.
    m_platform->goToPage(Pages::FirstRun, PagesTransition::None, {});
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("FirstRunPage"));
    EXPECT_FALSE(frame->property("busy").toBool());
    EXPECT_EQ(frame->property("depth").toInt(), 1);
}

TEST_F(DesktopPlatformServiceTest, DarkThemeFollowsTheChoiceAndUnderSystemTheDesktop)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf3, 0xf3, 0xf3));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QGuiApplication::setPalette(light);

    struct Step
    {
        AppTheme theme;
        const QPalette *desktop;
        bool dark;
    };
    // Each row gives the choice, the desktop palette and the expected look. Dark over a light
    // palette and Light over a dark one show that the choice wins. The fifth row keeps System from
    // the fourth and swaps only the palette, so the palette alone must turn the look.
    const Step steps[] = {
        {AppTheme::System, &light, false}, {AppTheme::Dark, &light, true},   {AppTheme::Light, &dark, false},
        {AppTheme::System, &dark, true},   {AppTheme::System, &light, false}, {AppTheme::Dark, &dark, true},
    };
    for (const Step &step : steps) {
        QGuiApplication::setPalette(*step.desktop);
        m_platform->changeTheme(step.theme);
        EXPECT_EQ(m_platform->theme(), step.theme);
        EXPECT_EQ(m_platform->darkTheme(), step.dark) << static_cast<int>(step.theme);
    }

    // Under System a new desktop palette turns the views at once; a chosen theme stays.
    m_platform->changeTheme(AppTheme::System);
    QGuiApplication::setPalette(light);
    // The spy is created after the light palette is in place, so its count starts from a light
    // look.
    QSignalSpy turned(m_platform.get(), &DesktopPlatformService::darkThemeChanged);
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(m_platform->darkTheme());
    EXPECT_EQ(turned.count(), 1);
    m_platform->changeTheme(AppTheme::Light);
    QGuiApplication::setPalette(light);
    QGuiApplication::setPalette(dark);
    EXPECT_FALSE(m_platform->darkTheme());
    // The first signal came from the dark palette under System, the second from choosing Light
    // while the look was dark. The two palette changes after that add none.
    EXPECT_EQ(turned.count(), 2);

    QSignalSpy chosen(m_platform.get(), &DesktopPlatformService::themeChanged);
    m_platform->changeTheme(AppTheme::Light);
    EXPECT_EQ(chosen.count(), 0) << "the same theme again changes nothing";
    EXPECT_THROW(m_platform->changeTheme(static_cast<AppTheme>(7)), std::exception);
    // The refused value 7 must leave the earlier choice untouched.
    EXPECT_EQ(m_platform->theme(), AppTheme::Light);
}

TEST_F(DesktopPlatformServiceTest, OpensOnlyAbsoluteAddressesThroughTheLauncher)
{
    struct Case
    {
        const char *address;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/notes?id=1", true},
        {"http://localhost:3000/", true},
        {"docs/licence.html", false},
        {"/upload", false},
        {"", false},
    };
    for (const Case &c : cases) {
        m_launched.clear();
        // Only the first two cases carry a scheme. "/upload" has an absolute path but is still a
        // relative address, so it is refused like the empty one.
        const QUrl address(QString::fromLatin1(c.address));
        EXPECT_EQ(runTask(m_platform->openInBrowser(address)), c.opened) << c.address;
        // A refused address must not reach the launcher at all. The fixture's launcher records
        // what it is handed, and the list is cleared before each case.
        EXPECT_EQ(m_launched, c.opened ? QList<QUrl>{address} : QList<QUrl>{}) << c.address;
    }
    // The launcher's own refusal is the answer.
    m_platform->setLauncher([](const QUrl &) { return false; });
    EXPECT_FALSE(runTask(m_platform->openInBrowser(QUrl(QStringLiteral("https://example.org/")))));
}

TEST_F(DesktopPlatformServiceTest, RenderScalingFollowsTheWindowsScreen)
{
    QQuickWindow *window = m_harness->window();
    double ratio = 2.0;
    QSignalSpy changed(m_platform.get(), &DesktopPlatformService::renderScalingChanged);
    // The source captures the ratio by reference, so later assignments change what it returns
    // without setting it again. Setting it reads the factor at once, which gives the first change
    // signal.
    m_platform->setScalingSource([&ratio](QQuickWindow *) { return ratio; });
    EXPECT_DOUBLE_EQ(m_platform->renderScaling(), 2.0);
    EXPECT_EQ(changed.count(), 1);

    // A move to a screen with another scale factor.
    ratio = 1.5;
    // The signal is emitted by hand with the window's own screen. The new factor comes from the
    // source, so no second screen is needed.
    Q_EMIT window->screenChanged(window->screen());
    EXPECT_DOUBLE_EQ(m_platform->renderScaling(), 1.5);
    EXPECT_EQ(changed.count(), 2);
    // The same factor on another screen changes nothing.
    Q_EMIT window->screenChanged(window->screen());
    EXPECT_EQ(changed.count(), 2);
    // Nor does a nonsense factor.
    ratio = 0.0;
    Q_EMIT window->screenChanged(window->screen());
    // A factor of 0.0 is ignored and the last good one, 1.5, stays.
    EXPECT_DOUBLE_EQ(m_platform->renderScaling(), 1.5);
}

TEST_F(DesktopPlatformServiceTest, PutsPlainTextOnTheClipboard)
{
    // The text contains markup on purpose: it must come back with its tags as typed, not rendered.
    m_platform->copyToClipboard(QStringLiteral("<b>source:</b> https://example.org"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<b>source:</b> https://example.org"));
}

TEST(DesktopPlatformVersionTest, IsFourNumbersFromTheBuild)
{
    // Two null arguments are enough here, as the version does not depend on a window.
    const Version own = DesktopPlatformService(nullptr, nullptr).version();
    EXPECT_EQ(own.partCount(), 4);
    EXPECT_EQ(own, DesktopPlatformService::versionFrom(QStringLiteral(TAVREL_VERSION)));

    struct Case
    {
        const char *text;
        Version version;
    };
    // Missing parts are filled with zeros up to four, so "2.3.4" becomes 2.3.4.0. Empty text and
    // text without numbers give Version(0, 0) and do not throw.
    const Case cases[] = {
        {"1.9.8.1002", Version(1, 9, 8, 1002)},
        {"0.1", Version(0, 1, 0, 0)},
        {"2.3.4", Version(2, 3, 4, 0)},
        {"", Version(0, 0)},
        {"nightly", Version(0, 0)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DesktopPlatformService::versionFrom(QString::fromLatin1(c.text)), c.version) << c.text;
    }
}

} // namespace
} // namespace Tavrel::Testing
