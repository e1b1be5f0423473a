// The handler on a pseudo-terminal with the simulated microcontroller at the
// other end: unsolicited frames become events, queries get their replies
// even with stale ones queued, NV RAM round-trips.
#include "MatrixEvents.h"
#include "matrix/IMXSensorInputHandler.h"
#include "matrix/MatrixInputHandler.h"
#include "matrix/MatrixInputManager.h"
#include "phal/NvData.h"
#include "phal/PHALKeeper.h"
#include "phal/PowerManager.h"
#include "settings/LocalInfo.h"
#include "support/CategoryLogLines.h"
#include "support/Eventually.h"
#include "support/FakePhal.h"
#include "support/LineCollector.h"
#include "support/MatrixSimulator.h"
#include "support/MemoryNvStore.h"
#include "support/ServiceSlot.h"
#include "support/StartedThreadLine.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

namespace {

// Managers whose setup pages show nothing.
const ServiceSlot<SetupInterface> noSetup;

using namespace std::chrono_literals;

// Connects a handler to the simulator and keeps a thread reading the line, so a test can work from
// either end. Frames injected with sim->command come out as events through takePosted or as queued
// replies, and frames sent by the handler or a manager are read back with received. The handler
// type is a parameter because the main link and the sensor link treat the same frames differently.
// The reading thread uses the handler, so it must be stopped and joined before the handler is
// released.
template <class Handler> class LinkFixture : public SysRootTest {
protected:
    void SetUp() override
    {
        App::m_pInstance = &app;
        sim = std::make_unique<MatrixSimulator>(sysroot.path(""));
        ASSERT_TRUE(sim->ready()) << "the simulator did not start";
        handler = std::make_shared<Handler>(
            MatrixInputHandler::c_device, MatrixInputHandler::lineFlags(), MatrixInputHandler::lineSpeed());
        ASSERT_TRUE(handler->lineOpen());
        reader = std::thread([this] {
            while (handler->readData()) { }
        });
    }
    void TearDown() override
    {
        // SetUp may have stopped at a failed assertion, leaving no handler or no running thread,
        // hence both checks. A thread still joinable at destruction would end the program.
        if (handler)
            handler->requestStop();
        if (reader.joinable())
            reader.join();
        handler.reset();
        sim.reset();
        App::m_pInstance = nullptr;
    }
    // The frame the panel sent next, as the simulator printed it.
    std::string received()
    {
        std::string line;
        // The frame may have arrived while the simulator's output was being searched for another
        // line, so the skipped lines come before any waiting.
        for (auto skipped : sim->takeSkipped())
            if (skipped.rfind("rx ", 0) == 0)
                return skipped;
        return sim->waitLine("rx ", 5s, &line) ? line : "nothing";
    }

    App app;
    LocalInfo settings;
    std::unique_ptr<MatrixSimulator> sim;
    std::shared_ptr<Handler> handler;
    std::thread reader;
};

using MatrixLink = LinkFixture<MatrixInputHandler>;
using MatrixSensorLink = LinkFixture<IMXSensorInputHandler>;

TEST_F(MatrixLink, UnsolicitedFramesPostEvents)
{
    ASSERT_TRUE(sim->command("short L 0x01 0xF4"));
    ASSERT_TRUE(sim->command("short G 5 1"));
    ASSERT_TRUE(sim->command("short E 1"));
    ASSERT_TRUE(sim->command("ext 070102026869"));
    // 0x01F4 is 500, which the light event keeps as its second value beside the converted 90. The
    // NFC payload after 07 reads as first 1, source 2, length 2 and the bytes 0x68 0x69, "hi".
    EXPECT_EQ(takePosted(app, 4),
        (std::vector<Posted> { { Event::LightSensor, 90, 500 }, { Event::ExtButtonPress, 5, 1 },
            { Event::SensorButton, 1, 1 }, { Event::Nfc, 1, 2, "hi" } }));
}

// The handler's own reading loop runs on a thread of its name, which its
// start line names, until stopReading joins it.
TEST_F(MatrixLink, ReadingRunsOnItsOwnNamedThread)
{
    // The fixture's thread has to end first, or two loops would read the same line. Once joined it
    // is no longer joinable, so TearDown leaves it alone.
    handler->requestStop();
    reader.join();
    Logger::Instance()->Enable("input");
    LineCollector lines;
    handler->startReading();
    ASSERT_TRUE(handler->reading());
    // The system's name holds 15 characters.
    EXPECT_EQ(startedThreadsName(lines.lines(), MatrixInputHandler::c_readerName), "SensorLinkThrea");
    ASSERT_TRUE(sim->command("short E 1"));
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { Event::SensorButton, 1, 1 } }));
    handler->stopReading();
    EXPECT_FALSE(handler->reading());
    Logger::Instance()->Disable("input");
}

