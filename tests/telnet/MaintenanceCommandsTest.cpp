// The superuser's maintenance commands on a platform that has a video
// expansion interface.
#include "TelnetFixture.h"

#include "phal/PHALKeeper.h"
#include "phal/PHALVideoRGB.h"
#include "settings/LocalInfo.h"
#include "support/FakePhal.h"
#include "support/TestDeadline.h"

#include <mutex>
#include <string>

namespace {

// Cards that answer each register access with its own arguments and record
// the resets.
class CardRecorder : public PHALVideoRGB {
public:
    const char* chipDump(uint8_t slot, uint8_t chip, int offset) override
    {
        m_chipText
            = ("dump " + std::to_string(slot) + " " + std::to_string(chip) + " " + std::to_string(offset)).c_str();
        return m_chipText.c_str();
    }
    const char* chipWrite(uint8_t slot, uint8_t chip, int offset, uint8_t value) override
    {
        m_chipText = ("write " + std::to_string(slot) + " " + std::to_string(chip) + " " + std::to_string(offset) + " "
            + std::to_string(value))
                         .c_str();
        return m_chipText.c_str();
    }
    void initCards(int width, int height) override
    {
        record("init " + std::to_string(width) + "x" + std::to_string(height) + ";");
    }
    void resetCards() override { record("reset;"); }
    void resetFpga() override { record("fpga;"); }

    std::string calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls += call;
    }
    std::mutex m_mutex;
    std::string m_calls;
};

class CardPhal : public FakePhal {
public:
    PHALVideoRGB* getPhalVideo() override { return &cards; }
    CardRecorder cards;
};

struct CardCase {
    const char* name;
    const char* line;
    const char* reply;
    const char* calls;
};

class VideoCardCommand : public TelnetFixture, public ::testing::WithParamInterface<CardCase> {
protected:
    void SetUp() override
    {
        TelnetFixture::SetUp();
        PHALKeeper::getInstance()->setPhal(&phal);
    }
    void TearDown() override
    {
        keeper.reset();
        PHALKeeper::getInstance()->setPhal(nullptr);
    }
    CardPhal phal;
};

TEST_P(VideoCardCommand, ReachesTheCards)
{
    TestDeadline deadline(30);
    LocalInfo::getInstance()->setScreen(1024, 600, 60, nullptr);
    host.passcode = "1234";
    startServer();
    auto client = connectClient();
    command(*client, "1234");
    command(*client, "superuser");
    EXPECT_EQ(command(*client, GetParam().line), std::string(GetParam().line) + "\r\n" + GetParam().reply + ">");
    EXPECT_EQ(phal.cards.calls(), GetParam().calls);
}

// Slot and chip are 8-bit; offset and value are hexadecimal.
INSTANTIATE_TEST_SUITE_P(Maintenance, VideoCardCommand,
    ::testing::Values(CardCase { "ChipDump", "chip dump 257 2 1f", "dump 1 2 31\r\n", "" },
        CardCase { "ChipDumpMissingValues", "chip dump", "dump 0 0 0\r\n", "" },
        CardCase { "ChipWrite", "chip write 3 4 a0 ff", "write 3 4 160 255\r\n", "" },
        CardCase { "CardReset", "card reset", "Done\r\n", "reset;init 1024x600;" },
        CardCase { "FpgaReset", "fpga reset", "Done\r\n", "fpga;" }),
    [](const auto& info) { return info.param.name; });

} // namespace
