#include "kv/KvSystemStream.h"
#include "kv/kvFileSetLine.h"
#include "support/KvTestUtil.h"
#include "support/TempSysRoot.h"

#include <filesystem>
#include <sys/stat.h>

// Without a helper installed, the path tests and removals run natively.
class SystemStream : public SysRootTest {
protected:
    ScopedTimeScale fast { 0.01 };
};

TEST_F(SystemStream, WritesControlFilesWhole)
{
    sysroot.write("/proc/progress", "old content that is longer");
    EXPECT_EQ(KvSystemStream::writeString("/proc/progress", "99"), 0);
    EXPECT_EQ(sysroot.read("/proc/progress"), "99");
    EXPECT_EQ(KvSystemStream::writeULong("/sys/power/shutdown", 12), -1) << "folders are not created";
    sysroot.write("/sys/power/shutdown", "");
    EXPECT_EQ(KvSystemStream::writeULong("/sys/power/shutdown", 12), 0);
    EXPECT_EQ(sysroot.read("/sys/power/shutdown"), "12");
    EXPECT_EQ(KvSystemStream::writeInt("/proc/progress", "v=", -5), 0);
    EXPECT_EQ(sysroot.read("/proc/progress"), "v=-5");
    EXPECT_EQ(KvSystemStream::writeULongWithPrefix("/proc/progress", nullptr, 4000000000UL), 0);
    EXPECT_EQ(sysroot.read("/proc/progress"), "4000000000");
    EXPECT_EQ(KvSystemStream::writeString("/proc/progress", nullptr), 0);
    EXPECT_EQ(sysroot.read("/proc/progress"), "");
}

TEST_F(SystemStream, PathsAlreadyInTheRootAreNotMappedTwice)
{
    EXPECT_EQ(KvSystemStream::writeString(sysroot.path("/tmp/x").c_str(), "a"), 0);
    EXPECT_EQ(sysroot.read("/tmp/x"), "a");
}

TEST_F(SystemStream, CopiesMatchingLines)
{
    sysroot.write("/proc/driver/udc", "a devstat 1\nother\ndevstat 2");
    EXPECT_EQ(KvSystemStream::copyMatchingLines("/proc/driver/udc", "devstat", "/var/out"), 2);
    EXPECT_EQ(sysroot.read("/var/out"), "a devstat 1\ndevstat 2\n");
    EXPECT_EQ(KvSystemStream::copyMatchingLines("/proc/driver/udc", "absent", "/var/out"), 0);
    EXPECT_TRUE(sysroot.exists("/var/out"));
    EXPECT_EQ(sysroot.read("/var/out"), "");
    EXPECT_EQ(KvSystemStream::copyMatchingLines("/proc/none", "x", "/var/out"), -1);
}

