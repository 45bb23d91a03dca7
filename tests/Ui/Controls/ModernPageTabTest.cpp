/*
 * Tests the page stack of ModernPageTab at two levels. The plain tests put a stack into a bare
 * window, record the pages it asks for through frameNavigation and play the frame's part by
 * calling pageShown(). The fixture at the end runs the whole control in the program's window, with
 * pages read from disk and real clicks. In both, navigate() adds a breadcrumb entry and going back
 * removes entries, and a page that arrives gets a wrapper with the stack and the entry's
 * parameter. The initial page opens only once the stack is in a window.
 */
#include "Ui/Views/Controls/ModernBasePage.h"
#include "Ui/Views/Controls/ModernInput.h"
#include "Ui/Views/Controls/ModernPageTab.h"
#include "Ui/Views/Controls/ModernPageTabItem.h"
#include "Ui/Views/Controls/ModernPageTabItems.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Views::Controls::ModernBasePage;
using Ui::Views::Controls::ModernInput;
using Ui::Views::Controls::ModernPageTab;
using Ui::Views::Controls::ModernPageTabItem;
using Ui::Views::Controls::ModernPageTabWrapper;

// pageUrl("B") gives qrc:/tests/B.qml, which FrameRequests cuts back to "B".
QUrl pageUrl(const char *name)
{
    return QUrl(QStringLiteral("qrc:/tests/%1.qml").arg(QString::fromLatin1(name)));
}

// A frame navigation as the stack asked for it: the page's name and whether it came from the right.
using Navigation = std::pair<std::string, bool>;
using Navigations = std::vector<Navigation>;

// Records what a stack asks of its frame. The connection holds `this`, so the recorder must stay
// alive at the same address for as long as the stack can navigate. Requests made before its
// construction are not seen.
class FrameRequests
{
public:
    explicit FrameRequests(ModernPageTab *tab)
    {
        QObject::connect(tab, &ModernPageTab::frameNavigation, tab, [this](const QUrl &page, bool fromRight) {
            // Takes off the four characters of ".qml", so that cases can name pages by a single
            // word.
            m_navigations.emplace_back(page.fileName().chopped(4).toStdString(), fromRight);
        });
    }

    // Hands the list over and leaves an empty one behind, so a second call gives only what came in
    // between.
    [[nodiscard]] Navigations take() { return std::exchange(m_navigations, {}); }
    void forget() { m_navigations.clear(); }

private:
    Navigations m_navigations;
};

// The breadcrumb from the first entry to the current one, as standard strings that can be compared
// with the brace lists of the cases.
std::vector<std::string> titles(const ModernPageTab &tab)
{
    std::vector<std::string> titles;
    for (const QString &title : tab.mainBreadcrumbItems()->titles())
        titles.push_back(title.toStdString());
    return titles;
}

using Titles = std::vector<std::string>;

// Text for a failed comparison: {"B", true} becomes "B from the right, ", and no navigation gives
// an empty string.
std::string describe(const Navigations &navigations)
{
    std::string text;
    for (const auto &[page, fromRight] : navigations)
        text += page + (fromRight ? " from the right, " : " from the left, ");
    return text;
}

enum class Op { Navigate, GoBack, GoBackMain, GoBackExtra, ClickBreadcrumb };

// One action on the stack. A field that the action doesn't use keeps its default, so a GoBack step
// is written with a null page and index 0 ahead of its answer.
struct Step
{
    Op op;
    // The page's name for Navigate, the entry's index for ClickBreadcrumb.
    const char *page = nullptr;
    int index = 0;
    // What goBack, goBackMain and goBackExtra answer.
    bool answer = false;
};

// `before` and `extraEntries` set the scene, `steps` is what is tested. `navigations` lists the
// requests of the steps alone, not those of the preparation. A null `initial` means a stack
// without a first page.
struct StackCase
{
    const char *name;
    const char *initial;
    std::vector<const char *> before;
    int extraEntries;
    std::vector<Step> steps;
    std::vector<std::string> titlesAfter;
    Navigations navigations;
    int extraAfter;
};

