/*
 * Checks the Theme singleton as QML reads it: its colour keys and its logo pictures, each in the
 * light and the dark theme. A test starts the main window, changes the theme through the settings
 * service and waits until the singleton's dark property agrees before it reads a value. The
 * warning collector is made ahead of the harness, so that it hears the window's start as well, and
 * it is asked at the end of the test.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;

// The window in the theme asked for, through the setting as the settings page stores it.
bool switchTo(MainWindowHarness &harness, AppTheme theme)
{
    Shared::Services::Service::resolve<Shared::Services::SettingsService>()->setTheme(theme);
    // One comparison serves both directions: Light waits for dark to be false, Dark for it to be
    // true. A theme that already holds passes at the first look, without any event being
    // processed.
    return MainWindowHarness::waitFor(
        [&] { return Testing::theme(harness.engine())->property("dark").toBool() == (theme == AppTheme::Dark); });
}

// The program's own surfaces, in the light and in the dark theme, as #AARRGGBB; the keys that follow one of
// the Fluent palette's name it.
TEST(ThemeTest, TheProgramsOwnKeysHaveTheirLightAndDarkValues)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    const struct
    {
        const char *key;
        const char *light;
        const char *dark;
    } cases[] = {
        {"micaFallback", "#ffffffff", "#ff000000"},
        {"brushDeepBackgroundColor", "#ffffffff", "#ff0a0a0a"},
        {"gridOverGridBackground", "#ffe5e5e5", "#ff1f1f1f"},
        {"safeAreaColor", "#ffffffff", "#ff000000"},
        {"colorNavTop", "#ffd0d0d0", "#ff151515"},
        {"brushItemGridBackgroundColor", "#b3ffffff", "#0fffffff"},
        {"brushItemGridBackground", "controlFillColorDefault", "controlFillColorDefault"},
        {"brushTagBackground", "#ffb2b2b2", "#ff4f4f4f"},
        {"brushNamespaceBackground", "#ffd2d2d2", "#ff333333"},
        {"titlebarBackground", "#00ffffff", "#00ffffff"},
        {"gridViewItemPlaceholderBackground", "controlFillColorDefault", "controlFillColorDefault"},
        {"tabsSeparator", "#ff505050", "#ffc0c0c0"},
        {"unbookmarkItem", "systemAccentColorLight3", "systemAccentColorDark3"},
        {"readerBackground", "#ffffffff", "#ff000000"},
        {"archiveTagsLine", "#ff939393", "#ff7c7c7c"},
        // White or black at half opacity.
        {"thumbnailSmoke", "#80ffffff", "#80000000"},
    };
    QObject *theme = Testing::theme(harness.engine());
    ASSERT_NE(theme, nullptr);
    for (const AppTheme variant : {AppTheme::Light, AppTheme::Dark}) {
        ASSERT_TRUE(switchTo(harness, variant));
        for (const auto &c : cases) {
            const char *wanted = variant == AppTheme::Light ? c.light : c.dark;
            SCOPED_TRACE(std::string(c.key) + (variant == AppTheme::Light ? " light" : " dark"));
            // Looked up after the switch, since a palette key may have another value in each
            // theme. A wanted value such as "#b3ffffff" is parsed as it stands, while
            // "controlFillColorDefault" is read from the theme now showing.
            const QColor expected =
                wanted[0] == '#' ? QColor(QString::fromLatin1(wanted)) : themeColor(harness.engine(), wanted);
            // An invalid QColor still has a name, that of opaque black, so a wrong palette name
            // has to stop here rather than be compared.
            ASSERT_TRUE(expected.isValid());
            // HexArgb keeps the alpha in the comparison; the plain name() drops it, and #00ffffff
            // would then equal #ffffffff.
            EXPECT_EQ(theme->property(c.key).value<QColor>().name(QColor::HexArgb), expected.name(QColor::HexArgb));
        }
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

// The program's logo and the server's logo each have a light and a dark picture of their own, which the theme
// switches between, and each draws.
TEST(ThemeTest, EachLogoHasALightAndADarkPictureThatDraws)
{
    QmlWarnings warnings;
    MainWindowHarness harness;
    ASSERT_TRUE(harness.start());
    QObject *theme = Testing::theme(harness.engine());
    ASSERT_NE(theme, nullptr);
    for (const char *logo : {"logo", "serverLogo", "githubLogo"}) {
        SCOPED_TRACE(logo);
        ASSERT_TRUE(switchTo(harness, AppTheme::Light));
        // The URL is copied out here, so it keeps the light picture's address after the switch to
        // dark.
        const QUrl light = theme->property(logo).toUrl();
        ASSERT_TRUE(switchTo(harness, AppTheme::Dark));
        const QUrl dark = theme->property(logo).toUrl();
        EXPECT_NE(light, dark);
        QByteArray pictures[2];
        int index = 0;
        for (const QUrl &url : {light, dark}) {
            SCOPED_TRACE(url.toString().toStdString());
            // QFile reads resources under a leading colon: qrc:/a/b.svg has the path /a/b.svg and
            // is opened as :/a/b.svg.
            QFile file(QLatin1Char(':') + url.path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            pictures[index++] = file.readAll();
            QSvgRenderer renderer(pictures[index - 1]);
            ASSERT_TRUE(renderer.isValid());
            QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised memory; without the fill the alpha read below would
            // be chance.
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            renderer.render(&painter);
            painter.end();
            EXPECT_GT(qAlpha(drawn.pixel(32, 32)), 0) << "the picture's middle is drawn";
        }
        EXPECT_NE(pictures[0], pictures[1]) << "two pictures, not one under two names";
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
