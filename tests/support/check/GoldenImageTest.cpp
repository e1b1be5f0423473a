// The golden helper itself, on references of its own under the test's system
// root: a picture that matches writes nothing; one that differs leaves the
// picture as "_err.png" and a "_diff.png" that marks exactly the differing
// pixels over the dimmed reference.
#include "support/GoldenImage.h"
#include "graphics/GfBuffer.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int c_width = 8;
constexpr int c_height = 6;
constexpr GfRgb c_ground = 0xFF3090C0;
constexpr GfRgb c_marked = 0xFFFF00FF;
// c_ground with each colour channel divided by three and alpha kept: 0x30, 0x90, 0xC0 become 0x10,
// 0x30, 0x40.
constexpr GfRgb c_dimmedGround = 0xFF103040;

// Each test starts with a buffer of plain c_ground and a reference file written from it, so a test
// only has to introduce the difference it is about.
class GoldenImageSelf : public SysRootTest {
protected:
    void SetUp() override
    {
        // A run that rewrites references on purpose must not rewrite these.
        if (const char* update = std::getenv("ZEV_UPDATE_GOLDEN"))
            m_update = update;
        unsetenv("ZEV_UPDATE_GOLDEN");
        buffer.fill(c_ground);
        writeReference(buffer);
    }
    void TearDown() override
    {
        // Put back only if it was set before; the optional keeps "unset" apart from "set to an
        // empty string".
        if (m_update)
            setenv("ZEV_UPDATE_GOLDEN", m_update->c_str(), 1);
    }
    void writeReference(GfBuffer& picture)
    {
        const GfRgb* pixels = picture.lockMemBuf();
        ASSERT_TRUE(golden::writePng(reference, pixels, c_width, c_height, picture.getStride()));
        picture.unlockMemBuf();
    }
    void set(int x, int y, GfRgb colour)
    {
        GfRgb* pixels = buffer.lockMemBuf();
        // The stride is in bytes and a pixel takes four, so the division gives pixels per row,
        // which may exceed c_width.
        pixels[y * buffer.getStride() / 4 + x] = colour;
        buffer.unlockMemBuf();
    }
    static std::vector<GfRgb> read(const std::string& path, int* width, int* height)
    {
        return golden::readPng(path, width, height);
    }

    // sysroot belongs to the base class and is therefore ready before these initialisers run.
    const std::string reference = sysroot.path("/tmp/scene.png");
    const std::string errPath = sysroot.path("/tmp/scene_err.png");
    const std::string diffPath = sysroot.path("/tmp/scene_diff.png");
    GfBuffer buffer { c_width, c_height };

private:
    std::optional<std::string> m_update;
};

TEST_F(GoldenImageSelf, AMatchingBufferWritesNoFile)
{
    EXPECT_TRUE(golden::matches(reference, buffer));
    // Each test has a fresh root, so a file found here could not be left over from another test.
    EXPECT_FALSE(std::filesystem::exists(errPath));
    EXPECT_FALSE(std::filesystem::exists(diffPath));
}

TEST_F(GoldenImageSelf, AMismatchWritesThePictureAndMarksTheDifferingPixels)
{
    set(2, 1, 0xFF000000);
    set(7, 5, c_ground + 1);
    // The second change is one step of blue in the last pixel, so this also checks that the
    // default tolerance accepts no difference and that the scan reaches the corner.
    const auto result = golden::matches(reference, buffer);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("2 pixels differ, the first at (2, 1)"), std::string::npos)
        << result.message();
    EXPECT_NE(std::string(result.message()).find(diffPath), std::string::npos) << result.message();

    int width = 0;
    int height = 0;
    const std::vector<GfRgb> err = read(errPath, &width, &height);
    // Stops the test before the indexing below if the picture was not read in full; the highest
    // index used is 5 * 8 + 7 = 47 of 48.
    ASSERT_EQ(err.size(), std::size_t(c_width * c_height));
    // The "_err.png" must hold the picture as drawn, neither dimmed nor marked.
    EXPECT_EQ(err[1 * c_width + 2], 0xFF000000u);
    EXPECT_EQ(err[5 * c_width + 7], c_ground + 1);
    EXPECT_EQ(err[0], c_ground);

    const std::vector<GfRgb> diff = read(diffPath, &width, &height);
    ASSERT_EQ(width, c_width);
    ASSERT_EQ(height, c_height);
    // Looks at all 48 pixels, so a stray mark fails as surely as a missing one.
    for (int y = 0; y < c_height; ++y)
        for (int x = 0; x < c_width; ++x) {
            const bool differs = (x == 2 && y == 1) || (x == 7 && y == 5);
            EXPECT_EQ(diff[y * c_width + x], differs ? c_marked : c_dimmedGround) << x << ", " << y;
        }
}

TEST_F(GoldenImageSelf, DifferencesWithinTheToleranceMatch)
{
    set(3, 3, c_ground + 0x020202);
    // Red, green and blue are each 2 above the reference, so a limit of 2 is inclusive and a limit
    // of 1 is exceeded.
    EXPECT_TRUE(golden::matches(reference, buffer, 2));
    EXPECT_FALSE(golden::matches(reference, buffer, 1));
    // The diff comes from the second call, as a match writes nothing.
    EXPECT_TRUE(std::filesystem::exists(diffPath));
}

TEST_F(GoldenImageSelf, ASizeMismatchWritesThePictureButNoDiff)
{
    GfBuffer wider { c_width + 1, c_height };
    // Filled with the reference's colour, so only the size can cause the mismatch.
    wider.fill(c_ground);
    const auto result = golden::matches(reference, wider);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("size 9x6 against the reference's 8x6"), std::string::npos)
        << result.message();
    EXPECT_TRUE(std::filesystem::exists(errPath));
    EXPECT_FALSE(std::filesystem::exists(diffPath));
}

TEST_F(GoldenImageSelf, AMissingReferenceWritesThePictureButNoDiff)
{
    // Removes the file SetUp wrote; a missing reference must count as a mismatch and still leave
    // the picture to look at.
    std::filesystem::remove(reference);
    EXPECT_FALSE(golden::matches(reference, buffer));
    EXPECT_TRUE(std::filesystem::exists(errPath));
    EXPECT_FALSE(std::filesystem::exists(diffPath));
}

} // namespace
