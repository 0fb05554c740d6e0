#pragma once

// libcurl, bound by name when the first request is made rather than linked:
// the program starts without loading it and the many libraries it brings
// (TLS, LDAP, SSH...), which would cost every start for a button that is
// pressed now and then.

#include <curl/curl.h>

namespace kavrun {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;

    // The library, loaded and initialised on first call; null when it
    // cannot be loaded (every request then fails as one without a connection).
    static const CurlLibrary* Get();
};

}  // namespace kavrun
