// Blitter images and their factory on the software blitter: the premultiplying
// conversion (at once and on the pool's workers), cancelling by destruction
// and by pixel changes, the flash round trip with the surface's stride, and
// the factory's fallbacks to software images.
#include "imx/C2dImage.h"

#include "imx/C2dImageFactory.h"
#include "imx/C2dInterface.h"
#include "imx/ImageConvertThreadPool.h"
#include "phal/PHALKeeper.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

// ZEV_REF_IMGS is a string the build defines; the picture fixtures are reached from it by going
// one directory up.
std::string imageData(const std::string& name)
{
    return std::string(ZEV_REF_IMGS) + "/../graphics/data/" + name;
}

// Installs a fake PHAL and the blitter's image factory for the length of a test. Both are
// process-wide, so TearDown undoes them in reverse order. Images are locals of the test bodies and
// are therefore gone before the factory is deleted.
class C2dImagesTest : public SysRootTest {
protected:
    void SetUp() override
    {
        m_previousPhal = PHALKeeper::getInstance()->phal();
        PHALKeeper::getInstance()->setPhal(&m_phal);
        m_factory = new C2dImageFactory;
        // The installed factory is owned by GfImage from here on. m_factory is a borrowed pointer
        // for tests that call the factory directly, and it dangles once TearDown has run.
        GfImage::setFactory(m_factory);
    }
    void TearDown() override
    {
        GfImage::setFactory(nullptr); // deletes the blitter factory
        PHALKeeper::getInstance()->setPhal(m_previousPhal);
    }

    static std::unique_ptr<GfImage> blank(int width, int height)
    {
        // The factory hands out a raw pointer that the caller must delete, hence the unique_ptr.
        return std::unique_ptr<GfImage>(
            GfImage::getFactory()->create(width, height, 32, true, GfString("b"), 0, 0, 0, 0));
    }
    // Null means the factory fell back to a software image, so tests use the result both to
    // require a blitter image and to rule one out.
    static C2dImage* blitter(const std::unique_ptr<GfImage>& image) { return dynamic_cast<C2dImage*>(image.get()); }
    // The surface's pixel at (x, y), premultiplied as the blitter holds it.
    static GfRgb surfacePixel(GfImage* image, int x, int y)
    {
        // The image must be a blitter image, because its pixel handle is passed to the blitter
        // interface as a surface. The surface is locked just for the one read.
        void* surface = image->getPixelHandle();
        void* host = nullptr;
        C2dInterface* c2d = C2dInterface::getInstance();
        EXPECT_EQ(c2d->lockSurface(&surface, &host), 0);
        // The stride is in bytes and may exceed width x 4, so the row offset is added to a byte
        // pointer before the cast; x then counts pixels.
        GfRgb p = reinterpret_cast<GfRgb*>(static_cast<unsigned char*>(host) + y * image->getStride())[x];
        c2d->unlockSurface(&surface);
        return p;
    }
    // Polls until the pool's worker has made the surface current, for at most ten seconds. The
    // state is read once more at the end, so a conversion that finishes right at the deadline
    // still counts.
    static bool waitPrepared(GfImage* image)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!image->isPrepared() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return image->isPrepared();
    }
    // Copies a fixture into the temporary system root and returns the path without the root's
    // prefix, the form in which the factory is given file names.
    std::string install(const std::string& fixture, const std::string& asName)
    {
        std::ifstream in(imageData(fixture), std::ios::binary);
        std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        EXPECT_FALSE(data.empty()) << fixture;
        std::string systemPath = "/opt/qel/images/" + asName;
        sysroot.write(systemPath, data);
        return systemPath;
    }

    FakePhal m_phal;
    C2dImageFactory* m_factory = nullptr;
    LineCollector m_log;

private:
    PHAL* m_previousPhal = nullptr;
};

// A straight pixel and the premultiplied pixel expected in the surface.
struct PremultiplyRow {
    const char* name;
    GfRgb in;
    GfRgb out;
};

// C2dImagesTest is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class C2dImagePremultiplyTest : public C2dImagesTest, public ::testing::WithParamInterface<PremultiplyRow> { };

TEST_P(C2dImagePremultiplyTest, TheSurfaceHoldsPremultipliedPixelsWithTheirMarks)
{
    auto image = blank(64, 64);
    ASSERT_NE(blitter(image), nullptr);
    image->fill(GetParam().in);
    EXPECT_EQ(image->prepare(true), 0);
    EXPECT_TRUE(image->isPrepared());
    // The last pixel of the last row is right only if the conversion went through the whole image
    // and stepped by the surface's stride.
    EXPECT_EQ(surfacePixel(image.get(), 63, 63), GetParam().out);
    EXPECT_EQ(image->pixel(63, 63), GetParam().in); // the CPU-side copy stays straight
}

