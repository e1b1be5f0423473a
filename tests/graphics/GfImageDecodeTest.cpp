// The PNG and JPEG decoders through the software factory: fixture pictures
// decode to the expected BGRA pixels from a file and from memory alike, bad
// and hostile input gives its result code and a clean, empty image, and the
// codec locks let one decode of each kind run at a time.
#include "graphics/GfImage.h"

#include "ImagesTestSupport.h"
#include "graphics/GfImageFactory.h"
#include "graphics/GfPngDecoder.h"
#include "kv/KvMutex.h"
#include "kv/kvLog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

// Shared by the decode suites below. install() puts a fixture under the test's system root and
// returns the path as the program knows it, which fromFile() then loads. fromMemory() hands over
// the same bytes without a file.
class ImagesDecodeTest : public ImagesTest {
protected:
    // How much a forked child's peak memory grew, in KiB, while it ran work;
    // -1 when that cannot be told.
    static long peakGrowthKiB(const std::function<void()>& work)
    {
        // The child works on its own copy of memory, so a variable set there never reaches the
        // parent; the number comes back through this pipe.
        int out[2];
        if (::pipe(out) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            rusage before {};
            rusage after {};
            ::getrusage(RUSAGE_SELF, &before);
            // ru_maxrss is a high-water mark that does not fall. The difference therefore shows
            // only growth above the child's peak at the first reading, and memory taken and freed
            // inside work() still counts.
            work();
            ::getrusage(RUSAGE_SELF, &after);
            const long grown = after.ru_maxrss - before.ru_maxrss;
            // The child leaves through _exit() whatever happens, so it runs neither the rest of
            // the test program nor the exit handlers and buffered output copied from the parent.
            const bool sent = ::write(out[1], &grown, sizeof grown) == static_cast<ssize_t>(sizeof grown);
            ::_exit(sent ? 0 : 1);
        }
        ::close(out[1]);
        // The parent's write end is closed by now. If the child dies before writing, the read
        // meets the end of the pipe and returns 0 instead of blocking, and the result stays -1.
        long grown = -1;
        if (child < 0 || ::read(out[0], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown))
            grown = -1;
        ::close(out[0]);
        // Reaps the child so that no zombie is left. The exit status is not needed, since a failed
        // write already shows as a short read.
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        return grown;
    }
    // The fixture under the system root; the system path the program sees.
    std::string install(const std::string& fixture, const std::string& asName)
    {
        // A missing fixture is recorded as a failure but does not stop here: an empty file is
        // written and the caller's own checks go on.
        Bytes data = readData(fixture);
        EXPECT_FALSE(data.empty()) << fixture;
        std::string systemPath = "/opt/qel/images/" + asName;
        sysroot.write(systemPath, std::string(data.begin(), data.end()));
        return systemPath;
    }
    // The caller owns the image. A picture that cannot be decoded still gives an object, only
    // without pixels, so the tests ask hasPixels() and not whether the pointer is null.
    static std::unique_ptr<GfImage> fromFile(const std::string& path)
    {
        return std::unique_ptr<GfImage>(GfImage::getFactory()->create(GfString(path)));
    }
    // pngFirst sets which decoder is tried first; the other one is tried when the first does not
    // accept the data.
    static std::unique_ptr<GfImage> fromMemory(const Bytes& data, bool pngFirst)
    {
        return std::unique_ptr<GfImage>(GfImage::getFactory()->create(
            int(data.size()), reinterpret_cast<const char*>(data.data()), pngFirst, GfString("mem"), false, 0, 0));
    }
    static Bytes pixelsOf(const GfImage& image)
    {
        // Going through scanLine() takes width * 4 bytes of each row and leaves out any stride
        // padding, so the result compares directly with a packed reference. A 5 x 4 image gives 80
        // bytes.
        Bytes out;
        for (int y = 0; y < image.getHeight(); ++y) {
            const unsigned char* row = image.scanLine(y);
            out.insert(out.end(), row, row + image.getWidth() * 4);
        }
        return out;
    }
    // djpeg's PPM (P6) or PGM (P5) as the BGRA words a decode must give.
    static Bytes expectedFromNetpbm(const std::string& name, int* width, int* height)
    {
        Bytes file = readData(name);
        std::string header(file.begin(), file.begin() + std::min<size_t>(file.size(), 32));
        std::istringstream in(header);
        std::string magic;
        int max = 0;
        in >> magic >> *width >> *height >> max;
        // After the last number the stream stands on the one whitespace byte that ends the header.
        // For "P6\n5 4\n255\n" tellg() is 10 and the pixels start at 11.
        size_t offset = size_t(in.tellg()) + 1;
        // The magic decides, not the file name: the grey reference may be a one-channel P5 under a
        // .ppm name, and its value then serves as red, green and blue.
        int channels = magic == "P6" ? 3 : 1;
        Bytes out;
        for (size_t i = offset; i + channels <= file.size(); i += channels) {
            unsigned char r = file[i];
            unsigned char g = channels == 3 ? file[i + 1] : r;
            unsigned char b = channels == 3 ? file[i + 2] : r;
            // Decoders keep the low bit of blue clear because it serves as the mark, so the
            // reference drops it too. A grey value of 0x81 becomes the bytes 80 81 81 FF: only
            // blue changes.
            out.insert(out.end(), { static_cast<unsigned char>(b & 0xFE), g, r, 255 });
        }
        return out;
    }
};

