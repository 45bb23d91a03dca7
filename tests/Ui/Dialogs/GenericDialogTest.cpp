/*
 * Checks the general question dialog: how its content becomes text, that title and content are
 * shown without markup, which buttons appear and what each answers. The content test uses the
 * dialog object alone; the others open it through the platform in a real window. There, request
 * gives back an answer object while the dialog is still open, and a test finds the dialog by its
 * title, presses something and waits until the answer is done before it reads the result.
 */
#include "Shared/Models/Enums.h"
#include "Ui/Views/Dialogs/GenericDialog.h"
#include "tests/Ui/Platform/PlatformWindowFixture.h"

#include <QQuickItem>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Shared::Models::IDialogResult;
using Ui::Views::Dialogs::GenericDialog;

TEST(GenericDialogContentTest, ShowsWhatTheContentHoldsAsText)
{
    struct Case
    {
        QVariant content;
        QString shown;
    };
    // Strings must come through unchanged, tags included; the number and the URL become their
    // string form. An invalid variant and a null string both count as empty, since QString
    // compares null and empty as equal.
    const Case cases[] = {
        {QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
        {QStringLiteral("https://example.org/a?b=<c>"), QStringLiteral("https://example.org/a?b=<c>")},
        {QVariant(42), QStringLiteral("42")},
        {QVariant(QUrl(QStringLiteral("https://example.org/g/1"))), QStringLiteral("https://example.org/g/1")},
        {QVariant(), QString()},
        {QVariant(QString()), QString()},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, so no text is left over from the one before.
        GenericDialog dialog;
        dialog.setContent(c.content);
        EXPECT_EQ(dialog.contentText(), c.shown) << c.shown.toStdString();
    }
}

class GenericDialogWindowTest : public PlatformWindowFixture
{
};

TEST_F(GenericDialogWindowTest, ShowsTitleAndContentAsPlainText)
{
    // The secondary text is left empty, so the dialog has just the two buttons. Title and content
    // both carry tags, which would vanish from view if either were drawn as rich text.
    const auto answer = request(m_platform->openGenericDialog(QStringLiteral("<i>Remove</i> it?"),
                                                              QStringLiteral("Remove"), {}, QStringLiteral("Keep"),
                                                              QStringLiteral("<b>x</b>")));
    ASSERT_TRUE(waitForDialog(QStringLiteral("<i>Remove</i> it?")));
    QQuickItem *title = visibleItem(QStringLiteral("DialogTitle"));
    QQuickItem *content = visibleItem(QStringLiteral("GenericDialogContent"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->property("text").toString(), QStringLiteral("<b>x</b>"));
    // The text property holds the tags whether or not they are interpreted, so the format has to
    // be checked as well.
    EXPECT_EQ(content->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);

    // Enter is the primary button.
    QTest::keyClick(m_harness->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntilDone(answer));
    EXPECT_EQ(answer->result, IDialogResult::Primary);
}

// Which buttons a dialog shows for its texts, and what each one answers.
struct ButtonsCase
{
    const char *name;
    // The three button texts; an empty one means that the button is not shown.
    const char *primary;
    const char *secondary;
    const char *close;
    // Object names in the order primary, secondary, close. Must not be empty, because the test
    // takes the last one as its measure.
    QStringList shown;
    // Must be one of the names in shown, or there is nothing to click.
    const char *clicked;
    IDialogResult answer;
};

// Lets GoogleTest name the case in a failure message instead of dumping its bytes.
void PrintTo(const ButtonsCase &c, std::ostream *out)
{
    *out << c.name;
}

class GenericDialogButtonsTest : public PlatformWindowFixture, public ::testing::WithParamInterface<ButtonsCase>
{
};

TEST_P(GenericDialogButtonsTest, ShowsAButtonForEachTextAndAnswersWithIt)
{
    const ButtonsCase &c = GetParam();
    const auto answer = request(m_platform->openGenericDialog(
        QStringLiteral("Question"), QString::fromLatin1(c.primary), QString::fromLatin1(c.secondary),
        QString::fromLatin1(c.close), QStringLiteral("content")));
    ASSERT_TRUE(waitForDialog(QStringLiteral("Question")));
    QStringList shown;
    // The fixed order of the names makes the list comparable with the expected one. For
    // "PrimaryAndClose" the empty secondary text leaves PrimaryButton and CloseButton.
    for (const char *name : {"PrimaryButton", "SecondaryButton", "CloseButton"}) {
        if (visibleItem(QString::fromLatin1(name)))
            shown.append(QString::fromLatin1(name));
    }
    EXPECT_EQ(shown, c.shown);
    // The shown buttons share one width and end at the dialog's right edge.
    QQuickItem *last = visibleItem(c.shown.constLast());
    ASSERT_NE(last, nullptr);
    // With a single button this compares it with itself.
    for (const QString &name : c.shown)
        EXPECT_DOUBLE_EQ(visibleItem(name)->width(), last->width()) << name.toStdString();
    // Equal widths alone would also hold if all were zero.
    EXPECT_GT(last->width(), 0);

    click(visibleItem(QString::fromLatin1(c.clicked)));
    ASSERT_TRUE(waitUntilDone(answer));
    EXPECT_EQ(answer->result, c.answer);
}

// The cases press each of the three buttons once. The close button answers None, as closing
// without a choice does, so a caller cannot tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Texts, GenericDialogButtonsTest,
    ::testing::Values(
        ButtonsCase{"PrimaryOnly", "Ok", "", "", {QStringLiteral("PrimaryButton")}, "PrimaryButton",
                    IDialogResult::Primary},
        ButtonsCase{"AllThreeSecondary", "Open", "Copy", "Cancel",
                    {QStringLiteral("PrimaryButton"), QStringLiteral("SecondaryButton"), QStringLiteral("CloseButton")},
                    "SecondaryButton", IDialogResult::Secondary},
        ButtonsCase{"PrimaryAndClose", "Remove", "", "Keep",
                    {QStringLiteral("PrimaryButton"), QStringLiteral("CloseButton")}, "CloseButton",
                    IDialogResult::None}),
    [](const ::testing::TestParamInfo<ButtonsCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace Tavrel::Testing
