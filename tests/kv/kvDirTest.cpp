#include "kv/kvDir.h"
#include "PipeCapture.h"
#include "support/TempSysRoot.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DirTest : public SysRootTest {
protected:
    // Every entry of a directory with its kind, read through kvDirRead.
    std::map<std::string, int> entries(const char* path)
    {
        std::map<std::string, int> found;
        KvDirHandle dir;
        EXPECT_EQ(kvDirOpen(path, &dir), 0);
        KvDirEntry entry {};
        while (kvDirRead(&dir, &entry) == 0)
            found[entry.name] = entry.kind;
        EXPECT_EQ(kvDirClose(&dir), 0);
        return found;
    }
    std::set<std::string> names(std::string_view systemPath)
    {
        std::set<std::string> found;
        for (const auto& e : fs::directory_iterator(sysroot.path(systemPath)))
            found.insert(e.path().filename().string());
        return found;
    }
    void mkdir(std::string_view systemPath) { fs::create_directories(sysroot.path(systemPath)); }
};

TEST_F(DirTest, ReadGivesEveryKind)
{
    mkdir("/opt/qel/d/sub");
    sysroot.write("/opt/qel/d/file", "x");
    fs::create_symlink("file", sysroot.path("/opt/qel/d/link"));
    ASSERT_EQ(::mkfifo(sysroot.path("/opt/qel/d/fifo").c_str(), 0600), 0);
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::string sockPath = sysroot.path("/opt/qel/d/sock");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);

    std::map<std::string, int> expected { { ".", c_kvDirKindDirectory }, { "..", c_kvDirKindDirectory },
        { "sub", c_kvDirKindDirectory }, { "file", c_kvDirKindRegular }, { "link", c_kvDirKindSymLink },
        { "fifo", c_kvDirKindFifo }, { "sock", c_kvDirKindSocket } };
    EXPECT_EQ(entries("/opt/qel/d"), expected);
}

TEST_F(DirTest, OpenReadCloseFailures)
{
    KvDirHandle dir;
    KvDirEntry entry {};
    EXPECT_EQ(kvDirOpen(nullptr, &dir), -1);
    EXPECT_EQ(kvDirOpen("/opt/qel", nullptr), -1);
    EXPECT_EQ(kvDirOpen("/opt/none", &dir), -1);
    EXPECT_EQ(kvDirRead(&dir, &entry), -1);
    EXPECT_EQ(kvDirClose(&dir), -1);
    sysroot.write("/opt/qel/file", "x");
    EXPECT_EQ(kvDirOpen("/opt/qel/file", &dir), -1);

    // Reaching the end, then closing once.
    mkdir("/opt/qel/empty");
    ASSERT_EQ(kvDirOpen("/opt/qel/empty", &dir), 0);
    int read = 0;
    while (kvDirRead(&dir, &entry) == 0)
        ++read;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(kvDirRead(&dir, &entry), -1);
    EXPECT_EQ(kvDirClose(&dir), 0);
    EXPECT_EQ(kvDirClose(&dir), -1);
}

TEST_F(DirTest, CreateAndRemoveOneLevel)
{
    EXPECT_EQ(kvDirCreate("/opt/qel/cache"), 0);
    EXPECT_TRUE(fs::is_directory(sysroot.path("/opt/qel/cache")));
    EXPECT_EQ(kvDirCreate("/opt/qel/cache"), -1);
    EXPECT_EQ(kvDirCreate("/opt/qel/a/b"), -1);
    sysroot.write("/opt/qel/cache/1234", "pixels");
    EXPECT_EQ(kvDirRemove("/opt/qel/cache"), -1);
    fs::remove(sysroot.path("/opt/qel/cache/1234"));
    EXPECT_EQ(kvDirRemove("/opt/qel/cache"), 0);
    EXPECT_FALSE(sysroot.exists("/opt/qel/cache"));
}

TEST_F(DirTest, EmptyKeepsSubdirectoriesThatAreNotEmpty)
{
    sysroot.write("/opt/upgrade/a.bin", "a");
    sysroot.write("/opt/upgrade/.hidden", "h");
    mkdir("/opt/upgrade/emptydir");
    sysroot.write("/opt/upgrade/full/inner", "i");
    sysroot.write("/opt/keep/target", "t");
    fs::create_symlink(sysroot.path("/opt/keep"), sysroot.path("/opt/upgrade/link"));

    EXPECT_EQ(kvDirEmpty("/opt/upgrade"), -1);
    EXPECT_EQ(names("/opt/upgrade"), std::set<std::string> { "full" });
    EXPECT_TRUE(sysroot.exists("/opt/upgrade/full/inner"));
    EXPECT_TRUE(sysroot.exists("/opt/keep/target"));

    fs::remove_all(sysroot.path("/opt/upgrade/full"));
    sysroot.write("/opt/upgrade/b", "b");
    EXPECT_EQ(kvDirEmpty("/opt/upgrade"), 0);
    EXPECT_TRUE(names("/opt/upgrade").empty());
    EXPECT_EQ(kvDirEmpty("/opt/none"), -1);
}

