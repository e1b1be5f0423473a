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
    int readError; // of kvReadRegularFile with the settings limit; 0: read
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
        else if (kind == "zeroDevice") // only read: the machine's endless source
            EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0);
        else if (kind == "atTheLimit")
            sysroot.write("/opt/qel/atTheLimit", std::string(c_kvSettingsFileLimit, 'a'));
        else if (kind == "pastTheLimit")
            sysroot.write("/opt/qel/pastTheLimit", std::string(c_kvSettingsFileLimit + 1, 'a'));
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
        EXPECT_EQ(::read(fd, text, sizeof text), std::string(GetParam().name) == "regular" ? 7 : 8)
            << "the descriptor reads, blocking as usual";
        ::close(fd);
    } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(errno, GetParam().error);
    }
}

// A settings file is read whole only when it is a regular file within the
// limit; nothing else blocks the reader or is read past the limit.
TEST_P(RegularFile, ReadsOnlyARegularFileWithinTheLimit)
{
    const std::string path = make(GetParam().name);
    std::string bytes = "left from before";
    errno = 0;
    const int result = kvReadRegularFile(path.c_str(), c_kvSettingsFileLimit, bytes);
    if (GetParam().readError == 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(bytes, sysroot.read("/opt/qel/" + std::string(GetParam().name)));
    } else {
        EXPECT_EQ(result, -1);
        EXPECT_EQ(errno, GetParam().readError);
        EXPECT_EQ(bytes, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RegularFile,
    ::testing::Values(KindRow { "regular", 0, 0 }, KindRow { "fifo", EINVAL, EINVAL },
        KindRow { "directory", EISDIR, EISDIR }, KindRow { "missing", ENOENT, ENOENT },
        KindRow { "zeroDevice", EINVAL, EINVAL }, KindRow { "atTheLimit", 0, 0 }, KindRow { "pastTheLimit", 0, EFBIG }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFileNull, ANullPathIsRefused)
{
    EXPECT_EQ(kvOpenRegularFile(nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
