// The image-cache file: an image's rows go to "<root>/cache/<key>" and come
// back byte for byte; failures leave the image where it was.
#include "graphics/GfImage.h"

#include "ImagesTestSupport.h"
#include "graphics/GfImageFactory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>

namespace {

// Keys become file names in the cache directory, which must exist beforehand: writing an image
// does not create it.
class ImagesFlashFileTest : public ImagesTest {
protected:
    void SetUp() override
    {
        ImagesTest::SetUp();
        std::filesystem::create_directories(cacheDir());
    }
    std::unique_ptr<GfImage> patterned(int width, int height, int32_t key)
    {
        std::unique_ptr<GfImage> image(
            GfImage::getFactory()->create(width, height, 32, true, GfString("pattern"), 0, 0, 0, 0));
        // Each pixel gets its own value, so swapped rows or columns would show. In a 7 x 3 image
        // the first is 0x01000001 and the last 0x07020203.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->setPixel(x, y, GfRgb(0x01000000u * (x + 1) + 0x10101u * y + 1));
        image->m_key = key;
        return image;
    }
    // The path on the host, for looking at the file directly; getFlashFile() gives the program's
    // path instead.
    std::string fileOf(int32_t key) const { return cacheDir() + "/" + std::to_string(key); }
};

TEST_F(ImagesFlashFileTest, EncodeThenDecodeRestoresTheSameBytesAndDeletesTheFile)
{
    auto image = patterned(7, 3, 42);
    // The image gives up its pixels when written, so an identical one is kept for comparison.
    auto twin = patterned(7, 3, 0);
    // Returns the bytes written, 84 here, and the file is just as long: it holds pixels and no
    // header.
    EXPECT_EQ(image->encodeData("/opt/qel/cache/"), 7 * 3 * 4);
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->getWidth(), 7); // the geometry stays
    EXPECT_EQ(image->getFlashFile(), GfString("/opt/qel/cache/42"));
    EXPECT_EQ(std::filesystem::file_size(fileOf(42)), 7u * 3 * 4);

    // Reading back returns the whole cache size, object included, not the 84 pixel bytes. The
    // argument has no effect, since the image remembers its own file.
    EXPECT_EQ(image->decodeData("ignored"), long(image->getCacheSize()));
    EXPECT_FALSE(std::filesystem::exists(fileOf(42)));
    EXPECT_TRUE(image->getFlashFile().empty());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(image->pixel(x, y), twin->pixel(x, y));

    // The file name was cleared by the first read, so a second one has nothing to open and returns
    // 0.
    EXPECT_EQ(image->decodeData("ignored"), 0);
    EXPECT_EQ(m_log.with("GfImage::decodeData Error opening file [] nameSize[0] fp[0x00000000]").size(), 1u);
}

TEST_F(ImagesFlashFileTest, EachFlashDirectoryHasItsOwnFileForAKey)
{
    // Both images use key 8, so only the directory keeps their files apart. It is accepted with or
    // without a closing slash.
    std::filesystem::create_directories(cacheDir() + "/state");
    auto image = patterned(2, 2, 8);
    auto state = patterned(3, 1, 8);
    ASSERT_GT(image->encodeData("/opt/qel/cache/"), 0);
    ASSERT_GT(state->encodeData("/opt/qel/cache/state"), 0);
    EXPECT_EQ(state->getFlashFile(), GfString("/opt/qel/cache/state/8"));
    EXPECT_EQ(image->decodeData(""), long(image->getCacheSize()));
    EXPECT_EQ(state->decodeData(""), long(state->getCacheSize()));
    EXPECT_EQ(state->getWidth(), 3);
}

TEST_F(ImagesFlashFileTest, NegativeKeysNameTheirFileSigned)
{
    auto image = patterned(2, 2, -3);
    // An empty directory name means the default cache directory.
    ASSERT_GT(image->encodeData(""), 0);
    EXPECT_TRUE(std::filesystem::exists(fileOf(-3)));
}

TEST_F(ImagesFlashFileTest, DestroyingAnImageOnFlashDeletesItsFile)
{
    auto image = patterned(2, 2, 5);
    ASSERT_GT(image->encodeData(""), 0);
    ASSERT_TRUE(std::filesystem::exists(fileOf(5)));
    image.reset();
    EXPECT_FALSE(std::filesystem::exists(fileOf(5)));
}

TEST_F(ImagesFlashFileTest, AShortFileFailsTheReadAndKeepsTheFile)
{
    auto image = patterned(4, 4, 9);
    ASSERT_GT(image->encodeData(""), 0);
    // The image needs 4 * 4 * 4 = 64 bytes, and 10 are left.
    std::filesystem::resize_file(fileOf(9), 10);
    EXPECT_EQ(image->decodeData(""), 0);
    EXPECT_FALSE(image->hasPixels());
    EXPECT_TRUE(std::filesystem::exists(fileOf(9)));
    EXPECT_EQ(
        m_log.with("GfImage::decodeData Error reading from flash cache [/opt/qel/cache/9], read [10] of [64] bytes")
            .size(),
        1u);
}

TEST_F(ImagesFlashFileTest, AMissingDirectoryFailsTheWriteAndKeepsThePixels)
{
    std::filesystem::remove_all(cacheDir());
    auto image = patterned(2, 2, 1);
    EXPECT_EQ(image->encodeData(""), 0);
    EXPECT_TRUE(image->hasPixels());
    EXPECT_EQ(m_log.with("opening file [/opt/qel/cache/1]").size(), 1u);
}

// Stands in for the real write: half the bytes go out and errno says the disk is full. errno is
// what selects the message.
size_t fullFlash(const void*, size_t bytes, FILE*)
{
    errno = ENOSPC;
    return bytes / 2;
}

size_t brokenFlash(const void*, size_t, FILE*)
{
    errno = EIO;
    return 0;
}

TEST_F(ImagesFlashFileTest, AFullFlashIsReportedAndTheImageStaysInRam)
{
    // The write function is shared by all images, so the previous one must be put back before the
    // test ends.
    auto previous = GfImage::setFlashWriteFunction(fullFlash);
    auto image = patterned(4, 2, 3);
    EXPECT_EQ(image->encodeData(""), 0);
    GfImage::setFlashWriteFunction(brokenFlash);
    EXPECT_EQ(image->encodeData(""), 0);
    GfImage::setFlashWriteFunction(previous);
    EXPECT_TRUE(image->hasPixels());
    EXPECT_TRUE(image->getFlashFile().empty());
    // After a failed write no partial file may remain, and the image must not point to one.
    EXPECT_FALSE(std::filesystem::exists(fileOf(3)));
    EXPECT_EQ(m_log.with("GfImage::encodeData DISK FULL ERROR writing [/opt/qel/cache/3]-32 bytes (").size(), 1u);
    EXPECT_EQ(m_log.with("writing to flash cache [/opt/qel/cache/3], wrote [0] of [32] bytes").size(), 1u);
}

} // namespace