// The size is stated here as well as held by the picture, so that a wrong header read or a
// reference of the wrong length cannot agree with itself.
struct PngRow {
    const char* name; // fixture base name: NAME.png and NAME.bgra
    int width;
    int height;
};

class ImagesPngFixtureTest : public ImagesDecodeTest, public ::testing::WithParamInterface<PngRow> { };

TEST_P(ImagesPngFixtureTest, DecodesToTheExpectedPixelsFromFileAndMemory)
{
    const PngRow& row = GetParam();
    Bytes expected = readData(std::string(row.name) + ".bgra");
    // Checks the reference before the decoder: for a 5 x 4 row it must hold 80 bytes. Stopping
    // here keeps a bad fixture from looking like a decoding error.
    ASSERT_EQ(expected.size(), size_t(row.width) * row.height * 4);

    auto file = fromFile(install(std::string(row.name) + ".png", std::string(row.name) + ".png"));
    ASSERT_TRUE(file->hasPixels());
    EXPECT_EQ(file->getWidth(), row.width);
    EXPECT_EQ(file->getHeight(), row.height);
    EXPECT_EQ(file->getStride(), row.width * 4);
    // Pending holds even for rgb8, which has no alpha channel: the PNG decoder leaves the question
    // to the first hasAlpha() call. Calling hasAlpha() before this line would change the state.
    EXPECT_EQ(file->getAlphaState(), GfImage::c_alphaPending);
    // The cache is charged for the object as well as its pixels: wide1920 counts 1920 * 2 * 4 =
    // 15360 bytes on top of sizeof(GfImage).
    EXPECT_EQ(file->getCacheSize(), sizeof(GfImage) + uint32_t(row.width) * row.height * 4);
    EXPECT_EQ(pixelsOf(*file), expected);

    auto memory = fromMemory(readData(std::string(row.name) + ".png"), true);
    ASSERT_TRUE(memory->hasPixels());
    EXPECT_EQ(pixelsOf(*memory), expected);
}

