#pragma once

#include "tools/FakeServer/FakeRouteContext.h"

namespace Tavrel::Tools {

// The server's own web pages that a client shows in its browser window: /upload, /batch, /config,
// /config/plugins, /logs and /login (the home page "/" is the server's web root). Each is a small page with a
// paragraph of class "ip" (the server's address, which a client hides) and links to the other pages, to the
// home page, to a page no client lets through (/stats), and off the server: the same path on another host
// ("localhost") and on the next port, and one into a new window. "POST /login" signs in: it sets the session
// cookie and goes back to the page named by its "redirect" field; every page says whether the request carried
// that cookie.
class WebPageRoutes
{
public:
    static void install(FakeRouteContext &context);

    // The session cookie's name and the value a sign-in sets.
    static constexpr const char *cookieName = "lrr_session";
    static constexpr const char *cookieValue = "fake-session";
};

} // namespace Tavrel::Tools
