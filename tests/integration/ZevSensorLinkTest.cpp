// zev on a board with the sensor microcontroller: the platform opens the
// serial line (a pseudo-terminal of the simulator under the system root),
// asks the version and sends the filters; an infrared code the
// microcontroller receives reaches the panel and goes to the master as a
// channel of the receiver's port. Without the line the panel starts all the
// same and says the component is absent. The sensor board's firmware, loaded
// by the master as a firmware object, is downloaded into the
// microcontroller in its store mode.
#include "ZevPanelTest.h"
#include "support/MatrixSimulator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

// A wall panel with the serial sensor link, and the receiver's port and a
// channel that the demo project sets for the 38 kHz receiver.
constexpr const char* c_sensorBoard = "ZP-W10";
constexpr const char* c_screen = "1024x600";
constexpr int c_irPort = 1;
constexpr int c_irChannel = 250;

class ZevSensorLink : public ZevPanelTest {
protected:
    // The sensor boards have no 800 x 480 screen: the demo's root for the
    // 10" panel, with the board's name and screen.
    void SetUp() override
    {
        ZevPanelTest::SetUp();
        ASSERT_EQ(installExamples(sysroot, c_screen), "");
        sysroot.write("/proc/qel_board_id/name", std::string(c_sensorBoard) + "\n");
        const char* size = std::getenv("P7_FB_SIZE");
        m_previousSize = size ? size : "";
        ::setenv("P7_FB_SIZE", c_screen, 1);
    }
    void TearDown() override
    {
        if (m_previousSize.empty())
            ::unsetenv("P7_FB_SIZE");
        else
            ::setenv("P7_FB_SIZE", m_previousSize.c_str(), 1);
        ZevPanelTest::TearDown();
    }
    static std::string skipped(MatrixSimulator& sim)
    {
        std::string text = "simulator:";
        for (const std::string& line : sim.takeSkipped())
            text += " [" + line + "]";
        return text + "\n";
    }
    // A firmware transfer of the master's, asked after in short rounds
    // until it ends; its result.
    std::string sendFirmware(int object, const std::string& container, int ms)
    {
        ask("ft-firmware object=" + std::to_string(object) + " file=" + container + " async=1");
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            auto answer = master->ask("ft-done timeout=2000");
            if (answer.ok)
                return answer["result"];
            if (answer.error.find("running") == std::string::npos || Clock::now() > end)
                return "error: " + answer.error;
        }
    }
    bool waitOutput(const std::string& line, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            if (output().find(line) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    std::string m_previousSize;
};

TEST_F(ZevSensorLink, TheMicrocontrollersFramesReachThePanelAndTheMaster)
{
    MatrixSimulator sim(sysroot.path(""));
    ASSERT_TRUE(sim.ready());
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The platform's version query, then the filters once the line settled.
    std::string line;
    EXPECT_TRUE(sim.waitLine("rx short 69", std::chrono::milliseconds(testDeadlineMs(20000)), &line)) << output();
    EXPECT_TRUE(sim.waitLine("rx short 4602", std::chrono::milliseconds(testDeadlineMs(20000)), &line))
        << skipped(sim) << output();
    EXPECT_TRUE(sim.waitLine("rx short 510000000000", std::chrono::milliseconds(testDeadlineMs(10000)), &line))
        << output();
    // The line is read, and the filters sent, on threads started by their
    // names, as the hard buttons' wrangler started before them.
    for (const char* name : { "SensorLinkThread", "SensorFilters", "DeviceWrangler" })
        EXPECT_NE(output().find(std::string("Started thread[") + name + "], tid["), std::string::npos) << name;

    ASSERT_TRUE(sim.command("short C 0 " + std::to_string(c_irChannel) + " 1"));
    ASSERT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();
    auto on = ask("master-last name=InputChannelON_DM");
    EXPECT_EQ(on.number("channel"), c_irChannel);
    EXPECT_EQ(on.number("port"), c_irPort);
    // A light reading and a button in between are taken without a reply
    // being queued, and the link goes on.
    ASSERT_TRUE(sim.command("short L 1 2"));
    ASSERT_TRUE(sim.command("short G 3 1"));
    ASSERT_TRUE(sim.command("short C 0 " + std::to_string(c_irChannel) + " 0"));
    ASSERT_TRUE(waitMaster("log=rx:InputChannelOFF_DM", testDeadlineMs(10000))) << output();
    EXPECT_EQ(ask("master-last name=InputChannelOFF_DM").number("channel"), c_irChannel);

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

TEST_F(ZevSensorLink, WithoutTheLineThePanelSaysItIsAbsent)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitOutput("sensor microcontroller absent (no line on /dev/ttymxc1)", testDeadlineMs(20000)))
        << output();
    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The master loads the sensor board's firmware (object 7): the panel keeps
// the file, stops reading the line, switches the microcontroller into its
// store mode, writes the image in 64-byte blocks (the HCS12 family's low
// window from 0x4000) and reads the line again, sending its filters anew.
// A microcontroller that refuses its store mode fails the transfer.
TEST_F(ZevSensorLink, TheSensorFirmwareFromTheMasterIsDownloadedIntoTheMicrocontroller)
{
    MatrixSimulator sim(sysroot.path(""));
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(sim.command("family hcs12"));
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    std::string line;
    ASSERT_TRUE(sim.waitLine("rx short 510000000000", std::chrono::milliseconds(testDeadlineMs(30000)), &line))
        << skipped(sim) << output();
    ask("net-keepalive interval=5000");

    std::string image(1000, '\0');
    std::mt19937 random(7);
    for (char& c : image)
        c = static_cast<char>(random());
    const std::string imageFile = sysroot.path("/tmp/sensor.img");
    std::ofstream(imageFile, std::ios::binary) << image;
    const std::string container = sysroot.path("/tmp/sensor.uff");
    // The board's id for its sensor board, as the kernel presents it.
    const unsigned long sensorId = std::strtoul(sysroot.read("/proc/qel_board_id/0/7/desc").c_str(), nullptr, 16);
    ASSERT_GT(sensorId, 0ul);
    ask("ft-uff file=" + container + " image=" + imageFile + " ids=" + std::to_string(sensorId));

    EXPECT_EQ(sendFirmware(7, container, testDeadlineMs(90000)), "eotr") << output();
    EXPECT_EQ(sysroot.read("/opt/upgrade/sensor.hex"), image);
    EXPECT_TRUE(sim.waitLine("rx short 530000000000", std::chrono::milliseconds(testDeadlineMs(10000)), &line))
        << skipped(sim) << output();
    EXPECT_TRUE(sim.waitLine("block 4000 64", std::chrono::milliseconds(testDeadlineMs(10000)), &line)) << skipped(sim);
    // 1000 bytes rounded up to 16 blocks.
    EXPECT_TRUE(sim.waitLine("store exit", std::chrono::milliseconds(testDeadlineMs(30000)), &line)) << skipped(sim);
    EXPECT_EQ(line, "store exit blocks=16 bytes=1024");
    EXPECT_TRUE(sim.waitLine("rx short 4602", std::chrono::milliseconds(testDeadlineMs(20000)), &line))
        << skipped(sim) << output();
    // The line is read again: an infrared code reaches the master.
    ASSERT_TRUE(sim.command("short C 0 " + std::to_string(c_irChannel) + " 1"));
    EXPECT_TRUE(waitMaster("log=rx:InputChannelON_DM", testDeadlineMs(10000))) << output();

    // A microcontroller that does not confirm its store mode takes nothing:
    // the master's transfer is refused, and the panel reads the line again.
    ASSERT_TRUE(sim.command("ident 00"));
    EXPECT_EQ(sendFirmware(7, container, testDeadlineMs(90000)), "nak:0") << output();
    EXPECT_NE(output().find("IMXFirmwareTransfer::loadSensorFirmware the sensor microcontroller did not take"),
        std::string::npos)
        << output();
    EXPECT_EQ(outputCount("Starting MicroController communications"), 2u) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// A line that goes dead where the store mode's acknowledgement was due: the
// panel says it could not read the line, leaves the download before writing
// anything to the dead line, and the master's transfer is refused.
TEST_F(ZevSensorLink, ALineThatGoesDeadAtTheStoreCommandFailsTheFirmwareWithAReadError)
{
    MatrixSimulator sim(sysroot.path(""));
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(sim.command("family hcs12"));
    ASSERT_TRUE(sim.command("hangup"));
    ZevLinkDeadline deadline(std::chrono::milliseconds(180000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    std::string line;
    ASSERT_TRUE(sim.waitLine("rx short 510000000000", std::chrono::milliseconds(testDeadlineMs(30000)), &line))
        << skipped(sim) << output();
    ask("net-keepalive interval=5000");
    const std::string imageFile = sysroot.path("/tmp/sensor.img");
    std::ofstream(imageFile, std::ios::binary) << std::string(256, '\x5a');
    const std::string container = sysroot.path("/tmp/sensor.uff");
    const unsigned long sensorId = std::strtoul(sysroot.read("/proc/qel_board_id/0/7/desc").c_str(), nullptr, 16);
    ASSERT_GT(sensorId, 0ul);
    ask("ft-uff file=" + container + " image=" + imageFile + " ids=" + std::to_string(sensorId));

    EXPECT_EQ(sendFirmware(7, container, testDeadlineMs(90000)), "nak:0") << output();
    EXPECT_TRUE(sim.waitLine("hung up", std::chrono::milliseconds(testDeadlineMs(10000)), &line)) << skipped(sim);
    const std::string log = output();
    const size_t readError = log.find("Error reading microcontroller serial stream");
    EXPECT_NE(readError, std::string::npos) << log;
    EXPECT_NE(log.find("burnPSOCFile: Failed to enter PSOC download mode!", readError), std::string::npos) << log;
    EXPECT_EQ(log.find("Sending IDENT command"), std::string::npos) << log;

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

// The docking cradle, with codes required and reporting on: the panel's
// arrival is told to the master as "dock"; a press of a cradle release
// button (external button 130) with no code set releases the latch at once
// (the microcontroller's 'V' 0 with the codes-required flag) and tells the
// master "undock-none". With a code set it asks for the code on the private
// keypad and leaves the latch shut.
TEST_F(ZevSensorLink, TheCradleLatchAndTheDockStringsGoThroughTheMicrocontrollerAndTheMaster)
{
    sysroot.write("/opt/qel/passcode.leq",
        "<?xml version=\"1.0\" ?>\n<root>\n  <passcode>\n    <enable>1</enable>\n    <report>1</report>\n"
        "  </passcode>\n</root>\n");
    MatrixSimulator sim(sysroot.path(""));
    ASSERT_TRUE(sim.ready());
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    std::string line;
    ASSERT_TRUE(sim.waitLine("rx short 510000000000", std::chrono::milliseconds(testDeadlineMs(20000)), &line))
        << skipped(sim) << output();
    // The master takes the panel's strings on port 1 from here.
    command("RXON");

    ASSERT_TRUE(sim.command("short O 1"));
    EXPECT_TRUE(waitString("dock", testDeadlineMs(10000))) << output();
    ASSERT_TRUE(sim.command("short G 130 0"));
    EXPECT_TRUE(sim.waitLine("rx short 560001", std::chrono::milliseconds(testDeadlineMs(10000)), &line))
        << skipped(sim) << output();
    EXPECT_TRUE(waitString("undock-none", testDeadlineMs(10000))) << output();

    // A user's code: the release asks for it and the latch stays shut.
    command("^LPS-1234,ann");
    ASSERT_TRUE(waitOutput("Passcode::updateFile Write", testDeadlineMs(10000))) << output();
    EXPECT_TRUE(openedOnScreen(
        "__keypadPrivate", [&] { ASSERT_TRUE(sim.command("short G 129 0")); }, testDeadlineMs(20000)))
        << output();
    EXPECT_EQ(outputCount("MatrixInputManager::unlockCradle"), 1u) << output();

    zev->signal(SIGTERM);
    EXPECT_EQ(zev->wait(std::chrono::milliseconds(testDeadlineMs(10000))), 0) << output();
}

} // namespace
