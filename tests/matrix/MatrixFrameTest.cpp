// The wire format from bytes: frames split anywhere, sums, lost step and
// payloads too long to be ours.
#include "matrix/MatrixFrame.h"
#include "matrix/MatrixFrameDecoder.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the wire format without a line or a simulator. decode passes bytes to a fresh decoder in
// pieces and collects each reported frame as its kind and payload, which the table compares with
// the expected list. The remaining tests read the decoder's log lines and build frames in the
// sending direction.
struct Frame {
    char kind;
    std::vector<uint8_t> payload;
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Frame& f)
{
    out << f.kind << "[";
    for (uint8_t b : f.payload)
        out << ' ' << static_cast<int>(b);
    return out << " ]";
}

// The step is the size of each piece and must not be 0, or the loop would not advance. The last
// piece is cut to what is left.
std::vector<Frame> decode(const std::vector<uint8_t>& bytes, size_t step)
{
    MatrixFrameDecoder decoder;
    std::vector<Frame> frames;
    for (size_t i = 0; i < bytes.size(); i += step) {
        const size_t n = std::min(step, bytes.size() - i);
        decoder.feed(bytes.data() + i, n, [&](MatrixFrameDecoder::Kind kind, const uint8_t* p, size_t length) {
            frames.push_back({ kind == MatrixFrameDecoder::Kind::Short ? 'U' : 'Z', { p, p + length } });
        });
    }
    return frames;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Frame> frames;
};

class MatrixDecode : public ::testing::TestWithParam<DecodeCase> { };

// The sum covers the type and the parameters but not the 'U': 0x4C + 1 + 2 = 0x4F.
const std::vector<uint8_t> c_light { 'U', 'L', 1, 2, 0, 0, 0, 'L' + 3 };

// Extended frames sum their payload alone: 0x82 + 1 + 2 = 0x85 is accepted, while 7 + 1 = 8 does
// not match the 9 sent.
INSTANTIATE_TEST_SUITE_P(Frames, MatrixDecode,
    ::testing::Values(DecodeCase { "ShortFrameSumsTypeAndParameters", c_light, { { 'U', { 'L', 1, 2, 0, 0, 0 } } } },
        DecodeCase { "ShortFrameSummingTheLeadInIsDropped", { 'U', 'L', 1, 2, 0, 0, 0, 'U' + 'L' + 3 }, {} },
        DecodeCase { "EmptyExtendedFrameHasSumZero", { 'Z', 0, 0, 0 }, { { 'Z', {} } } },
        DecodeCase {
            "ExtendedFrameWithLengthHighByteFirst", { 'Z', 0, 3, 0x82, 1, 2, 0x85 }, { { 'Z', { 0x82, 1, 2 } } } },
        DecodeCase { "ExtendedFrameWithWrongSumIsDropped", { 'Z', 0, 2, 7, 1, 9 }, {} },
        DecodeCase { "BytesBeforeALeadInAreDropped", std::vector<uint8_t> { 1, 2, 0xFF } + c_light,
            { { 'U', { 'L', 1, 2, 0, 0, 0 } } } },
        DecodeCase { "BadFrameDoesNotHideTheNext", std::vector<uint8_t> { 'U', 'G', 3, 1, 0, 0, 0, 0 } + c_light,
            { { 'U', { 'L', 1, 2, 0, 0, 0 } } } },
        // 300 bytes of payload that look like frames, declared as one frame.
        DecodeCase { "OverlongExtendedFrameIsSkippedWhole",
            std::vector<uint8_t> { 'Z', 0x01, 0x2C } +
                [] {
                    std::vector<uint8_t> fill;
                    // Ends at 296 bytes, 37 copies of the light frame; resize then adds five
                    // zeros. That makes the 300 payload bytes declared by 0x012C plus one for the
                    // sum, so only the light frame after them may come out.
                    while (fill.size() < 296)
                        fill = fill + c_light;
                    fill.resize(301);
                    return fill;
                }()
                + c_light,
            { { 'U', { 'L', 1, 2, 0, 0, 0 } } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MatrixDecode, WholeAndByteByByte)
{
    // One more than the size puts everything into a single call, and keeps the step above 0 even
    // for an empty input.
    EXPECT_EQ(decode(GetParam().bytes, GetParam().bytes.size() + 1), GetParam().frames);
    EXPECT_EQ(decode(GetParam().bytes, 1), GetParam().frames);
}

TEST(MatrixFrame, ChecksumFailureLogsBothSums)
{
    CategoryLogLines lines("input");
    decode({ 'U', 'L', 1, 2, 0, 0, 0, 0xAA }, 8);
    EXPECT_TRUE(lines.contains("readPacket 55 4C 01 02 00 00 00 AA"));
    EXPECT_TRUE(lines.contains("MatrixInputHandler::readPacket: checksum failure rec[0xAA] cal[0x4F]"));
}

TEST(MatrixFrame, TheLinksReaderNotesEachLeadInByte)
{
    CategoryLogLines lines("input");
    MatrixFrameDecoder decoder;
    decoder.noteLeadIns(true);
    // The 'q' follows a complete frame, so it stands where a lead-in is expected and is noted
    // although it starts no frame. The 'L' is inside the frame and is not.
    const uint8_t bytes[] = { 'U', 'L', 1, 2, 0, 0, 0, 0x4F, 'q' };
    decoder.feed(bytes, sizeof bytes, [](MatrixFrameDecoder::Kind, const uint8_t*, size_t) {});
    EXPECT_TRUE(lines.contains("MatrixInputHandler::readData reading packet c=U\n")) << lines.text();
    EXPECT_TRUE(lines.contains("MatrixInputHandler::readData reading packet c=q\n")) << lines.text();
    EXPECT_FALSE(lines.contains("reading packet c=L")) << "only lead-in places";
}

TEST(MatrixFrame, BuildsBothKinds)
{
    const uint8_t ping[] = { 'J', 1, 2, 3, 4, 0 };
    const auto frame = MatrixFrame::shortFrame(ping);
    EXPECT_EQ(
        std::vector<uint8_t>(frame.begin(), frame.end()), (std::vector<uint8_t> { 'U', 'J', 1, 2, 3, 4, 0, 'J' + 10 }));
    EXPECT_EQ(MatrixFrame::extendedFrame(nullptr, 0), (std::vector<uint8_t> { 'Z', 0, 0, 0 }));
    std::vector<uint8_t> big(257, 1);
    // The payload limit is 256: one byte more gives an empty result instead of a cut frame. A full
    // one takes 260 bytes, with the lead-in, two length bytes and the sum.
    EXPECT_TRUE(MatrixFrame::extendedFrame(big.data(), big.size()).empty());
    EXPECT_EQ(MatrixFrame::extendedFrame(big.data(), 256).size(), 260U);
}

} // namespace
