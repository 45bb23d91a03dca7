/*
 * Shows the progress question by itself in the main window and checks its labels, its default and
 * the answer it reports. The platform service creates the dialog, a stored coroutine waits for it
 * to close, and the test meanwhile clicks or presses keys in the same window. Two results come
 * out: how the dialog was closed, kept in the fixture, and which progress was chosen, read from
 * the dialog object. Each showing needs an empty stored result beforehand, because its presence is
 * what marks the question as answered.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/IProgressConflictDialog.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Ui/Views/Dialogs/ProgressConflict.h"
#include "tests/Support/Async.h"
#include "tests/Ui/Support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Dialog;
using Shared::Models::IDialogResult;
using Shared::Services::IProgressConflictDialog;
using Shared::Services::PlatformService;
using Shared::Services::Service;
using Ui::Views::Dialogs::ProgressConflict;

// Waits for the dialog and writes its result through the pointer. The target must outlive the
// task, which is why the fixture passes its own member.
QCoro::Task<> keep(QCoro::Task<IDialogResult> shown, std::optional<IDialogResult> *result)
{
    *result = co_await std::move(shown);
}

// The question as the archive page asks it: made by the platform from the dialog map with the local page, the
// server's and the page count, shown over the program's window, answered by the user.
class ProgressConflictTest : public ::testing::Test
{
protected:
    // The platform service can be resolved only once the services are initialised. If an ASSERT
    // fails here, the test body is skipped but TearDown still runs.
    void SetUp() override
    {
        m_harness = std::make_unique<MainWindowHarness>();
        ASSERT_TRUE(m_harness->start());
        runTask(Service::initServices());
        m_platform = Service::resolve<PlatformService>();
    }

    void TearDown() override
    {
        // A test may end with the question still open, as the label test does. Escape closes it so
        // that the waiting coroutine can finish.
        if (m_showing && !m_result)
            QTest::keyClick(m_harness->window(), Qt::Key_Escape);
        MainWindowHarness::waitFor([this] { return !m_showing || m_result.has_value(); }, 3000);
        // The finished task goes first, then the dialog, and the window they were shown in last.
        m_showing.reset();
        m_dialog.reset();
        m_harness.reset();
    }

    // Opens the question and returns once it is visible, without waiting for an answer. The
    // arguments are passed on in the order local, remote, page count.
    void show(int local, int remote, int pages)
    {
        m_dialog = m_platform->createDialog<IProgressConflictDialog>(Dialog::ProgressConflict, {local, remote, pages});
        ASSERT_NE(m_dialog, nullptr);
        // A QCoro task starts running as soon as it is created. Storing it, and not waiting for it
        // here, keeps it alive while the test goes on to click.
        m_showing.emplace(keep(m_platform->showDialog(m_dialog), &m_result));
        ASSERT_TRUE(MainWindowHarness::waitFor([this] {
            QQuickItem *shown = item(QStringLiteral("ProgressConflictLocal"));
            return shown && shown->isVisible();
        })) << "the question was not shown";
    }

    [[nodiscard]] QQuickItem *item(const QString &name) const
    {
        return findItem(m_harness->window()->contentItem(), name);
    }

    void click(QQuickItem *target)
    {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_harness->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Finds a visible button by its caption. Returns null if there is none, which click() reports
    // as a failure.
    [[nodiscard]] QQuickItem *button(const QString &text) const
    {
        return findItemWhere(m_harness->window()->contentItem(), [&text](QQuickItem *candidate) {
            return candidate->inherits("QQuickAbstractButton") && candidate->isVisible()
                && candidate->property("text").toString() == text;
        });
    }

    // Declared first, so it exists before SetUp starts the window and is destroyed after the other
    // members.
    QmlWarnings m_warnings;
    std::unique_ptr<MainWindowHarness> m_harness;
    std::shared_ptr<PlatformService> m_platform;
    // Held by the fixture so that choice() can still be read after the dialog has closed.
    std::shared_ptr<IProgressConflictDialog> m_dialog;
    std::optional<QCoro::Task<>> m_showing;
    // Empty while the question is open; keep() fills it when the dialog closes.
    std::optional<IDialogResult> m_result;
};

TEST_F(ProgressConflictTest, NamesBothPagesWithThePageCount)
{
    // Three different numbers, so a swapped argument would show up in the labels. They appear
    // exactly as passed: 3 of 40 gives "3/40".
    show(3, 17, 40);
    EXPECT_EQ(item(QStringLiteral("ProgressConflictLocal"))->property("text").toString(),
              QStringLiteral("Use local (3/40)"));
    EXPECT_EQ(item(QStringLiteral("ProgressConflictRemote"))->property("text").toString(),
              QStringLiteral("Use remote (17/40)"));
    EXPECT_TRUE(item(QStringLiteral("ProgressConflictLocal"))->property("checked").toBool())
        << "the local progress is marked until the user picks the other";
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

TEST_F(ProgressConflictTest, ChoiceIsTheMarkedOptionWhenContinued)
{
    // Covers both ways out of the dialog. Continue reports Primary with the marked option, whereas
    // Escape reports None and undecided, even though the remote option was marked beforehand.
    enum class Way { Continue, Escape };
    const struct
    {
        const char *name;
        const char *marked; // nullptr: leave the default
        Way way;
        int choice;
    } cases[] = {
        {"local by default", nullptr, Way::Continue, ProgressConflict::keepLocal},
        {"remote picked", "ProgressConflictRemote", Way::Continue, ProgressConflict::takeRemote},
        {"remote then local", "ProgressConflictLocal", Way::Continue, ProgressConflict::keepLocal},
        {"escape decides nothing", "ProgressConflictRemote", Way::Escape, ProgressConflict::undecided},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the wait further down would end at once on the previous case's answer.
        m_result.reset();
        show(2, 9, 12);
        // This case needs two clicks, remote and then the marked local, to show that the last pick
        // counts. The extra click depends on the case's name, so the two texts must stay the same.
        if (QString::fromLatin1(c.name) == QLatin1String("remote then local"))
            click(item(QStringLiteral("ProgressConflictRemote")));
        if (c.marked)
            click(item(QString::fromLatin1(c.marked)));
        if (c.way == Way::Continue)
            click(button(QStringLiteral("Continue")));
        else
            QTest::keyClick(m_harness->window(), Qt::Key_Escape);
        ASSERT_TRUE(MainWindowHarness::waitFor([this] { return m_result.has_value(); }));
        EXPECT_EQ(*m_result, c.way == Way::Continue ? IDialogResult::Primary : IDialogResult::None);
        EXPECT_EQ(m_dialog->choice(), c.choice);
        m_showing.reset();
    }
    EXPECT_TRUE(m_warnings.messages().isEmpty()) << m_warnings.messages().join(u'\n').toStdString();
}

} // namespace
} // namespace Tavrel::Testing
