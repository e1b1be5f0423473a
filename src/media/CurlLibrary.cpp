#include "media/CurlLibrary.h"

#include "base/Logger.h"

#include <dlfcn.h>

namespace {

constexpr const char* c_library = "libcurl.so.4";

template <typename Call> bool bind(void* handle, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(::dlsym(handle, name));
    if (call == nullptr)
        Logger::Instance()->Log(LogCat::Card, LogLevel::Error, "CurlLibrary::get %s has no %s", c_library, name);
    return call != nullptr;
}

const CurlLibrary* open()
{
    void* handle = ::dlopen(c_library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        Logger::Instance()->Log(
            LogCat::Card, LogLevel::Error, "CurlLibrary::get cannot open %s: %s", c_library, ::dlerror());
        return nullptr;
    }
    static CurlLibrary library;
    decltype(&curl_global_init) globalInit = nullptr;
    const bool bound = bind(handle, "curl_global_init", globalInit) && bind(handle, "curl_easy_init", library.easyInit)
        && bind(handle, "curl_easy_cleanup", library.easyCleanup)
        && bind(handle, "curl_easy_setopt", library.easySetopt)
        && bind(handle, "curl_easy_perform", library.easyPerform)
        && bind(handle, "curl_easy_getinfo", library.easyGetinfo)
        && bind(handle, "curl_easy_strerror", library.easyStrerror)
        && bind(handle, "curl_easy_escape", library.easyEscape) && bind(handle, "curl_free", library.free);
    if (!bound)
        return nullptr; // kept open: nothing of it is called
    const CURLcode code = globalInit(CURL_GLOBAL_ALL);
    if (code != CURLE_OK) {
        Logger::Instance()->Log(
            LogCat::Card, LogLevel::Error, "CurlLibrary::get curl_global_init failed: %s", library.easyStrerror(code));
        return nullptr;
    }
    return &library;
}

} // namespace

const CurlLibrary* CurlLibrary::get()
{
    static const CurlLibrary* const library = open();
    return library;
}
