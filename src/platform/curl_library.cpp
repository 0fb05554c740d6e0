/*
 * Loads libcurl at run time and fills a table of its functions by name, so the rest of the program
 * calls them through the table.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

namespace kavrun {

namespace {

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
    // A missing symbol binds to null, and that fails the whole load.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

CurlLibrary* Load() {
    // RTLD_NOW resolves every symbol the library needs at once, so a broken install fails here
    // rather than in a later call.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return nullptr;
    }
    // One table for the whole program; no dlclose follows a failed bind or init.
    static CurlLibrary curl;
    const bool bound = Bind(library, "curl_global_init", curl.global_init) &&
                       Bind(library, "curl_easy_init", curl.easy_init) &&
                       Bind(library, "curl_easy_setopt", curl.easy_setopt) &&
                       Bind(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                       Bind(library, "curl_multi_init", curl.multi_init) &&
                       Bind(library, "curl_multi_add_handle", curl.multi_add_handle) &&
                       Bind(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
                       Bind(library, "curl_multi_perform", curl.multi_perform) &&
                       Bind(library, "curl_multi_poll", curl.multi_poll) &&
                       Bind(library, "curl_multi_info_read", curl.multi_info_read) &&
                       Bind(library, "curl_multi_cleanup", curl.multi_cleanup) &&
                       Bind(library, "curl_slist_append", curl.slist_append) &&
                       Bind(library, "curl_slist_free_all", curl.slist_free_all);
    // The library stays loaded for the life of the program, initialised once.
    if (!bound || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return nullptr;
    }
    return &curl;
}

}  // namespace

const CurlLibrary* CurlLibrary::Get() {
    // The function-local static runs Load once, even on concurrent first calls, and keeps its
    // answer, null included, so a failed load is never retried.
    static const CurlLibrary* const loaded = Load();
    return loaded;
}

}  // namespace kavrun
