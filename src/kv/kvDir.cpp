#include "kv/kvDir.h"

#include "kv/kvFd.h"
#include "kv/kvFile.h"
#include "kv/kvFilePath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* c_userDirectory = "/opt/qel/user/";
constexpr const char* c_programDirectory = "/opt/qel/";
constexpr const char* c_programFile = "PROG.TKN";

bool isDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

int kindOfType(unsigned char type)
{
    switch (type) {
    case DT_UNKNOWN:
        return c_kvDirKindUnknown;
    case DT_BLK:
        return c_kvDirKindBlockDevice;
    case DT_CHR:
        return c_kvDirKindCharDevice;
    case DT_DIR:
        return c_kvDirKindDirectory;
    case DT_FIFO:
        return c_kvDirKindFifo;
    case DT_LNK:
        return c_kvDirKindSymLink;
    case DT_REG:
        return c_kvDirKindRegular;
    case DT_SOCK:
        return c_kvDirKindSocket;
    default:
        return -1;
    }
}

// Some file systems do not report entry types; callers walk trees by the kind,
// so ask the inode instead of answering "unknown".
unsigned char entryType(DIR* dir, const dirent* ent)
{
    if (ent->d_type != DT_UNKNOWN)
        return ent->d_type;
    struct stat st { };
    if (::fstatat(::dirfd(dir), ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return IFTODT(st.st_mode);
}

// Calls each(name, kind) for every entry but "." and ".."; -1 when the
// directory does not open.
template <typename Each> int forEachEntry(const char* path, Each each)
{
    KvDirHandle dir;
    if (kvDirOpen(path, &dir) != 0)
        return -1;
    KvDirEntry entry {};
    while (kvDirRead(&dir, &entry) == 0) {
        if (!isDotEntry(entry.name))
            each(entry);
    }
    return 0;
}

} // namespace

KvDirHandle::~KvDirHandle()
{
    if (dir)
        ::closedir(dir);
}

int kvDirCreate(const char* path)
{
    return kvFileOnPath(path, [](const char* p) { return ::mkdir(p, 0755); });
}

int kvDirRemove(const char* path)
{
    return kvFileOnPath(path, ::rmdir);
}

int kvDirOpen(const char* path, KvDirHandle* handle)
{
    if (!path || !handle) {
        errno = EINVAL;
        return -1;
    }
    kvDirClose(handle);
    handle->dir = ::opendir(kvFileHostPath(path).c_str());
    return handle->dir ? 0 : -1;
}

int kvDirRead(KvDirHandle* handle, KvDirEntry* entry)
{
    if (!handle || !handle->dir || !entry) {
        errno = EINVAL;
        return -1;
    }
    const dirent* ent = ::readdir(handle->dir);
    if (!ent)
        return -1;
    // d_name holds at most 255 characters and its terminator.
    std::snprintf(entry->name, sizeof entry->name, "%s", ent->d_name);
    int kind = kindOfType(entryType(handle->dir, ent));
    if (kind >= 0)
        entry->kind = kind;
    return 0;
}

int kvDirClose(KvDirHandle* handle)
{
    if (!handle || !handle->dir) {
        errno = EINVAL;
        return -1;
    }
    int result = ::closedir(handle->dir);
    handle->dir = nullptr;
    return result;
}

int kvDirEmpty(const char* path)
{
    int result = 0;
    int opened = forEachEntry(path, [&](const KvDirEntry& entry) {
        std::string full;
        if (!kvFileJoin(full, { path, "/", entry.name }, "kvDirEmpty") || ::remove(full.c_str()) != 0)
            result = -1;
    });
    return opened == 0 ? result : -1;
}

int kvDirCopy(const char* source, const char* destination)
{
    if (!destination) {
        errno = EINVAL;
        return -1;
    }
    int result = 0;
    int opened = forEachEntry(source, [&](const KvDirEntry& entry) {
        if (result != 0 || entry.kind != c_kvDirKindRegular)
            return;
        std::string from;
        std::string to;
        if (!kvFileJoin(from, { source, "/", entry.name }, "kvDirCopy")
            || !kvFileJoin(to, { destination, "/", entry.name }, "kvDirCopy")
            || kvFileCopy(from.c_str(), to.c_str()) != 0)
            result = -1;
    });
    return opened == 0 ? result : -1;
}

int kvDirList(int fd, const char* path, int)
{
    KvDirHandle dir;
    if (kvDirOpen(path, &dir) != 0)
        return -1;
    KvDirEntry entry {};
    while (kvDirRead(&dir, &entry) == 0)
        kvFdPrintf(fd, "%s\n", entry.name);
    return 0;
}

int kvDirCurrentGet(char* buffer)
{
    if (!buffer) {
        errno = EINVAL;
        return -1;
    }
    return ::getcwd(buffer, 255) ? 0 : -1;
}

int kvUserFilesClear()
{
    forEachEntry(c_userDirectory, [](const KvDirEntry& entry) {
        std::string full;
        if (kvFileJoin(full, { c_userDirectory, "/", entry.name }, "kvUserFilesClear"))
            ::remove(full.c_str());
    });
    std::string program;
    if (!kvFileJoin(program, { c_programDirectory, c_programFile }, "kvUserFilesClear"))
        return -1;
    return ::remove(program.c_str());
}
