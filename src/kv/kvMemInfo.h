// Memory figures of the machine, in bytes. (64-bit: a host with more than
// 4 GiB must not wrap them.)
#pragma once

#include <cstdint>

struct sysinfo;

// Total and free RAM as sysinfo gives them; 0 when sysinfo fails.
uint64_t kvMemTotalGet();
uint64_t kvMemFreeGet();

// What the program may still use: the "Cached:" figure of "/proc/meminfo"
// plus the free and the buffer RAM.
uint64_t kvMemAvailableGet();

// kvMemAvailableGet from the given meminfo file and sysinfo figures.
uint64_t kvMemAvailableFrom(const char* meminfoPath, const struct sysinfo& info);
