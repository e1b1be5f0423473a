// Directory functions of the operating-system layer. Absolute paths are system
// paths, mapped into the system root like those of kvFile.h; the names these
// functions build ("%s/%s") must fit 255 characters and are refused, never
// cut, when they do not.
#pragma once

#include <dirent.h>

// An open directory; closes itself when the owner forgets kvDirClose.
struct KvDirHandle {
    KvDirHandle() = default;
    ~KvDirHandle();
    KvDirHandle(const KvDirHandle&) = delete;
    KvDirHandle& operator=(const KvDirHandle&) = delete;

    DIR* dir = nullptr;
};

// KvDirEntry::kind
enum KvDirKind : int {
    c_kvDirKindUnknown = 0,
    c_kvDirKindBlockDevice = 1,
    c_kvDirKindCharDevice = 2,
    c_kvDirKindDirectory = 3,
    c_kvDirKindFifo = 4,
    c_kvDirKindSymLink = 5,
    c_kvDirKindRegular = 6,
    c_kvDirKindSocket = 7,
};

struct KvDirEntry {
    char name[256];
    int kind;
};

// mkdir with mode 0755, one level.
int kvDirCreate(const char* path);
// rmdir: empty directories only.
int kvDirRemove(const char* path);

int kvDirOpen(const char* path, KvDirHandle* handle);
// The next entry ("." and ".." included); -1 at the end. An entry of a kind
// not listed above leaves entry->kind as it was.
int kvDirRead(KvDirHandle* handle, KvDirEntry* entry);
int kvDirClose(KvDirHandle* handle);

// Removes every entry of the directory; subdirectories that are not empty
// stay. 0 when all went, -1 otherwise.
int kvDirEmpty(const char* path);
// Copies every regular file of source into destination under the same name;
// the first failure ends the copy with -1.
int kvDirCopy(const char* source, const char* destination);
// Writes each entry name and "\n" to fd; flags change nothing.
int kvDirList(int fd, const char* path, int flags = 0);
// The working directory, at most 254 characters and the terminator.
int kvDirCurrentGet(char* buffer);

// Removes every entry of "/opt/qel/user/" (not the contents of subdirectories
// or the targets of links), then "/opt/qel/PROG.TKN"; the result is that of
// the last removal.
int kvUserFilesClear();
