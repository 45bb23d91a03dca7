#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <thread>
#include <vector>

class QPluginLoader;
struct _XDisplay;

namespace Tavrel::Ui::Desktop {

// The libraries the start-up loads, opened in one go on a thread of their own before the application object is
// made. The dynamic loader lets one library load at a time, and the GL driver alone holds it for some 40 ms:
// loaded by the shared GL context's thread once the application object existed, and waited for before the
// window was made, it was the longest path of the start-up, with the QML engine's plug-ins queued behind it.
// Opened here, first the toolkit's plug-ins for the display, which the application object needs at once, then
// the QML modules' plug-ins, which the main window's compile needs next, then the driver: the toolkit finds them
// all open.
//
// Only on X11 (where the driver is found through a connection of our own); elsewhere nothing is opened.
class StartupLibraries
{
public:
    // Before the application object; starts the thread where the toolkit will come up on X11.
    explicit StartupLibraries(const QProcessEnvironment &environment);
    // Waits for the thread and closes the connection; the libraries stay loaded, as the toolkit's own do.
    ~StartupLibraries();

    StartupLibraries(const StartupLibraries &) = delete;
    StartupLibraries &operator=(const StartupLibraries &) = delete;

    // Once the toolkit has made its own GL context: closes the display connection that found the driver (the
    // toolkit's context holds the driver from then on).
    void release();

    // Whether the toolkit comes up on X11 in this environment: asked for first, or left to Qt's default with an
    // X display and no Wayland one.
    [[nodiscard]] static bool onX11(const QProcessEnvironment &environment);

    // The modules the program's QML imports whose plug-ins the toolkit loads as files.
    [[nodiscard]] static QStringList qmlModules();

    // The plug-in files that the qmldir files of these modules, under this import folder, name: one per plug-in
    // line, in their order; a module without a qmldir there names none.
    [[nodiscard]] static QStringList qmlPluginFiles(const QString &importFolder, const QStringList &modules);

private:
    void open();

    std::vector<std::unique_ptr<QPluginLoader>> m_plugins;
    _XDisplay *m_display = nullptr;
    std::thread m_opening;
};

} // namespace Tavrel::Ui::Desktop
