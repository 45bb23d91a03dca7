#pragma once

#include "tests/Support/VirtualDisplay.h"

#include <QSize>

class QQuickWindow;

namespace Tavrel::Bench {

// Where a view benchmark draws. By default offscreen with the software renderer, which draws only what changed,
// as the bars were set on: on a machine with no graphics card it is also the fastest of the two. With
// QT_QPA_PLATFORM=xcb and no DISPLAY, on a virtual X server of the run's own through xcb, with the scene graph's
// OpenGL renderer (Mesa's llvmpipe here, which draws every frame whole) on the render loop Qt picks, as a
// user's desktop runs the program; offscreen again when no virtual X server starts. A line says which. Made
// before the application object, kept until after it is gone.
class ViewPlatform
{
public:
    // `screen`: at least the largest window the benchmark shows, so that all of it is on screen.
    explicit ViewPlatform(QSize screen = QSize(1280, 800));

    // One line on what draws the window's frames and on which thread, found from a frame it draws: the graphics
    // API (and the OpenGL renderer), the render loop, the thread frameSwapped comes on. Needs the window shown.
    static void reportRenderer(QQuickWindow *window);

private:
    Testing::VirtualDisplay m_display;
};

} // namespace Tavrel::Bench
