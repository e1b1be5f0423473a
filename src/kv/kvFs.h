// File-system figures of the operating-system layer: sizes and free space for
// the platform, the image cache and file transfer. They only read; absolute
// paths are system paths, mapped into the system root.
#pragma once

#include <cstdint>

// Blocks times block size of the file system holding path; 0 on error.
int64_t kvFsTotalGet(const char* path);
// Blocks available to unprivileged users times block size; 0 on error.
int64_t kvFsFreeGet(const char* path);
// Free bytes of "/opt/qel/user/".
int64_t kvUserFreeSpaceGet();
// Total bytes of "/opt/qel/user/" plus those of "/" (a failing one counts 0).
int64_t kvStorageTotalGet();
// out = {0, block size, blocks, blocks available}; figures beyond 32 bits read
// as 0xFFFFFFFF.
int kvFsInfoGet(const char* path, uint32_t out[4]);
