/*
 * Checks the category dialog from the user's side: what it shows on opening, what a tick sends,
 * how a refusal is undone, how the search filters and what closing answers. Each test opens the
 * dialog through the fixture, acts mostly with real mouse and key events, waits for the log or the
 * model to settle, and then compares rows, requests and server state. The request log starts with
 * the one GET that opening causes, so expected lists and counts include it unless a test clears
 * the log. Each test ends by requiring that QML gave no warnings.
 */
#include "tests/Ui/Dialogs/CategoryArchiveFixture.h"

#include "Ui/Resources/ResourceLoader.h"

#include <QSignalSpy>

#include <ostream>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::IDialogResult;

using CategoryArchiveTest = CategoryArchiveFixture;

TEST_F(CategoryArchiveTest, OpensWithTheArchivesStaticCategoriesCheckedAndSendsNothing)
{
    // A server title that looks like markup stays text.
    const QString title = QStringLiteral("<b>Bold</b> & <i>co</i>");
    open(title);

    // Four rows for five categories: "Dynamic tab" is not offered. The check marks match the two
    // categories that hold the archive.
    EXPECT_EQ(shownRows(), QStringLiteral("Tab+|ABC-|cab-|Zed+"));
    // Exactly one request: checking the boxes while the rows are built must not count as the user
    // ticking them.
    EXPECT_EQ(categoryRequests(), QStringList{QStringLiteral("GET /api/categories")});
    EXPECT_TRUE(onServer(QStringLiteral("Tab")));
    EXPECT_FALSE(onServer(QStringLiteral("ABC")));

    EXPECT_EQ(m_dialog->title(), title);
    QQuickItem *header = qobject_cast<QQuickItem *>(m_view->property("header").value<QObject *>());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("text").toString(), title);
    EXPECT_EQ(header->property("textFormat").toInt(), int(Qt::PlainText));

    // Done is the only button.
    const QString done =
        Ui::Resources::ResourceLoader::lookUp(QStringLiteral("Dialogs/CategoryArchive/Dialog/PrimaryButtonText"));
    // The literal is compared first, so that a failed lookup cannot pass by giving the same wrong
    // text on both sides below.
    EXPECT_EQ(done, QStringLiteral("Done"));
    EXPECT_EQ(m_dialog->primaryButtonText(), done);
    EXPECT_TRUE(m_dialog->secondaryButtonText().isEmpty());
    EXPECT_TRUE(m_dialog->closeButtonText().isEmpty());
    EXPECT_NE(button(done), nullptr);
    EXPECT_EQ(searchBox()->property("placeholderText").toString(),
              Ui::Resources::ResourceLoader::lookUp(QStringLiteral("Dialogs/CategoryArchive/Search/PlaceholderText")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(CategoryArchiveTest, TickingAddsAtOnceUntickingRemovesAndTheListIsFetchedAgain)
{
    // The steps build on each other: the rows expected after one are the start of the next. "ABC"
    // is ticked and later unticked, so a category the dialog has changed itself is covered too.
    open(m_archive.title);
    struct Step
    {
        const char *row;
        const char *method;
        // Both the state of the box right after the click and whether the server holds the archive
        // in the end.
        bool held;
        const char *shown;
    };
    const std::vector<Step> steps{
        {"ABC", "PUT", true, "Tab+|ABC+|cab-|Zed+"},
        {"Tab", "DELETE", false, "Tab-|ABC+|cab-|Zed+"},
        {"ABC", "DELETE", false, "Tab-|ABC-|cab-|Zed+"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.method) + " " + step.row);
        const QString name = QString::fromLatin1(step.row);
        // Emptied for each step, so that two entries mean this step's change and the fetch after
        // it.
        m_server->http().clearRequestLog();
        click(row(name));
        // The box shows the change before the server has answered it.
        EXPECT_EQ(row(name)->property("checked").toBool(), step.held);
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return categoryRequests().size() == 2; }));
        // The order counts: a list fetched before the change would bring back the old state.
        EXPECT_EQ(categoryRequests(),
                  (QStringList{membership(step.method, name), QStringLiteral("GET /api/categories")}));
        EXPECT_EQ(onServer(name), step.held);
        // A logged GET only means that the server has seen it. The rows are compared after the
        // change is no longer pending.
        ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !m_dialog->data()->isPending(m_ids.value(name)); }));
        EXPECT_EQ(shownRows(), QString::fromLatin1(step.shown));
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

