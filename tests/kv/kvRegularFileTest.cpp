#include "kv/kvRegularFile.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct KindRow {
    const char* name;
    int error; // 0: opens
};

void PrintTo(const KindRow& row, std::ostream* out)
{
    *out << row.name;
}

class RegularFile : public SysRootTest, public ::testing::WithParamInterface<KindRow> {
protected:
    // The path of a thing of the row's kind under the root.
    std::string make(const std::string& kind)
    {
        const std::string path = sysroot.path("/opt/qel/" + kind);
        if (kind == "regular")
            sysroot.write("/opt/qel/regular", "<root/>");
        else if (kind == "fifo")
            EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == "directory")
            sysroot.write("/opt/qel/directory/.keep", "");
        else
            sysroot.write("/opt/qel/.keep", "");
        return path;
    }
};

// A FIFO opens without waiting for a writer, and only a regular file opens.
TEST_P(RegularFile, OpensOnlyARegularFile)
{
    const std::string path = make(GetParam().name);
    errno = 0;
    const int fd = kvOpenRegularFile(path.c_str());
    if (GetParam().error == 0) {
        ASSERT_GE(fd, 0);
        char text[8] = {};
        EXPECT_EQ(::read(fd, text, sizeof text), 7) << "the descriptor reads, blocking as usual";
        ::close(fd);
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegularFile,
    ::testing::Values(KindRow { "regular", 0 }, KindRow { "fifo", EINVAL }, KindRow { "directory", EISDIR },
        KindRow { "missing", ENOENT }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFileNull, ANullPathIsRefused)
{
    EXPECT_EQ(kvOpenRegularFile(nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
