/*
 * Checks the dialog that shows Markdown, on three levels. The rendering tests run renderMarkdown
 * on a bare QTextDocument and search its fragments for formats that raw HTML or images would have
 * left; link filtering and button texts are checked on the class alone. The window tests then open
 * the dialog through the platform, read the document out of the shown viewer with the same
 * helpers, and check which links are launched and what closing answers.
 */
#include "Shared/Models/Enums.h"
#include "Ui/Views/Dialogs/MarkdownDialog.h"
#include "tests/Ui/Platform/PlatformWindowFixture.h"

#include <QFont>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariantList>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Dialog;
using Shared::Models::IDialogResult;
using Ui::Views::Dialogs::MarkdownDialog;

// Every fragment of the document with its format, to look for what markup would have left behind.
struct Piece
{
    QString text;
    QTextCharFormat format;
};

// A fragment is a run of text with one format, so "a **b** c" gives three pieces. Walking the
// blocks in order also reaches the text in lists and table cells.
QList<Piece> pieces(const QTextDocument &document)
{
    QList<Piece> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            found.append({it.fragment().text(), it.fragment().charFormat()});
    }
    return found;
}

bool hasImage(const QTextDocument &document)
{
    for (const Piece &piece : pieces(document)) {
        // An image sits in the text as a single placeholder character, so only its format gives it
        // away.
        if (piece.format.isImageFormat())
            return true;
    }
    return false;
}

// The text must lie within one fragment; if its format changes midway it is not found. False can
// also mean that the text is missing, so a check for "not bold" needs another that the text is
// there.
bool isBold(const QTextDocument &document, const QString &text)
{
    for (const Piece &piece : pieces(document)) {
        if (piece.text.contains(text) && piece.format.fontWeight() >= QFont::Bold)
            return true;
    }
    return false;
}

// Release notes come from outside: HTML in them must stay text or go, never become markup.
TEST(MarkdownRenderingTest, KeepsRawHtmlAsTextAndLeavesImagesOut)
{
    struct Case
    {
        const char *markdown;
        // Only has to be contained in the plain text, so it may be part of the result.
        const char *shownText;
        // Text that must not be bold, or null to skip that check.
        const char *notBold;
    };
    // HTML is expected to stay readable with its tags. An image gives way to its alternative text,
    // and one without any leaves nothing, so that only " and text" remains.
    const Case cases[] = {
        {"<script>alert(1)</script>", "<script>alert(1)</script>", nullptr},
        {"before <img src=x onerror=alert(1)> after", "<img src=x onerror=alert(1)>", nullptr},
        {"a <b>raw</b> tag", "<b>raw</b>", "raw"},
        {"<iframe src=\"https://example.org\"></iframe>", "<iframe src=\"https://example.org\"></iframe>", nullptr},
        {"![a tracking pixel](https://tracker.example/p.png)", "a tracking pixel", nullptr},
        {"![](https://tracker.example/p.png) and text", " and text", nullptr},
    };
    for (const Case &c : cases) {
        QTextDocument document;
        MarkdownDialog::renderMarkdown(document, QString::fromUtf8(c.markdown));
        const QString plain = document.toPlainText();
        EXPECT_TRUE(plain.contains(QString::fromUtf8(c.shownText))) << c.markdown << " gave " << plain.toStdString();
        EXPECT_FALSE(hasImage(document)) << c.markdown;
        // toHtml escapes the characters of the text, so a tag found here is real markup and not
        // the shown words.
        const QString html = document.toHtml();
        for (const char *tag : {"<script", "<img", "<iframe", "<b>"}) {
            EXPECT_FALSE(html.contains(QLatin1StringView(tag))) << c.markdown << " made " << tag;
        }
        // Qt writes bold as a style and not as a b tag, so the search above would miss it; the
        // fragment's font weight tells.
        if (c.notBold) {
            EXPECT_FALSE(isBold(document, QString::fromLatin1(c.notBold))) << c.markdown;
        }
    }
}

// The counterpart to the test above: leaving HTML out must not cost the Markdown its own
// formatting.
TEST(MarkdownRenderingTest, RendersTheMarkdownItself)
{
    QTextDocument document;
    MarkdownDialog::renderMarkdown(document, QStringLiteral("# Nightly\n\n- **Faster** thumbnails\n- [Notes](https://example.org/notes)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"));
    EXPECT_TRUE(isBold(document, QStringLiteral("Faster")));
    // The asterisks must have been used up as markup, not shown beside the bold text.
    EXPECT_FALSE(document.toPlainText().contains(QLatin1StringView("**")));
    bool linked = false;
    // The target is read from the format, because the plain text holds only the word "Notes".
    for (const Piece &piece : pieces(document))
        linked = linked || (piece.format.isAnchor() && piece.format.anchorHref() == QLatin1StringView("https://example.org/notes"));
    EXPECT_TRUE(linked);
    EXPECT_TRUE(document.toPlainText().contains(QLatin1StringView("Nightly")));

    // Empty input must give an empty document.
    QTextDocument empty;
    MarkdownDialog::renderMarkdown(empty, QString());
    EXPECT_TRUE(empty.toPlainText().isEmpty());
}

