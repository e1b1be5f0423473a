// The reader thread and its manager against a real pcscd: the virtual reader
// of vsmartcard's vpcd driver and the virtual PIV card of tests/peers/smartcard
// put in and taken out, the Card Holder Unique Identifier read whole and in
// T=0 pieces, a card that never stops chaining, a daemon that starts late or
// goes away, and switching off.
#include "smartcard/SmartCardHandler.h"
#include "smartcard/SmartCardManager.h"
#include "smartcard/SmartCardStatusInterface.h"

#include "core/App.h"
#include "event/SmartCardEvent.h"
#include "kv/kvHostAction.h"
#include "support/HttpPeers.h"
#include "support/PcscPeers.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace pcsctest;
using Clock = std::chrono::steady_clock;

struct Seen {
    uint32_t code;
    std::string text;
};

class SmartCardTest : public SysRootTest {
protected:
    void SetUp() override
    {
        runFolder();
        drain();
    }
    void TearDown() override
    {
        handler.reset();
        drain();
    }

    void drain()
    {
        // getNextEvent waits for one: only what is queued is taken.
        while (App::getInstance()->queuedEventCount() > 0) {
            Event* event = App::getInstance()->getNextEvent();
            if (auto* card = dynamic_cast<SmartCardEvent*>(event))
                seen.push_back({ card->getCode(), card->getText() });
            delete event;
        }
    }

