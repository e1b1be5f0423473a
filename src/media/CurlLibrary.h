// libcurl, opened the first time a card that speaks HTTP is made. The video
// expansion box's card is the program's one user of it, and the library with
// what it loads (TLS, Kerberos, LDAP, SSH: some thirty shared objects) would
// cost every start milliseconds of loading and symbol binding before main.
//
// Thread-safe: the first call opens and binds, later calls return the same.
#pragma once

#include <curl/curl.h>

struct CurlLibrary {
    // The library's calls, bound, with curl_global_init done; null, logged,
    // when the library or one of its calls cannot be found.
    static const CurlLibrary* get();

    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_escape) easyEscape = nullptr;
    decltype(&curl_free) free = nullptr;
};
