/*
 * Walks the direct children of each screen's root window, picks the viewable ones whose
 * _NET_WM_PID matches the process, and sends each a WM_DELETE_WINDOW client message. The result
 * counts messages queued, not windows that have closed, so a caller has to wait for the program's
 * exit itself. Built without TAVREL_E2E_XCB, the same two methods report that nothing can be done.
 */
#include "tests/EndToEnd/X11WindowCloser.h"

#ifdef TAVREL_E2E_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace Tavrel::Testing {

#ifdef TAVREL_E2E_XCB

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free instead of delete.
template<typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool ownedAndShown(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom, qint64 processId)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    // A null reply means the request failed, for example because the window vanished after the
    // tree was read; such a window is skipped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    // One 32-bit item was requested, so a set property gives 4 bytes; an absent one, or one that
    // is not a CARDINAL, gives 0.
    if (!property || xcb_get_property_value_length(property.get()) != 4)
        return false;
    const auto pid = *static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
    return qint64(pid) == processId;
}

} // namespace

bool X11WindowCloser::available()
{
    return true;
}

int X11WindowCloser::closeWindowsOf(qint64 processId)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even on failure, and it still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return 0;
    }
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(connection, "WM_DELETE_WINDOW");
    int asked = 0;
    for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen)) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, screen.data->root), nullptr), &std::free);
        if (!tree)
            continue;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (!ownedAndShown(connection, children[i], pidAtom, processId))
                continue;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = children[i];
            message.type = protocols;
            message.data.data32[0] = deleteWindow;
            message.data.data32[1] = XCB_CURRENT_TIME;
            // With an empty event mask the server delivers the event to the client that created
            // the window.
            xcb_send_event(connection, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
            ++asked;
        }
    }
    // Sent events wait in xcb's output buffer; disconnecting without this flush could drop them.
    xcb_flush(connection);
    xcb_disconnect(connection);
    return asked;
}

#else

bool X11WindowCloser::available()
{
    return false;
}

int X11WindowCloser::closeWindowsOf(qint64)
{
    return 0;
}

#endif

} // namespace Tavrel::Testing
