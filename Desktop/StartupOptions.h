#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace Tavrel::Ui::Desktop {

// What the program asks of the toolkit before its application object exists: the windowing back end, the X11
// window class, the session bus or none and, once the application object is there, the renderer. The choices are
// made from the environment (and the runtime folder it names), so they can be tried with a made-up one; what the
// user or the desktop set explicitly always wins.
class StartupOptions
{
public:
    enum class Renderer { Default, Software };

    // The platform list for QT_QPA_PLATFORM ("wayland;xcb": Wayland, else X11), or empty to leave Qt's own
    // detection alone.
    QByteArray platform;
    // The X11 instance name for RESOURCE_NAME (Qt puts it first in WM_CLASS), or empty to leave it.
    QByteArray resourceName;
    // "disabled:" for DBUS_SESSION_BUS_ADDRESS where the desktop names no session bus, or empty to leave it. Left
    // to find one, the bus library would start a bus of its own: it forks the program (its whole memory map
    // copied while the GL driver loads) to run dbus-launch, for a bus that outlives the program and that nobody
    // asked for. The toolkit keeps the failed connection, so the portal and the accessibility bridge do not ask
    // again once the variable is gone.
    QByteArray sessionBusAddress;

    // Wayland with a fallback when a Wayland display is announced and nobody chose a platform; the application
    // id as the X11 instance name unless one is set; no session bus unless one is named, by its address or by
    // the bus socket in the runtime folder (where the user's service manager puts it).
    [[nodiscard]] static StartupOptions choose(const QProcessEnvironment &environment, const QByteArray &appId);

    // Software drawing when nobody chose a Qt Quick back end or graphics API and `openGlWorks` says that no
    // OpenGL context can be made; the probe is not run when the choice is not ours.
    [[nodiscard]] static Renderer chooseRenderer(const QProcessEnvironment &environment,
                                                 const std::function<bool()> &openGlWorks);
    // Whether this machine can make an OpenGL context current; needs the application object.
    [[nodiscard]] static bool openGlWorks();

    // The warning to log when Wayland was asked for and the toolkit came up on `platformName` instead; empty
    // when there is nothing to say.
    [[nodiscard]] QString fallbackWarning(const QString &platformName) const;

    // Puts the choices into this process's environment, where the toolkit reads them.
    void apply() const;
    // Takes them out again once the toolkit has read them (the window exists), so that programs started from
    // here (the browser, the file manager) do not inherit our platform list, window class or bus address.
    void forget() const;
};

} // namespace Tavrel::Ui::Desktop
