#pragma once

namespace Tavrel::Ui::Desktop {

class StartupOptions;

// The process entry: fills the service container, sets up the toolkit and runs the main window until the user
// quits.
class Program
{
public:
    Program() = delete;

    // The command-line arguments go to the toolkit as they are; the program itself reads none of them.
    static int main(int argc, char **argv);

    // The toolkit's set-up that must come before the application object: the windowing back end (Wayland,
    // else X11), the window class and where the toolkit's warnings go.
    static StartupOptions buildApp();

    // The reverse-domain application id: the Wayland app id and the X11 window's instance name.
    [[nodiscard]] static const char *applicationId();

private:
    // The desktop lifetime: the application object, the renderer, the main window and the event loop until the
    // window is closed; its result is the exit code.
    static int runLifetime(int argc, char **argv, const StartupOptions &options);
};

} // namespace Tavrel::Ui::Desktop