TEST_F(DirTest, CopyTakesRegularFilesOnly)
{
    sysroot.write("/mnt/recovery/zev.img", std::string(5000, 'z'));
    sysroot.write("/mnt/recovery/boot.cfg", "cfg");
    sysroot.write("/mnt/recovery/sub/deep", "d");
    fs::create_symlink("boot.cfg", sysroot.path("/mnt/recovery/alias"));
    mkdir("/opt/upgrade");

    EXPECT_EQ(kvDirCopy("/mnt/recovery", "/opt/upgrade"), 0);
    EXPECT_EQ(names("/opt/upgrade"), (std::set<std::string> { "boot.cfg", "zev.img" }));
    EXPECT_EQ(sysroot.read("/opt/upgrade/zev.img"), std::string(5000, 'z'));
    EXPECT_EQ(sysroot.read("/opt/upgrade/boot.cfg"), "cfg");

    EXPECT_EQ(kvDirCopy("/mnt/recovery", "/opt/none"), -1);
    EXPECT_EQ(kvDirCopy("/mnt/none", "/opt/upgrade"), -1);
}

TEST_F(DirTest, ListWritesEachName)
{
    sysroot.write("/opt/qel/user/page.vw9", "p");
    PipeCapture pipe;
    EXPECT_EQ(kvDirList(pipe.fd(), "/opt/qel/user", 7), 0);
    EXPECT_EQ(kvDirList(pipe.fd(), nullptr), -1);
    EXPECT_EQ(kvDirList(pipe.fd(), "/opt/none"), -1);
    std::string out = pipe.text();
    std::multiset<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.insert(out.substr(start, end - start));
    EXPECT_EQ(start, out.size()) << "every name ends in a line feed";
    EXPECT_EQ(lines, (std::multiset<std::string> { ".", "..", "page.vw9" }));
}

TEST_F(DirTest, CurrentDirectory)
{
    char buffer[256];
    char expected[256];
    ASSERT_EQ(kvDirCurrentGet(buffer), 0);
    ASSERT_TRUE(::getcwd(expected, sizeof expected));
    EXPECT_STREQ(buffer, expected);
    EXPECT_EQ(kvDirCurrentGet(nullptr), -1);
}

TEST_F(DirTest, UserFilesClearTouchesNothingElse)
{
    sysroot.write("/opt/qel/user/project.xml", "p");
    sysroot.write("/opt/qel/user/.settings", "s");
    mkdir("/opt/qel/user/emptydir");
    sysroot.write("/opt/qel/profiles/a/pages/p1.vw9", "profile page");
    fs::create_symlink(sysroot.path("/opt/qel/profiles/a/pages"), sysroot.path("/opt/qel/user/pages"));
    sysroot.write("/opt/qel/PROG.TKN", "program");
    sysroot.write("/opt/qel/other/PROG.TKN", "other program");
    sysroot.write("/opt/qel/project.xml", "not a user file");

    EXPECT_EQ(kvUserFilesClear(), 0);
    EXPECT_TRUE(names("/opt/qel/user").empty());
    EXPECT_FALSE(sysroot.exists("/opt/qel/PROG.TKN"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/other/PROG.TKN"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/project.xml"));
    EXPECT_TRUE(sysroot.exists("/opt/qel/profiles/a/pages/p1.vw9"));

    // With no program file the last removal fails.
    EXPECT_EQ(kvUserFilesClear(), -1);
}

TEST_F(DirTest, NamesBeyondTheBufferAreRefusedNotCut)
{
    // A system path of 250 characters: its entries' full names exceed 255.
    std::string dir = "/opt/qel/" + std::string(200, 'd') + "/" + std::string(40, 'e');
    ASSERT_EQ(dir.size(), 250u);
    sysroot.write(dir + "/longname12", "x");
    sysroot.write(dir + "/abc", "y"); // 254 characters: fits
    mkdir("/opt/copy");

    EXPECT_EQ(kvDirCopy(dir.c_str(), "/opt/copy"), -1);
    EXPECT_FALSE(sysroot.exists("/opt/copy/longname12"));
    EXPECT_EQ(kvDirEmpty(dir.c_str()), -1);
    EXPECT_EQ(names(dir), std::set<std::string> { "longname12" });
}

} // namespace
