#pragma once

#include "Ui/Views/Tabs/Content/ReaderScroll.h"

#include <Qt>

namespace Tavrel::Ui::Views::Tabs::Content {

// What a wheel step on the reader does: zoom (Control, or with the right button down), a page turn past the top
// or bottom of a spread when the user asked for it, or plain scrolling left to the scroller.
class ReaderWheel
{
public:
    enum class Action { None, Zoom, NextPage, PrevPage };

    struct Input
    {
        // The wheel's vertical delta, 120 per notch, positive away from the user.
        double delta = 0;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        bool mouse = true;
        bool changingPage = false;
        bool vertical = false;
        int zoomValue = 100;
        bool scrollToChangePage = false;
        ReaderScroll scroll;
    };

    struct Result
    {
        Action action = Action::None;
        bool handled = false;
        // The new zoom percent for Action::Zoom.
        int zoomValue = 0;
        [[nodiscard]] bool operator==(const Result &) const = default;
    };

    [[nodiscard]] static Result wheel(const Input &input);
    // One step of the zoom percent: 12 points a notch, within the reader's range.
    [[nodiscard]] static int zoomed(int zoomValue, double delta, bool vertical);
};

} // namespace Tavrel::Ui::Views::Tabs::Content
