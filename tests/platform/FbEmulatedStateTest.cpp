// The emulated frame-buffer device's state file: the lines it writes, what it
// reads back, and what it does with lines it does not know.
#include "platform/FbEmulatedState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

class FbEmulatedStateFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zev-fbstate-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_path = m_dir + "/fb0.var";
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string read() const
    {
        std::ifstream in(m_path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_dir;
    std::string m_path;
};

TEST_F(FbEmulatedStateFile, SavesOneKeyValueLineAFieldAndReadsThemBack)
{
    FbEmulatedState state;
    state.xres = 1024;
    state.yres = 600;
    state.xresVirtual = 1024;
    state.yresVirtual = 1824;
    state.yoffset = 608;
    state.blank = 4;
    state.lineLength = 4096;
    state.memoryLength = 123456789;
    state.rotate = 270;
    state.passes = 12;
    state.pending = 1;
    state.effects = 2;
    ASSERT_TRUE(state.save(m_path));
    EXPECT_EQ(read(),
        "xres=1024\nyres=600\nxres_virtual=1024\nyres_virtual=1824\nxoffset=0\nyoffset=608\nbits_per_pixel=32\n"
        "blank=4\nline_length=4096\nsmem_len=123456789\nrotate=270\npasses=12\npending=1\neffects=2\n");
    // Nothing left beside it, and readable by a picture taker of another user.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(std::filesystem::status(m_path).permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read
            | std::filesystem::perms::others_read);

    FbEmulatedState back;
    ASSERT_TRUE(back.load(m_path));
    EXPECT_EQ(back.xres, 1024u);
    EXPECT_EQ(back.yres, 600u);
    EXPECT_EQ(back.xresVirtual, 1024u);
    EXPECT_EQ(back.yresVirtual, 1824u);
    EXPECT_EQ(back.xoffset, 0u);
    EXPECT_EQ(back.yoffset, 608u);
    EXPECT_EQ(back.bitsPerPixel, 32u);
    EXPECT_EQ(back.blank, 4u);
    EXPECT_EQ(back.lineLength, 4096u);
    EXPECT_EQ(back.memoryLength, 123456789u);
    EXPECT_EQ(back.rotate, 270u);
    EXPECT_EQ(back.passes, 12u);
    EXPECT_EQ(back.pending, 1u);
    EXPECT_EQ(back.effects, 2u);
}

// Rewritten on every pan while pictures are taken: a reader sees one whole
// state or the other, never a mix or half a file.
TEST_F(FbEmulatedStateFile, AReaderNeverSeesHalfAState)
{
    FbEmulatedState small;
    small.yoffset = 0;
    small.passes = 7;
    FbEmulatedState large;
    large.yoffset = 1216;
    large.passes = 1234567;
    ASSERT_TRUE(small.save(m_path));
    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i)
            (i % 2 != 0 ? large : small).save(m_path);
        done = true;
    });
    int mixed = 0;
    int reads = 0;
    while (!done) {
        FbEmulatedState read;
        read.passes = 0;
        if (!read.load(m_path))
            ++mixed;
        else if (!(read.yoffset == 0 && read.passes == 7) && !(read.yoffset == 1216 && read.passes == 1234567))
            ++mixed;
        ++reads;
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads;
}

// A run killed in the middle of a save leaves its temporary behind: the
// next run's first save takes it away, and nothing else of the folder.
TEST_F(FbEmulatedStateFile, TheFirstSaveRemovesWhatAKilledRunLeft)
{
    for (const char* name : { "/fb0.var.tmpAb3dE9", "/fb0.var.tmpZZZZZZ", "/fb1.var.tmpAb3dE9", "/fb0.var.keep" })
        std::ofstream(m_dir + name) << "x";
    FbEmulatedState state;
    state.xres = 640;
    ASSERT_TRUE(state.save(m_path));
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string> { "fb0.var", "fb0.var.keep", "fb1.var.tmpAb3dE9" }));
}

TEST_F(FbEmulatedStateFile, ReadsTheKnownKeysAndKeepsTheRest)
{
    std::ofstream(m_path) << "# written by hand\nyoffset=480\nunknown=7\nno equals sign\nblank=1\nxres=640";
    FbEmulatedState state;
    state.yres = 272;
    ASSERT_TRUE(state.load(m_path));
    EXPECT_EQ(state.yoffset, 480u);
    EXPECT_EQ(state.blank, 1u);
    EXPECT_EQ(state.xres, 640u) << "a last line without its newline";
    EXPECT_EQ(state.yres, 272u) << "not in the file: as it was";
}

// A state file that is a link is saved where the link leads: the link stays.
TEST_F(FbEmulatedStateFile, SavingThroughALinkKeepsTheLink)
{
    {
        std::ofstream(m_dir + "/fb0.real") << "xres=1\n";
    }
    std::filesystem::create_symlink("fb0.real", m_path);
    FbEmulatedState state;
    state.yoffset = 480;
    ASSERT_TRUE(state.save(m_path));
    EXPECT_TRUE(std::filesystem::is_symlink(m_path));
    FbEmulatedState back;
    ASSERT_TRUE(back.load(m_dir + "/fb0.real"));
    EXPECT_EQ(back.yoffset, 480u);
}

TEST_F(FbEmulatedStateFile, AMissingFileChangesNothing)
{
    FbEmulatedState state;
    state.yoffset = 99;
    EXPECT_FALSE(state.load(m_path));
    EXPECT_EQ(state.yoffset, 99u);
    EXPECT_FALSE(state.save(m_dir + "/no/such/folder/fb0.var"));
}

} // namespace
