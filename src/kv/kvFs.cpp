#include "kv/kvFs.h"

#include "kv/kvFilePath.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace {

constexpr const char* c_userDirectory = "/opt/qel/user/";

bool fsQuery(const char* path, struct statvfs* st)
{
    if (!path) {
        errno = EINVAL;
        return false;
    }
    return ::statvfs(kvFileHostPath(path).c_str(), st) == 0;
}

uint32_t clamp32(unsigned long long value)
{
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

} // namespace

// Block counts are in units of the fragment size, which is what statvfs
// multiplies by; f_bsize is only the preferred I/O size.
int64_t kvFsTotalGet(const char* path)
{
    struct statvfs st { };
    if (!fsQuery(path, &st))
        return 0;
    return static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
}

int64_t kvFsFreeGet(const char* path)
{
    struct statvfs st { };
    if (!fsQuery(path, &st))
        return 0;
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

int64_t kvUserFreeSpaceGet()
{
    return kvFsFreeGet(c_userDirectory);
}

int64_t kvStorageTotalGet()
{
    return kvFsTotalGet(c_userDirectory) + kvFsTotalGet("/");
}

int kvFsInfoGet(const char* path, uint32_t out[4])
{
    struct statvfs st { };
    if (!out) {
        errno = EINVAL;
        return -1;
    }
    if (!fsQuery(path, &st))
        return -1;
    out[0] = 0;
    out[1] = clamp32(st.f_frsize);
    out[2] = clamp32(st.f_blocks);
    out[3] = clamp32(st.f_bavail);
    return 0;
}
