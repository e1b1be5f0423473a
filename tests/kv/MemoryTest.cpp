#include "kv/kvMemInfo.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <sys/sysinfo.h>

namespace {

struct MeminfoRow {
    const char* name;
    const char* meminfo;
    uint64_t cached;
};

inline void PrintTo(const MeminfoRow& row, std::ostream* os)
{
    *os << row.name;
}

struct sysinfo figures(unsigned long freeram, unsigned long bufferram, unsigned unit)
{
    struct sysinfo info = {};
    info.freeram = freeram;
    info.bufferram = bufferram;
    info.mem_unit = unit;
    return info;
}

} // namespace

class MemAvailable : public SysRootTest, public ::testing::WithParamInterface<MeminfoRow> { };

TEST_P(MemAvailable, AddsCachedToFreeAndBuffers)
{
    sysroot.write("/proc/meminfo", GetParam().meminfo);
    std::string path = sysroot.path("/proc/meminfo");
    EXPECT_EQ(kvMemAvailableFrom(path.c_str(), figures(2 << 20, 1 << 20, 1)), GetParam().cached + (3u << 20));
}

INSTANTIATE_TEST_SUITE_P(Meminfo, MemAvailable,
    ::testing::Values(
        MeminfoRow { "KiloBytes", "MemTotal: 2048 kB\nMemFree: 10 kB\nBuffers: 1 kB\nCached: 1024 kB\n", 1 << 20 },
        MeminfoRow { "MegaBytesAnyCase", "Cached: 3 mb\n", 3 << 20 },
        MeminfoRow { "NoUnitMeansBytes", "Cached: 4096\n", 4096 },
        MeminfoRow { "SwapCachedIsNotCached", "SwapCached: 99 kB\nCached: 1 kB\n", 1024 },
        MeminfoRow { "FirstCachedLineCounts", "Cached: 1 kB\nCached: 7 kB\n", 1024 },
        MeminfoRow { "NoCachedLine", "MemFree: 10 kB\n", 0 },
        MeminfoRow { "LongLinesAreHarmless",
            "Garbage: ----------------------------------------------------------------"
            "------------------------------------------\nCached: 2 kB\n",
            2048 },
        MeminfoRow { "AboveFourGiB", "Cached: 8388608 kB\n", uint64_t(8) << 30 }),
    RowName());

TEST_F(SysRootTest, MemoryUnitScalesSysinfoFigures)
{
    sysroot.write("/proc/meminfo", "Cached: 1024 kB\n");
    std::string path = sysroot.path("/proc/meminfo");
    EXPECT_EQ(kvMemAvailableFrom(path.c_str(), figures(512, 256, 4096)), (1u << 20) + 768u * 4096u);
}

TEST_F(SysRootTest, MissingMeminfoCountsNoCache)
{
    std::string path = sysroot.path("/proc/meminfo");
    EXPECT_EQ(kvMemAvailableFrom(path.c_str(), figures(100, 20, 1)), 120u);
}

TEST_F(SysRootTest, MachineFiguresAreConsistent)
{
    sysroot.write("/proc/meminfo", "Cached: 1024 kB\n");
    uint64_t total = kvMemTotalGet();
    EXPECT_GT(total, 0u);
    EXPECT_LE(kvMemFreeGet(), total);
    EXPECT_GE(kvMemAvailableGet(), uint64_t(1) << 20);
}