TEST_F(MatrixLink, BrokenFramesAreDroppedAndTheNextOneCounts)
{
    CategoryLogLines lines("input");
    // A short frame with a bad sum, stray bytes, then a good frame.
    ASSERT_TRUE(sim->command("raw 554c01f4000000ff"));
    ASSERT_TRUE(sim->command("raw 0102"));
    ASSERT_TRUE(sim->command("short M 3 4"));
    EXPECT_EQ(takePosted(app, 1), (std::vector<Posted> { { Event::MotionSensor, 3, 4 } }));
    // The sum is kept to one byte: 0x4C + 0x01 + 0xF4 = 0x141, logged as 0x41.
    EXPECT_TRUE(lines.contains("checksum failure rec[0xFF] cal[0x41]"));
    EXPECT_TRUE(lines.contains("Unknown lead in byte [0x01]"));
    EXPECT_TRUE(lines.contains("MatrixInputHandler::readData reading packet c=U")) << "each lead-in place is noted";
}

TEST_F(MatrixLink, PingIsAnsweredWithItsParameters)
{
    ASSERT_TRUE(sim->command("short j 1 2 3 4 5"));
    // The answer has type 0x4a, 'J', and repeats the first four parameters; the fifth comes back
    // as 0.
    EXPECT_EQ(received(), "rx short 4a0102030400");
}

TEST_F(MatrixLink, VersionQueryAndStaleReplies)
{
    MatrixInputManager manager(handler, settings, noSetup.ref(), false, programTimers());
    // Replies nobody asked for sit in the queue ahead of the answer.
    ASSERT_TRUE(sim->command("short x 1"));
    ASSERT_TRUE(sim->command("ext 8401"));
    // Both stale replies must be in the queue before the query goes out, otherwise they would not
    // be ahead of its answer. The assertion after this reports a timeout.
    eventually([&] { return handler->queuedReplies() >= 2; });
    ASSERT_EQ(handler->queuedReplies(), 2U);
    ASSERT_TRUE(sim->command("version 3 1 7 42"));
    int major = 0, minor = 0, build = 0, size = 0;
    ASSERT_TRUE(manager.getVersion(&major, &minor, &build, &size));
    // The simulator was given major 3, minor 1, hardware id 7 and build 42. The 10 is not among
    // them: it is the screen size belonging to hardware id 7.
    EXPECT_EQ(std::vector<int>({ major, minor, build, size }), std::vector<int>({ 3, 1, 42, 10 }));
    EXPECT_EQ(manager.getHardwareId(), 7);
    EXPECT_TRUE(manager.isHcs12());
    EXPECT_TRUE(handler->isHcs12());
    // The query takes only the reply that matches it and leaves the others where they were.
    EXPECT_EQ(handler->queuedReplies(), 2U);
}

TEST_F(MatrixLink, QueryRetriesTwiceThenFails)
{
    MatrixInputManager manager(handler, settings, noSetup.ref(), false, programTimers());
    // Two lost answers are made up for by the third attempt; "mute 3" uses up all three, and the
    // read gives -1.
    ASSERT_TRUE(sim->command("mute 2"));
    EXPECT_EQ(manager.readVideoDecoder(9), 0);
    ASSERT_TRUE(sim->command("mute 3"));
    CategoryLogLines lines("input");
    EXPECT_EQ(manager.readVideoDecoder(9), -1);
    EXPECT_TRUE(lines.contains("MatrixInputHandler::queryPacket failed 0x75"));
    // Writing and reading back after the failure shows that the link still works and that the
    // earlier 0 was a real value.
    EXPECT_TRUE(manager.writeVideoDecoder(9, 77));
    EXPECT_EQ(manager.readVideoDecoder(9), 77);
}