    // Waits for the n-th smart-card event (counting from 1).
    bool waitEvents(std::size_t n, int ms = 20000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            drain();
            if (seen.size() >= n)
                return true;
            if (Clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<Seen> seen;
    std::unique_ptr<SmartCardHandler> handler;
};

constexpr const char* c_chuid = "5334301930D4E739DA739CED39CE739D836858210842108421C84210C3EB3410";

TEST_F(SmartCardTest, ReaderCardAndRemovalAreReported)
{
    Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    handler = std::make_unique<SmartCardHandler>();
    ASSERT_TRUE(waitEvents(1));
    EXPECT_EQ(seen[0].code, SmartCardEvent::ReaderFound);
    EXPECT_EQ(seen[0].text, "Virtual PCD 00 00");
    {
        Card card(VICC, daemon.port(), "whole", c_chuid);
        ASSERT_TRUE(waitEvents(2));
        EXPECT_EQ(seen[1].code, SmartCardEvent::CardFound);
        EXPECT_EQ(seen[1].text, c_chuid);
    }
    ASSERT_TRUE(waitEvents(3));
    EXPECT_EQ(seen[2].code, SmartCardEvent::CardRemoved);
    // In again: read again.
    Card again(VICC, daemon.port(), "status");
    ASSERT_TRUE(waitEvents(4));
    EXPECT_EQ(seen[3].code, SmartCardEvent::CardFound);
    EXPECT_EQ(seen[3].text, "") << "a status word alone gives no data";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drain();
    EXPECT_EQ(seen.size(), 4u) << "a card that stays is reported once";
}

TEST_F(SmartCardTest, T0PiecesAreJoined)
{
    Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    std::string data;
    for (int i = 0; i < 350; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", i & 0xFF);
        data += digits;
    }
    Card card(VICC, daemon.port(), "chain", data);
    handler = std::make_unique<SmartCardHandler>();
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(seen[1].code, SmartCardEvent::CardFound);
    EXPECT_EQ(seen[1].text, data);
}

// A card that chains for ever fills the response buffer and no more.
TEST_F(SmartCardTest, EndlessChainingIsBounded)
{
    Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    Card card(VICC, daemon.port(), "endless");
    handler = std::make_unique<SmartCardHandler>();
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(seen[1].code, SmartCardEvent::CardFound);
    EXPECT_GT(seen[1].text.size(), 0u);
    EXPECT_LE(seen[1].text.size(), 2u * (SmartCardHandler::c_dataBuffer - 2));
    EXPECT_EQ(seen[1].text.find_first_not_of("AB"), std::string::npos);
}

// No daemon at first: the context is tried again until pcscd is there; when
// it goes away its reader goes with it (reported removed), and the handler
// starts over and finds the reader once the daemon is back.
TEST_F(SmartCardTest, DaemonThatStartsLateOrGoesAwayIsFollowed)
{
    handler = std::make_unique<SmartCardHandler>();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    drain();
    EXPECT_TRUE(seen.empty());
    {
        Pcscd daemon;
        ASSERT_TRUE(daemon.ready());
        ASSERT_TRUE(waitEvents(1));
        EXPECT_EQ(seen[0].code, SmartCardEvent::ReaderFound);
    }
    ASSERT_TRUE(waitEvents(2, 30000));
    EXPECT_EQ(seen[1].code, SmartCardEvent::ReaderRemoved);
    Pcscd back;
    ASSERT_TRUE(back.ready());
    ASSERT_TRUE(waitEvents(3, 30000));
    EXPECT_EQ(seen[2].code, SmartCardEvent::ReaderFound);
    EXPECT_EQ(seen[2].text, "Virtual PCD 00 00");
}

// The reader disappears (its daemon stops) with a card in it: the card is
// reported gone before the reader, each once.
TEST_F(SmartCardTest, AReaderThatDisappearsWithACardInReportsBothGone)
{
    auto daemon = std::make_unique<Pcscd>();
    ASSERT_TRUE(daemon->ready());
    handler = std::make_unique<SmartCardHandler>();
    ASSERT_TRUE(waitEvents(1));
    EXPECT_EQ(seen[0].code, SmartCardEvent::ReaderFound);
    Card card(VICC, daemon->port(), "whole", c_chuid);
    ASSERT_TRUE(waitEvents(2));
    EXPECT_EQ(seen[1].code, SmartCardEvent::CardFound);
    daemon.reset();
    ASSERT_TRUE(waitEvents(4, 30000));
    EXPECT_EQ(seen[2].code, SmartCardEvent::CardRemoved);
    EXPECT_EQ(seen[3].code, SmartCardEvent::ReaderRemoved);
    // Nothing more while no daemon is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drain();
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SmartCardTest, KillEndsAWaitingThreadAtOnce)
{
    Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    handler = std::make_unique<SmartCardHandler>();
    ASSERT_TRUE(waitEvents(1));
    const auto start = Clock::now();
    handler->kill();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(handler->isRunning());
}

class RecordingPage : public SmartCardStatusInterface {
public:
    void setReaderStatus(bool present, const char* name) override
    {
        lines.push_back("reader " + std::to_string(present) + " " + name);
    }
    void setCardStatus(bool present, const char* data) override
    {
        lines.push_back("card " + std::to_string(present) + " " + data);
    }
    std::vector<std::string> lines;
};

TEST_F(SmartCardTest, ManagerStartsAndStopsTheServiceAndClearsThePage)
{
    Pcscd daemon;
    ASSERT_TRUE(daemon.ready());
    RecordingPage page;
    {
        SmartCardManager manager(&page);
        manager.enable(true);
        EXPECT_TRUE(manager.isEnabled());
        ASSERT_TRUE(waitEvents(1));
        EXPECT_EQ(seen[0].code, SmartCardEvent::ReaderFound);
        manager.enable(false);
        EXPECT_FALSE(manager.isEnabled());
    }
    const std::vector<std::string> expected = { "reader 0 ", "card 0 " };
    EXPECT_EQ(std::vector<std::string>(page.lines.begin(), page.lines.begin() + 2), expected);
    const std::string record = httptest::readFile(sysroot.path(c_kvHostActionLog));
    EXPECT_NE(record.find("/etc/rc.d/init.d/pcscd start"), std::string::npos) << record;
    EXPECT_NE(record.find("/etc/rc.d/init.d/pcscd stop"), std::string::npos) << record;
}

TEST(SmartCardText, ShortNameAndHex)
{
    EXPECT_EQ(std::string(SmartCardHandler::shortName("Reader X [CCID Interface] 00 00")), "Reader X");
    EXPECT_EQ(std::string(SmartCardHandler::shortName("Virtual PCD 00 00")), "Virtual PCD 00 00");
    const BYTE response[] = { 0x0A, 0xBC, 0x90, 0x00 };
    EXPECT_EQ(std::string(SmartCardHandler::hexText(response, 4)), "0ABC");
    EXPECT_EQ(std::string(SmartCardHandler::hexText(response, 2)), "");
}

struct AfterCardPresentRow {
    DWORD eventState;
    SmartCardHandler::State next;
};

class AfterCardPresent : public ::testing::TestWithParam<AfterCardPresentRow> { };

// A wait from "card present" ends with the reader gone, the card gone, or
// the reader's state changed with a card still in it, which is read again.
TEST_P(AfterCardPresent, ChoosesTheNextState)
{
    EXPECT_EQ(SmartCardHandler::afterCardPresent(GetParam().eventState), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(States, AfterCardPresent,
    ::testing::Values(
        AfterCardPresentRow { SCARD_STATE_UNKNOWN | SCARD_STATE_CHANGED, SmartCardHandler::cStateReaderRemoved },
        AfterCardPresentRow { SCARD_STATE_UNKNOWN | SCARD_STATE_EMPTY, SmartCardHandler::cStateReaderRemoved },
        AfterCardPresentRow { SCARD_STATE_EMPTY | SCARD_STATE_CHANGED, SmartCardHandler::cStateCardRemoved },
        AfterCardPresentRow {
            SCARD_STATE_PRESENT | SCARD_STATE_INUSE | SCARD_STATE_CHANGED, SmartCardHandler::cStateWairForCardInsert },
        AfterCardPresentRow {
            SCARD_STATE_PRESENT | SCARD_STATE_CHANGED | (3u << 16), SmartCardHandler::cStateWairForCardInsert }));

} // namespace
