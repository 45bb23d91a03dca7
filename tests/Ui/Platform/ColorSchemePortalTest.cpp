#include "Shared/Models/Enums.h"
#include "Ui/Services/ColorSchemePortal.h"
#include "Ui/Services/DesktopPlatformService.h"
#include "tests/Support/FakeSettingsPortal.h"
#include "tests/Support/PrivateSessionBus.h"
#include "tests/Ui/Platform/PlatformWindowFixture.h"

#include <QDBusVariant>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace Tavrel::Testing {
namespace {

using Shared::Models::AppTheme;
using Ui::Services::ColorSchemePortal;
using Ui::Services::DesktopPlatformService;

constexpr uint noPreference = 0;
constexpr uint prefersDark = 1;
constexpr uint prefersLight = 2;

void setDesktopPalette(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf3, 0xf3, 0xf3));
    QGuiApplication::setPalette(palette);
}

// A desktop of the test's own: a private session bus, the portal on a connection of this process when the
// case has one, and the program's connection for the platform to follow.
class PortalDesktop
{
public:
    bool start()
    {
        if (!m_bus.start()) {
            ADD_FAILURE() << m_bus.error().toStdString();
            return false;
        }
        return true;
    }

    bool servePortal(uint scheme, bool hasReadOne = true)
    {
        m_portal = std::make_unique<FakeSettingsPortal>(m_bus.connect(QStringLiteral("portal")), scheme, hasReadOne);
        return m_portal->registered();
    }

    [[nodiscard]] FakeSettingsPortal &portal() const { return *m_portal; }

    // The platform follows the bus and has read the portal's start value, or found none.
    bool follow(DesktopPlatformService &platform)
    {
        platform.followColorScheme(m_bus.connect(QStringLiteral("program")));
        return platform.colorScheme()
            && MainWindowHarness::waitFor([&] { return platform.colorScheme()->settled(); });
    }

    // Waits until the platform's follower has taken the portal's last told value.
    static bool waitForScheme(const DesktopPlatformService &platform, std::optional<bool> dark)
    {
        return MainWindowHarness::waitFor([&] { return platform.colorScheme()->prefersDark() == dark; });
    }

private:
    PrivateSessionBus m_bus;
    std::unique_ptr<FakeSettingsPortal> m_portal;
};

TEST(ColorSchemePortalTest, SystemTakesThePortalsSchemeAtStartAndEachChangeAtOnce)
{
    struct Case
    {
        uint start;
        bool hasReadOne;
    };
    for (const Case c : {Case{prefersDark, true}, Case{prefersLight, true}, Case{prefersDark, false},
                         Case{prefersLight, false}}) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << (c.hasReadOne ? ", ReadOne" : ", Read only"));
        const bool dark = c.start == prefersDark;
        // The palette says the opposite, so only the portal can have turned the theme.
        setDesktopPalette(!dark);
        PortalDesktop desktop;
        ASSERT_TRUE(desktop.start());
        ASSERT_TRUE(desktop.servePortal(c.start, c.hasReadOne));
        DesktopPlatformService platform(nullptr, nullptr);
        platform.changeTheme(AppTheme::System);
        ASSERT_TRUE(desktop.follow(platform));
        EXPECT_EQ(platform.darkTheme(), dark);
        EXPECT_EQ(desktop.portal().reads(), 1);

        QSignalSpy turned(&platform, &DesktopPlatformService::darkThemeChanged);
        QSignalSpy switching(&platform, &DesktopPlatformService::themeSwitchingChanged);
        // Other settings of the portal, and the same key in another namespace, are not the scheme.
        desktop.portal().changeOther(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                                     QVariant::fromValue(prefersDark));
        desktop.portal().changeOther(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                     QVariant::fromValue(dark ? prefersLight : prefersDark));
        desktop.portal().changeScheme(dark ? prefersLight : prefersDark);
        ASSERT_TRUE(PortalDesktop::waitForScheme(platform, !dark));
        EXPECT_EQ(platform.darkTheme(), !dark);
        EXPECT_EQ(turned.count(), 1);
        // The new theme shows whole: the views' transitions are off while it is taken.
        EXPECT_EQ(switching.count(), 2);

        // "No preference" hands the choice back to the palette, which is followed again.
        desktop.portal().changeScheme(noPreference);
        ASSERT_TRUE(PortalDesktop::waitForScheme(platform, std::nullopt));
        EXPECT_EQ(platform.darkTheme(), !dark);
        setDesktopPalette(dark);
        EXPECT_EQ(platform.darkTheme(), dark);
    }
}

TEST(ColorSchemePortalTest, WithoutAPortalOrABusThePaletteTells)
{
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        setDesktopPalette(dark);
        PortalDesktop desktop;
        ASSERT_TRUE(desktop.start());
        DesktopPlatformService platform(nullptr, nullptr);
        ASSERT_TRUE(desktop.follow(platform));
        EXPECT_EQ(platform.colorScheme()->prefersDark(), std::nullopt);
        EXPECT_EQ(platform.darkTheme(), dark);
        setDesktopPalette(!dark);
        EXPECT_EQ(platform.darkTheme(), !dark);

        // A bus that cannot be reached is no portal either.
        DesktopPlatformService unbound(nullptr, nullptr);
        unbound.followColorScheme(QDBusConnection(QStringLiteral("no such connection")));
        EXPECT_TRUE(unbound.colorScheme()->settled());
        EXPECT_EQ(unbound.darkTheme(), !dark);
    }
}

