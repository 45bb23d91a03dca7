#pragma once

#include <Qt>

namespace Tavrel::Ui::Views::Tabs::Content {

// What a click or tap on the reader does, by where it lands across the reader's width: the outer sixths turn the
// page back (left) or forward (right), the middle toggles full screen on a double tap; the mouse's middle and side
// buttons have their own actions.
class ReaderTapZones
{
public:
    enum class Action { None, PrevPage, NextPage, OpenOverlay, FocusPrevPage, FocusNextPage };

    struct Result
    {
        Action edge = Action::None;
        // The button's own action after the edge action (middle, back and forward buttons of a mouse).
        Action button = Action::None;
        bool handled = false;
        [[nodiscard]] bool operator==(const Result &) const = default;
    };

    // A release at x of a reader w wide. `mouse` is false for touch and pen.
    [[nodiscard]] static Result released(double x, double w, Qt::MouseButton button, bool mouse, bool showMap);
    // The edge action alone: back left of w/6, forward right of w − w/6, nothing exactly on a boundary or between.
    [[nodiscard]] static Action edgeAction(double x, double w);
    // A double tap strictly inside the middle two thirds toggles full screen.
    [[nodiscard]] static bool togglesFullScreen(double x, double w);
};

} // namespace Tavrel::Ui::Views::Tabs::Content
