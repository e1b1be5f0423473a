/*
 * Checks how the gpu_memory option of the kernel command line is read and turned into a cache
 * budget, using a temporary system root in place of the real /proc. The budget is four fifths of
 * the memory, rounded up to whole bytes and held at 128 MiB.
 */
#include "core/GpuMemory.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CmdlineRow {
    const char* name;
    const char* cmdline;
    std::uint64_t memory;
    std::int64_t budget;
};

// Lets the test framework print a row by its name instead of its raw bytes; it is found because it
// shares the namespace of the row.
void PrintTo(const CmdlineRow& row, std::ostream* out)
{
    *out << row.name;
}

class GpuMemoryOption : public SysRootTest, public ::testing::WithParamInterface<CmdlineRow> { };

TEST_P(GpuMemoryOption, SizesTheCaches)
{
    sysroot.write("/proc/cmdline", GetParam().cmdline);
    EXPECT_EQ(GpuMemory::read(), GetParam().memory);
    EXPECT_EQ(GpuMemory::cacheBudget(GpuMemory::read()), GetParam().budget);
}

// For 1k, 1024 * 0.8 = 819.2 becomes 820. For 256M the share would be 214748365, so the ceiling of
// 134217728 applies. A character that is neither digit nor unit is passed over, so 6x4M reads as
// 64M, and a number too large for 64 bits stays at the maximum instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Cmdlines, GpuMemoryOption,
    ::testing::Values(CmdlineRow { "Megabytes", "console=ttymxc0,115200 gpu_memory=64M quiet\n", 67108864, 53687092 },
        CmdlineRow { "CeilingOf128MiB", "gpu_memory=256M\n", 268435456, 134217728 },
        CmdlineRow { "Kilobytes", "root=/dev/mmcblk0p1 gpu_memory=1k", 1024, 820 },
        CmdlineRow { "PlainBytes", "gpu_memory=1000 rw\n", 1000, 800 },
        CmdlineRow { "OtherCharactersSkipped", "gpu_memory=6x4M\n", 67108864, 53687092 },
        CmdlineRow { "WordEndsAtATab", "gpu_memory=2M\tmem=512M\n", 2097152, 1677722 },
        CmdlineRow { "NoOption", "console=ttymxc0 mem=512M\n", 0, 0 },
        CmdlineRow { "NoDigits", "gpu_memory=M\n", 0, 0 },
        CmdlineRow { "FirstLineWithTheOptionCounts", "quiet\ngpu_memory=1M\ngpu_memory=2M\n", 1048576, 838861 },
        CmdlineRow { "HugeValueStaysAtTheCeiling", "gpu_memory=99999999999999999999999M\n", UINT64_MAX, 134217728 }),
    [](const auto& info) { return std::string(info.param.name); });

class GpuMemoryFile : public SysRootTest { };

TEST_F(GpuMemoryFile, MissingCmdlineGivesNothing)
{
    EXPECT_EQ(GpuMemory::read(), 0u);
    EXPECT_EQ(GpuMemory::cacheBudget(0), 0);
}

} // namespace