TEST_F(SystemStream, CopiesFilesByteForByte)
{
    std::string binary("a\0b\r\nc", 6);
    sysroot.write("/etc/settings.def", binary);
    chmod(sysroot.path("/etc/settings.def").c_str(), 0600);
    EXPECT_EQ(KvSystemStream::copyFile("/etc/settings.def", "/etc/settings"), 0);
    EXPECT_EQ(sysroot.read("/etc/settings"), binary);
    struct stat info;
    ASSERT_EQ(stat(sysroot.path("/etc/settings").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new copy keeps the source's mode";
}

TEST_F(SystemStream, CopyOfAnEmptyFileEmptiesTheDestinationAndFails)
{
    sysroot.write("/etc/empty", "");
    sysroot.write("/etc/target", "old");
    EXPECT_EQ(KvSystemStream::copyFile("/etc/empty", "/etc/target"), -1);
    EXPECT_EQ(sysroot.read("/etc/target"), "");
    EXPECT_TRUE(std::filesystem::exists(sysroot.path("/etc/target")));
}

TEST_F(SystemStream, FailedCopyLeavesTheDestination)
{
    sysroot.write("/etc/target", "old");
    EXPECT_EQ(KvSystemStream::copyFile("/etc/missing", "/etc/target"), -1);
    EXPECT_EQ(sysroot.read("/etc/target"), "old");
    EXPECT_EQ(KvSystemStream::copyFile(nullptr, "/etc/target"), 0);
    EXPECT_EQ(KvSystemStream::copyFile("/etc/target", "/nofolder/target"), -1);
}

TEST_F(SystemStream, FileExistsSeesThePath)
{
    sysroot.write("/opt/qel/user/a b;c", "x");
    EXPECT_EQ(KvSystemStream::fileExists("/opt/qel/user/a b;c"), 1);
    EXPECT_EQ(KvSystemStream::fileExists("/opt/qel/user/missing"), 0);
    EXPECT_EQ(KvSystemStream::fileExists(nullptr), 0);
}

TEST_F(SystemStream, RemoveAllTakesThePathLiterally)
{
    sysroot.write("/opt/qel/user/p1/page.xml", "x");
    sysroot.write("/opt/qel/user/p2/page.xml", "x");
    sysroot.write("/opt/qel/user/$(touch pwned)/f", "x");
    EXPECT_EQ(KvSystemStream::removeAll("/opt/qel/user/$(touch pwned)"), 0);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/$(touch pwned)"));
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/pwned"));
    EXPECT_EQ(KvSystemStream::removeAll("/opt/qel/user/p*"), 0) << "no wildcard but a last \"*\"";
    EXPECT_TRUE(sysroot.exists("/opt/qel/user/p1"));
    EXPECT_EQ(KvSystemStream::removeAll("/opt/qel/user/p1"), 0);
    EXPECT_FALSE(sysroot.exists("/opt/qel/user/p1"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/user/p2"));
}

TEST_F(SystemStream, RemoveAllOfAFoldersContents)
{
    sysroot.write("/opt/bluetooth/a", "x");
    sysroot.write("/opt/bluetooth/b/c", "x");
    EXPECT_EQ(KvSystemStream::removeAll("/opt/bluetooth/*"), 0);
    EXPECT_TRUE(sysroot.exists("/opt/bluetooth"));
    EXPECT_FALSE(sysroot.exists("/opt/bluetooth/a"));
    EXPECT_FALSE(sysroot.exists("/opt/bluetooth/b"));
}

TEST_F(SystemStream, RemoveAllRefusesDangerousPaths)
{
    sysroot.write("/opt/qel/keep", "x");
    for (const char* path : { "", "/", "//", "/*", "/opt/qel/user/..", "/opt/../opt/qel", ".." })
        EXPECT_EQ(KvSystemStream::removeAll(path), -1) << path;
    EXPECT_EQ(KvSystemStream::removeAll(nullptr), -1);
    EXPECT_TRUE(sysroot.exists("/opt/qel/keep"));
}

struct SetLineRow {
    const char* name;
    const char* before; // null: no file
    const char* after;
};

inline void PrintTo(const SetLineRow& row, std::ostream* os)
{
    *os << row.name;
}

class FileSetLine : public SysRootTest, public ::testing::WithParamInterface<SetLineRow> { };

TEST_P(FileSetLine, LeavesOneLineForTheKey)
{
    if (GetParam().before)
        sysroot.write("/etc/sysconfig/network", GetParam().before);
    else
        sysroot.write("/etc/sysconfig/other", "");
    EXPECT_EQ(kvFileSetLine("/etc/sysconfig/network", "HOSTNAME=", "HOSTNAME=panel"), 1);
    EXPECT_EQ(sysroot.read("/etc/sysconfig/network"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Files, FileSetLine,
    ::testing::Values(SetLineRow { "Replaces", "A=1\nHOSTNAME=old\nB=2\n", "A=1\nHOSTNAME=panel\nB=2\n" },
        SetLineRow { "Appends", "A=1\n", "A=1\nHOSTNAME=panel\n" },
        SetLineRow { "DropsEmptyLines", "A=1\n\nHOSTNAME=x\n", "A=1\nHOSTNAME=panel\n" },
        SetLineRow { "DropsRepeats", "HOSTNAME=x\nHOSTNAME=panel\n", "HOSTNAME=panel\n" },
        SetLineRow { "UntouchedWhenSet", "A=1\n\nHOSTNAME=panel\n", "A=1\n\nHOSTNAME=panel\n" },
        SetLineRow { "KeepsLongLines",
            "A="
            "0123456789012345678901234567890123456789012345678901234567890"
            "123456789012345678901234567890123456789012345678901234567890\n",
            "A="
            "0123456789012345678901234567890123456789012345678901234567890"
            "123456789012345678901234567890123456789012345678901234567890\nHOSTNAME=panel\n" },
        SetLineRow { "CreatesTheFile", nullptr, "HOSTNAME=panel\n" }),
    RowName());
