#include "kv/kvSysRoot.h"
#include "support/TempSysRoot.h"

#include <cstdlib>

TEST(SysRoot, UnsetMeansRealRoot)
{
    const char* saved = std::getenv("P7_SYSROOT");
    std::string keep = saved ? saved : "";
    unsetenv("P7_SYSROOT");
    EXPECT_EQ(kvSysPath("/var/log/threads.log"), "/var/log/threads.log");
    EXPECT_FALSE(kvSysRootActive());
    setenv("P7_SYSROOT", "", 1);
    EXPECT_EQ(kvSysPath("/dev/fb0"), "/dev/fb0");
    if (saved)
        setenv("P7_SYSROOT", keep.c_str(), 1);
    else
        unsetenv("P7_SYSROOT");
}

TEST_F(SysRootTest, PrefixesAbsolutePathsOnly)
{
    EXPECT_TRUE(kvSysRootActive());
    EXPECT_EQ(kvSysPath("/proc/progress"), sysroot.root() + "/proc/progress");
    EXPECT_EQ(kvSysPath("properties.txt"), "properties.txt");
    EXPECT_TRUE(sysroot.exists("/var/log"));
}

TEST_F(SysRootTest, MappingTwiceChangesNothing)
{
    const std::string once = kvSysPath("/opt/qel/user/border.png");
    EXPECT_EQ(kvSysPath(once), once);
    EXPECT_EQ(kvSysPath(sysroot.root()), sysroot.root());
    // A sibling whose name merely starts like the root is not inside it.
    const std::string sibling = sysroot.root() + "x/etc";
    EXPECT_EQ(kvSysPath(sibling), sysroot.root() + sibling);
}

TEST(SysRoot, TrailingSlashIsIgnored)
{
    TempSysRoot r;
    setenv("P7_SYSROOT", (r.root() + "//").c_str(), 1);
    EXPECT_EQ(kvSysPath("/etc/resolv.conf"), r.root() + "/etc/resolv.conf");
}
