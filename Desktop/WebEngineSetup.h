#pragma once

namespace Tavrel::Ui::Desktop {

// The browser engine that shows the server's own web pages must be set up before the application object.
class WebEngineSetup
{
public:
    // Before the QGuiApplication: shares the OpenGL contexts the engine draws with, and, for a program running
    // as root (where the engine's sandbox cannot start), switches the sandbox off.
    static void prepare();
};

} // namespace Tavrel::Ui::Desktop