TEST(ModernPageTabTest, TheStackGrowsForwardAndShrinksBackAsTheUserGoes)
{
    // A breadcrumb click on entry i keeps entries 0 to i and asks for page i from the left: A, B,
    // C clicked at 1 becomes A, B with {"B", false}. The last entry and indexes out of range
    // change nothing. goBack() tries the extra stack first, which never gives up its last entry:
    // with two extras over A, B, the first call drops an extra and asks for no page, the second
    // returns to A. With one entry left on each stack it answers false.
    const StackCase cases[] = {
        {"the initial page", "A", {}, 0, {}, {"A"}, {}, 0},
        {"forward twice", "A", {}, 0,
         {{Op::Navigate, "B"}, {Op::Navigate, "C"}}, {"A", "B", "C"}, {{"B", true}, {"C", true}}, 0},
        {"an entry equal to one listed is appended all the same", "A", {}, 0,
         {{Op::Navigate, "A"}}, {"A", "A"}, {{"A", true}}, 0},
        {"the first breadcrumb entry", "A", {"B", "C"}, 0,
         {{Op::ClickBreadcrumb, nullptr, 0}}, {"A"}, {{"A", false}}, 0},
        {"the middle breadcrumb entry", "A", {"B", "C"}, 0,
         {{Op::ClickBreadcrumb, nullptr, 1}}, {"A", "B"}, {{"B", false}}, 0},
        {"the last breadcrumb entry", "A", {"B", "C"}, 0,
         {{Op::ClickBreadcrumb, nullptr, 2}}, {"A", "B", "C"}, {}, 0},
        {"an index past the end", "A", {"B", "C"}, 0,
         {{Op::ClickBreadcrumb, nullptr, 3}}, {"A", "B", "C"}, {}, 0},
        {"a negative index", "A", {"B", "C"}, 0,
         {{Op::ClickBreadcrumb, nullptr, -1}}, {"A", "B", "C"}, {}, 0},
        {"back twice from two entries", "A", {"B"}, 0,
         {{Op::GoBack, nullptr, 0, true}, {Op::GoBack, nullptr, 0, false}}, {"A"}, {{"A", false}}, 0},
        {"back on the main stack alone", "A", {"B", "C"}, 0,
         {{Op::GoBackMain, nullptr, 0, true}}, {"A", "B"}, {{"B", false}}, 0},
        {"the extra stack empty", "A", {"B"}, 0, {{Op::GoBackExtra, nullptr, 0, false}}, {"A", "B"}, {}, 0},
        {"the extra stack with one entry", "A", {"B"}, 1,
         {{Op::GoBackExtra, nullptr, 0, false}}, {"A", "B"}, {}, 1},
        {"the extra stack with two entries", "A", {"B"}, 2,
         {{Op::GoBackExtra, nullptr, 0, true}}, {"A", "B"}, {}, 1},
        {"back pops the extra stack first, without touching the frame", "A", {"B"}, 2,
         {{Op::GoBack, nullptr, 0, true}, {Op::GoBack, nullptr, 0, true}}, {"A"}, {{"A", false}}, 1},
        {"no initial page", nullptr, {}, 0, {{Op::GoBack, nullptr, 0, false}}, {}, {}, 0},
    };
    for (const StackCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the stack and so destroyed after it, which keeps the stack's parent item
        // alive for its whole life.
        QQuickWindow window;
        ModernPageTab tab;
        FrameRequests requests(&tab);
        // The first entry takes its title from the stack, not from the initial page, so "A" is set
        // here to match the expected titles.
        tab.setTitle(QStringLiteral("A"));
        if (c.initial)
            tab.setInitial(pageUrl(c.initial));
        for (int i = 0; i < c.extraEntries; ++i)
            tab.extraItems()->append(ModernPageTabItem(QStringLiteral("extra"), pageUrl("Extra")));
        EXPECT_EQ(tab.mainBreadcrumbItems()->count(), 0) << "nothing opens before the stack is in a window";
        // Entering the window opens the initial page, so the entries of `before` are pushed on top
        // of it.
        tab.setParentItem(window.contentItem());
        for (const char *page : c.before) {
            // The entry dies at the end of each round, while the titles are read much later, so
            // the stack must not depend on the caller's object.
            ModernPageTabItem item(QString::fromLatin1(page), pageUrl(page));
            tab.navigate(&item);
        }
        // Drops the requests of the opening and of `before`, so that the comparison below sees the
        // steps alone.
        requests.forget();
        for (const Step &step : c.steps) {
            // An entry is built for each step though just Navigate uses it; the empty name stands
            // in where a step has no page.
            const char *page = step.page ? step.page : "";
            ModernPageTabItem item(QString::fromLatin1(page), pageUrl(page));
            switch (step.op) {
            case Op::Navigate: tab.navigate(&item); break;
            case Op::GoBack: EXPECT_EQ(tab.goBack(), step.answer); break;
            case Op::GoBackMain: EXPECT_EQ(tab.goBackMain(), step.answer); break;
            case Op::GoBackExtra: EXPECT_EQ(tab.goBackExtra(), step.answer); break;
            case Op::ClickBreadcrumb: tab.breadcrumbItemClicked(step.index); break;
            }
        }
        EXPECT_EQ(titles(tab), c.titlesAfter);
        const Navigations navigations = requests.take();
        EXPECT_EQ(navigations, c.navigations) << describe(navigations);
        EXPECT_EQ(tab.extraItems()->count(), c.extraAfter);
    }
}

