// File functions of the operating-system layer: thin wrappers of the C library
// used across the program (platform, image cache, profiles, file transfer).
// Each returns 0 or a count on success and -1 on failure with errno set.
// Failures are returned, not logged: callers probe for files that may well be
// missing. The two sysfs functions print theirs through perror, and requests
// refused as unsafe (a copy onto itself, a name too long) are logged.
//
// Absolute paths are system paths: they are mapped into the system root
// (kvSysPath), so under a test root nothing here touches the host's files.
#pragma once

#include <cstdint>
#include <ctime>

// KvFileInfo::flags
constexpr uint32_t c_kvFileKindMask = 0x03;
constexpr uint32_t c_kvFileKindOther = 0;
constexpr uint32_t c_kvFileKindDirectory = 1;
constexpr uint32_t c_kvFileKindRegular = 2;
constexpr uint32_t c_kvFileOwnerRead = 4;
constexpr uint32_t c_kvFileOwnerWrite = 8;
constexpr uint32_t c_kvFileOwnerExecute = 16;
// The last component of the path begins with '.'.
constexpr uint32_t c_kvFileHidden = 128;

struct KvFileInfo {
    uint32_t flags;
    // Bytes; sizes beyond 32 bits read as 0xFFFFFFFF.
    uint32_t size;
    // Modification time, local: "hh:mm:ss" and "mm/dd/yyyy".
    char time[10];
    char date[12];
    uint8_t month; // 1-12
    uint8_t day;
    uint16_t year;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
};

// One open, one read, one close, for files under /sys and /proc. The buffer is
// not terminated. A read of nothing counts as failure; failures go to perror.
int kvSysFileRead(const char* path, char* buffer, int length);
// Writes text to an existing file (never created, never truncated).
int kvSysFileWrite(const char* path, const char* text);

// As readlink: the length of the target placed in buffer, not terminated. The
// target is given as the absolute path it leads to (a relative one from the
// link's folder), as a system path where it lies inside the system root.
int kvFileReadLink(const char* path, char* buffer, int size);
// As symlink; an absolute target is a system path and is mapped like the link,
// and it is stored relative to the link's folder, so that the link survives a
// move of the tree that holds both.
int kvFileSymLink(const char* target, const char* linkPath);

// Modification time in seconds; fraction is always set to 0.
int kvFileTimeGet(const char* path, time_t* seconds, long* fraction);
// Size from stat (links followed), -1 on error.
int64_t kvFileSizeGet(const char* path);

// Copies source to destination (created or truncated) in chunks of 1024 bytes.
// Only a regular source of at most limit bytes is taken, and no more than its
// size when opened is written: a link to a FIFO would block the copy for
// ever, one to a device or a growing file would fill the storage. A copy of a
// file onto itself is refused too: it would empty the file. Refusals are
// logged (errno EINVAL, EISDIR or EFBIG) and leave the destination as it was.
int kvFileCopy(const char* source, const char* destination, int64_t limit = INT64_MAX);
int kvFileDelete(const char* path);
int kvFileStat(const char* path, KvFileInfo* info);
