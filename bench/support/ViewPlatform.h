#pragma once

#include "tests/Support/VirtualDisplay.h"

#include <QSize>
#include <QString>

class QQuickWindow;

namespace Tavrel::Bench {

// Where a view benchmark draws. As a user's desktop runs the program: on an X server (a virtual one of the run's
// own), through xcb, with the scene graph's own renderer (OpenGL, Mesa's llvmpipe here) on the render loop Qt
// picks for it. Offscreen with the software renderer when QT_QPA_PLATFORM asks for it or no virtual X server
// starts; a line says which. Made before the application object, kept until after it is gone.
class ViewPlatform
{
public:
    // `screen`: at least the largest window the benchmark shows, so that all of it is on screen.
    explicit ViewPlatform(QSize screen = QSize(1280, 800));

    [[nodiscard]] bool onVirtualDisplay() const { return m_onVirtualDisplay; }

    // One line on what draws the window's frames and on which thread, found from a frame it draws: the graphics
    // API (and the OpenGL renderer), the render loop, the thread frameSwapped comes on. Needs the window shown.
    static void reportRenderer(QQuickWindow *window);

private:
    Testing::VirtualDisplay m_display;
    bool m_onVirtualDisplay = false;
};

} // namespace Tavrel::Bench