// Leaving the window, returning to it and moving to another one must neither reopen the initial
// page nor lose entries. A second opening would show up both as a request and as another
// "Settings" in the breadcrumb.
TEST(ModernPageTabTest, TheInitialPageOpensOnTheFirstAttachmentOnly)
{
    QQuickWindow window;
    QQuickWindow other;
    ModernPageTab tab;
    FrameRequests requests(&tab);
    tab.setTitle(QStringLiteral("Settings"));
    tab.setInitial(pageUrl("Main"));
    tab.setParentItem(window.contentItem());
    EXPECT_EQ(requests.take(), (Navigations{{"Main", true}}));
    ASSERT_EQ(tab.mainBreadcrumbItems()->count(), 1);
    EXPECT_EQ(tab.mainBreadcrumbItems()->at(0)->title(), QStringLiteral("Settings"));
    // An initial page has no parameter, which an invalid QVariant expresses, unlike an empty
    // string, which would be a valid one.
    EXPECT_FALSE(tab.mainBreadcrumbItems()->at(0)->parameter().isValid());

    ModernPageTabItem general(QStringLiteral("General"), pageUrl("General"));
    tab.navigate(&general);
    requests.forget();
    tab.setParentItem(nullptr);
    tab.setParentItem(window.contentItem());
    tab.setParentItem(other.contentItem());
    EXPECT_TRUE(requests.take().empty()) << "the stack survives leaving the window";
    EXPECT_EQ(titles(tab), (Titles{"Settings", "General"}));
}

// A page the frame made, standing in for one of the module's pages.
struct ArrivedPage
{
    ArrivedPage()
        : arrived(&page, &ModernBasePage::navigatedTo)
        , leaving(&page, &ModernBasePage::navigatingFrom)
        , disposed(&page, &ModernBasePage::disposed)
    {
    }

    // Stays ahead of the spies: members are built in the order of their declaration, and each spy
    // needs a finished page to connect to.
    ModernBasePage page;
    QSignalSpy arrived;
    QSignalSpy leaving;
    QSignalSpy disposed;
};

