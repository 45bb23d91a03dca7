#include "Shared/Http/CurlLibrary.h"

#include "Shared/Http/HttpLogging.h"

#include <dlfcn.h>

#include <mutex>

namespace Tavrel::Shared::Http {

namespace {

// The soname of libcurl 7.x and 8.x alike.
constexpr char fileName[] = "libcurl.so.4";

struct Opened
{
    CurlLibrary functions;
    bool ok = false;
    QString failure;
};

template<typename Function>
bool bind(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

Opened openLibrary()
{
    Opened opened;
    // Every symbol bound now: a library whose own dependencies are missing fails here, not at the first request.
    void *handle = ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = ::dlerror();
        opened.failure = QStringLiteral("%1 could not be opened: %2")
                             .arg(QLatin1StringView(fileName), QString::fromLocal8Bit(reason ? reason : "unknown"));
        return opened;
    }
    CurlLibrary &f = opened.functions;
    bool ok = bind(handle, "curl_global_init", f.global_init);
    ok = bind(handle, "curl_easy_init", f.easy_init) && ok;
    ok = bind(handle, "curl_easy_setopt", f.easy_setopt) && ok;
    ok = bind(handle, "curl_easy_getinfo", f.easy_getinfo) && ok;
    ok = bind(handle, "curl_easy_cleanup", f.easy_cleanup) && ok;
    ok = bind(handle, "curl_easy_strerror", f.easy_strerror) && ok;
    ok = bind(handle, "curl_slist_append", f.slist_append) && ok;
    ok = bind(handle, "curl_slist_free_all", f.slist_free_all) && ok;
    ok = bind(handle, "curl_multi_init", f.multi_init) && ok;
    ok = bind(handle, "curl_multi_setopt", f.multi_setopt) && ok;
    ok = bind(handle, "curl_multi_add_handle", f.multi_add_handle) && ok;
    ok = bind(handle, "curl_multi_remove_handle", f.multi_remove_handle) && ok;
    ok = bind(handle, "curl_multi_perform", f.multi_perform) && ok;
    ok = bind(handle, "curl_multi_poll", f.multi_poll) && ok;
    ok = bind(handle, "curl_multi_wakeup", f.multi_wakeup) && ok;
    ok = bind(handle, "curl_multi_info_read", f.multi_info_read) && ok;
    ok = bind(handle, "curl_multi_cleanup", f.multi_cleanup) && ok;
    if (!ok) {
        // curl_multi_poll and curl_multi_wakeup came with 7.66 and 7.68.
        opened.failure =
            QStringLiteral("%1 is older than 7.68: it lacks functions the program calls").arg(QLatin1StringView(fileName));
        ::dlclose(handle);
        return opened;
    }
    const CURLcode initialised = f.global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        opened.failure = QStringLiteral("%1 could not be initialised: %2")
                             .arg(QLatin1StringView(fileName), QString::fromUtf8(f.easy_strerror(initialised)));
        // Kept open: a library that did part of its global start is not safe to unload.
        return opened;
    }
    // Kept open for the rest of the process: its handles live as long as the clients that made them.
    opened.ok = true;
    return opened;
}

const Opened &opened()
{
    static const Opened library = [] {
        Opened result = openLibrary();
        if (!result.ok)
            qCWarning(lcHttp).noquote() << result.failure + QStringLiteral("; no request can be sent");
        return result;
    }();
    return library;
}

} // namespace

const CurlLibrary *CurlLibrary::get()
{
    const Opened &library = opened();
    return library.ok ? &library.functions : nullptr;
}

QString CurlLibrary::failure()
{
    return opened().failure;
}

void CurlLibrary::open()
{
    (void)opened();
}

} // namespace Tavrel::Shared::Http
