/*
 * Maps a horizontal position and a button to reader actions, with no state of its own. released
 * asks edgeAction for the page turn and then, for a mouse, adds the action of its middle or side
 * buttons; togglesFullScreen uses the same sixths.
 */
#include "Ui/Views/Tabs/Content/ReaderTapZones.h"

namespace Tavrel::Ui::Views::Tabs::Content {

ReaderTapZones::Action ReaderTapZones::edgeAction(double x, double w)
{
    const double e = w / 6;
    if (x < e)
        return Action::PrevPage;
    if (x > w - e)
        return Action::NextPage;
    return Action::None;
}

ReaderTapZones::Result ReaderTapZones::released(double x, double w, Qt::MouseButton button, bool mouse, bool showMap)
{
    Result result;
    const double e = w / 6;
    // This test includes the boundaries but edgeAction does not: with w 600, x 100 passes here,
    // gets None and stays unhandled, while x 99 turns back.
    if ((x <= e || x >= w - e) && (button == Qt::LeftButton || button == Qt::RightButton)) {
        result.edge = edgeAction(x, w);
        result.handled = result.edge != Action::None;
    }
    if (!mouse)
        return result;
    if (button == Qt::MiddleButton && showMap) {
        result.button = Action::OpenOverlay;
        result.handled = true;
    } else if (button == Qt::BackButton) {
        result.button = Action::FocusPrevPage;
        result.handled = true;
    } else if (button == Qt::ForwardButton) {
        result.button = Action::FocusNextPage;
        result.handled = true;
    }
    return result;
}

bool ReaderTapZones::togglesFullScreen(double x, double w)
{
    const double e = w / 6;
    return x > e && x < w - e;
}

} // namespace Tavrel::Ui::Views::Tabs::Content