// Plays the frame by hand: after each request the test makes a new page and reports it with
// pageShown(), which is what gives the page its wrapper. It follows Main, Upload and then back to
// a second page for the Main entry.
TEST(ModernPageTabTest, EveryArrivalHandsThePageAFreshWrapperAndTheLeavingPageHearsOfItFirst)
{
    QQuickWindow window;
    ModernPageTab tab;
    tab.setInitial(pageUrl("Main"));
    tab.setParentItem(window.contentItem());
    auto main = std::make_unique<ArrivedPage>();
    main->page.setParentItem(&tab);
    tab.pageShown(&main->page);
    ASSERT_EQ(main->arrived.size(), 1);
    ModernPageTabWrapper *first = main->page.wrapper();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tab(), &tab);
    EXPECT_FALSE(first->parameter().isValid());
    EXPECT_EQ(tab.currentPage(), &main->page);

    // The entry's parameter reaches the page it opens, and the page shown hears that it goes before.
    ModernPageTabItem upload(QStringLiteral("Upload"), pageUrl("WebContent"), QStringLiteral("/upload"));
    QSignalSpy navigation(&tab, &ModernPageTab::frameNavigation);
    // Runs on each request, the later goBack() included. The count must still be 1 then, as by
    // that time the web page is the one leaving and Main must not be told again.
    QObject::connect(&tab, &ModernPageTab::frameNavigation, &tab,
                     [&] { EXPECT_EQ(main->leaving.size(), 1) << "told before the frame moves"; });
    tab.navigate(&upload);
    ASSERT_EQ(navigation.size(), 1);
    // This page is never put under the stack; pageShown() alone is enough for it to get its
    // wrapper.
    ArrivedPage web;
    tab.pageShown(&web.page);
    ASSERT_NE(web.page.wrapper(), nullptr);
    EXPECT_EQ(web.page.wrapper()->parameter(), QVariant(QStringLiteral("/upload")));
    EXPECT_EQ(web.page.wrapper()->parent(), &web.page) << "the page owns its wrapper";

    // Back on a page of the first type: a new page, a new wrapper.
    EXPECT_TRUE(tab.goBack());
    EXPECT_EQ(web.leaving.size(), 1);
    ArrivedPage again;
    tab.pageShown(&again.page);
    ASSERT_NE(again.page.wrapper(), nullptr);
    // The web page still lives and owns its wrapper, so a different address does prove a different
    // object and not reused memory.
    EXPECT_NE(again.page.wrapper(), web.page.wrapper());
    EXPECT_FALSE(again.page.wrapper()->parameter().isValid());

    // Another navigation parameter leaves the wrapper as it was.
    ModernPageTabWrapper *kept = again.page.wrapper();
    // onNavigatedTo() accepts any value, but one that is no wrapper must not clear or replace the
    // one the page has.
    again.page.onNavigatedTo(QStringLiteral("not a wrapper"));
    EXPECT_EQ(again.page.wrapper(), kept);

    // Disposing the stack reaches the page now shown. The web page left earlier, so it hears
    // nothing although it still exists.
    tab.dispose();
    EXPECT_EQ(again.disposed.size(), 1);
    EXPECT_EQ(web.disposed.size(), 0);
}

// The renamed entry differs in title and parameter and is still equal, while the same title with
// another page is not. Equal entries must also hash alike, or a hash container would miss them. An
// object of another type and null compare as unequal.
TEST(ModernPageTabTest, EntriesAreEqualByTheirPageAlone)
{
    const ModernPageTabItem general(QStringLiteral("General"), pageUrl("General"));
    const ModernPageTabItem renamed(QStringLiteral("Général"), pageUrl("General"), QStringLiteral("/upload"));
    const ModernPageTabItem reader(QStringLiteral("General"), pageUrl("Reader"));
    QObject other;
    EXPECT_TRUE(general.equals(&renamed));
    EXPECT_TRUE(renamed.equals(&general));
    EXPECT_EQ(qHash(general), qHash(renamed));
    EXPECT_FALSE(general.equals(&reader));
    EXPECT_FALSE(general.equals(&other));
    EXPECT_FALSE(general.equals(nullptr));
}