TEST_F(MatrixLink, NvRamRoundTrips)
{
    MatrixInputManager manager(handler, settings, noSetup.ref(), false, programTimers());
    const uint8_t data[] = { 1, 2, 3, 250, 0, 9 };
    ASSERT_TRUE(manager.writeNvRam(1, 10, data, sizeof data));
    // After 05 come the length 6, a 00, the two arguments 1 and 10 (0x0a), and then the data
    // unchanged, with 250 as fa.
    EXPECT_EQ(received(), "rx ext 050600010a010203fa0009");
    uint8_t back[6] {};
    ASSERT_TRUE(manager.readNvRam(1, 10, back, sizeof back));
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(data, data + 6));
    ASSERT_TRUE(sim->command("nvbad"));
    EXPECT_FALSE(manager.readNvRam(1, 10, back, sizeof back));
    // One byte over the limit is enough for the write to be refused.
    std::vector<uint8_t> tooLong(MatrixInputManager::c_maxNvWrite + 1);
    EXPECT_FALSE(manager.writeNvRam(1, 0, tooLong.data(), tooLong.size()));
}

TEST_F(MatrixLink, UnclaimedRepliesAreBounded)
{
    // With the 'y' after them, five replies more than the queue holds arrive, so the oldest five,
    // numbered 0 to 4, are dropped.
    for (size_t i = 0; i < MatrixInputHandler::c_maxQueuedReplies + 4; ++i)
        ASSERT_TRUE(sim->command("short x " + std::to_string(i)));
    ASSERT_TRUE(sim->command("short y 1"));
    MatrixInputHandler::Reply reply {};
    // Replies arrive in order, so once 'y' is here every 'x' has been handled too. Taking it
    // leaves one less than the maximum.
    ASSERT_TRUE(handler->waitForReply('y', reply, 5000));
    EXPECT_EQ(handler->queuedReplies(), MatrixInputHandler::c_maxQueuedReplies - 1);
    // Type matching ignores bit 0x20: 'X' takes the oldest 'x' kept.
    ASSERT_TRUE(handler->waitForReply('X', reply, 1000));
    // The first byte of a reply is its type, so index 1 is the number sent with it; 5 is the
    // oldest that survived.
    EXPECT_EQ(reply[1], 5);
    EXPECT_FALSE(handler->waitForReply(0x02, reply, 10));
}

// On battery the backlight is held to 80 while battery dimming is on, and with
// dimming off only on a high-current supply; on external power it goes out as
// asked.
TEST_F(MatrixLink, OnBatteryTheBacklightIsHeldTo80)
{
    struct Battery : PowerManager {
        bool external = true;
        bool isOnExternalPower() override { return external; }
    };
    struct Board : FakePhal {
        bool highCurrent = false;
        bool isHighCurrent() override { return highCurrent; }
    };
    // In the sent frames 80 is 0x50 and 79 is 0x4f. The limit is a ceiling, so 79 passes
    // unchanged, and with dimming disabled 0x81 is cut only when the supply is a high-current one.
    const struct {
        bool external;
        uint16_t dimDisable;
        bool highCurrent;
        int level;
        const char* sent;
    } rows[] = {
        { true, 0, false, 255, "rx short 42ff00000000" },
        { false, 0, false, 255, "rx short 425000000000" },
        { false, 0, false, 79, "rx short 424f00000000" },
        { false, 1, false, 255, "rx short 42ff00000000" },
        { false, 1, true, 255, "rx short 425000000000" },
        { false, 1, true, 0x81, "rx short 428100000000" },
    };
    Battery power;
    Board board;
    board.m_power = &power;
    // The keeper is shared by the whole process while the board lives only in this test, so the
    // earlier one is remembered and put back at the end.
    PHAL* const previous = PHALKeeper::getInstance()->phal();
    PHALKeeper::getInstance()->setPhal(&board);
    for (const auto& row : rows) {
        power.external = row.external;
        board.highCurrent = row.highCurrent;
        // The setting is stored before the row's manager is built, and each row gets a manager of
        // its own.
        settings.setBatDimDisable(row.dimDisable);
        MatrixInputManager manager(handler, settings, noSetup.ref(), false, programTimers());
        EXPECT_EQ(manager.setBackLightIntensity(row.level), 1);
        EXPECT_EQ(received(), row.sent) << row.external << row.dimDisable << row.highCurrent << " " << row.level;
    }
    PHALKeeper::getInstance()->setPhal(previous);
}

