// The frame walker over bytes in memory: real pictures from cjpeg, cut
// exactly at their end marker whether the part has a length or not, with
// padding behind them, garbage before them, a second picture inside the
// scan, and streams that never end or carry broken segments.
#include "internet/JfifFrame.h"

#include "support/HttpPeers.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Hands the walker the bytes of a vector in order and counts what it took. Both read calls share
// one cursor, so a test can check through position() where the walker stopped. failed() stays
// false, so the end of the data shows just as a short or zero count.
class MemorySource : public JfifFrame::Source {
public:
    explicit MemorySource(Bytes bytes)
        : m_bytes(std::move(bytes))
    {
    }
    int read(uint8_t* buffer, int n) override { return take(buffer, n); }
    int readBytesToBuffer(uint8_t* buffer, int n) override { return take(buffer, n); }
    bool failed() const override { return false; }
    std::size_t position() const { return m_pos; }

private:
    int take(uint8_t* buffer, int n)
    {
        // Clamped to what is left: with 10 bytes left, a request for 16 copies 10 and returns 10,
        // and the next one returns 0.
        const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), m_bytes.size() - m_pos));
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos), count, buffer);
        m_pos += static_cast<std::size_t>(count);
        return count;
    }
    Bytes m_bytes;
    std::size_t m_pos = 0;
};

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class JfifFrameTest : public SysRootTest {
protected:
    void SetUp() override
    {
        // At 32 by 24 the products reach 248 and 184, so red and green each stay within their
        // byte.
        picture = make("a.jpg", false, [](int x, int y) { return (x * 8) << 16 | (y * 8) << 8 | 0x40; });
        other = make("b.jpg", false, [](int x, int) { return x < 16 ? 0xFF0000u : 0x00FF00u; });
        progressive = make("p.jpg", true, [](int x, int y) { return ((x + y) & 1) ? 0xFFFFFFu : 0x102030u; });
        // The tests cut up to 40 bytes off the end and overwrite bytes 4 and 5, which needs
        // pictures of some size. A failure here keeps the test body from running.
        ASSERT_GT(picture.size(), 100u);
        ASSERT_GT(other.size(), 100u);
        ASSERT_GT(progressive.size(), 100u);
    }

    template <class Colour> Bytes make(const std::string& name, bool progressiveScan, Colour colour)
    {
        const std::string path = sysroot.path("/tmp/" + name);
        EXPECT_TRUE(httptest::makeJpeg(path, 32, 24, colour));
        if (progressiveScan) {
            // The result goes to a second file first: redirecting onto the input would empty it
            // while djpeg still reads it. The move runs just when cjpeg succeeded.
            const std::string line = "djpeg -pnm '" + path + "' | cjpeg -progressive > '" + path + ".p' && mv '" + path
                + ".p' '" + path + "'";
            EXPECT_EQ(std::system(line.c_str()), 0);
        }
        const std::string data = httptest::readFile(path);
        return Bytes(data.begin(), data.end());
    }

    // decode until complete or maxCalls, as the stream loop does.
    Bytes frame(MemorySource& source, int32_t length, int maxCalls = 50, int32_t limit = 1 << 20)
    {
        JfifFrame walker;
        // Lives across the calls, so decode can go on with what an earlier call put into it.
        Bytes chunk;
        for (int i = 0; i < maxCalls && !walker.isComplete(); ++i) {
            const int32_t found = walker.decode(source, chunk, length, limit);
            // Checked after each call, not just at the end. A limit below 4 still allows four
            // bytes.
            EXPECT_LE(chunk.size(), static_cast<std::size_t>(std::max(limit, 4)));
            // A smaller result replaces the length for the next call; a larger one is ignored.
            if (found < length)
                length = found;
        }
        complete = walker.isComplete();
        // An unfinished frame comes back empty, so a test that expects empty() checks that no
        // complete picture was found.
        return complete ? chunk : Bytes();
    }

    Bytes picture;
    Bytes other;
    Bytes progressive;
    bool complete = false;
};

TEST_F(JfifFrameTest, KnownLengthGivesThePicture)
{
    MemorySource source(picture + text("\r\n--b\r\n"));
    EXPECT_EQ(frame(source, static_cast<int32_t>(picture.size())), picture);
    // The boundary line behind the picture must still be unread.
    EXPECT_EQ(source.position(), picture.size());
}

struct Padding {
    const char* name;
    int bytes;
};

