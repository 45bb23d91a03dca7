/*
 * Decides what a key press or release means for the reader from its arguments alone, keeping no
 * state between calls. keyDown first turns away presses while the reader is hidden or a page is
 * changing, then those with Control or Alt, and only then picks an action by key. isReaderKey sets
 * the handled flag there and also backs keyUpHandled, so both sides of a keystroke go by one key
 * list.
 */
#include "Ui/Views/Tabs/Content/ReaderKeys.h"

#include <cmath>

namespace Tavrel::Ui::Views::Tabs::Content {

bool ReaderKeys::isReaderKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_A:
    case Qt::Key_D:
    case Qt::Key_S:
    case Qt::Key_W:
        return true;
    default:
        return false;
    }
}

bool ReaderKeys::keyUpHandled(int key, bool showReader)
{
    return showReader && isReaderKey(key);
}

ReaderKeys::Result ReaderKeys::keyDown(const Input &input)
{
    Result result;
    if (!input.showReader || input.changingPage)
        return result;
    if (input.modifiers & (Qt::ControlModifier | Qt::AltModifier))
        return result;
    result.handled = isReaderKey(input.key);
    const ReaderScroll &s = input.scroll;
    switch (input.key) {
    case Qt::Key_Escape:
        result.action = Action::Close;
        break;
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_S:
        // Fewer than 5 units left below the view count as the bottom: extent 2000, viewport 800
        // and offset 1196 leave 4 and turn the page, while offset 1195 leaves 5 and scrolls. A
        // spread shorter than the viewport gives a negative rest, so it turns at once.
        if (s.extent - s.viewport - s.offset < 5 && input.scrollToChangePage) {
            result.action = Action::NextPageScrolled;
        } else {
            result.action = Action::Scroll;
            result.offset = s.offset + input.keyboardScroll;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_W:
        // Rounding down makes a fractional offset such as 0.6 count as the top; from 1 upwards the
        // key still scrolls.
        if (std::floor(s.offset) <= 0 && input.scrollToChangePage) {
            result.action = Action::PrevPageScrolled;
        } else {
            result.action = Action::Scroll;
            result.offset = s.offset - input.keyboardScroll;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_A:
        result.action = Action::PrevPage;
        break;
    case Qt::Key_Right:
    case Qt::Key_D:
        result.action = Action::NextPage;
        break;
    // Comma and Period are not in isReaderKey, so their result carries an action with handled left
    // false.
    case Qt::Key_Comma:
        result.action = Action::PrevArchive;
        break;
    case Qt::Key_Period:
        result.action = Action::NextArchive;
        break;
    default:
        break;
    }
    return result;
}

} // namespace Tavrel::Ui::Views::Tabs::Content