TEST(ColorSchemePortalTest, AChosenLightOrDarkThemeStaysWhateverThePortalSays)
{
    for (const AppTheme chosen : {AppTheme::Light, AppTheme::Dark}) {
        const bool dark = chosen == AppTheme::Dark;
        SCOPED_TRACE(dark ? "Dark" : "Light");
        PortalDesktop desktop;
        ASSERT_TRUE(desktop.start());
        ASSERT_TRUE(desktop.servePortal(dark ? prefersLight : prefersDark));
        DesktopPlatformService platform(nullptr, nullptr);
        platform.changeTheme(chosen);
        ASSERT_TRUE(desktop.follow(platform));
        EXPECT_EQ(platform.darkTheme(), dark);

        QSignalSpy turned(&platform, &DesktopPlatformService::darkThemeChanged);
        struct Told
        {
            uint scheme;
            std::optional<bool> dark;
        };
        for (const Told told : {Told{prefersDark, true}, Told{prefersLight, false}, Told{noPreference, std::nullopt},
                                Told{dark ? prefersLight : prefersDark, !dark}}) {
            desktop.portal().changeScheme(told.scheme);
            ASSERT_TRUE(PortalDesktop::waitForScheme(platform, told.dark));
            EXPECT_EQ(platform.darkTheme(), dark) << "after the portal told " << told.scheme;
        }
        EXPECT_EQ(turned.count(), 0);
        // Back to System, the portal's last word counts at once.
        platform.changeTheme(AppTheme::System);
        EXPECT_EQ(platform.darkTheme(), !dark);
    }
}

TEST(ColorSchemePortalTest, ReadsOnlyTheNumbersThePortalSends)
{
    using Scheme = ColorSchemePortal::Scheme;
    const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    struct Case
    {
        const char *what;
        QVariant value;
        Scheme scheme;
    };
    const Case cases[] = {
        {"dark", QVariant::fromValue(1u), Scheme::PreferDark},
        {"light", QVariant::fromValue(2u), Scheme::PreferLight},
        {"no preference", QVariant::fromValue(0u), Scheme::NoPreference},
        {"an unknown value", QVariant::fromValue(3u), Scheme::NoPreference},
        {"a signed number", QVariant::fromValue(1), Scheme::PreferDark},
        {"in a variant (ReadOne)", wrapped(QVariant::fromValue(1u)), Scheme::PreferDark},
        {"in two variants (Read)", wrapped(wrapped(QVariant::fromValue(2u))), Scheme::PreferLight},
        {"a text", QVariant(QStringLiteral("1")), Scheme::NoPreference},
        {"a truth value", QVariant(true), Scheme::NoPreference},
        {"nothing", QVariant(), Scheme::NoPreference},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorSchemePortal::schemeFrom(c.value), c.scheme) << c.what;
}

// The program's window repaints as the portal turns the scheme, with no restart; both looks are kept as
// pictures in <build>/screenshots/offscreen.
class ColorSchemePortalWindowTest : public PlatformWindowFixture
{
};

TEST_F(ColorSchemePortalWindowTest, TheWindowRepaintsWhenThePortalSwitchesTheScheme)
{
    setDesktopPalette(false);
    PortalDesktop desktop;
    ASSERT_TRUE(desktop.start());
    ASSERT_TRUE(desktop.servePortal(prefersLight));
    ASSERT_EQ(m_platform->theme(), AppTheme::System);
    ASSERT_TRUE(desktop.follow(*m_platform));
    ASSERT_FALSE(m_platform->darkTheme());

    const QString screenshots = QStringLiteral(QT_TESTCASE_BUILDDIR "/../screenshots/offscreen");
    QDir().mkpath(screenshots);
    QQuickWindow *window = m_harness->window();
    QQuickItem *frame = findItem(window->contentItem(), QStringLiteral("FrameContent"));
    ASSERT_NE(frame, nullptr);
    // The page's own entrance ends before its picture is taken: two grabs in a row show the same.
    QImage last;
    const auto settled = [&] {
        if (frame->property("busy").toBool())
            return false;
        QImage grab = window->grabWindow();
        const bool same = !grab.isNull() && grab == last;
        last = std::move(grab);
        return same;
    };
    const auto lightness = [&] { return last.pixelColor(last.width() / 2, last.height() - 4).lightnessF(); };
    ASSERT_TRUE(MainWindowHarness::waitFor(settled));
    EXPECT_GT(lightness(), 0.8);
    const QString lightPath =
        QDir(screenshots).absoluteFilePath(QStringLiteral("Theme-PortalSwitch-FirstRunPage-light.png"));
    ASSERT_TRUE(last.save(lightPath));

    desktop.portal().changeScheme(prefersDark);
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_platform->darkTheme(); }));
    // Repainted at once, in the same page: no restart, no navigation.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return settled() && lightness() < 0.25; }))
        << "the window still looks light: " << lightness();
    EXPECT_EQ(m_harness->currentPageName(), QStringLiteral("FirstRunPage"));
    const QString darkPath =
        QDir(screenshots).absoluteFilePath(QStringLiteral("Theme-PortalSwitch-FirstRunPage-dark.png"));
    ASSERT_TRUE(last.save(darkPath));
    EXPECT_TRUE(looksDrawn(lightPath));
    EXPECT_TRUE(looksDrawn(darkPath));
}

} // namespace
} // namespace Tavrel::Testing
