/*
 * Checks how toolkit messages become trace lines, which categories count as the toolkit's, and
 * where messages go while ToolkitLog is installed. The first two tests call its static functions
 * directly. The last one stacks two handlers for the whole process, its own below and ToolkitLog's
 * above, and takes them off in reverse order.
 */
#include "Desktop/ToolkitLog.h"

#include <QLoggingCategory>
#include <QStringList>
#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using Ui::Desktop::ToolkitLog;

Q_LOGGING_CATEGORY(lcToolkitLike, "qt.test.toolkit")
Q_LOGGING_CATEGORY(lcOurs, "tavrel.test")

QStringList g_passedOn;

// A Qt message handler is a plain function and cannot capture, so it writes to a global list.
void keepPassedOn(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    g_passedOn << QStringLiteral("%1: %2").arg(QLatin1StringView(context.category), message);
}

TEST(ToolkitLogTest, LinesCarryLevelAndCategoryFromWarningUp)
{
    struct Case
    {
        QtMsgType type;
        const char *category;
        QString line;
    };
    // An empty line means that the message is not traced, as for info and debug. A missing
    // category is written as "default".
    const Case cases[] = {
        {QtWarningMsg, "qt.qpa.xcb", QStringLiteral("Warning [qt.qpa.xcb]: no screen")},
        {QtCriticalMsg, "qml", QStringLiteral("Error [qml]: no screen")},
        {QtFatalMsg, "default", QStringLiteral("Fatal [default]: no screen")},
        {QtWarningMsg, nullptr, QStringLiteral("Warning [default]: no screen")},
        {QtInfoMsg, "qt.qpa.xcb", QString()},
        {QtDebugMsg, "js", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category ? c.category : "(none)");
        EXPECT_EQ(ToolkitLog::line(c.type, c.category, QStringLiteral("no screen")), c.line);
    }
}

// "tavrelish" shows that a shared beginning is not enough: the name has to be "tavrel" itself or
// go on with a dot.
TEST(ToolkitLogTest, EveryCategoryButOursIsTheToolkits)
{
    for (const char *category : {"qt.quick.dirty", "default", "qml", "js", "qcoro", "tavrelish"})
        EXPECT_TRUE(ToolkitLog::isToolkitCategory(category)) << category;
    for (const char *category : {"tavrel", "tavrel.app", "tavrel.pages"})
        EXPECT_FALSE(ToolkitLog::isToolkitCategory(category)) << category;
}

TEST(ToolkitLogTest, ToolkitMessagesGoToTheTraceAndOursToTheHandlerBefore)
{
    g_passedOn.clear();
    // Installed first, so that ToolkitLog finds it as the handler to pass messages on to.
    const QtMessageHandler before = qInstallMessageHandler(keepPassedOn);
    QStringList trace;
    ToolkitLog::install([&](const QString &line) { trace << line; });
    // Debug output is switched on for both categories, so "chatter" reaches the handler and is
    // dropped there, not by Qt's filter.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.test.toolkit.debug=true\ntavrel.test.debug=true"));

    qCWarning(lcToolkitLike) << "cannot load plugin";
    qCDebug(lcToolkitLike) << "chatter";
    qCDebug(lcOurs) << "our own";
    qCWarning(lcOurs) << "our warning";

    ToolkitLog::uninstall();
    // With ToolkitLog gone, even a toolkit message reaches the earlier handler.
    qCWarning(lcToolkitLike) << "after";
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(before);

    EXPECT_EQ(trace, QStringList{QStringLiteral("Warning [qt.test.toolkit]: cannot load plugin")});
    EXPECT_EQ(g_passedOn, (QStringList{QStringLiteral("tavrel.test: our own"), QStringLiteral("tavrel.test: our warning"),
                                       QStringLiteral("qt.test.toolkit: after")}));
}

} // namespace
} // namespace Tavrel::Testing
