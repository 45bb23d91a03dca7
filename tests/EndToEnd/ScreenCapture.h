#pragma once

#include <QString>

namespace Tavrel::Testing {

// Pictures of the whole X display, taken with ImageMagick's `import` as a user would see the screen.
class ScreenCapture
{
public:
    ScreenCapture() = delete;

    // Saves the root window to `path`; false when `import` is missing or fails.
    static bool saveRootWindow(const QString &path);
    // True when the picture has more than two clearly different colours (a drawn page, not an empty window).
    [[nodiscard]] static bool looksDrawn(const QString &path);
};

} // namespace Tavrel::Testing