// `pageShown` says whether the page sits under the stack as an item, `arrived` whether the stack
// was told of it through pageShown(). The two are independent, and a row needs both, plus an entry
// as its tag, to open a page.
struct PageButtonCase
{
    const char *name;
    bool pageShown;
    bool arrived;
    bool rowTagged;
    bool opens;
};

TEST(ModernPageTabTest, APageRowOpensItsPageInTheStackThatShowsThePage)
{
    const PageButtonCase cases[] = {
        {"a row with an entry on a page that arrived", true, true, true, true},
        {"a row without an entry", true, true, false, false},
        {"a page shown nowhere", false, true, true, false},
        {"a page that never arrived", true, false, true, false},
    };
    for (const PageButtonCase &c : cases) {
        SCOPED_TRACE(c.name);
        QQuickWindow window;
        ModernPageTab tab;
        tab.setInitial(pageUrl("Main"));
        tab.setParentItem(window.contentItem());
        ModernBasePage page;
        if (c.pageShown)
            page.setParentItem(&tab);
        if (c.arrived)
            tab.pageShown(&page);
        ModernInput row;
        ModernPageTabItem reader(QStringLiteral("Reader"), pageUrl("Reader"));
        QObject notAnEntry;
        // The row without an entry carries some other object instead of null, so the type of the
        // tag is what gets tested.
        row.setTag(c.rowTagged ? static_cast<QObject *>(&reader) : &notAnEntry);
        // Made after the initial page has opened, so the click's request is the only one it can
        // hold.
        FrameRequests requests(&tab);
        page.pageButtonClick(&row);
        EXPECT_EQ(requests.take(), (c.opens ? Navigations{{"Reader", true}} : Navigations{}));
        // Main is the first entry, and Reader becomes the second if the row opens it.
        EXPECT_EQ(tab.mainBreadcrumbItems()->count(), c.opens ? 2 : 1);
    }
}

