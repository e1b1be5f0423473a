#include "kv/kvFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempSysRoot.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

class FileTest : public SysRootTest {
protected:
    void chmod(std::string_view systemPath, mode_t mode) { ::chmod(sysroot.path(systemPath).c_str(), mode); }
};

struct StatRow {
    const char* name;
    const char* path;
    bool directory;
    mode_t mode;
    uint32_t flags;
};

class FileStat : public FileTest, public ::testing::WithParamInterface<StatRow> { };

TEST_P(FileStat, KindPermissionsAndHiddenFlag)
{
    const StatRow& row = GetParam();
    if (row.directory)
        fs::create_directories(sysroot.path(row.path));
    else
        sysroot.write(row.path, "12345");
    chmod(row.path, row.mode);
    KvFileInfo info {};
    ASSERT_EQ(kvFileStat(row.path, &info), 0);
    EXPECT_EQ(info.flags, row.flags);
    if (!row.directory) {
        EXPECT_EQ(info.size, 5u);
    }
}

INSTANTIATE_TEST_SUITE_P(kvFile, FileStat,
    ::testing::Values(StatRow { "Directory", "/opt/qel/user", true, 0755, c_kvFileKindDirectory | 4 | 8 | 16 },
        StatRow { "RegularFile0644", "/opt/qel/a.txt", false, 0644, c_kvFileKindRegular | 4 | 8 },
        StatRow { "ExecutableFile", "/opt/qel/run", false, 0700, c_kvFileKindRegular | 4 | 8 | 16 },
        StatRow { "ReadOnlyFile", "/opt/qel/ro", false, 0400, c_kvFileKindRegular | 4 },
        StatRow { "HiddenName", "/opt/qel/.hidden", false, 0600, c_kvFileKindRegular | 4 | 8 | c_kvFileHidden },
        StatRow {
            "HiddenDirectoryWithSlash", "/opt/.cfg/", true, 0500, c_kvFileKindDirectory | 4 | 16 | c_kvFileHidden }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileTest, StatGivesTheLocalModificationTime)
{
    sysroot.write("/opt/qel/f", "x");
    struct tm when { };
    when.tm_year = 2021 - 1900;
    when.tm_mon = 2; // March
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    when.tm_isdst = -1;
    utimbuf times { mktime(&when), mktime(&when) };
    ASSERT_EQ(::utime(sysroot.path("/opt/qel/f").c_str(), &times), 0);

    KvFileInfo info {};
    ASSERT_EQ(kvFileStat("/opt/qel/f", &info), 0);
    EXPECT_STREQ(info.time, "05:06:07");
    EXPECT_STREQ(info.date, "03/04/2021");
    EXPECT_EQ(info.month, 3);
    EXPECT_EQ(info.day, 4);
    EXPECT_EQ(info.year, 2021);
    EXPECT_EQ(info.hour, 5);
    EXPECT_EQ(info.minute, 6);
    EXPECT_EQ(info.second, 7);

    time_t seconds = 0;
    long fraction = 99;
    ASSERT_EQ(kvFileTimeGet("/opt/qel/f", &seconds, &fraction), 0);
    EXPECT_EQ(seconds, times.modtime);
    EXPECT_EQ(fraction, 0);
}

TEST_F(FileTest, MissingFilesFail)
{
    KvFileInfo info {};
    time_t seconds;
    EXPECT_EQ(kvFileStat("/opt/qel/none", &info), -1);
    EXPECT_EQ(kvFileStat(nullptr, &info), -1);
    EXPECT_EQ(kvFileTimeGet("/opt/qel/none", &seconds, nullptr), -1);
    EXPECT_EQ(kvFileSizeGet("/opt/qel/none"), -1);
    EXPECT_EQ(kvFileDelete("/opt/qel/none"), -1);
    EXPECT_EQ(kvFileCopy("/opt/qel/none", "/opt/qel/copy"), -1);
    EXPECT_FALSE(sysroot.exists("/opt/qel/copy"));
}

TEST_F(FileTest, SizeFollowsLinksAndDeleteRemoves)
{
    sysroot.write("/opt/qel/data", std::string(3000, 'd'));
    ASSERT_EQ(kvFileSymLink("/opt/qel/data", "/opt/qel/link"), 0);
    EXPECT_EQ(kvFileSizeGet("/opt/qel/link"), 3000);
    EXPECT_EQ(kvFileDelete("/opt/qel/link"), 0);
    EXPECT_TRUE(sysroot.exists("/opt/qel/data"));
    EXPECT_FALSE(fs::is_symlink(sysroot.path("/opt/qel/link")));
}

TEST_F(FileTest, CopyEmptyAndMultiChunkFiles)
{
    sysroot.write("/opt/etc/motd.standard", "");
    EXPECT_EQ(kvFileCopy("/opt/etc/motd.standard", "/opt/etc/motd"), 0);
    EXPECT_TRUE(sysroot.exists("/opt/etc/motd"));
    EXPECT_EQ(fs::file_size(sysroot.path("/opt/etc/motd")), 0u);

    std::string content;
    for (int i = 0; i < 2500; ++i)
        content += static_cast<char>(i * 7);
    sysroot.write("/opt/etc/motd.secure", content);
    sysroot.write("/opt/etc/motd", "old text that is longer than nothing");
    EXPECT_EQ(kvFileCopy("/opt/etc/motd.secure", "/opt/etc/motd"), 0);
    EXPECT_EQ(sysroot.read("/opt/etc/motd"), content);
}

TEST_F(FileTest, CopyOntoItselfKeepsTheFile)
{
    sysroot.write("/opt/etc/motd", "keep me");
    ASSERT_EQ(kvFileSymLink("/opt/etc/motd", "/opt/etc/alias"), 0);
    EXPECT_EQ(kvFileCopy("/opt/etc/motd", "/opt/etc/motd"), -1);
    EXPECT_EQ(kvFileCopy("/opt/etc/alias", "/opt/etc/motd"), -1);
    EXPECT_EQ(sysroot.read("/opt/etc/motd"), "keep me");
}

// A copy takes only a regular file within its limit: a link to a FIFO would
// block it for ever, one to a device would fill the storage. The
// destination is then left as it was.
TEST_F(FileTest, CopyTakesOnlyARegularFileWithinTheLimit)
{
    // A copy that went on would end here, not on a full disk.
    FileSizeLimit bound(64 << 20);
    sysroot.write("/opt/qel/.keep", "");
    ASSERT_EQ(::mkfifo(sysroot.path("/opt/qel/fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", sysroot.path("/opt/qel/toFifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", sysroot.path("/opt/qel/toZero").c_str()), 0); // only read
    sysroot.write("/opt/qel/large", std::string(3000, 'l'));
    const struct {
        const char* source;
        int64_t limit;
        int error;
    } rows[] = { { "/opt/qel/toFifo", INT64_MAX, EINVAL }, { "/opt/qel/toZero", INT64_MAX, EINVAL },
        { "/opt/qel/large", 2999, EFBIG }, { "/opt/qel", INT64_MAX, EISDIR } };
    for (const auto& row : rows) {
        errno = 0;
        EXPECT_EQ(kvFileCopy(row.source, "/opt/qel/copy", row.limit), -1) << row.source;
        EXPECT_EQ(errno, row.error) << row.source;
        EXPECT_FALSE(sysroot.exists("/opt/qel/copy")) << row.source;
    }
    EXPECT_EQ(kvFileCopy("/opt/qel/large", "/opt/qel/copy", 3000), 0);
    EXPECT_EQ(sysroot.read("/opt/qel/copy"), std::string(3000, 'l'));
}

TEST_F(FileTest, CopyIntoMissingDirectoryFails)
{
    sysroot.write("/opt/etc/motd", "x");
    EXPECT_EQ(kvFileCopy("/opt/etc/motd", "/opt/none/motd"), -1);
    EXPECT_EQ(kvFileCopy(nullptr, "/opt/etc/other"), -1);
}

TEST_F(FileTest, PathsAlreadyUnderTheRootAreNotMappedTwice)
{
    sysroot.write("/opt/qel/a", "abc");
    EXPECT_EQ(kvFileSizeGet(sysroot.path("/opt/qel/a").c_str()), 3);
    EXPECT_EQ(kvFileCopy(sysroot.path("/opt/qel/a").c_str(), "/opt/qel/b"), 0);
    EXPECT_EQ(sysroot.read("/opt/qel/b"), "abc");
}

TEST_F(FileTest, RelativePathsStayRelative)
{
    struct WorkingDirectory {
        fs::path saved = fs::current_path();
        ~WorkingDirectory() { fs::current_path(saved); }
    } restore;
    fs::current_path(sysroot.path("/tmp"));
    sysroot.write("/tmp/rel.txt", "hello");
    EXPECT_EQ(kvFileSizeGet("rel.txt"), 5);
}

TEST_F(FileTest, LinksPointInsideTheRoot)
{
    fs::create_directories(sysroot.path("/opt/qel/profiles/a/pages"));
    fs::create_directories(sysroot.path("/opt/qel/user"));
    ASSERT_EQ(kvFileSymLink("/opt/qel/profiles/a/pages", "/opt/qel/user/pages"), 0);
    EXPECT_EQ(fs::read_symlink(sysroot.path("/opt/qel/user/pages")).string(), "../profiles/a/pages")
        << "no host path in the link: the root may move";
    EXPECT_TRUE(fs::is_directory(sysroot.path("/opt/qel/user/pages")));

    char buffer[255];
    int n = kvFileReadLink("/opt/qel/user/pages", buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, n), "/opt/qel/profiles/a/pages");

    ASSERT_EQ(kvFileSymLink("relative/target", "/opt/qel/user/rel"), 0);
    EXPECT_EQ(fs::read_symlink(sysroot.path("/opt/qel/user/rel")).string(), "relative/target");
    n = kvFileReadLink("/opt/qel/user/rel", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, n), "/opt/qel/user/relative/target") << "read as where it leads";

    // A short buffer takes what fits, as readlink does.
    n = kvFileReadLink("/opt/qel/user/pages", buffer, 4);
    EXPECT_EQ(std::string(buffer, n), "/opt");
    EXPECT_EQ(kvFileReadLink("/opt/qel/none", buffer, sizeof buffer), -1);
}

TEST_F(FileTest, SysFileReadOnce)
{
    sysroot.write("/sys/class/backlight/bl/brightness", "80\n");
    char buffer[16];
    EXPECT_EQ(kvSysFileRead("/sys/class/backlight/bl/brightness", buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "80\n");
    sysroot.write("/proc/empty", "");
    EXPECT_EQ(kvSysFileRead("/proc/empty", buffer, sizeof buffer), -1);
    EXPECT_EQ(kvSysFileRead("/proc/none", buffer, sizeof buffer), -1);
}

TEST_F(FileTest, SysFileWriteNeitherCreatesNorTruncates)
{
    sysroot.write("/sys/power/state", "abcdef");
    EXPECT_EQ(kvSysFileWrite("/sys/power/state", "XY"), 2);
    EXPECT_EQ(sysroot.read("/sys/power/state"), "XYcdef");
    EXPECT_EQ(kvSysFileWrite("/sys/power/none", "mem"), -1);
    EXPECT_FALSE(sysroot.exists("/sys/power/none"));
}

} // namespace
