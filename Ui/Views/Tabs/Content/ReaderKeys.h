#pragma once

#include "Ui/Views/Tabs/Content/ReaderScroll.h"

#include <Qt>

namespace Tavrel::Ui::Views::Tabs::Content {

// What a key does in the open reader: close, turn, scroll, or switch archives. Control and Alt take the keys
// away from the reader (they belong to shortcuts); Shift does not.
class ReaderKeys
{
public:
    enum class Action { None, Close, NextPage, PrevPage, NextPageScrolled, PrevPageScrolled, Scroll, PrevArchive, NextArchive };

    struct Input
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool showReader = false;
        bool changingPage = false;
        bool scrollToChangePage = false;
        int keyboardScroll = 200;
        ReaderScroll scroll;
    };

    struct Result
    {
        Action action = Action::None;
        // Taken from the scroller's other handlers; the reader also takes the focus first then.
        bool handled = false;
        // The new vertical offset for Action::Scroll (the scroller limits it to its range).
        double offset = 0;
        [[nodiscard]] bool operator==(const Result &) const = default;
    };

    [[nodiscard]] static Result keyDown(const Input &input);
    // A key release is taken for the same keys the reader acts on, while it is shown.
    [[nodiscard]] static bool keyUpHandled(int key, bool showReader);
    [[nodiscard]] static bool isReaderKey(int key);
};

} // namespace Tavrel::Ui::Views::Tabs::Content
