#pragma once

#include <QString>

#include <curl/curl.h>

namespace Tavrel::Shared::Http {

// libcurl, opened at run time by its soname instead of linked. Linked, it and the two dozen libraries it needs
// (TLS, Kerberos, LDAP, SSH and more) were loaded before main and sat in the program's global scope, which the
// dynamic loader searches, library by library, for every symbol of every library opened later: the GL driver's
// above all, whose load a start waits for. Opened here, they are loaded off the start's path and searched only
// by libcurl itself.
struct CurlLibrary
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_setopt) multi_setopt = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;

    // The library, opened and globally initialised by the first caller on any thread (a concurrent caller waits
    // for it), then kept for the rest of the process; null when it or one of the functions above is missing.
    [[nodiscard]] static const CurlLibrary *get();
    // Why get() gives null; empty when it does not.
    [[nodiscard]] static QString failure();
    // get() for its side effect: a start opens the library on a thread of its own before the first request.
    static void open();
};

} // namespace Tavrel::Shared::Http
