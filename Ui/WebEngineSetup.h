#pragma once

namespace Tavrel::Ui {

// The browser engine that shows the server's own web pages must be set up before the application object.
class WebEngineSetup
{
public:
    // Before the QGuiApplication: for a program running as root (where the engine's sandbox cannot start), the
    // sandbox switched off. The engine loads later, with the first web page, and needs the shared GL context made
    // by then.
    static void prepare();
    // Whether prepare() ran in this process; without it no web window opens.
    [[nodiscard]] static bool prepared();
};

} // namespace Tavrel::Ui