TEST(MarkdownRenderingTest, OpensOnlyWebLinks)
{
    struct Case
    {
        const char *link;
        bool openable;
    };
    const Case cases[] = {
        {"https://example.org/notes", true},
        {"HTTP://example.org/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"notes.html", false},
        {"mailto:someone@example.org", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MarkdownDialog::isOpenableLink(QUrl(QString::fromLatin1(c.link))), c.openable) << c.link;
    }
}

TEST(MarkdownDialogTest, HasOnlyTheLiteralOkButton)
{
    const MarkdownDialog dialog(QStringLiteral("What's new"), QStringLiteral("*notes*"));
    EXPECT_EQ(dialog.title(), QStringLiteral("What's new"));
    EXPECT_EQ(dialog.text(), QStringLiteral("*notes*"));
    EXPECT_EQ(dialog.primaryButtonText(), QStringLiteral("Ok"));
    EXPECT_TRUE(dialog.secondaryButtonText().isEmpty());
    EXPECT_TRUE(dialog.closeButtonText().isEmpty());
    // A dialog made without arguments has an empty text.
    EXPECT_TRUE(MarkdownDialog().text().isEmpty());
}

class MarkdownDialogWindowTest : public PlatformWindowFixture
{
protected:
    // Null when no viewer is visible or it has no document, so callers check before use. The
    // document belongs to the viewer and is only valid while the dialog is shown.
    [[nodiscard]] QTextDocument *shownDocument() const
    {
        QQuickItem *viewer = visibleItem(QStringLiteral("MarkdownViewer"));
        auto *document = viewer ? viewer->property("textDocument").value<QQuickTextDocument *>() : nullptr;
        return document ? document->textDocument() : nullptr;
    }
};

TEST_F(MarkdownDialogWindowTest, ShowsTheRenderedTextAndOpensOnlyWebLinks)
{
    // The arguments are the title and then the Markdown text.
    const auto answer = request(m_platform->openDialog(
        Dialog::Markdown, QVariantList{QStringLiteral("What's new"),
                                       QStringLiteral("**Fixed** a <b>raw</b> thing. [Notes](https://example.org/n) "
                                                      "[Bad](javascript:alert(1))")}));
    ASSERT_TRUE(waitForDialog(QStringLiteral("What's new")));
    QTextDocument *document = shownDocument();
    ASSERT_NE(document, nullptr);
    // The tags around "raw" are shown as text, while "Fixed" has lost its asterisks and is bold.
    EXPECT_TRUE(document->toPlainText().contains(QLatin1StringView("a <b>raw</b> thing")));
    EXPECT_TRUE(isBold(*document, QStringLiteral("Fixed")));
    EXPECT_FALSE(isBold(*document, QStringLiteral("raw")));
    EXPECT_EQ(visibleItem(QStringLiteral("PrimaryButton"))->property("text").toString(), QStringLiteral("Ok"));
    EXPECT_EQ(visibleItem(QStringLiteral("SecondaryButton")), nullptr);
    EXPECT_EQ(visibleItem(QStringLiteral("CloseButton")), nullptr);

    QQuickItem *viewer = visibleItem(QStringLiteral("MarkdownViewer"));
    // The signal is emitted directly, so the test does not need to know where a link lies on
    // screen. The script link goes first: once the web link has been launched, a list with that
    // single entry shows that the earlier one was dropped.
    QMetaObject::invokeMethod(viewer, "linkActivated", Q_ARG(QString, QStringLiteral("javascript:alert(1)")));
    QMetaObject::invokeMethod(viewer, "linkActivated", Q_ARG(QString, QStringLiteral("https://example.org/n")));
    // Waits, because the launch need not have happened when the signal returns.
    EXPECT_TRUE(MainWindowHarness::waitFor([&] { return !m_launched.isEmpty(); }));
    EXPECT_EQ(m_launched, QList<QUrl>{QUrl(QStringLiteral("https://example.org/n"))});
    EXPECT_FALSE(answer->done) << "a link leaves the dialog open";

    click(visibleItem(QStringLiteral("PrimaryButton")));
    ASSERT_TRUE(waitUntilDone(answer));
    EXPECT_EQ(answer->result, IDialogResult::Primary);
}

// An empty text must still give a dialog that can be read and closed, with its document present
// but without content.
TEST_F(MarkdownDialogWindowTest, AnEmptyTextShowsAnEmptyViewerAndOk)
{
    const auto answer =
        request(m_platform->openDialog(Dialog::Markdown, QVariantList{QStringLiteral("Licence"), QString()}));
    ASSERT_TRUE(waitForDialog(QStringLiteral("Licence")));
    QTextDocument *document = shownDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->toPlainText().isEmpty());
    QQuickItem *ok = visibleItem(QStringLiteral("PrimaryButton"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->property("text").toString(), QStringLiteral("Ok"));

    // Escape is no answer.
    QTest::keyClick(m_harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntilDone(answer));
    EXPECT_EQ(answer->result, IDialogResult::None);
}

} // namespace
} // namespace Tavrel::Testing
