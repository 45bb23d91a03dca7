#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"
#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "Ui/Views/Controls/ModernWebView.h"
#include "tests/Ui/Settings/SettingsPageFixture.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::ModernPageTabItem;
using Ui::Views::Controls::ModernWebView;

// The web-content page in the settings stack, offscreen: the browser itself is driven by the suite on a virtual
// display; here are the page's address and its way back, with no browser engine set up in this process.
class WebContentPageTest : public SettingsPageFixture
{
protected:
    void SetUp() override
    {
        SettingsPageFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        makeCurrent(addProfile(QStringLiteral("Fake"), m_server->baseUrl().toString() + QStringLiteral("//")));
        ASSERT_TRUE(start());
        openPage(QStringLiteral("Main.qml"), QStringLiteral("SettingsMain"));
    }

    // Pushes the page as the Server settings page does and waits for it to rest.
    ModernWebView *push(const QString &title, const QString &path)
    {
        ModernPageTabItem entry(title, Ui::Resources::moduleUrl(QStringLiteral("Views/Content/WebContent.qml")), path);
        m_stack.tab()->navigate(&entry);
        const bool arrived = MainWindowHarness::waitFor([&] {
            QQuickItem *shown = page();
            return shown && shown->objectName() == QLatin1String("WebContent") && shown->x() == 0
                   && shown->opacity() == 1;
        });
        EXPECT_TRUE(arrived);
        return arrived ? qobject_cast<ModernWebView *>(findItem(page(), QStringLiteral("WebView"))) : nullptr;
    }

    [[nodiscard]] bool backAtStart() const
    {
        return MainWindowHarness::waitFor(
            [&] { return page() && page()->objectName() == QLatin1String("SettingsMain") && page()->x() == 0; });
    }
};

TEST_F(WebContentPageTest, OpensThePathOnTheProfilesServerAndGoesBackWhenTheServerSendsItHome)
{
    QmlWarnings warnings;
    QPointer<ModernWebView> view = push(QStringLiteral("Logs"), QStringLiteral("/logs"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().last(), QStringLiteral("Logs"));
    // The profile's address ends in several "/": none is doubled before the path.
    EXPECT_EQ(view->startUri(), m_server->url(QStringLiteral("/logs")));
    EXPECT_EQ(view->dialog(), nullptr);

    // An allowed page keeps the page; the server's home page closes it.
    EXPECT_FALSE(view->navigationStarting(m_server->url(QStringLiteral("/logs"))));
    EXPECT_TRUE(view->navigationStarting(m_server->url(QStringLiteral("/"))));
    EXPECT_TRUE(backAtStart());
    EXPECT_EQ(m_stack.tab()->mainBreadcrumbItems()->titles().size(), 1);
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return view.isNull(); }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

TEST_F(WebContentPageTest, EachArrivalPointsTheViewAtItsOwnPath)
{
    QmlWarnings warnings;
    for (const QString &path : {QStringLiteral("/upload"), QStringLiteral("/config/plugins")}) {
        SCOPED_TRACE(path.toStdString());
        ModernWebView *view = push(QStringLiteral("Web"), path);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->startUri(), m_server->url(path));
        ASSERT_TRUE(m_stack.tab()->goBackMain());
        ASSERT_TRUE(backAtStart());
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.text().toStdString();
}

} // namespace
} // namespace Tavrel::Testing
