/*
 * Puts the web view's navigation rules, title, style script and storage folder to the test,
 * together with the joining of a server address and a path. The navigation rules run from a table:
 * each Road gives a start page and a list of Steps, and one view takes the whole road in order, so
 * an expected answer may depend on the pages visited before it. The other tests feed fixed input
 * straight to a view of their own or to a static function.
 */
#include "Ui/Views/Content/WebContent.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "Ui/Views/Controls/ModernWebView.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Content::WebContent;
using Ui::Views::Controls::ModernWebView;

// What the view decides about one navigation after the ones before it.
struct Step
{
    const char *uri;
    bool cancelled;
    // True when the step has to emit closeRequested exactly once.
    bool closes = false;
    // Checked only when true: allowedPageReached() must then be false after the step. A step that
    // leaves it false claims nothing about that state.
    bool backToStart = false;
};

struct Road
{
    // Also becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    const char *start;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument lookup, so it has to stay in Road's namespace; a failure then
// shows the road's name instead of raw bytes.
void PrintTo(const Road &road, std::ostream *out)
{
    *out << road.name;
}

class ModernWebViewRules : public ::testing::TestWithParam<Road>
{
};

// The view is never shown here: these are its decisions alone, as the browser window asks them.
TEST_P(ModernWebViewRules, DecidesEachNavigationInTurn)
{
    const Road &road = GetParam();
    ModernWebView view;
    view.navigate(QString::fromLatin1(road.start));
    // Every step is judged against the start address, so the road ends here if the view did not
    // take it.
    ASSERT_EQ(view.startUri(), QUrl(QString::fromLatin1(road.start)));
    QSignalSpy closes(&view, &ModernWebView::closeRequested);
    for (const Step &step : road.steps) {
        SCOPED_TRACE(step.uri);
        const QUrl uri(QString::fromLatin1(step.uri));
        EXPECT_EQ(view.navigationStarting(uri), step.cancelled);
        EXPECT_EQ(closes.count() == 1, step.closes);
        // Each step counts its own signals; otherwise the step after a closing one would still see
        // a count of 1.
        closes.clear();
        if (step.backToStart) {
            EXPECT_FALSE(view.allowedPageReached());
        }
    }
}

// The order of steps matters within a road. In AnotherServerPageLeadsBackOnce, /upload loads,
// /stats is cancelled and clears allowedPageReached(), and /reader is then merely cancelled; once
// /upload has loaded again, the next /stats leads back a second time. Ports are compared after
// filling in the scheme's default, so http with :80 matches an address without a port, while https
// with :443 does not.
INSTANTIATE_TEST_SUITE_P(
    Roads, ModernWebViewRules,
    ::testing::Values(
        Road{"AllowedPagesLoad",
             "http://127.0.0.1:3000/upload",
             {{"http://127.0.0.1:3000/upload", false}, {"http://127.0.0.1:3000/batch", false},
              {"http://127.0.0.1:3000/config/plugins", false}, {"http://127.0.0.1:3000/login", false},
              {"http://127.0.0.1:3000/logs?page=2", false}}},
        Road{"OtherOriginsNeverLoad",
             "http://127.0.0.1:3000/upload",
             {{"http://127.0.0.1:3000/upload", false}, {"http://localhost:3000/upload", true},
              {"http://127.0.0.1:3001/upload", true}, {"https://127.0.0.1:3000/upload", true},
              {"http://127.0.0.2:3000/upload", true}, {"about:blank", true}, {"", true}}},
        Road{"EffectivePortIsTheSchemesOwn",
             "http://lrr.example/upload",
             {{"http://lrr.example:80/batch", false}, {"http://LRR.example/config", false},
              {"http://lrr.example:8080/batch", true}, {"https://lrr.example:443/batch", true}}},
        Road{"HomePageClosesTheView",
             "http://127.0.0.1:3000/logs",
             {{"http://127.0.0.1:3000/logs", false}, {"http://127.0.0.1:3000/", true, true}}},
        Road{"AnotherServerPageLeadsBackOnce",
             "http://127.0.0.1:3000/upload",
             {{"http://127.0.0.1:3000/upload", false}, {"http://127.0.0.1:3000/stats", true, false, true},
              {"http://127.0.0.1:3000/reader?id=1", true}, {"http://127.0.0.1:3000/upload", false},
              {"http://127.0.0.1:3000/stats", true, false, true}}},
        Road{"ServerPageBeforeAnyAllowedOneIsCancelled",
             "http://127.0.0.1:3000/upload",
             {{"http://127.0.0.1:3000/stats", true}}},
        Road{"PathPrefixLetsOnlyTheStartPageThrough",
             "http://127.0.0.1:3000/lrr/upload",
             {{"http://127.0.0.1:3000/lrr/upload", false}, {"http://127.0.0.1:3000/lrr/batch", true},
              {"http://127.0.0.1:3000/lrr/login", true}, {"http://127.0.0.1:3000/lrr/", true}}}),
    [](const ::testing::TestParamInfo<Road> &road) { return std::string(road.param.name); });

TEST(ModernWebView, IgnoresAddressesItCannotOpen)
{
    for (const char *address : {"", "/upload", "127.0.0.1:3000/upload", "http://", "http://[::1/upload",
                                "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/upload"}) {
        SCOPED_TRACE(address);
        ModernWebView view;
        // A good address comes first, so the check below shows that a bad one leaves the earlier
        // start page in place.
        view.navigate(QStringLiteral("http://127.0.0.1:3000/upload"));
        view.navigate(QString::fromLatin1(address));
        EXPECT_EQ(view.startUri(), QUrl(QStringLiteral("http://127.0.0.1:3000/upload")));
    }
}

TEST(ModernWebView, TitleShowsLoadingForAPrefixedStartPageUntilItLoads)
{
    ModernWebView view;
    view.navigate(QStringLiteral("http://127.0.0.1:3000/lrr/upload"));
    EXPECT_FALSE(view.navigationStarting(QUrl(QStringLiteral("http://127.0.0.1:3000/lrr/upload"))));
    EXPECT_EQ(view.title(), QStringLiteral("Loading..."));
    view.navigationCompleted(false);
    // A failed load leaves the loading text up; only a successful one clears it, and for this
    // prefixed page the title is then empty.
    EXPECT_EQ(view.title(), QStringLiteral("Loading..."));
    view.navigationCompleted(true);
    EXPECT_EQ(view.title(), QString());
}

TEST(ModernWebView, StyleScriptHidesTheAddressParagraphOnOneLine)
{
    // The CSS sits in a single-quoted JavaScript string, which cannot span lines, so the rule must
    // hold no line break of its own.
    EXPECT_EQ(ModernWebView::styleScript(),
              QStringLiteral("var style = document.createElement('style');\nstyle.innerHTML = 'p.ip {  display: none "
                             "!important; }';\ndocument.head.appendChild(style);"));
}

TEST(ModernWebView, KeepsEachServerProfileInAFolderOfItsOwn)
{
    const QString data = QStringLiteral("/home/u/.local/share/Tavrel");
    const QString first = QStringLiteral("0b6f3c2e-6a43-4f39-9d2e-6a1d2f4c5e71");
    const QString second = QStringLiteral("9c1d7e44-1f0b-4a8e-b2c3-5d6e7f809a1b");
    EXPECT_EQ(ModernWebView::storageFolder(data, first), data + QStringLiteral("/WebProfiles/") + first);
    EXPECT_NE(ModernWebView::storageFolder(data, first), ModernWebView::storageFolder(data, second));
    // An id that could climb out of the folder, or none, keeps nothing at all.
    for (const char *uid : {"", "..", "../../etc", "0b6f3c2e-6a43-4f39-9d2e-6a1d2f4c5e7/"}) {
        SCOPED_TRACE(uid);
        // The last id is as long as a valid one and differs only in its final slash, so a check of
        // the length alone would let it pass.
        EXPECT_EQ(ModernWebView::storageFolder(data, QString::fromLatin1(uid)), QString());
    }
}

TEST(WebContent, JoinsThePathToTheServerAddress)
{
    struct Case
    {
        const char *server;
        // Only a string is appended. An empty variant or the number 3 leaves just the server
        // address, without its trailing slashes.
        QVariant parameter;
        const char *address;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:3000", QStringLiteral("/upload"), "http://127.0.0.1:3000/upload"},
        {"http://127.0.0.1:3000/", QStringLiteral("/upload"), "http://127.0.0.1:3000/upload"},
        {"http://127.0.0.1:3000///", QStringLiteral("/logs"), "http://127.0.0.1:3000/logs"},
        {"http://host/lrr/", QStringLiteral("/config/plugins"), "http://host/lrr/config/plugins"},
        {"http://host/lrr", QVariant(), "http://host/lrr"},
        {"", QStringLiteral("/batch"), "/batch"},
        {"http://host/", QVariant(3), "http://host"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(WebContent::address(QString::fromLatin1(c.server), c.parameter), QString::fromLatin1(c.address));
    }
}

} // namespace
} // namespace Tavrel::Testing
