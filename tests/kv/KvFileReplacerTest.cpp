// The file replacer: what is written arrives whole and in order however it is
// cut, and the temporary file stays the replacer's own.
#include "support/TempSysRoot.h"

#include "kv/KvFileReplacer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class KvFileReplacerTest : public SysRootTest {
protected:
    std::string target() const { return sysroot.path("/opt/qel/file.conf"); }
};

TEST_F(KvFileReplacerTest, ShortAndLongWritesArriveInOrder)
{
    std::string expected;
    KvFileReplacer out(target());
    for (int i = 0; i < 3000; ++i) {
        std::string piece = std::to_string(i) + (i % 700 == 0 ? std::string(20000, 'a' + i % 26) : ",");
        ASSERT_TRUE(out.write(piece));
        expected += piece;
    }
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(sysroot.read("/opt/qel/file.conf"), expected);
}

// The exit status of a shell that duplicates fd: 0 when the shell has it open.
int shellHas(int fd)
{
    std::string line = ": 2>&- >&" + std::to_string(fd);
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(KvFileReplacerTest, AChildProcessDoesNotInheritTheTemporaryFile)
{
    // The probe sees a descriptor that is inherited.
    int plain = ::open(sysroot.path("/opt/qel/plain").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(shellHas(plain), 0);
    ::close(plain);

    KvFileReplacer out(target());
    ASSERT_TRUE(out.write("secret"));
    int temporary = -1;
    for (const auto& entry : std::filesystem::directory_iterator(sysroot.path("/opt/qel"))) {
        if (!KvFileReplacer::isTemporaryOf(entry.path().filename().string(), "file.conf"))
            continue;
        struct stat made;
        ASSERT_EQ(::stat(entry.path().c_str(), &made), 0);
        for (int fd = 3; fd < 1024 && temporary < 0; ++fd) {
            struct stat open;
            if (::fstat(fd, &open) == 0 && open.st_dev == made.st_dev && open.st_ino == made.st_ino)
                temporary = fd;
        }
    }
    ASSERT_GE(temporary, 0) << "the temporary file is open";
    EXPECT_NE(shellHas(temporary), 0);
}

// The names in the target's folder.
std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A save killed before its rename leaves its temporary file behind; the
// first replacement of that file in the next run removes such leftovers,
// and nothing else: not those of other files, other names, a folder, or the
// temporary file of a replacer of this run still at work.
TEST_F(KvFileReplacerTest, LeftoversOfAnEarlierRunGoAtTheFirstReplacement)
{
    for (const char* name : { "file.conf.tmpAbC123", "file.conf.tmpzzzzzz" })
        sysroot.write(std::string("/opt/qel/") + name, "half a save");
    const std::set<std::string> others { "other.conf.tmpAbC123", "file.conf.tmp", "file.conf.tmpAbC1234",
        "file.conf.bak", "file.conf.tmpFolder" };
    for (const std::string& name : others)
        sysroot.write("/opt/qel/" + name + (name == "file.conf.tmpFolder" ? "/inside" : ""), "kept");

    KvFileReplacer first(target());
    ASSERT_TRUE(first.write("first"));
    std::set<std::string> now = namesIn(sysroot.path("/opt/qel"));
    std::set<std::string> expected = others;
    for (const std::string& name : now) {
        if (KvFileReplacer::isTemporaryOf(name, "file.conf") && name != "file.conf.tmpFolder")
            expected.insert(name); // the first replacer's own
    }
    EXPECT_EQ(now, expected);
    EXPECT_EQ(expected.size(), others.size() + 1);

    KvFileReplacer second(target());
    ASSERT_TRUE(second.write("second"));
    EXPECT_EQ(namesIn(sysroot.path("/opt/qel")).size(), expected.size() + 1) << "the first one's file stays";
    ASSERT_TRUE(second.commit());
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(sysroot.read("/opt/qel/file.conf"), "first");
}

} // namespace
