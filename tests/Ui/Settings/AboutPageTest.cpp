/*
 * Drives the settings About page in a running window and checks what a user would see or start
 * from it. Each test collects QML warnings first, opens the page through openAbout(), acts by
 * clicks, and ends by requiring that no warning was logged. Addresses the page wants opened go
 * into a list instead of a browser, so link rows can be checked by what they asked for. The dialog
 * tests read the text back from the visible markdown viewer.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/SettingsPageViewModel.h"
#include "tests/Ui/Settings/SettingsPageFixture.h"

#include <QList>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <utility>

namespace Tavrel::Testing {
namespace {

class AboutPageTest : public SettingsPageFixture
{
protected:
    // Its ASSERTs only leave this function, not the calling test, so each test checks
    // HasFatalFailure() right after the call.
    void openAbout()
    {
        ASSERT_TRUE(start());
        ASSERT_TRUE(waitForPage(QStringLiteral("FirstRunPage")));
        // Replaces the launcher before the page opens, so a click records its address and no
        // browser starts. Returning true reports the launch as done.
        platform()->setLauncher([this](const QUrl &address) {
            m_launched.append(address);
            return true;
        });
        openPage(QStringLiteral("About.qml"), QStringLiteral("AboutPage"));
    }

    // Reads the plain text of the viewer now visible. No viewer or no document gives an empty
    // string, which makes a contains() check fail rather than crash.
    [[nodiscard]] QString shownDocument() const
    {
        QQuickItem *viewer = visible(QStringLiteral("MarkdownViewer"));
        auto *document = viewer ? viewer->property("textDocument").value<QQuickTextDocument *>() : nullptr;
        return document ? document->textDocument()->toPlainText() : QString();
    }

    // Addresses in the order they were launched; the link test relies on that order.
    QList<QUrl> m_launched;
};

TEST_F(AboutPageTest, ShowsTheVersionAndTheSupportedServerRange)
{
    QmlWarnings warnings;
    openAbout();
    ASSERT_FALSE(HasFatalFailure());
    const QString version = on("VersionText")->property("text").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    const auto updates = Shared::Services::Service::resolve<Shared::Services::UpdatesService>();
    EXPECT_EQ(on("SupportedText")->property("text").toString(),
              updates->minVersion().toString() + QStringLiteral(" - ") + updates->maxVersion().toString());
    EXPECT_TRUE(isShown(on("VersionText"))) << "the program row is open from the start";
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AboutPageTest, LicenseAndPrivacyOpenTheirTextsInTheMarkdownDialog)
{
    QmlWarnings warnings;
    openAbout();
    ASSERT_FALSE(HasFatalFailure());
    // Button to press and words its document must hold. The rows share their index with the titles
    // below, so both lists must keep the same order.
    const std::pair<const char *, const char *> cases[] = {
        {"LicenseButton", "GNU GENERAL PUBLIC LICENSE"},
        {"PrivacyButton", "Usage tracking"},
    };
    const QStringList titles{text("Settings/About/License/Content"), text("Settings/About/Privacy/Content")};
    for (qsizetype i = 0; i < 2; ++i) {
        const auto &[button, words] = cases[i];
        SCOPED_TRACE(button);
        clickOn(on(button));
        // The title tells that the right dialog is up, so the document is read only after it.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogTitle() == titles.at(i); })) << dialogTitle().toStdString();
        EXPECT_TRUE(shownDocument().contains(QString::fromLatin1(words)));
        click(visible(QStringLiteral("PrimaryButton")));
        // An empty title means the dialog is gone. Without this wait the next pass could click
        // while the first dialog still covers the page.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return dialogTitle().isEmpty(); }));
    }
    EXPECT_EQ(page()->objectName(), QStringLiteral("AboutPage"));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AboutPageTest, TheLinkRowsOpenTheBrowserAndLeaveThePageAsItIs)
{
    QmlWarnings warnings;
    openAbout();
    ASSERT_FALSE(HasFatalFailure());
    clickOn(on("GithubRow"));
    // Waiting for one launch before the next click fixes the order: entry 0 is the GitHub row,
    // entry 1 the sponsor row.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_launched.size() == 1; }));
    clickOn(on("SponsorRow"));
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_launched.size() == 2; }));
    for (const QUrl &address : std::as_const(m_launched)) {
        EXPECT_EQ(address.scheme(), QStringLiteral("https"));
        EXPECT_EQ(address.host(), QStringLiteral("github.com"));
    }
    EXPECT_NE(m_launched.at(0), m_launched.at(1));
    EXPECT_EQ(page()->objectName(), QStringLiteral("AboutPage"));
    // A single breadcrumb shows that neither click navigated deeper into the settings.
    EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->count(), 1);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(AboutPageTest, TheLogoAndTheSecondaryTextFollowTheThemeAndBothThemesAreGrabbed)
{
    QmlWarnings warnings;
    openAbout();
    ASSERT_FALSE(HasFatalFailure());
    // The same image item is read in both passes, so a difference found later comes from its
    // source and not from another item.
    QQuickItem *logo = findItemWhere(on("GithubRow"), [](QQuickItem *item) { return item->inherits("QQuickImage"); });
    ASSERT_NE(logo, nullptr);
    QStringList logos;
    QStringList colours;
    for (const auto &[theme, name] : {std::pair{Shared::Models::AppTheme::Light, "Settings-About.png"},
                                      std::pair{Shared::Models::AppTheme::Dark, "Settings-About-dark.png"}}) {
        settings()->setTheme(theme);
        // For Light the comparison is false, so this waits for darkTheme to be false; for Dark it
        // waits for true.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] {
            return platform()->property("darkTheme").toBool() == (theme == Shared::Models::AppTheme::Dark);
        }));
        // The look has to settle before the colour is read and the window grabbed, since both are
        // taken at this moment.
        settleLook();
        logos.append(logo->property("source").toUrl().toString());
        colours.append(on("VersionText")->property("color").toString());
        const QString path = SettingsPageStack::grabPath(QString::fromLatin1(name));
        ASSERT_TRUE(saveScreenshot(m_harness->window(), path));
        EXPECT_TRUE(looksDrawn(path));
    }
    // Index 0 was collected in the light theme and index 1 in the dark one.
    EXPECT_NE(logos.at(0), logos.at(1));
    EXPECT_NE(colours.at(0), colours.at(1));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
