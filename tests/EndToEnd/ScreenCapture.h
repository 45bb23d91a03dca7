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
};

} // namespace Tavrel::Testing