// The colours follow channel x alpha >> 8: for 0x80FF0000 red is 255 x 128 >> 8 = 127 = 0x7F. Red
// 1 at alpha 128 would come to 0 and is kept at 1. The lowest bit of blue is the mark and
// survives: 0x81 gives 129 x 128 >> 8 = 0x40, and with the mark 0x41. At alpha 0 the mark is what
// remains of the pixel.
INSTANTIATE_TEST_SUITE_P(Pixels, C2dImagePremultiplyTest,
    ::testing::Values(PremultiplyRow { "OpaqueIsCopied", 0xFF123457, 0xFF123457 },
        PremultiplyRow { "DimRedStaysAtLeastOne", 0x80010000, 0x80010000 },
        PremultiplyRow { "FullRedHalves", 0x80FF0000, 0x807F0000 },
        PremultiplyRow { "TransparentMarkedKeepsItsMark", 0x00FFFFFF, 0x00000001 },
        PremultiplyRow { "HalfGreyMarked", 0x80808081, 0x80404041 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(C2dImagesTest, ABackgroundConversionMakesTheSurfaceCurrent)
{
    auto image = blank(256, 256);
    image->fill(0x80FF0000);
    // With false the conversion is queued for a worker, and 0 means that it was started.
    EXPECT_EQ(image->prepare(false), 0);
    int second = image->prepare(false);
    // The worker may finish at any moment, so the second result is checked just when the image is
    // still unprepared afterwards. In that case the conversion cannot have been finished when the
    // second call was made.
    if (!image->isPrepared()) {
        EXPECT_EQ(second, 1); // queued or running: not started twice
    }
    ASSERT_TRUE(waitPrepared(image.get()));
    EXPECT_EQ(surfacePixel(image.get(), 100, 200), 0x807F0000u);
    // On a surface that is already current the call returns 0 as well, so 0 alone does not tell
    // that a conversion was started.
    EXPECT_EQ(image->prepare(false), 0);
}

TEST_F(C2dImagesTest, APixelChangeMakesTheSurfaceStaleAndTheNextPrepareConvertsAgain)
{
    auto image = blank(64, 64);
    image->fill(0xFF000000);
    image->prepare(true);
    // fill() writes the CPU-side pixels and leaves the surface with the old black, which is why
    // isPrepared() must turn false until the next prepare.
    image->fill(0x80FF0000);
    EXPECT_FALSE(image->isPrepared());
    image->prepare(true);
    EXPECT_EQ(surfacePixel(image.get(), 0, 0), 0x807F0000u);
    image->grey();
    EXPECT_FALSE(image->isPrepared());
}

TEST_F(C2dImagesTest, DestroyingImagesWhileTheirJobsWaitOrRunIsClean)
{
    // Under ASan a worker touching a destroyed image is an error.
    for (int round = 0; round < 30; ++round) {
        std::vector<std::unique_ptr<GfImage>> images;
        for (int i = 0; i < 12; ++i) {
            images.push_back(blank(256, 128));
            images.back()->fill(0x40FFFFFF);
            images.back()->prepare(false);
        }
        // Even rounds destroy the images at once, while jobs are likely still queued. Odd rounds
        // wait from 200 microseconds in round 1 to 5.8 milliseconds in round 29, so destruction
        // meets the jobs at different stages.
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        // The destructors have to take queued jobs back and wait for running ones, since a worker
        // reads pixels that are freed here.
        images.clear();
    }
    ImageConvertThreadPool* pool = C2dInterface::getInstance()->getThreadPool();
    ASSERT_NE(pool, nullptr);
    // A job left behind by a destroyed image would still be counted, so zero shows that
    // destruction removed the waiting ones too.
    EXPECT_EQ(pool->pendingCount(), 0);
}

TEST_F(C2dImagesTest, PixelChangesDuringAConversionWaitForItsCancel)
{
    auto image = blank(1024, 1024);
    for (int round = 0; round < 10; ++round) {
        // The colour differs from round to round, and none of them is the final red, so pixels
        // left over from a cancelled conversion would show up in the last check.
        image->fill(0x80000000u | GfRgb(round));
        image->prepare(false);
        image->fill(0x80FF0000); // cancels whatever runs, then writes
        EXPECT_FALSE(image->isPrepared());
    }
    // A cancelled conversion must not block the next one: the synchronous prepare converts the
    // whole image again, down to the last pixel.
    image->prepare(true);
    EXPECT_EQ(surfacePixel(image.get(), 1023, 1023), 0x807F0000u);
}

TEST_F(C2dImagesTest, TheFlashFileHasTheSurfaceStrideAndComesBackConverted)
{
    std::filesystem::create_directories(sysroot.path("/opt/qel/cache"));
    auto image = blank(70, 60); // rows of 280 bytes: the surface pads them
    image->fill(0x80FF0001);
    // The key names the cache file: with key 12 the image is written to /opt/qel/cache/12.
    image->m_key = 12;
    int stride = image->getStride();
    ASSERT_GE(stride, 280);
    long written = image->encodeData("/opt/qel/cache/");
    // Rows are written with their padding, so the length is stride x 60 and not 280 x 60 when the
    // surface pads.
    EXPECT_EQ(written, long(stride) * 60);
    // Writing the file out releases the pixels; until decodeData() the image has none to read.
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(std::filesystem::file_size(sysroot.path("/opt/qel/cache/12")), size_t(stride) * 60);
    EXPECT_EQ(image->decodeData(""), long(image->getCacheSize()));
    // Reading back consumes the file, so a second decodeData() would need a new encodeData()
    // first.
    EXPECT_FALSE(std::filesystem::exists(sysroot.path("/opt/qel/cache/12")));
    // The straight pixel returns with alpha and mark intact. The surface is checked separately
    // below, where the same pixel is premultiplied: 0x80FF0001 becomes 0x807F0001.
    EXPECT_EQ(image->pixel(69, 59), 0x80FF0001u);
    ASSERT_TRUE(waitPrepared(image.get()));
    EXPECT_EQ(surfacePixel(image.get(), 69, 59), 0x807F0001u);
}

TEST_F(C2dImagesTest, RawDataIsOpaqueInBothCopiesAndOnlyRgbIsTaken)
{
    // Three bytes a pixel and no alpha. All bytes are equal, so the check does not depend on the
    // order of the channels.
    std::vector<char> rgb(64 * 64 * 3, char(0x42));
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create(rgb.size(), rgb.data(), 64, 64, GfImage::Rgb24));
    ASSERT_NE(blitter(image), nullptr);
    EXPECT_EQ(image->pixel(5, 5), 0xFF424242u);
    ASSERT_TRUE(waitPrepared(image.get())); // the raw init started a background conversion
    EXPECT_EQ(surfacePixel(image.get(), 5, 5), 0xFF424242u);

    Logger::Instance()->Enable("graphic");
    C2dImage raw;
    // A directly constructed image gets its pool by hand, which the factory does for the images it
    // creates.
    raw.setPool(m_factory->getMemPool());
    // The format value 1 is not Rgb24; init() refuses it with -1 and one log line.
    EXPECT_EQ(raw.init(rgb.size(), rgb.data(), 64, 64, static_cast<GfImage::ImageFormat>(1)), -1);
    EXPECT_EQ(m_log.with("GfImage::init Unsupported image format [1]").size(), 1u);
    // The logger outlives the test, so the level raised by Enable() is set again here for the
    // tests that follow.
    kvLogSetLevel(kvLogGetLogger("zev.graphic"), 2);
}

TEST_F(C2dImagesTest, CopiesBetweenBlitterImagesBlitAndFromSoftwareImagesConvert)
{
    auto src = blank(64, 64);
    src->fill(0x80FF0000);
    // The source must be current before it is copied: then the twin has a current surface at once,
    // without a wait.
    src->prepare(true);
    std::unique_ptr<GfImage> twin(GfImage::getFactory()->create(src.get()));
    ASSERT_NE(blitter(twin), nullptr);
    EXPECT_TRUE(twin->isPrepared());
    EXPECT_EQ(surfacePixel(twin.get(), 10, 10), 0x807F0000u);
    EXPECT_EQ(twin->pixel(10, 10), 0x80FF0000u);

    // A local software factory makes a plain image without replacing the installed blitter
    // factory.
    GfImageFactory software;
    std::unique_ptr<GfImage> plain(software.create(64, 64, 32, false, GfString("s"), 0, 0, 0, 0));
    plain->fill(0xFF00FF00);
    std::unique_ptr<GfImage> fromPlain(GfImage::getFactory()->create(plain.get()));
    ASSERT_NE(blitter(fromPlain), nullptr);
    EXPECT_EQ(fromPlain->pixel(63, 63), 0xFF00FF00u);
    // A software source has no surface to blit from, so the new image is converted in the
    // background and has to be waited for.
    ASSERT_TRUE(waitPrepared(fromPlain.get()));
    EXPECT_EQ(surfacePixel(fromPlain.get(), 63, 63), 0xFF00FF00u);
}

TEST_F(C2dImagesTest, BlankImagesTooLargeForTheBlitterAreSoftware)
{
    Logger::Instance()->Enable("phal");
    // 2048 pixels a side is the largest blitter image, so 2049 is one too many even though the
    // image is just ten rows high. The 16 x 16 image below fails at the other end: 16 x 16 x 4 =
    // 1024 bytes.
    auto wide = blank(2049, 10);
    EXPECT_EQ(blitter(wide), nullptr);
    EXPECT_TRUE(wide->hasPixels());
    EXPECT_EQ(m_log.with("Requested image is too large for C2D. Reverting to software rendering").size(), 1u);
    auto largest = blank(2048, 2048);
    EXPECT_NE(blitter(largest), nullptr);
    auto tiny = blank(16, 16); // below the blitter pool's 16384 bytes
    EXPECT_EQ(blitter(tiny), nullptr);
    EXPECT_TRUE(tiny->hasPixels());
    // The pool's size rule is no lack of memory.
    EXPECT_TRUE(m_log.with("out of memory").empty());
    kvLogSetLevel(kvLogGetLogger("zev.phal"), 2);
}

TEST_F(C2dImagesTest, DecodedPicturesBecomeBlitterImagesWhenLargeEnough)
{
    Logger::Instance()->Enable("graphic");
    std::unique_ptr<GfImage> small(GfImage::getFactory()->create(GfString(install("rgba32.png", "s.png"))));
    EXPECT_EQ(blitter(small), nullptr);
    EXPECT_TRUE(small->hasPixels());
    EXPECT_EQ(m_log.with("GfImage Error Allocation: /opt/qel/images/s.png").size(), 1u);
    EXPECT_TRUE(m_log.with("out of memory").empty());

    std::unique_ptr<GfImage> png(GfImage::getFactory()->create(GfString(install("rgba64.png", "l.png"))));
    ASSERT_NE(blitter(png), nullptr);
    // Decoding does not settle whether the picture has translucent pixels; the state stays pending
    // after create().
    EXPECT_EQ(png->getAlphaState(), GfImage::c_alphaPending);
    EXPECT_EQ(png->pixel(63, 63), GfRgb(0x7F000000u | (252u << 16) | (252u << 8) | 100u));
    ASSERT_TRUE(waitPrepared(png.get()));

    std::unique_ptr<GfImage> jpeg(GfImage::getFactory()->create(GfString(install("photo96.jpg", "p.jpg"))));
    ASSERT_NE(blitter(jpeg), nullptr);
    EXPECT_TRUE(jpeg->isPrepared()); // opaque: current at once
    EXPECT_EQ(jpeg->getAlphaState(), GfImage::c_opaque);
    EXPECT_EQ(surfacePixel(jpeg.get(), 50, 40), jpeg->pixel(50, 40));
    // The lowest bit of blue is the mark, and decoded pixels must come out with it clear, or a
    // picture would be drawn as marked.
    EXPECT_EQ(jpeg->pixel(50, 40) & 1u, 0u);

    std::unique_ptr<GfImage> wide(GfImage::getFactory()->create(GfString(install("wide1921.jpg", "w.jpg"))));
    EXPECT_EQ(blitter(wide), nullptr);
    // Unlike a blank image that is too large, a decoded one does not become a software image with
    // pixels: create() returns an image that has none.
    EXPECT_FALSE(wide->hasPixels());
    EXPECT_EQ(m_log.with("GfImage Error Too Large: /opt/qel/images/w.jpg").size(), 2u);
    kvLogSetLevel(kvLogGetLogger("zev.graphic"), 2);
}

TEST_F(C2dImagesTest, TheBlitterDecodersHandSoftwareImagesToTheSoftwareFactory)
{
    std::ifstream in(imageData("photo.jpg"), std::ios::binary);
    std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    GfImageFactory software;
    std::unique_ptr<GfImage> image(software.create());
    // The image is no C2dImage, yet it is handed to the blitter factory's decoder, which must
    // decode it all the same.
    EXPECT_EQ(m_factory->constructJpeg(nullptr, data.data(), data.size(), image.get()), GfImage::c_decodeOk);
    EXPECT_EQ(image->getWidth(), 64);
    // Without an image to decode into, the result is the memory error, not a crash.
    EXPECT_EQ(m_factory->constructPng(nullptr, data.data(), data.size(), nullptr), GfImage::c_decodeMemory);
}

TEST_F(C2dImagesTest, ABlitterImageFromMemoryDecodesLikeFromAFile)
{
    std::ifstream in(imageData("rgba64.png"), std::ios::binary);
    std::string data { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::unique_ptr<GfImage> memory(
        GfImage::getFactory()->create(int(data.size()), data.data(), true, GfString("m"), true, 0, 0));
    std::unique_ptr<GfImage> file(GfImage::getFactory()->create(GfString(install("rgba64.png", "f.png"))));
    ASSERT_NE(blitter(memory), nullptr);
    ASSERT_NE(blitter(file), nullptr);
    // A sparse grid is enough: rows 0, 7 to 63 and columns 0, 5 to 60 give 130 pixels spread over
    // the picture.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 64; x += 5)
            ASSERT_EQ(memory->pixel(x, y), file->pixel(x, y));
}

} // namespace