// The fixture name doubles as the test name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Fixtures, ImagesPngFixtureTest,
    ::testing::Values(PngRow { "rgb8", 5, 4 }, PngRow { "rgba8", 5, 4 }, PngRow { "palette_trns", 4, 3 },
        PngRow { "palette_2bit", 4, 3 }, PngRow { "grey16", 4, 2 }, PngRow { "grey1_trns", 9, 2 },
        PngRow { "grey_alpha", 3, 3 }, PngRow { "adam7", 11, 9 }, PngRow { "adam7_twin", 11, 9 },
        PngRow { "wide1920", 1920, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

class ImagesJpegFixtureTest : public ImagesDecodeTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(ImagesJpegFixtureTest, DecodesLikeTheLibraryFromFileAndMemory)
{
    std::string name = GetParam();
    int width = 0;
    int height = 0;
    // Width and height come from the reference's header, so a new JPEG fixture needs only its two
    // files and a name in the list.
    Bytes expected = expectedFromNetpbm(name + ".ppm", &width, &height);
    ASSERT_EQ(expected.size(), size_t(width) * height * 4);

    auto file = fromFile(install(name + ".jpg", name + ".jpg"));
    ASSERT_TRUE(file->hasPixels());
    EXPECT_EQ(file->getWidth(), width);
    EXPECT_EQ(file->getHeight(), height);
    // Unlike a PNG, a decoded JPEG is marked opaque straight away, so the hasAlpha() below has no
    // pending state to settle.
    EXPECT_EQ(file->getAlphaState(), GfImage::c_opaque);
    EXPECT_FALSE(file->hasAlpha());
    // The comparison has no tolerance. A difference of one step in a channel fails, except in the
    // low bit of blue, which the reference has cleared.
    EXPECT_EQ(pixelsOf(*file), expected);

    auto memory = fromMemory(readData(name + ".jpg"), false);
    ASSERT_TRUE(memory->hasPixels());
    EXPECT_EQ(pixelsOf(*memory), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImagesJpegFixtureTest, ::testing::Values("photo", "progressive", "grey"),
    [](const auto& info) { return std::string(info.param); });

TEST_F(ImagesDecodeTest, TheWidthLimitIsDecodedAndOnePastItIsTooLarge)
{
    auto jpeg = fromFile(install("wide1920.jpg", "w.jpg"));
    EXPECT_EQ(jpeg->getWidth(), 1920);
    for (const char* fixture : { "wide1921.png", "wide1921.jpg" }) {
        auto image = fromFile(install(fixture, fixture));
        EXPECT_FALSE(image->hasPixels()) << fixture;
        // The message names the path the program asked for, not the place under the test's system
        // root.
        EXPECT_EQ(m_log.with(std::string("GfImage Error Too Large: /opt/qel/images/") + fixture).size(), 1u);
    }
}

// One bad file, the loader it is given to and the result code that loader must return.
struct CodeRow {
    const char* name;
    const char* fixture;
    bool png; // which loader
    int code;
};

class ImagesDecodeCodeTest : public ImagesDecodeTest, public ::testing::WithParamInterface<CodeRow> { };

TEST_P(ImagesDecodeCodeTest, BadFilesGiveTheirCodeAndAnEmptyImage)
{
    const CodeRow& row = GetParam();
    std::string path = install(row.fixture, row.fixture);
    // The loaders are called directly on an empty image because the factory's create() returns an
    // image and not the code. Width 0 afterwards shows that a failure leaves no half-set geometry,
    // even for wide1921, whose header is readable.
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create());
    int code = row.png ? GfImage::loadPngFile(GfString(path), image.get())
                       : GfImage::loadJpegFile(GfString(path), image.get());
    EXPECT_EQ(code, row.code);
    EXPECT_FALSE(image->hasPixels());
    EXPECT_EQ(image->getWidth(), 0);
}

// The rows separate the stages of a decode: too few bytes for the signature is a read error, a
// foreign signature is a start error, and damage after a good start is a data error.
INSTANTIATE_TEST_SUITE_P(Codes, ImagesDecodeCodeTest,
    ::testing::Values(CodeRow { "PngShorterThanItsSignature", "short.png", true, GfImage::c_decodeFileRead },
        CodeRow { "GifAsPng", "not-png.gif", true, GfImage::c_decodePngStart },
        CodeRow { "TruncatedPng", "truncated.png", true, GfImage::c_decodePngData },
        CodeRow { "PngTooWide", "wide1921.png", true, GfImage::c_decodeTooLarge },
        CodeRow { "JpegAsPng", "photo.jpg", true, GfImage::c_decodePngStart },
        CodeRow { "PngAsJpeg", "rgb8.png", false, GfImage::c_decodeJpegStart },
        CodeRow { "JpegHeaderCut", "header-cut.jpg", false, GfImage::c_decodeJpegData },
        CodeRow { "JpegTooWide", "wide1921.jpg", false, GfImage::c_decodeTooLarge }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImagesDecodeTest, AMissingFileFailsWithoutAMessage)
{
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create(GfString("/opt/qel/images/none.png")));
    EXPECT_FALSE(image->hasPixels());
    // loadFromFile() reports the failure as -1 even though nothing is logged. The check below
    // covers both this call and the create() above.
    EXPECT_EQ(image->loadFromFile(GfString("/opt/qel/images/none.png")), -1);
    EXPECT_TRUE(m_log.with("GfImage Error").empty());
}

TEST_F(ImagesDecodeTest, ABrokenPictureIsLoggedOnceAtTheDefaultLevel)
{
    // What a panel logs without categories raised: errors only.
    kvLogSetLevel(kvLogGetLogger("zev.graphic"), 2);
    const std::string png = install("truncated.png", "cut.png");
    const std::string jpeg = install("header-cut.jpg", "cut.jpg");
    // The two files take turns, so remembering only the last message logged would not be enough:
    // each round would then log both again. Six failed decodes must leave two lines.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fromFile(png)->hasPixels());
        EXPECT_FALSE(fromFile(jpeg)->hasPixels());
    }
    const auto pngLines = m_log.with("GfImage Error Png Data: /opt/qel/images/cut.png");
    const auto jpegLines = m_log.with("GfImage Error Jpeg Data: /opt/qel/images/cut.jpg");
    EXPECT_EQ(pngLines.size(), 1u);
    EXPECT_EQ(jpegLines.size(), 1u);
}

// A 141-byte file whose text chunk claims 2 GiB is refused, from a file and
// from memory, without libpng taking that memory (it did, and spent seconds
// clearing it, at every decode).
TEST_F(ImagesDecodeTest, AChunkClaimingGigabytesIsRefusedWithoutItsMemory)
{
    const std::string bomb = imagesTextChunkBomb();
    // Pins the input's size, so that any large growth measured below can come only from the length
    // the chunk claims.
    ASSERT_EQ(bomb.size(), 141u);
    sysroot.write("/opt/qel/images/text.png", bomb);
    EXPECT_FALSE(fromFile("/opt/qel/images/text.png")->hasPixels());
    EXPECT_FALSE(fromMemory(Bytes(bomb.begin(), bomb.end()), true)->hasPixels());
    EXPECT_EQ(m_log.with("GfImage Error Png Data: /opt/qel/images/text.png").size(), 1u);
    // A block has no path, so its message carries a fixed text in place of one.
    EXPECT_EQ(m_log.with("GfImage Error Png Data: PNG from memory").size(), 1u);
    // The peak of a process that only decodes it, which a test before this
    // one cannot have raised: the chunk limit's order, not the claim's.
    const long grown = peakGrowthKiB([&] {
        fromFile("/opt/qel/images/text.png");
        fromMemory(Bytes(bomb.begin(), bomb.end()), true);
    });
    // Must come before the upper limit: -1 means the measurement itself failed, and it would pass
    // the comparison below.
    ASSERT_GE(grown, 0);
    // Both sides are in KiB. Taking the claimed 2 GiB would show as about 2097152; the factor of 4
    // leaves room for the two decodes and the decoder's other memory.
    EXPECT_LT(grown, long(GfPngDecoder::c_chunkBytes / 1024) * 4);
}

TEST_F(ImagesDecodeTest, AFifoInPlaceOfAPictureFailsAtOnce)
{
    // mkfifo() needs the real path on the host, while the loader is given the path inside the
    // system root.
    const std::string fifo = sysroot.path("/opt/qel/images/fifo.png");
    // Written only for the directory it brings into being, since mkfifo() does not create parents.
    sysroot.write("/opt/qel/images/placeholder", "");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. The load runs on its own thread so
    // that such a wait can be timed; the async policy matters, as a deferred call would not start
    // until get().
    auto loaded = std::async(std::launch::async, [] {
        std::unique_ptr<GfImage> image(GfImage::getFactory()->create());
        return GfImage::loadPngFile(GfString("/opt/qel/images/fifo.png"), image.get());
    });
    if (loaded.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ADD_FAILURE() << "the load blocked on the FIFO";
        // A brief writer releases a reader stuck in open(); without it get() below would hang the
        // whole run. O_NONBLOCK keeps this open from blocking in turn: with no reader waiting it
        // fails, hence the check on the descriptor.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_EQ(loaded.get(), GfImage::c_decodeCannotOpen);
    EXPECT_FALSE(m_log.with("fifo.png is not a regular file").empty());
}

// One fixture stored under another name. The error is only the start of the message; the test
// appends the installed path to it.
struct NameRow {
    const char* name;
    const char* fixture;
    const char* asName;
    const char* error; // the logged error, or null for a decoded picture
};

class ImagesFileNameTest : public ImagesDecodeTest, public ::testing::WithParamInterface<NameRow> { };

TEST_P(ImagesFileNameTest, TheExtensionChoosesTheDecoderOrTheContentIsSniffed)
{
    const NameRow& row = GetParam();
    std::string path = install(row.fixture, row.asName);
    auto image = fromFile(path);
    if (!row.error) {
        EXPECT_TRUE(image->hasPixels());
        EXPECT_TRUE(m_log.with("GfImage Error").empty());
    } else {
        EXPECT_FALSE(image->hasPixels());
        EXPECT_EQ(m_log.with(std::string(row.error) + path).size(), 1u);
    }
    // The image is named after its path whether or not the decode succeeded.
    EXPECT_STREQ(image->getName(), path.c_str());
}

// A .png name binds the file to the PNG decoder, so a JPEG under it fails at the start with no
// second try. For a sniffed file the error is about the extension, even when the content is a PNG
// that breaks later, as in e.bin.
INSTANTIATE_TEST_SUITE_P(Names, ImagesFileNameTest,
    ::testing::Values(NameRow { "CapitalPng", "rgba8.png", "A.PNG", nullptr },
        NameRow { "JpegExtensionIsSniffed", "photo.jpg", "b.jpeg", nullptr },
        NameRow { "PngWithoutExtension", "rgba8.png", "noext", nullptr },
        NameRow { "JpegWithoutExtension", "photo.jpg", "noext2", nullptr },
        NameRow { "JpegNamedPng", "photo.jpg", "c.png", "GfImage Error Png Start: " },
        NameRow { "SniffedGif", "not-png.gif", "d.gif", "GfImage Error File Ext: " },
        NameRow { "SniffedBrokenPng", "truncated.png", "e.bin", "GfImage Error File Ext: " }),
    [](const auto& info) { return std::string(info.param.name); });

// The mark is bit 0 of the pixel word, the low bit of blue. Left set by a decoder, it would make
// resolveMarkedPixels() and grey() treat an ordinary pixel as marked.
TEST_F(ImagesDecodeTest, NoDecodedPixelCarriesAMark)
{
    for (const char* fixture : { "rgb8.png", "rgba8.png", "photo.jpg", "palette_trns.png" }) {
        auto image = fromFile(install(fixture, fixture));
        ASSERT_TRUE(image->hasPixels());
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                ASSERT_EQ(image->pixel(x, y) & 1u, 0u) << fixture;
    }
}

TEST_F(ImagesDecodeTest, MemoryInputIsCheckedBeforeDecoding)
{
    Bytes jpeg = readData("photo.jpg");
    std::unique_ptr<GfImage> image(GfImage::getFactory()->create());
    // Three refusals share one code: a block too short to be a picture, a null block with a
    // plausible length, and a null target image.
    EXPECT_EQ(
        GfImage::loadJpegMemory(7, reinterpret_cast<const char*>(jpeg.data()), image.get()), GfImage::c_decodeMemory);
    EXPECT_EQ(GfImage::loadPngMemory(100, nullptr, image.get()), GfImage::c_decodeMemory);
    EXPECT_EQ(GfImage::loadPngMemory(jpeg.size(), reinterpret_cast<const char*>(jpeg.data()), nullptr),
        GfImage::c_decodeMemory);

    // Appends zeros after a complete JPEG, which moves its end marker away from the end of the
    // block. The picture itself stays whole.
    auto withTail = [&](size_t tail) {
        Bytes data = jpeg;
        data.insert(data.end(), tail, 0x00);
        return GfImage::loadJpegMemory(data.size(), reinterpret_cast<const char*>(data.data()), image.get());
    };
    // The marker (2 bytes) starting 2047 bytes before the end is the farthest allowed.
    EXPECT_EQ(withTail(2045), GfImage::c_decodeOk);
    // One zero more puts the marker 2046 + 2 = 2048 bytes before the end, outside the searched
    // range, so a complete picture is refused.
    EXPECT_EQ(withTail(2046), GfImage::c_decodeJpegEnd);
    EXPECT_EQ(withTail(3000), GfImage::c_decodeJpegEnd);
    EXPECT_EQ(withTail(3), GfImage::c_decodeOk);

    // The factory takes the length as an int. A negative one must give an empty image and not turn
    // into a huge unsigned length.
    auto negative = std::unique_ptr<GfImage>(GfImage::getFactory()->create(
        -5, reinterpret_cast<const char*>(jpeg.data()), false, GfString("neg"), false, 0, 0));
    EXPECT_FALSE(negative->hasPixels());
}

TEST_F(ImagesDecodeTest, PngFirstWithJpegDataLogsTheMissingSignatureAndDecodesTheJpeg)
{
    auto image = fromMemory(readData("photo.jpg"), true);
    EXPECT_TRUE(image->hasPixels());
    EXPECT_EQ(m_log.with("GfImage Error Png Start: PNG from memory").size(), 1u);
    auto none = fromMemory(readData("not-png.gif"), false);
    EXPECT_FALSE(none->hasPixels());
    EXPECT_EQ(m_log.with("GfImage Error Jpeg Start: JPEG from memory").size(), 1u);
    // The second line comes from the GIF: after the JPEG decoder refused it, the PNG decoder was
    // tried too. The same text must therefore be logged again for a second block.
    EXPECT_EQ(m_log.with("GfImage Error Png Start: PNG from memory").size(), 2u);
}

TEST_F(ImagesDecodeTest, EveryCutOfAPngInMemoryFailsCleanlyWithoutReadingPastIt)
{
    Bytes whole = readData("adam7.png");
    // A PNG end chunk carries no data: 4 bytes of length, 4 of type and 4 of checksum.
    const size_t iend = 12; // the decoder does not read the end chunk
    // Starts at 8, the length of the PNG signature, so each block holds at least a valid start.
    for (size_t cut = 8; cut < whole.size(); ++cut) {
        // A block of exactly cut bytes: a read past it is an ASan error.
        std::unique_ptr<char[]> block(new char[cut]);
        std::memcpy(block.get(), whole.data(), cut);
        std::unique_ptr<GfImage> image(GfImage::getFactory()->create());
        int code = GfImage::loadPngMemory(cut, block.get(), image.get());
        // A failure is required only when something before the end chunk is lost. For a 100-byte
        // file, cuts 8 to 87 must fail; cuts 88 to 99 may go either way and are tried only for
        // reads past the block.
        if (cut + iend <= whole.size() - 1) {
            ASSERT_NE(code, GfImage::c_decodeOk) << cut;
            ASSERT_FALSE(image->hasPixels()) << cut;
        }
    }
}

TEST(GfPngMemorySource, NeverCopiesMoreThanTheBlockHolds)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    const unsigned char block[6] = { 1, 2, 3, 4, 5, 6 };
    GfPngMemSource source;
    source.base = block;
    source.total = source.remaining = sizeof block;
    // Hands the source to libpng as the read function's private pointer; png_mem_read_data() gets
    // it back from there, although the test calls it directly.
    png_set_read_fn(png, &source, png_mem_read_data);
    unsigned char out[8];
    // The filler makes untouched bytes visible: a read that runs over would replace the last two.
    std::memset(out, 0xEE, sizeof out);
    png_mem_read_data(png, out, 4);
    EXPECT_EQ(source.remaining, 2u);
    EXPECT_EQ(source.offset, 4u);
    bool raised = false;
    // libpng reports an error by jumping back to this point, where setjmp() then returns non-zero.
    // The flag is set only after that return, so its value does not depend on what the jump does
    // to locals.
    if (setjmp(png_jmpbuf(png)) == 0)
        png_mem_read_data(png, out + 4, 4);
    else
        raised = true;
    EXPECT_TRUE(raised);
    // Four bytes were asked for with two left: the two are handed over first, and only then is the
    // error raised.
    EXPECT_EQ(source.remaining, 0u);
    const unsigned char expected[8] = { 1, 2, 3, 4, 5, 6, 0xEE, 0xEE };
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
    png_destroy_read_struct(&png, nullptr, nullptr);
}

TEST_F(ImagesDecodeTest, OneJpegDecodeAtATimeWhileAPngDecodeMayOverlap)
{
    Bytes jpeg = readData("photo.jpg");
    Bytes png = readData("rgba8.png");
    KvMutex* jpegLock = GfImage::jpegMutex();
    ASSERT_NE(jpegLock, nullptr);
    // Taken before the decodes start, so the JPEG one is sure to find it held. They run on other
    // threads, which must wait for this one.
    ASSERT_EQ(kvMutexLock(jpegLock, -1), 0);
    auto jpegDone = std::async(std::launch::async, [&] { return fromMemory(jpeg, false)->hasPixels(); });
    auto pngDone = std::async(std::launch::async, [&] { return fromMemory(png, true)->hasPixels(); });
    // The PNG decode needs no JPEG lock: it ends while the JPEG one waits.
    ASSERT_EQ(pngDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(pngDone.get());
    // Here a timeout is the wanted result: the JPEG decode is still waiting. A slow machine cannot
    // make this check fail, as the lock is released only below.
    EXPECT_EQ(jpegDone.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    kvMutexUnlock(jpegLock);
    ASSERT_EQ(jpegDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(jpegDone.get());
}

} // namespace
