// The file replacer: what is written arrives whole and in order however it is
// cut, and the temporary file stays the replacer's own.
#include "support/TempSysRoot.h"

#include "kv/KvFileReplacer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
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

} // namespace
