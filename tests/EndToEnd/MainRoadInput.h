#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>

namespace Tavrel::Testing {

// The user's keyboard and mouse on the X display, through xdotool: real input events (XTEST) into the window
// of one process, as a person at the machine would give them.
class MainRoadInput
{
public:
    explicit MainRoadInput(qint64 processId);

    // Whether xdotool is installed.
    [[nodiscard]] static bool available();

    // Waits until the process shows a window and gives it the input focus; false after the time-out.
    bool focusWindow(std::chrono::milliseconds timeout);
    // The window's place on the screen (empty before focusWindow()).
    [[nodiscard]] QRect geometry() const { return m_geometry; }

    // Keys by their X names, one after the other ("Right", "ctrl+f", "Escape").
    bool keys(const QStringList &names);
    bool key(const QString &name) { return keys({name}); }
    // Text as typed on a keyboard.
    bool type(const QString &text);
    // A left click at a point of the window.
    bool click(QPoint inWindow);
    // The pointer moved to a point of the window, with no click.
    bool hover(QPoint inWindow);

    // What the last failed call printed.
    [[nodiscard]] QString failure() const { return m_failure; }

private:
    bool run(const QStringList &arguments, QString *output = nullptr);

    qint64 m_processId;
    QString m_window;
    QRect m_geometry;
    QString m_failure;
};

} // namespace Tavrel::Testing