TEST_F(MatrixLink, CommandsGoOutAsFrames)
{
    MatrixInputManager manager(handler, settings, noSetup.ref(), false, programTimers());
    EXPECT_TRUE(manager.setMicrophoneGain(250));
    EXPECT_EQ(received(), "rx short 4e3200000000");
    // This gain is accepted but puts no frame on the line: the next one received is already the
    // backlight's.
    EXPECT_TRUE(manager.setMicrophoneGain(100));
    EXPECT_EQ(manager.setBackLightIntensity(255), 1);
    EXPECT_EQ(received(), "rx short 42ff00000000");
    EXPECT_EQ(manager.setBackLightIntensity(0x81), 1);
    // Asking for the same level again sends it again; equal values are not held back.
    EXPECT_EQ(manager.setBackLightIntensity(0x81), 1);
    EXPECT_EQ(received(), "rx short 428100000000");
    EXPECT_EQ(received(), "rx short 428100000000");
    EXPECT_EQ(manager.controlLed(1, 2, 3, 4, 5), 1);
    EXPECT_EQ(received(), "rx short 480102030405");
    EXPECT_EQ(manager.setMotionSensitivity(40), 1);
    // The sensitivity of 40 travels as 0x28 behind a leading 02.
    EXPECT_EQ(received(), "rx short 460228000000");
}

TEST_F(MatrixSensorLink, LightIsRawAndMotionGoesThroughTheFilter)
{
    CategoryLogLines lines("input");
    // The sensor handler's sensitivity comes from the process-wide settings, not from the
    // fixture's own, so it is set back to 0 afterwards for the tests that follow.
    LocalInfo::getInstance()->setMotionSense(10);
    ASSERT_TRUE(sim->command("short L 1 2"));
    // 0x0032 + 0x0032 = 100: mean 20, variance 2000 over threshold 900.
    ASSERT_TRUE(sim->command("short M 0 50 0 50"));
    ASSERT_TRUE(sim->command("short G 3 0"));
    // The light value is 0x0102 = 258, passed on without the conversion the main link makes.
    EXPECT_EQ(takePosted(app, 3),
        (std::vector<Posted> {
            { Event::LightSensor, 258, 0 }, { Event::MotionSensor, 14, 1 }, { Event::ExtButtonRelease, 3, 1 } }));
    LocalInfo::getInstance()->setMotionSense(0);
    EXPECT_FALSE(lines.contains("reading packet")) << "the sensor reader notes no lead-ins";
}

struct FilterCase {
    const char* name;
    int sensitivity;
    uint32_t threshold;
};

class MatrixFilterThreshold : public ::testing::TestWithParam<FilterCase> { };

// The thresholds are nine times the square of the sensitivity: 9 * 10 * 10 = 900 and 9 * 100 * 100
// = 90000. A sensitivity of 0 still gives 9, not 0.
INSTANTIATE_TEST_SUITE_P(Sensitivity, MatrixFilterThreshold,
    ::testing::Values(FilterCase { "Off", 0, 9 }, FilterCase { "Ten", 10, 900 }, FilterCase { "Full", 100, 90000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MatrixFilterThreshold, FromSensitivity)
{
    IMXSensorFilter filter;
    filter.add(0, GetParam().sensitivity);
    EXPECT_EQ(filter.threshold(), GetParam().threshold);
}

TEST(MatrixFilter, VarianceOfTheWindow)
{
    IMXSensorFilter filter;
    // The window holds five values and starts with zeros, so one 100 gives a mean of 20 and (80 *
    // 80 + 4 * 20 * 20) / 4 = 2000. That is over the threshold of 900, and add reports motion.
    EXPECT_TRUE(filter.add(100, 10));
    EXPECT_FLOAT_EQ(filter.variance(), 2000.0F);
    EXPECT_EQ(filter.getDeviation(), 14U);
    for (int i = 0; i < 4; ++i)
        filter.add(100, 10);
    // By now the window holds nothing but 100s: a steady value, however high, has no variance and
    // is no motion.
    EXPECT_FALSE(filter.add(100, 10));
    EXPECT_FLOAT_EQ(filter.variance(), 0.0F);
}

} // namespace

namespace {

// Touch frames of the main link take the calibrated touch path.
TEST_F(MatrixLink, TouchFramesBecomeTouches)
{
    MemoryNvStore store;
    NvData nv { &store };
    handler->setNvData(&nv);
    handler->setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    // The first parameter tells a press, 1, from a release, 0; both frames name the same point.
    ASSERT_TRUE(sim->command("short T 1 0 100 0 200"));
    ASSERT_TRUE(sim->command("short T 0 0 100 0 200"));
    const auto posted = takePosted(app, 2);
    ASSERT_EQ(posted.size(), 2U);
    EXPECT_EQ(posted[0].type, Event::TouchPress);
    EXPECT_EQ(posted[1].type, Event::TouchRelease);
    // Touch frames are used up as events and must not take places in the queue where queries look
    // for their replies.
    EXPECT_EQ(handler->queuedReplies(), 0U);
}

} // namespace
