// G.711 against spandsp over every sample and sox over every code, the concealment's
// pitch search and fade-out, the high-pass filter's step response and the
// capture gain table.
#include "audio/CaptureGain.h"
#include "audio/G711.h"
#include "audio/HighPassFilter.h"
#include "audio/LossConcealment.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>
#include <spandsp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// For a negative x, ~x is -x - 1, which is never negative. Clearing the top bit of its code makes
// the code negative: -1 becomes 0, coded 0xFF, and the result is 0x7F.
uint8_t ulawOnesComplement(int x)
{
    return x >= 0 ? linear_to_ulaw(x) : static_cast<uint8_t>(linear_to_ulaw(~x) & 0x7F);
}

// Writes the elements in the machine's own byte order and without a header, so sox has to be told
// the format.
template <typename T> void writeRaw(const std::string& path, const std::vector<T>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(T)));
}

// A trailing part of an element is dropped. A file that cannot be opened gives an empty vector,
// which the caller's size check catches.
template <typename T> std::vector<T> readRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<T> data(bytes.size() / sizeof(T));
    std::memcpy(data.data(), bytes.data(), data.size() * sizeof(T));
    return data;
}

// -D turns off dithering, which would add noise and spoil an exact comparison. The ASSERT ends
// only this helper, not the test that called it.
void sox(const std::string& arguments)
{
    const std::string command = "sox -D " + arguments + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One row per law. The coders under test take destination, source and count, in that order, and
// return the count.
struct Law {
    const char* name;
    const char* soxType;
    uint8_t (*reference)(int);
    int (*encode)(uint8_t*, const int16_t*, int);
    int (*decode)(int16_t*, const uint8_t*, int);
};

class G711Law : public SysRootTest, public ::testing::WithParamInterface<Law> { };

TEST_P(G711Law, EncodesEverySampleAsSpandspDoes)
{
    // sox rounds to 14 bits and ffmpeg's tables move the decision levels;
    // spandsp's A-law follows G.191, ones' complement of negative samples
    // included. Its u-law takes the two's complement: there a negative
    // sample is compared with the code of its ones' complement, sign flipped.
    std::vector<int16_t> samples;
    // The counter is an int because an int16_t could never pass 32767 to end the loop.
    for (int v = -32768; v <= 32767; ++v)
        samples.push_back(static_cast<int16_t>(v));
    std::vector<uint8_t> coded(samples.size());
    ASSERT_EQ(GetParam().encode(coded.data(), samples.data(), static_cast<int>(samples.size())),
        static_cast<int>(samples.size()));
    // ASSERT stops at the first wrong sample rather than reporting up to 65536 of them.
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(coded[i], GetParam().reference(samples[i])) << "sample " << samples[i];
}

TEST_P(G711Law, DecodesEveryCodeAsSoxDoes)
{
    std::vector<uint8_t> codes;
    for (int c = 0; c < 256; ++c)
        codes.push_back(static_cast<uint8_t>(c));
    const std::string in = sysroot.path("/tmp/codes.law");
    const std::string out = sysroot.path("/tmp/codes.s16");
    writeRaw(in, codes);
    sox("-t " + std::string(GetParam().soxType) + " -r 8000 -c 1 '" + in + "' -t raw -e signed -b 16 '" + out + "'");
    const std::vector<int16_t> expected = readRaw<int16_t>(out);
    ASSERT_EQ(expected.size(), codes.size());
    std::vector<int16_t> decoded(codes.size());
    ASSERT_EQ(GetParam().decode(decoded.data(), codes.data(), 256), 256);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(decoded[c], expected[c]) << "code " << c;
}

// A null pointer on either side gives -1. A count that is not positive comes back as it is: 0 from
// the encoder, -3 from the decoder.
TEST_P(G711Law, NullBuffersAndEmptyCounts)
{
    int16_t pcm[1] = {};
    uint8_t code[1] = {};
    EXPECT_EQ(GetParam().encode(nullptr, pcm, 1), -1);
    EXPECT_EQ(GetParam().encode(code, nullptr, 1), -1);
    EXPECT_EQ(GetParam().decode(nullptr, code, 1), -1);
    EXPECT_EQ(GetParam().decode(pcm, nullptr, 1), -1);
    EXPECT_EQ(GetParam().encode(code, pcm, 0), 0);
    EXPECT_EQ(GetParam().decode(pcm, code, -3), -3);
}

// spandsp's A-law function serves directly as the reference, its u-law only through the wrapper
// above. The last argument names each test after its law.
INSTANTIATE_TEST_SUITE_P(Laws, G711Law,
    ::testing::Values(Law { "ALaw", "al", linear_to_alaw, G711::alawEncode, G711::alawDecode },
        Law { "ULaw", "ul", ulawOnesComplement, G711::ulawEncode, G711::ulawDecode }),
    [](const auto& info) { return std::string(info.param.name); });

// -31612 sits on a decision level. Its ones' complement 31611 plus the u-law bias of 132 is 31743,
// one below the next step, which gives 0x01; a magnitude of 31612 would give 0x00.
TEST(G711, ReferenceValues)
{
    // A negative sample's magnitude is its ones' complement.
    EXPECT_EQ(G711::ulawFromLinear(-31612), 0x01);
    EXPECT_EQ(G711::ulawFromLinear(0), 0xFF);
    EXPECT_EQ(G711::ulawToLinear(0xFF), 0);
    // A-law has no code for zero; its smallest positive value decodes to 8.
    EXPECT_EQ(G711::alawToLinear(0xD5), 8);
}

// The period is in samples, and start sets the phase: a tone made with start 480 goes on where 480
// earlier samples ended.
std::vector<int16_t> tone(double period, int count, double amplitude = 10000.0, int start = 0)
{
    std::vector<int16_t> samples;
    for (int i = start; i < start + count; ++i)
        samples.push_back(static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * i / period))));
    return samples;
}