TEST_F(CategoryArchiveTest, ARefusedTickTurnsTheBoxBack)
{
    open(m_archive.title);
    // The server no longer takes the profile's key: it refuses the change and makes none.
    m_server->setApiKey(QStringLiteral("another-key"));
    // Slow enough that the tick is seen before the refusal comes back.
    m_server->http().setLatency(std::chrono::seconds(1));

    click(row(QStringLiteral("cab")));
    EXPECT_EQ(shownRows(), QStringLiteral("Tab+|ABC-|cab+|Zed+"));
    // The log was not cleared, so three entries are the GET of opening, the refused PUT and the
    // GET after it; the PUT is therefore at index 1.
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return categoryRequests().size() == 3; }));
    EXPECT_EQ(categoryRequests().at(1), membership("PUT", QStringLiteral("cab")));
    // Once the change is no longer pending the box must be back to what the server holds, which
    // never got "cab".
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return !m_dialog->data()->isPending(m_ids.value(QStringLiteral("cab"))); }));
    EXPECT_EQ(shownRows(), QStringLiteral("Tab+|ABC-|cab-|Zed+"));
    EXPECT_FALSE(onServer(QStringLiteral("cab")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

struct SearchCase
{
    const char *name;
    std::vector<const char *> texts; // typed one after another into an emptied box
    // The rows after the last text, in the form of shownRows.
    const char *shown;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case is printed as raw bytes.
void PrintTo(const SearchCase &c, std::ostream *out) { *out << c.name; }

// WithParamInterface adds only the parameter; the fixture already derives from Test, and
// TestWithParam would bring in a second Test base.
class CategoryArchiveSearchTest : public CategoryArchiveFixture, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(CategoryArchiveSearchTest, TypingFiltersTheRowsWithoutAServerCall)
{
    open(m_archive.title);
    QQuickItem *box = searchBox();
    ASSERT_NE(box, nullptr);
    // Keys are sent to the window, which passes them to the item with active focus.
    box->forceActiveFocus();
    ASSERT_TRUE(box->hasActiveFocus());
    for (const char *text : GetParam().texts) {
        // With everything selected, the first key replaces the old text, and for an empty text
        // Backspace deletes it.
        QMetaObject::invokeMethod(box, "selectAll");
        if (*text) {
            // QTest types into windows one key at a time.
            for (const char *key = text; *key; ++key)
                QTest::keyClick(m_harness->window(), *key);
        } else
            QTest::keyClick(m_harness->window(), Qt::Key_Backspace);
        // Ends the test here if a key got lost, before a wrong filter result could mislead.
        ASSERT_EQ(box->property("text").toString(), QString::fromUtf8(text));
    }
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return rows().size() == shownCount(); }));
    EXPECT_EQ(shownRows(), QString::fromUtf8(GetParam().shown));
    EXPECT_EQ(categoryRequests(), QStringList{QStringLiteral("GET /api/categories")});
    // A checked row that is filtered away must not count as unticked: the archive stays in both
    // categories whichever rows are left.
    EXPECT_TRUE(onServer(QStringLiteral("Tab")));
    EXPECT_TRUE(onServer(QStringLiteral("Zed")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

// For example "ab" is found in "Tab", "ABC" and "cab" whatever the case, but not in "Zed". After
// "zed" only that row is left; typing "ab" then drops it and brings the other three back, "Tab"
// checked again. The names become part of the test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, CategoryArchiveSearchTest,
    ::testing::Values(
        // The dynamic category's name matches and it is still not offered.
        SearchCase{"IgnoresCaseAndLeavesDynamicOut", {"TAB"}, "Tab+"},
        SearchCase{"Contains", {"ab"}, "Tab+|ABC-|cab-"},
        SearchCase{"NothingMatches", {"xyz"}, ""},
        // Rows coming back are checked again when they hold the archive; returns go to the end.
        SearchCase{"ReturningRowsAreCheckedAgain", {"zed", "ab"}, "Tab+|ABC-|cab-"},
        SearchCase{"EmptyShowsAll", {"xyz", ""}, "Tab+|ABC-|cab-|Zed+"}),
    [](const ::testing::TestParamInfo<SearchCase> &p) { return std::string(p.param.name); });

struct CloseCase
{
    const char *name;
    bool done; // Done, else Escape
    IDialogResult result;
};
void PrintTo(const CloseCase &c, std::ostream *out) { *out << c.name; }

class CategoryArchiveCloseTest : public CategoryArchiveFixture, public ::testing::WithParamInterface<CloseCase>
{
};

// Closes the dialog one way, tries to change a category while it closes, and then checks the
// answer and that no change was sent.
TEST_P(CategoryArchiveCloseTest, ClosingAnswersAndNothingDoneWhileClosingReachesTheServer)
{
    open(m_archive.title);
    // Connected before the closing starts, so the change is not missed.
    QSignalSpy suppressed(m_dialog.data(), &Ui::Views::Dialogs::CategoryArchive::suppressedChanged);
    if (GetParam().done) {
        click(button(m_dialog->primaryButtonText()));
    } else {
        // Escape is pressed with the search box focused, so the text field must not swallow the
        // key.
        searchBox()->forceActiveFocus();
        QTest::keyClick(m_harness->window(), Qt::Key_Escape);
    }
    // Checked without waiting: the dialog has to be suppressed by the time the click or key has
    // been handled.
    ASSERT_EQ(suppressed.count(), 1);
    // A click on "ABC" that lands while the dialog fades out: a change that starts is pending at once.
    if (!m_result) {
        // Row 1 is "ABC" in the order Tab, ABC, cab, Zed. The row is toggled directly on the
        // dialog, so the attempt does not depend on where the fading view still takes clicks. It
        // is skipped once the answer is there, because the dialog may be gone by then.
        const QString abc = m_ids.value(QStringLiteral("ABC"));
        m_dialog->toggleRow(1);
        EXPECT_FALSE(m_dialog->data()->isPending(abc));
        EXPECT_FALSE(m_dialog->data()->isSelected(abc));
    }
    ASSERT_TRUE(MainWindowHarness::waitFor([&] { return m_result.has_value(); }));
    // The view goes before the dialog does, so none of its bindings reads a dialog that is gone.
    EXPECT_TRUE(m_view.isNull());
    EXPECT_EQ(*m_result, GetParam().result);
    // Still only the GET of opening: neither closing nor the late toggle sent anything.
    EXPECT_EQ(categoryRequests(), QStringList{QStringLiteral("GET /api/categories")});
    EXPECT_FALSE(onServer(QStringLiteral("ABC")));
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, CategoryArchiveCloseTest,
                         ::testing::Values(CloseCase{"Done", true, IDialogResult::Primary},
                                           CloseCase{"Escape", false, IDialogResult::None}),
                         [](const ::testing::TestParamInfo<CloseCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace Tavrel::Testing
