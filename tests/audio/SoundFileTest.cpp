// The players through the PCM output into ALSA's file plugin: what reaches
// the "card" equals sox's and mpg123's decodes of the same files.
#include "audio/AlsaTestRoot.h"
#include "audio/DSPDevice.h"
#include "audio/MP3File.h"
#include "audio/UlawFile.h"
#include "audio/WaveFile.h"
#include "core/SoundManagerInterface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The device names a sound manager would give: the test's file PCM.
class FilePcmSound : public SoundManagerInterface {
public:
    // Each device type gets the same name, so whatever kind of output a player asks for, its bytes
    // land where the test can read them back.
    GfString getPlaybackDevice(SoundManagerDeviceType) override { return "zevraw"; }
};

void writeFile(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before sox or a player opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place, lowest byte first, as RIFF sizes are stored: 18 becomes 12 00 00
// 00 in hex. The vector must already reach at + 4.
void putLe32(Bytes& b, std::size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A "LIST" chunk of tags before "fmt ", as some editors write them.
Bytes withListChunk(Bytes wav)
{
    // The chunk's size 0x0e is 14: "INFO", "ICMT", a four-byte length of 2 and the two bytes of
    // the text. With the eight bytes of chunk header that makes 22, given by hand below because
    // the array also holds the literal's closing null.
    const char list[] = "LIST\x0e\x00\x00\x00INFOICMT\x02\x00\x00\x00x\x00";
    // Offset 12 is just past "RIFF", the file size and "WAVE", where the first chunk begins.
    wav.insert(wav.begin() + 12, list, list + 22);
    // The RIFF size leaves out its own eight-byte header, so it has to be set again after each
    // insertion.
    putLe32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    return wav;
}

// An 18-byte format chunk (with its extension size), as other writers do.
Bytes withLongFormat(Bytes wav)
{
    // Walks from chunk to chunk by their sizes. After withListChunk the walk goes from 12 to 12 +
    // 8 + 14 = 34. The file must hold a "fmt " chunk, and the chunks before it must be short
    // enough for the two low size bytes read here.
    std::size_t fmt = 12;
    while (std::memcmp(&wav[fmt], "fmt ", 4) != 0)
        fmt += 8 + (wav[fmt + 4] | wav[fmt + 5] << 8);
    // 18 is the 16 bytes of a plain format chunk plus a two-byte extension size of zero, which
    // goes in right after those 16. A chunk that was already longer would not fit this edit.
    putLe32(wav, fmt + 4, 18);
    const unsigned char extension[2] = { 0, 0 };
    wav.insert(wav.begin() + static_cast<long>(fmt + 8 + 16), extension, extension + 2);
    putLe32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    return wav;
}

// The played bytes start with the reference and end in silence (the last
// period is completed with it).
void expectPlayed(const Bytes& played, const Bytes& reference, unsigned char silence, int tolerance)
{
    // Comes first because the unsigned subtraction below would wrap, and the comparison would read
    // past the end, if fewer bytes were played.
    ASSERT_GE(played.size(), reference.size());
    // The limit is 8096 frames of four bytes, the size of a 16-bit stereo frame; for narrower
    // formats it is looser.
    ASSERT_LT(played.size() - reference.size(), 8096u * 4) << "more than one period of padding";
    int worst = 0;
    if (tolerance == 0) {
        EXPECT_TRUE(std::equal(reference.begin(), reference.end(), played.begin()));
    } else {
        // With a tolerance the bytes are joined into signed little-endian 16-bit samples, since a
        // difference of one step can change both bytes of a sample.
        for (std::size_t i = 0; i + 1 < reference.size(); i += 2) {
            const int a = static_cast<int16_t>(reference[i] | reference[i + 1] << 8);
            const int b = static_cast<int16_t>(played[i] | played[i + 1] << 8);
            worst = std::max(worst, std::abs(a - b));
        }
        EXPECT_LE(worst, tolerance);
    }
    for (std::size_t i = reference.size(); i < played.size(); ++i)
        ASSERT_EQ(played[i], silence) << "at byte " << i;
}

class SoundFileTest : public ::testing::Test {
protected:
    // The players' output, apart from the application's registry.
    FilePcmSound output;

    std::string path(const char* name) const { return alsa.root().path(std::string("/tmp/") + name); }

    AlsaTestRoot alsa;
};

struct WaveCase {
    const char* name;
    int bits;
    int channels;
    int rate;
    bool list;
    bool longFormat;
};

class WavePlayTest : public SoundFileTest, public ::testing::WithParamInterface<WaveCase> { };

// One sine per channel, at different pitches in stereo, so swapped or merged channels would not
// match the reference.
TEST_P(WavePlayTest, PlaysAsSoxDecodes)
{
    const WaveCase& c = GetParam();
    const std::string source = path("source.wav");
    const std::string synth = c.channels == 2 ? "synth 0.7 sine 440 sine 660" : "synth 0.7 sine 440";
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b "
        + std::to_string(c.bits) + " " + source + " " + synth + " vol 0.5"));
    Bytes wav = AlsaTestRoot::readFile(source);
    // The tag chunk goes in first, so that with both edits the format chunk has to be found behind
    // it.
    if (c.list)
        wav = withListChunk(wav);
    if (c.longFormat)
        wav = withLongFormat(wav);
    const std::string played = path("played.wav");
    writeFile(played, wav);
    // sox reads the file as edited: the reference is what a reader makes of it.
    const std::string reference = path("reference.raw");
    ASSERT_TRUE(AlsaTestRoot::run("sox " + played + " -t raw " + reference));

    WaveFile file(played.c_str(), output);
    EXPECT_TRUE(file.play(0));
    EXPECT_EQ(file.getChannels(), c.channels);
    EXPECT_EQ(file.getBitsPerSample(), c.bits);
    // Silence is 0x80 in 8-bit WAV, whose samples are unsigned, and zero in 16-bit. PCM needs no
    // decoding, so the match must be exact.
    expectPlayed(alsa.readOut(), AlsaTestRoot::readFile(reference), c.bits == 8 ? 0x80 : 0x00, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavePlayTest,
    ::testing::Values(WaveCase { "Mono8", 8, 1, 8000, false, false }, WaveCase { "Stereo8", 8, 2, 11025, true, false },
        WaveCase { "Mono16List", 16, 1, 16000, true, false }, WaveCase { "Stereo16", 16, 2, 44100, false, false },
        WaveCase { "Stereo16ListLongFormat", 16, 2, 22050, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* synth;
    int channels;
    int bits;
    bool truncate;
};

class WaveRefusedTest : public SoundFileTest, public ::testing::WithParamInterface<RefusedCase> { };

TEST_P(WaveRefusedTest, NothingPlays)
{
    const RefusedCase& c = GetParam();
    const std::string source = path("bad.wav");
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r 8000 -c " + std::to_string(c.channels) + " -b " + std::to_string(c.bits)
        + " " + source + " " + c.synth));
    // Halving the file leaves the header announcing the full data: 0.1 s of 16-bit mono at 8000 Hz
    // is 1600 bytes, of which about half remain.
    if (c.truncate) {
        Bytes wav = AlsaTestRoot::readFile(source);
        wav.resize(wav.size() / 2);
        writeFile(source, wav);
    }
    WaveFile file(source.c_str(), output);
    EXPECT_FALSE(file.openFile());
}

INSTANTIATE_TEST_SUITE_P(Files, WaveRefusedTest,
    ::testing::Values(RefusedCase { "ThreeChannels", "synth 0.1 sine 440 sine 550 sine 660", 3, 16, false },
        RefusedCase { "TwentyFourBits", "synth 0.1 sine 440", 1, 24, false },
        RefusedCase { "DataLargerThanFile", "synth 0.1 sine 440", 1, 16, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundFileTest, GarbageAndMissingFilesAreRefused)
{
    const std::string garbage = path("garbage.wav");
    writeFile(garbage, Bytes { 'R', 'I', 'F', 'F', 1, 2 });
    EXPECT_FALSE(WaveFile(garbage.c_str(), output).play(0));
    EXPECT_FALSE(WaveFile(path("missing.wav").c_str(), output).play(0));
    EXPECT_FALSE(MP3File(path("missing.mp3").c_str(), output).play(0));
}

// An ID3v2.4 tag with a footer, as tag editors write them; its size (and
// the footer's) is skipped before the first frame.
Bytes id3WithFooter()
{
    // The length 11 is explicit because the literal contains nulls. The frame's own size, 6, is
    // the encoding byte plus "Title".
    const std::string frame = std::string("TIT2\0\0\0\x06\0\0\x03", 11) + "Title";
    // Counts the 16-byte frame and 100 bytes of padding, 116 in all, but not the ten-byte header
    // or footer. Syncsafe bytes carry seven bits each, so 116 is stored as 0, 0, 0, 116.
    const uint32_t size = static_cast<uint32_t>(frame.size() + 100);
    auto syncsafe = [](uint32_t v) {
        return Bytes { static_cast<unsigned char>(v >> 21 & 0x7F), static_cast<unsigned char>(v >> 14 & 0x7F),
            static_cast<unsigned char>(v >> 7 & 0x7F), static_cast<unsigned char>(v & 0x7F) };
    };
    // The flag 0x10 announces the footer; without it a reader would not skip the last ten bytes.
    Bytes tag { 'I', 'D', '3', 4, 0, 0x10 };
    for (unsigned char b : syncsafe(size))
        tag.push_back(b);
    tag.insert(tag.end(), frame.begin(), frame.end());
    // Padding that holds a false frame sync: only a parser that skips the
    // whole tag passes it.
    tag.insert(tag.end(), 100, 0);
    // Done before the footer is appended, so these offsets fall in the middle of the padding.
    tag[tag.size() - 50] = 0xFF;
    tag[tag.size() - 49] = 0xFB;
    Bytes footer { '3', 'D', 'I', 4, 0, 0x10 };
    for (unsigned char b : syncsafe(size))
        footer.push_back(b);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

struct Mp3Case {
    const char* name;
    int rate;
    int channels;
};

class Mp3PlayTest : public SoundFileTest, public ::testing::WithParamInterface<Mp3Case> { };

TEST_P(Mp3PlayTest, PlaysAsMpg123Decodes)
{
    const Mp3Case& c = GetParam();
    const std::string source = path("source.wav");
    const std::string synth = c.channels == 2 ? "synth 1.3 sine 440 sine 550" : "synth 1.3 sine 440";
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels)
        + " -b 16 " + source + " " + synth + " vol 0.5"));
    const std::string plain = path("plain.mp3");
    // -t: no information frame, which decoders treat differently.
    ASSERT_TRUE(AlsaTestRoot::run("lame --quiet -t " + source + " " + plain));
    // Seven zero bytes put the tag off the start of the file, so the player has to search for it.
    Bytes mp3(7, 0);
    const Bytes tag = id3WithFooter();
    mp3.insert(mp3.end(), tag.begin(), tag.end());
    const Bytes frames = AlsaTestRoot::readFile(plain);
    mp3.insert(mp3.end(), frames.begin(), frames.end());
    const std::string played = path("played.mp3");
    writeFile(played, mp3);
    const std::string reference = path("reference.raw");
    // The reference is decoded from the plain file, without the zeros and the tag, so any of them
    // taken for audio would shift the comparison. Without gapless trimming the encoder's padding
    // stays in.
    ASSERT_TRUE(AlsaTestRoot::run("mpg123 -q --no-gapless -e s16 -O " + reference + " " + plain));

    MP3File file(played.c_str(), output);
    EXPECT_TRUE(file.play(0));
    EXPECT_EQ(file.getSampleRate(), c.rate);
    EXPECT_EQ(file.getChannels(), c.channels);
    // Two decoders may round differently, hence the two steps allowed per sample.
    expectPlayed(alsa.readOut(), AlsaTestRoot::readFile(reference), 0, 2);
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3PlayTest,
    ::testing::Values(Mp3Case { "Mpeg1Stereo", 44100, 2 }, Mp3Case { "Mpeg2Mono", 22050, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

// Half a second is 4000 u-law bytes, each of which becomes one 16-bit sample, so at least 8000
// bytes must come out.
TEST_F(SoundFileTest, UlawPlaysEveryByteAndEndsOnAShortFile)
{
    const std::string source = path("tone.ul");
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r 8000 -c 1 -t ul " + source + " synth 0.5 sine 440"));
    const std::string reference = path("reference.raw");
    ASSERT_TRUE(AlsaTestRoot::run("sox -t ul -r 8000 -c 1 " + source + " -t raw -e signed -b 16 " + reference));
    UlawFile file(source.c_str(), output);
    EXPECT_TRUE(file.play(0));
    expectPlayed(alsa.readOut(), AlsaTestRoot::readFile(reference), 0, 0);
}

TEST(PcmPeriod, IsAQuarterOfTheLargestBufferAtMost8096Frames)
{
    // A quarter of 32768 is 8192, which the cap lowers to 8096; a quarter of 16000 is 4000 and
    // stays as it is.
    EXPECT_EQ(DSPDevice::periodRequest(32768), 8096u);
    EXPECT_EQ(DSPDevice::periodRequest(16000), 4000u);
}

TEST_F(SoundFileTest, NoDeviceMeansNoPlayAndForceStopWhileClosedDoesNothing)
{
    // A sound manager without a playback device.
    SoundManagerInterface none;
    DSPDevice::getInstance()->forceStopSound();
    EXPECT_FALSE(DSPDevice::getInstance()->openDSP(none.getPlaybackDevice(SoundDeviceCurrent)));
    const std::string source = path("tone.wav");
    ASSERT_TRUE(AlsaTestRoot::run("sox -n -r 8000 -c 1 -b 16 " + source + " synth 0.1 sine 440"));
    // The file itself is a valid WAV, so the refusal comes from the missing device.
    EXPECT_FALSE(WaveFile(source.c_str(), none).play(0));
}

} // namespace