// The stack in the program's style, its pages files of the test's own, clicked as the user does.
class ModernPageTabViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_harness.start());
        // The pages go into the directory that HOME names once the harness has started, so start()
        // stays ahead of this.
        const QDir pages(qEnvironmentVariable("HOME"));
        for (const char *name : {"First", "Second", "Third"}) {
            QFile file(pages.filePath(QString::fromLatin1(name) + QStringLiteral(".qml")));
            // WriteOnly empties a file that is already there, so no text of an earlier page can
            // remain.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Compared as a std::string, because == on two char pointers would compare addresses.
            // First leads to Second, Second to Third, and Third to itself.
            const QString next = QString::fromLatin1(name == std::string("First") ? "Second" : "Third");
            // %1 becomes the object name, by which shown() tells the pages apart, and %2 the page
            // its row opens. The target is resolved against the page's own file, so the three have
            // to lie in one directory. Each file is closed at the end of its round, before the
            // stack loads the first.
            file.write(QStringLiteral(R"(
import QtQuick
import Tavrel.Ui
ModernBasePage {
    id: page
    objectName: "%1"
    ModernInput {
        objectName: "Row"
        width: 400
        title: "To %2"
        isButton: true
        rightGlyph: 0xE76C
        tag: ModernPageTabItem { title: "%2"; page: Qt.resolvedUrl("%2.qml") }
        onClicked: page.pageButtonClick(this)
    }
}
)")
                           .arg(QString::fromLatin1(name), next)
                           .toUtf8());
        }
        QQmlComponent component(m_harness.engine());
        component.setData(QStringLiteral(R"(
import QtQuick
import Tavrel.Ui
ModernPageTab {
    width: 800; height: 600
    title: "First"
    initial: "%1"
}
)")
                              .arg(QUrl::fromLocalFile(pages.filePath(QStringLiteral("First.qml"))).toString())
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tests/ModernPageTabScene.qml")));
        // Nothing is shown yet at this point: the initial page opens when the stack gets its place
        // in the window below.
        m_tab.reset(qobject_cast<ModernPageTab *>(component.create()));
        ASSERT_NE(m_tab, nullptr) << component.errorString().toStdString();
        // Over whatever page the window shows.
        m_tab->setParentItem(m_harness.window()->contentItem());
        m_tab->setZ(1000);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_harness.window()));
    }

    void TearDown() override
    {
        m_tab.reset();
        EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
    }

    // Empty as long as no page is shown, so callers can compare names without a null check.
    [[nodiscard]] QString shown() const { return m_tab->currentPage() ? m_tab->currentPage()->objectName() : QString(); }

    // Waits until `name` is shown and has come to rest.
    bool waitShown(const QString &name)
    {
        // A click is aimed at where an item is at that moment, so a page still sliding or fading
        // in could be missed. The name is tested first: it cannot match without a current page,
        // which keeps the reads after it from following a null pointer.
        return MainWindowHarness::waitFor([&] {
            return shown() == name && m_tab->currentPage()->x() == 0 && m_tab->currentPage()->opacity() == 1;
        });
    }

    void click(QQuickItem *item)
    {
        // Tests pass in the result of a search directly, and this turns a failed search into a
        // test failure instead of a crash.
        ASSERT_NE(item, nullptr);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_harness.window(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Looked up on each call, as the items come and go with the breadcrumb's entries.
    [[nodiscard]] QList<QQuickItem *> crumbs() const { return findItems(m_tab.get(), QStringLiteral("BreadcrumbItem")); }

    QmlWarnings m_warnings;
    MainWindowHarness m_harness;
    std::unique_ptr<ModernPageTab> m_tab;
};

// Goes forward by rows to Third, jumps to First by the breadcrumb, then goes forward once more and
// returns by the back button. Both ways back must leave the same state: one entry and a disabled
// button.
TEST_F(ModernPageTabViewTest, RowsOpenPagesAndTheBreadcrumbAndTheBackButtonGoBack)
{
    ASSERT_TRUE(waitShown(QStringLiteral("First")));
    QQuickItem *back = findItem(m_tab.get(), QStringLiteral("BackButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled()) << "nothing to go back to";

    // Searched within the current page, since each page has an item called Row and one that is
    // leaving may still be in the stack.
    click(findItem(m_tab->currentPage(), QStringLiteral("Row")));
    ASSERT_TRUE(waitShown(QStringLiteral("Second")));
    click(findItem(m_tab->currentPage(), QStringLiteral("Row")));
    ASSERT_TRUE(waitShown(QStringLiteral("Third")));
    EXPECT_EQ(titles(*m_tab), (Titles{"First", "Second", "Third"}));
    EXPECT_TRUE(back->isEnabled());
    // The items of the breadcrumb may appear later than the entries they show, and the next click
    // needs the third one.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return crumbs().size() == 3; }));

    // The last entry is where the user is: clicking it changes nothing.
    click(crumbs().at(2));
    // Gives a navigation wrongly set off by the click a chance to run before the test finds that
    // nothing has changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QStringLiteral("Third"));
    EXPECT_EQ(m_tab->mainBreadcrumbItems()->count(), 3);

    // Skips over Second: both later entries go in one step.
    click(crumbs().at(0));
    ASSERT_TRUE(waitShown(QStringLiteral("First")));
    EXPECT_EQ(titles(*m_tab), (Titles{"First"}));
    EXPECT_FALSE(back->isEnabled());

    click(findItem(m_tab->currentPage(), QStringLiteral("Row")));
    ASSERT_TRUE(waitShown(QStringLiteral("Second")));
    click(back);
    ASSERT_TRUE(waitShown(QStringLiteral("First")));
    EXPECT_EQ(titles(*m_tab), (Titles{"First"}));
    // The page reached by going back must be connected to the stack again, or its row could open
    // nothing.
    auto *page = qobject_cast<ModernBasePage *>(m_tab->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->wrapper(), nullptr);
    EXPECT_EQ(page->wrapper()->tab(), m_tab.get());
}

} // namespace
} // namespace Tavrel::Testing