// Takes a copy because goodFrame may change the samples it is given. Only whole frames of 160 are
// fed, so 320 samples make two and a remainder is dropped.
void feed(LossConcealment& plc, std::vector<int16_t> samples)
{
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160)
        plc.goodFrame(samples.data() + at, 160);
}

// The pitch is read after an erasure, since concealing a lost frame is what needs the search.
TEST(LossConcealment, FindsThePitchOfATone)
{
    LossConcealment plc;
    feed(plc, tone(50.0, 320));
    int16_t out[160];
    EXPECT_EQ(plc.frameErasure(out, 160), 160);
    EXPECT_EQ(plc.pitch(), 50);
}

TEST(LossConcealment, ThePeriodsOf50And100TieToTheShorter)
{
    // A 50-sample tone fits lags 50 and 100 alike.
    LossConcealment plc;
    feed(plc, tone(50.0, 480, 12000.0, 7));
    int16_t out[160];
    plc.frameErasure(out, 160);
    EXPECT_EQ(plc.pitch(), 50);
}

// Sound lasts for two frames and 80 samples, 400 samples or 50 ms at 8 kHz.
TEST(LossConcealment, SilentFromThe81stSampleOfTheThirdLostFrame)
{
    LossConcealment plc;
    feed(plc, tone(50.0, 480, 20000.0));
    int16_t frames[4][160];
    for (auto& frame : frames)
        plc.frameErasure(frame, 160);
    EXPECT_NE(frames[0][100], 0);
    EXPECT_NE(frames[1][100], 0);
    bool soundBefore = false;
    // A single sample may be zero where the wave crosses the axis, so one non-zero value among the
    // last twenty is enough.
    for (int i = 60; i < 80; ++i)
        soundBefore = soundBefore || frames[2][i] != 0;
    EXPECT_TRUE(soundBefore) << "the third frame fades out, it does not start silent";
    for (int i = 80; i < 160; ++i)
        ASSERT_EQ(frames[2][i], 0) << "third frame, sample " << i + 1;
    for (int i = 0; i < 160; ++i)
        ASSERT_EQ(frames[3][i], 0) << "fourth frame, sample " << i + 1;
    // Lost samples go on being counted during the silence: 4 times 160.
    EXPECT_EQ(plc.erasureCount(), 640);
}

