#include "kv/kvFs.h"
#include "support/TempSysRoot.h"

#include <filesystem>
#include <sys/statvfs.h>

namespace fs = std::filesystem;

namespace {

class FsTest : public SysRootTest {
protected:
    struct statvfs figures(std::string_view systemPath)
    {
        struct statvfs st { };
        EXPECT_EQ(::statvfs(sysroot.path(systemPath).c_str(), &st), 0);
        return st;
    }
};

TEST_F(FsTest, FiguresOfTheFileSystemUnderTheRoot)
{
    fs::create_directories(sysroot.path("/opt/qel/user"));
    struct statvfs st = figures("/opt/qel/user");
    int64_t total = static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
    ASSERT_GT(total, 0);
    EXPECT_EQ(kvFsTotalGet("/opt/qel/user"), total);
    int64_t free = kvFsFreeGet("/opt/qel/user");
    EXPECT_GT(free, 0);
    EXPECT_LE(free, total);
    EXPECT_GT(kvUserFreeSpaceGet(), 0);
    // The root directory of the test root lies on the same file system.
    EXPECT_EQ(kvStorageTotalGet(), 2 * total);

    uint32_t info[4] = { 7, 7, 7, 7 };
    ASSERT_EQ(kvFsInfoGet("/opt/qel/user", info), 0);
    EXPECT_EQ(info[0], 0u);
    EXPECT_EQ(info[1], st.f_frsize);
    EXPECT_EQ(info[2], std::min<uint64_t>(st.f_blocks, UINT32_MAX));
    EXPECT_LE(info[3], info[2]);
}

TEST_F(FsTest, FailingQueriesGiveZero)
{
    EXPECT_EQ(kvFsTotalGet("/opt/none"), 0);
    EXPECT_EQ(kvFsFreeGet("/opt/none"), 0);
    EXPECT_EQ(kvFsTotalGet(nullptr), 0);
    // No user directory: no free space, and the storage is that of "/" alone.
    EXPECT_EQ(kvUserFreeSpaceGet(), 0);
    EXPECT_EQ(kvStorageTotalGet(), kvFsTotalGet("/"));
    uint32_t info[4];
    EXPECT_EQ(kvFsInfoGet("/opt/none", info), -1);
    EXPECT_EQ(kvFsInfoGet("/opt", nullptr), -1);
}

} // namespace
