#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

namespace Tavrel::Ui::Desktop {

// The toolkit's own log messages ("qt.*", "default", "qml", "js": every category that is not ours) go to the
// trace output from level Warning up, each line marked with its level and category; the rest of the toolkit's
// chatter is dropped. Our own categories ("tavrel.*") keep their logging rules and the handler that was there.
class ToolkitLog
{
public:
    using Sink = std::function<void(const QString &line)>;

    ToolkitLog() = delete;

    // Installs the handler in front of the one in place; lines go to `sink` (standard error when none is
    // given).
    static void install(Sink sink = {});
    // Puts the handler back that was in place before install().
    static void uninstall();

    [[nodiscard]] static bool isToolkitCategory(const char *category);
    // The trace line of a toolkit message ("Warning [qt.qpa.xcb]: ..."), empty below Warning.
    [[nodiscard]] static QString line(QtMsgType type, const char *category, const QString &message);
};

} // namespace Tavrel::Ui::Desktop
