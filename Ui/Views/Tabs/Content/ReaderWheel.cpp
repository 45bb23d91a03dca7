/*
 * Sorts a wheel step into zoom, page turn or nothing, working only on the values passed in. wheel
 * checks for zoom before anything else, so a zoom step never turns a page, and zoomed works out
 * the new percentage.
 */
#include "Ui/Views/Tabs/Content/ReaderWheel.h"

#include "Ui/Views/Tabs/Content/ReaderFit.h"

#include <algorithm>
#include <cmath>

namespace Tavrel::Ui::Views::Tabs::Content {

int ReaderWheel::zoomed(int zoomValue, double delta, bool vertical)
{
    // Truncation goes toward zero, so a delta of 120 adds 12, 15 adds 1 and -5 changes nothing.
    const double next = double(zoomValue) + std::trunc(delta * 0.1);
    // The clamp runs on doubles, so a huge delta is cut to the range before it is converted to
    // int.
    return int(std::clamp(next, double(ReaderFit::minimumZoom(vertical)), double(ReaderFit::maximumZoom)));
}

ReaderWheel::Result ReaderWheel::wheel(const Input &input)
{
    Result result;
    if (input.changingPage || !input.mouse)
        return result;
    // The keypad flag says where a key sits, not that one is held.
    const Qt::KeyboardModifiers modifiers = input.modifiers & ~Qt::KeypadModifier;
    // Control must be the only modifier here, whereas the right button zooms with any modifiers.
    if (modifiers == Qt::ControlModifier || (input.buttons & Qt::RightButton)) {
        result.action = Action::Zoom;
        result.handled = true;
        result.zoomValue = zoomed(input.zoomValue, input.delta, input.vertical);
        return result;
    }
    if (modifiers != Qt::NoModifier)
        return result;
    const ReaderScroll &s = input.scroll;
    // Rounding the offset up absorbs fractions: extent 2000, viewport 800 and offset 1199.2 count
    // as the bottom.
    if (input.scrollToChangePage && input.delta < 0 && s.extent - s.viewport <= std::ceil(s.offset)) {
        result.action = Action::NextPage;
        result.handled = true;
    } else if (input.scrollToChangePage && input.delta > 0 && std::floor(s.offset) <= 0) {
        result.action = Action::PrevPage;
        result.handled = true;
    }
    return result;
}

} // namespace Tavrel::Ui::Views::Tabs::Content