class JfifFramePadding : public JfifFrameTest, public ::testing::WithParamInterface<Padding> { };

// Servers count a line break or padding into the part's length.
TEST_P(JfifFramePadding, LengthWithBytesBehindThePictureCutsAtItsEnd)
{
    const Bytes padded = picture + Bytes(static_cast<std::size_t>(GetParam().bytes), '\n');
    MemorySource source(padded + text("--b\r\n"));
    EXPECT_EQ(frame(source, static_cast<int32_t>(padded.size())), picture);
    // The picture is cut at its end marker, yet the padding is consumed too: the next read has to
    // start at "--b", not inside the counted bytes.
    EXPECT_EQ(source.position(), padded.size());
}

INSTANTIATE_TEST_SUITE_P(Bytes, JfifFramePadding,
    ::testing::Values(Padding { "TrailingCrLf", 2 }, Padding { "Four", 4 }, Padding { "TwentyEight", 28 },
        Padding { "OddThree", 3 }, Padding { "FortyByWalking", 40 }),
    [](const ::testing::TestParamInfo<Padding>& info) { return std::string(info.param.name); });

TEST_F(JfifFrameTest, WithoutLengthReadsToTheEndMarkerAndNoFurther)
{
    MemorySource source(picture + text("\r\n--b\r\n") + other);
    EXPECT_EQ(frame(source, 0), picture);
    // Without a length there is nothing to say what follows, so one byte read too many would be
    // lost to the next part.
    EXPECT_EQ(source.position(), picture.size());
}

TEST_F(JfifFrameTest, ProgressivePictureWithoutLength)
{
    MemorySource source(progressive + text("\r\n"));
    EXPECT_EQ(frame(source, 0), progressive);
}

TEST_F(JfifFrameTest, GarbageBeforeTheStartIsSkipped)
{
    // The garbage ends in FF right before the picture's own FF D8. A search that drops both bytes
    // of a failed pair would miss the start in FF FF D8.
    MemorySource source(text("junk\xff\xff\x12 more\xff") + picture);
    EXPECT_EQ(frame(source, 0), picture);
}

// A camera that restarted mid-frame: the first picture breaks off inside
// its scan and the second follows.
TEST_F(JfifFrameTest, StartOfImageInsideTheScanYieldsTheSecondPicture)
{
    // Dropping 40 bytes removes the end marker and the last of the scan data, so the second FF D8
    // arrives where scan data is expected.
    const Bytes cut(picture.begin(), picture.end() - 40);
    MemorySource unknown(cut + other);
    EXPECT_EQ(frame(unknown, 0), other);
    MemorySource known(cut + other + text("\r\n"));
    EXPECT_EQ(frame(known, static_cast<int32_t>(cut.size() + other.size() + 2)), other);
}

TEST_F(JfifFrameTest, BrokenSegmentLengthFailsWithoutReadingPastTheChunk)
{
    Bytes broken = picture;
    // The length of the first segment behind FF D8 (APP0) becomes 1.
    broken[4] = 0;
    // A segment's length counts its own two bytes, so 2 is the smallest valid value; with 1, the
    // remaining byte count would be -1.
    broken[5] = 1;
    MemorySource source(broken);
    EXPECT_TRUE(frame(source, 0, 1).empty());
    EXPECT_FALSE(complete);
}

// A stream that never sends the end marker: the frame gives up at the limit.
TEST_F(JfifFrameTest, FrameWithoutEndStopsAtTheLimit)
{
    // Without its last two bytes the picture has no FF D9, and the 0x55 filler has no FF that
    // could start a marker.
    const Bytes head(picture.begin(), picture.end() - 2);
    MemorySource source(head + Bytes(200000, 0x55));
    EXPECT_TRUE(frame(source, 0, 3, 4096).empty());
    EXPECT_FALSE(complete);
}

TEST_F(JfifFrameTest, ShortReadOfAKnownLengthFails)
{
    // The source runs out 100 bytes before the announced length, and the single call must not pass
    // the short data off as a picture.
    MemorySource source(picture);
    EXPECT_TRUE(frame(source, static_cast<int32_t>(picture.size() + 100), 1).empty());
}

TEST_F(JfifFrameTest, NoStartOfImageFails)
{
    MemorySource source(text("no picture here\xff\x00"));
    EXPECT_TRUE(frame(source, 0, 3).empty());
}

} // namespace
