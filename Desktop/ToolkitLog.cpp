/*
 * Stands between Qt's logging and the handler that was there before: messages of "tavrel"
 * categories are passed on as they came, others become one line for the sink or are dropped when
 * that line is empty. Qt takes a plain function pointer, so the sink, the earlier handler and the
 * installed flag are kept in statics that install() and uninstall() change.
 */
#include "Desktop/ToolkitLog.h"

#include <QByteArrayView>
#include <QMessageLogContext>

#include <cstdio>
#include <utility>

namespace Tavrel::Ui::Desktop {

namespace {

QtMessageHandler g_previous = nullptr;
bool g_installed = false;

// Made on first use, so it is constructed however early install() is called.
ToolkitLog::Sink &sink()
{
    static ToolkitLog::Sink shared;
    return shared;
}

void writeToStandardError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!ToolkitLog::isToolkitCategory(context.category)) {
        if (g_previous)
            g_previous(type, context, message);
        else
            writeToStandardError(qFormatLogMessage(type, context, message));
        return;
    }
    const QString text = ToolkitLog::line(type, context.category, message);
    if (text.isEmpty())
        return;
    if (sink())
        sink()(text);
    else
        writeToStandardError(text);
}

} // namespace

void ToolkitLog::install(Sink lineSink)
{
    sink() = std::move(lineSink);
    // A later call only swaps the sink. Installing twice would return handle itself as the
    // previous handler, and a "tavrel" message would then recurse without end.
    if (g_installed)
        return;
    g_previous = qInstallMessageHandler(handle);
    g_installed = true;
}

void ToolkitLog::uninstall()
{
    if (!g_installed)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    g_installed = false;
    sink() = {};
}

bool ToolkitLog::isToolkitCategory(const char *category)
{
    const QByteArrayView name(category ? category : "default");
    // The dot counts: "tavrel.api" is ours, "tavrelx" is the toolkit's.
    return name != "tavrel" && !name.startsWith("tavrel.");
}

QString ToolkitLog::line(QtMsgType type, const char *category, const QString &message)
{
    const char *level = nullptr;
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return {};
    case QtWarningMsg:
        level = "Warning";
        break;
    case QtCriticalMsg:
        level = "Error";
        break;
    case QtFatalMsg:
        level = "Fatal";
        break;
    }
    // One arg() call with all three texts, so a "%1" inside the message is not replaced in turn.
    return QStringLiteral("%1 [%2]: %3")
        .arg(QLatin1StringView(level), QLatin1StringView(category ? category : "default"), message);
}

} // namespace Tavrel::Ui::Desktop
