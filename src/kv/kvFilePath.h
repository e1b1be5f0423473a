// Path handling shared by the file, directory and file-system functions (not
// part of their interface).
//
// The functions take the system paths the program names ("/opt/qel/user/",
// "/opt/etc/motd") and map them into the system root themselves. A path that
// already lies under the root (a caller that went through kvSysPath first) is
// left as it is, so mapping twice is harmless.
#pragma once

#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>

// Names the functions build ("%s/%s") must fit a 256-byte buffer as system paths.
constexpr size_t c_kvPathBufferSize = 256;

// The path to hand to the C library.
std::string kvFileHostPath(const char* path);

// Runs call(host path) for a path argument; a null path fails with EINVAL.
template <typename Call> int kvFileOnPath(const char* path, Call call)
{
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    return call(kvFileHostPath(path).c_str());
}

// The system path of a host path: the root prefix removed where present.
std::string_view kvFileSystemPath(std::string_view hostPath);

// Builds the parts into one host path. A name that would not fit the buffer is
// refused with a log line naming the caller, never cut; errno is then
// ENAMETOOLONG.
bool kvFileJoin(std::string& out, std::initializer_list<std::string_view> parts, const char* caller);
