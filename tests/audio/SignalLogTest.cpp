// The speech signal logs: a ring that drops a chunk it cannot fit and starts
// again, written as an 8 kHz mono WAV file oldest bytes first, readable by
// its owner only, under the system root.
#include "audio/SignalLog.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class SignalLogs : public SysRootTest {
protected:
    void SetUp() override { ::mkdir(sysroot.path("/opt").c_str(), 0755); }
};

uint32_t word(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

TEST(SignalLog, AChunkThatDoesNotFitIsDroppedAndTheLogStartsAgain)
{
    SignalLog log(SignalLog::c_nearIn);
    std::vector<uint8_t> chunk(SignalLog::c_size - 10, 0x11);
    log.append(chunk.data(), chunk.size());
    EXPECT_EQ(log.writeIndex(), SignalLog::c_size - 10);
    const uint8_t more[20] = { 0x22 };
    log.append(more, sizeof more);
    EXPECT_EQ(log.writeIndex(), 0U) << "dropped, and the next chunk goes to the start";
    log.append(more, sizeof more);
    EXPECT_EQ(log.writeIndex(), 20U);
    EXPECT_EQ(log.bytes()[0], 0x22);
}

TEST_F(SignalLogs, WrittenAsAWaveFileOldestFirstForTheOwnerOnly)
{
    SignalLog log(SignalLog::c_playback);
    std::vector<uint8_t> old(SignalLog::c_size - 4, 0x01);
    log.append(old.data(), old.size());
    const uint8_t late[8] = { 9, 9, 9, 9, 9, 9, 9, 9 };
    log.append(late, sizeof late); // dropped: restarts the ring
    log.append(late, 4);
    ASSERT_TRUE(log.write());
    const std::string file = sysroot.read("/opt/playback.pcm");
    ASSERT_EQ(file.size(), 44 + SignalLog::c_size);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(word(file, 4), 36 + SignalLog::c_size);
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(word(file, 24), 8000U);
    EXPECT_EQ(word(file, 28), 16000U);
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(word(file, 40), SignalLog::c_size);
    // From the write index to the end first, then the newest bytes.
    EXPECT_EQ(file[44], 0x01);
    EXPECT_EQ(file.substr(file.size() - 4), std::string(4, '\x09'));
    struct stat info { };
    ASSERT_EQ(::stat(sysroot.path("/opt/playback.pcm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(log.writeIndex(), 0U) << "cleared once written";
}

TEST(SignalLog, EachTypeHasItsFileAndOthersNone)
{
    EXPECT_TRUE(SignalLog::fileOf(SignalLog::c_nearIn).ends_with("/opt/nearin.raw"));
    EXPECT_TRUE(SignalLog::fileOf(SignalLog::c_farIn).ends_with("/opt/farin.raw"));
    EXPECT_TRUE(SignalLog::fileOf(SignalLog::c_nearOut).ends_with("/opt/nearout.raw"));
    EXPECT_TRUE(SignalLog::fileOf(SignalLog::c_concealOut).ends_with("/opt/plcout.raw"));
    EXPECT_EQ(SignalLog::fileOf(4), "");
}

} // namespace