// Without any good frame before it there is nothing to repeat, so the result is silence.
TEST(LossConcealment, SilenceConcealsToSilence)
{
    LossConcealment plc;
    int16_t out[160];
    plc.frameErasure(out, 160);
    for (int16_t s : out)
        ASSERT_EQ(s, 0);
}

TEST(LossConcealment, AGoodFrameFadesInAfterALossAndPassesOtherwise)
{
    LossConcealment plc;
    feed(plc, tone(80.0, 320));
    // Starts 480 and 800 are both multiples of the period 80, so each frame begins in phase with
    // the tone already fed.
    std::vector<int16_t> frame = tone(80.0, 160, 10000.0, 480);
    std::vector<int16_t> untouched = frame;
    plc.goodFrame(frame.data(), 160);
    EXPECT_EQ(frame, untouched) << "no loss before: unchanged";

    int16_t lost[160];
    plc.frameErasure(lost, 160);
    std::vector<int16_t> after = tone(80.0, 160, 10000.0, 800);
    std::vector<int16_t> received = after;
    plc.goodFrame(received.data(), 160);
    EXPECT_EQ(plc.erasureCount(), 0);
    // Only the first quarter of a pitch period is blended after a loss: with a pitch of 80,
    // samples 0 to 19 differ and the rest must match exactly.
    const int fade = plc.pitch() / 4;
    EXPECT_NE(std::vector<int16_t>(received.begin(), received.begin() + fade),
        std::vector<int16_t>(after.begin(), after.begin() + fade));
    EXPECT_EQ(std::vector<int16_t>(received.begin() + fade, received.end()),
        std::vector<int16_t>(after.begin() + fade, after.end()));
}

// The first outputs pin the step response exactly. The tail is allowed to settle within 4 of zero,
// since integer output need not reach 0.
TEST(HighPassFilter, RemovesAConstantOffset)
{
    HighPassFilter filter;
    std::vector<int16_t> in(160, 1000), out(160);
    filter.process(in.data(), out.data(), 160);
    EXPECT_EQ(out[0], 894);
    EXPECT_EQ(out[1], 696);
    EXPECT_EQ(out[2], 522);
    EXPECT_EQ(out[3], 372);
    for (int i = 100; i < 160; ++i)
        EXPECT_LE(std::abs(out[i]), 4) << i;
    EXPECT_EQ(out[159], 4);
}

// 37 does not divide 160, so the block boundary falls inside a wave, and a filter that forgot its
// state there would give different samples.
TEST(HighPassFilter, KeepsItsHistoryAcrossBlocks)
{
    HighPassFilter whole, split;
    std::vector<int16_t> in = tone(37.0, 320), a(320), b(320);
    whole.process(in.data(), a.data(), 320);
    split.process(in.data(), b.data(), 160);
    split.process(in.data() + 160, b.data() + 160, 160);
    EXPECT_EQ(a, b);
}

// One sample in and the sample expected for that gain setting.
struct GainRow {
    const char* name;
    int gain;
    int16_t in;
    int16_t out;
};

class CaptureGainTable : public ::testing::TestWithParam<GainRow> { };

TEST_P(CaptureGainTable, Sample)
{
    int16_t sample = GetParam().in;
    CaptureGain::apply(&sample, 1, GetParam().gain);
    EXPECT_EQ(sample, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Rows, CaptureGainTable,
    ::testing::Values(GainRow { "G3AtLimitHolds", 3, 18000, 27000 },
        GainRow { "G3BelowNegativeLimitTruncates", 3, -17999, -26998 }, GainRow { "G3Small", 3, 1001, 1501 },
        GainRow { "G3NegativeLimit", 3, -18000, -27000 }, GainRow { "G6Doubles", 6, 13499, 26998 },
        GainRow { "G8AtLimit", 8, 13500, 27000 }, GainRow { "G9Triples", 9, 3000, 9000 },
        GainRow { "G9AtLimit", 9, 9000, 27000 }, GainRow { "G200Triples", 200, -100, -300 },
        GainRow { "G2Unchanged", 2, 30000, 30000 }, GainRow { "G0Unchanged", 0, -5, -5 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
