// The panel's device and the stack over a fake transport, against the
// simulated master of tests/peers/master: every frame the transport writes
// goes to the master, every answer of the master comes back through the
// transport's frame parser.
#include "VorpFakeClock.h"
#include "VorpRecordingListener.h"
#include "VorpTestDevice.h"
#include "VorpTestTransport.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include "kv/kvTimeScale.h"
#include "support/Eventually.h"
#include "vorp/VorpStack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Empty items are dropped, so an empty reply list gives no frames and "a,,b" gives a and b.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(item);
    return out;
}

// Starts one simulated master for a whole test suite. Its state lives on from test to test, so
// each test has to reset it first. Both suites share the pointer, which works because suites run
// one after another.
class MasterSuite {
protected:
    static void SetUpTestSuite() { s_master = new VorpCodecPeer(VORP_MASTER); }
    static void TearDownTestSuite()
    {
        delete s_master;
        s_master = nullptr;
    }

    // A failed request marks the test as failed but does not end it: the function returns a value,
    // so a fatal assertion cannot be used here.
    static VorpCodecPeer::Answer ask(const std::string& request)
    {
        auto answer = s_master->ask(request);
        EXPECT_TRUE(answer.ok) << request << ": " << answer.error;
        return answer;
    }

    static inline VorpCodecPeer* s_master = nullptr;
};

class MasterLink : public ::testing::Test, public MasterSuite {
protected:
    // Both base classes have functions of these names, so a call through this class would be
    // ambiguous without the two forwarders.
    static void SetUpTestSuite() { MasterSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { MasterSuite::TearDownTestSuite(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_master->running());
        // The scale applies to the whole process, so the old value is kept and put back in
        // TearDown.
        m_scale = kvTimeScale();
        kvTimeScaleSet(0.001);
        ask("master-reset system=1 assign=10");
        stack.addTransport(&link, 50, 0);
    }
    void TearDown() override
    {
        // The device is detached before it is destroyed, so the stack is not left with a pointer
        // to it. It is null when a test ended before connect().
        if (device)
            device->setStack(nullptr);
        kvTimeScaleSet(m_scale);
    }

    // The panel's device as the manager sets it up, then the link comes up.
    TestDevice& connect(uint16_t number, void (*configure)(TestDevice&) = nullptr)
    {
        device = std::make_unique<TestDevice>(number);
        device->addPanelRecord();
        device->addListener(&listener);
        // Runs before the device is online and attached, so that the registration already finds
        // the extra ports, levels and records.
        if (configure)
            configure(*device);
        device->setOnline(true);
        device->setStack(&stack);
        // The link comes up last, when the stack already has both its transport and its device.
        link.link(true);
        return *device;
    }

    // Runs link, stack and master until nobody has anything more to say.
    void pump()
    {
        // One round delivers events, lets the stack write and feeds each frame to the master,
        // whose replies are ready for the next round. A round that writes nothing ends the loop;
        // the limit of 200 turns an endless exchange into a failure.
        for (int round = 0; round < 200; ++round) {
            link.dispatchEvents();
            stack.checkForMessages();
            const auto written = link.takeWritten();
            if (written.empty())
                return;
            for (const auto& frame : written)
                answer(frame);
        }
        ADD_FAILURE() << "the link never went quiet";
    }

    // One frame may bring several replies, which arrive as a comma-separated list of hex frames
    // and are parsed in that order.
    void answer(const std::vector<uint8_t>& frame)
    {
        auto fed = ask("master-feed frame=" + VorpCodecPeer::hex(frame));
        for (const std::string& reply : split(fed["replies"])) {
            const auto bytes = VorpCodecPeer::bytes(reply);
            link.onDataEvent(bytes.data(), int(bytes.size()));
        }
    }

    // The master builds the frame, it enters through the transport's parser, and the pump then
    // runs everything that follows from it.
    void fromMaster(const std::string& request)
    {
        auto sent = ask("master-send " + request);
        const auto bytes = VorpCodecPeer::bytes(sent["frame"]);
        link.onDataEvent(bytes.data(), int(bytes.size()));
        pump();
    }

    VorpCodecPeer::Answer master() { return ask("master-state"); }

    // Declared ahead of the stack, so the fake time is in place before the stack is built and
    // lasts until it is gone.
    FakeClock clock { 2000000 };
    VorpStack stack;
    TestTransport link { "Ethernet" };
    RecordingListener listener;
    std::unique_ptr<TestDevice> device;

private:
    // The initial 1.0 matters when SetUp stops at its first assertion: TearDown still runs and
    // then restores this value.
    double m_scale = 1.0;
};

// The shortest registration, with no parameters to announce. Only messages received and sent by
// the master are listed, seen from its side.
const char* const c_registration = "rx:DeviceInfo_DM,tx:Acknowledge,rx:ParametricInfoEnd_DM,tx:Acknowledge";

TEST_F(MasterLink, MasterSeesTheWholeRegistrationAndTheDeviceGoesOnline)
{
    connect(25);
    pump();
    const auto state = master();
    EXPECT_EQ(state["log"], c_registration);
    EXPECT_EQ(state["phase"], "online");
    EXPECT_EQ(state.number("device"), 25);
    EXPECT_EQ(device->getConnectionStatus(), 4);
    // The listener hears of each step once, and 4 is the state in which the master, too, calls the
    // device online.
    EXPECT_EQ(listener.take("online"), (std::vector<std::string> { "online 1", "online 3", "online 4" }));
    EXPECT_EQ(stack.getSystemNumber(), 1);
}

TEST_F(MasterLink, ParametricInformationReachesTheMaster)
{
    connect(25, [](TestDevice& d) {
        d.setPortCount(3);
        d.setChannelCount(3, 1200);
        d.setLevelCount(3, 500);
        d.addLevelType(1, 2, 0x04);
        d.setStringSize(1024);
    });
    pump();
    const auto state = master();
    EXPECT_EQ(state["phase"], "online");
    // Only what was set is announced: ports 1 and 2 have no channel count in the list.
    EXPECT_EQ(state["params"],
        "PortCount_DM:count=3,StringSize_DM:port=0/size=1024,"
        "LevelType_DM:port=1/level=2/types=1020,ChannelCount_DM:port=3/count=1200,"
        "LevelCount_DM:port=3/count=500");
}

TEST_F(MasterLink, DeviceWithoutANumberTakesTheOneTheMasterAssigns)
{
    // Number 0 makes the device ask for an address first. The master was reset with assign=10, and
    // the usual registration follows under that number.
    connect(0);
    pump();
    const auto state = master();
    EXPECT_EQ(state["log"], std::string("rx:DynamicAddressRequest_DM,tx:DynamicAddress_MD,") + c_registration);
    EXPECT_EQ(state["phase"], "online");
    EXPECT_EQ(state.number("device"), 10);
    EXPECT_EQ(device->getDeviceNumber(), 10);
    EXPECT_EQ(listener.take("dynamic"), std::vector<std::string> { "dynamic 10" });
    VorpDeviceInfo info;
    // The stack must look the device up by the assigned number, no longer by 0.
    EXPECT_EQ(stack.getDeviceInfo(10, 0, &info), 10) << "the stack did not file the device under its number";
}

TEST_F(MasterLink, WithEveryMessageAcknowledgedRegistrationStillTakesItsSteps)
{
    // Set before the link comes up, so the very first message already asks for an acknowledgement.
    link.setAckMode(true);
    connect(25, [](TestDevice& d) {
        d.setPortCount(2);
        d.addLevelType(2, 1, 0x02);
        d.addDeviceInfo(0, 7, 0, 1, 2, 3, nullptr, "2.0", "Radio", "Maker");
    });
    pump();
    const auto state = master();
    EXPECT_EQ(state["phase"], "online");
    // Two device records, a port count, a level type and the end mark make five messages, each
    // acknowledged before the next one is sent.
    EXPECT_EQ(state["log"],
        "rx:DeviceInfo_DM,tx:Acknowledge,rx:DeviceInfo_DM,tx:Acknowledge,rx:PortCount_DM,"
        "tx:Acknowledge,rx:LevelType_DM,tx:Acknowledge,rx:ParametricInfoEnd_DM,tx:Acknowledge");
    // Five acknowledgements still give only these three steps, so those for the parameters in
    // between must not move the status on.
    EXPECT_EQ(listener.take("online"), (std::vector<std::string> { "online 1", "online 3", "online 4" }));
    EXPECT_EQ(device->getMessageCount(), 0) << "an acknowledged message is still queued";
}

TEST_F(MasterLink, ThirtySecondsOfSilenceMakeTheDeviceRegisterAgain)
{
    connect(25);
    pump();
    // Checks once before the clock moves; the silence is then counted from here.
    stack.checkStackTimeout();
    clock.advance(29000);
    stack.checkStackTimeout();
    pump();
    EXPECT_EQ(master().number("registrations"), 1);
    // 29000 and 1000 milliseconds add up to the limit of thirty seconds, so reaching it exactly is
    // enough.
    clock.advance(1000);
    stack.checkStackTimeout();
    pump();
    const auto state = master();
    EXPECT_EQ(state.number("registrations"), 2);
    EXPECT_EQ(state["phase"], "online");
    EXPECT_EQ(device->getConnectionStatus(), 4);
}

TEST_F(MasterLink, BlinkWithTheRegisterBitMakesTheDeviceRegisterAgain)
{
    connect(25);
    pump();
    fromMaster("cmd=BlinkMessage_MD status=1 month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=6");
    // The master counts weekdays from Monday as 0, so its 6 is Sunday, which the device's time
    // gives as 0. The second of March 2025 is a Sunday.
    EXPECT_EQ(listener.take("blink"), std::vector<std::string> { "blink 1 2025-03-02 14:05:09 wday=0" });
    EXPECT_EQ(master().number("registrations"), 1);
    // Status 128 carries the register bit; the blink before it had status 1 and left the
    // registration count at 1.
    fromMaster("cmd=BlinkMessage_MD status=128");
    const auto state = master();
    EXPECT_EQ(state.number("registrations"), 2);
    EXPECT_EQ(state["phase"], "online");
}

TEST_F(MasterLink, MasterTrafficReachesTheApplicationAndIsAnswered)
{
    connect(25);
    pump();
    // Drops the records of the registration, so the list below holds only the three messages from
    // the master.
    listener.take();
    fromMaster("cmd=Command_MD device=25 port=1 system=1 text_type=1 text=" + VorpCodecPeer::hex(std::string("PAGE-")));
    fromMaster("cmd=OutputChannelON_MD device=25 port=2 system=1 channel=12");
    fromMaster("cmd=PingRequest_MD");
    EXPECT_EQ(listener.take(), (std::vector<std::string> { "command 1 'PAGE-'", "channel 2 12 on", "ping" }));
    // The application is only told of the ping; the answer must have gone out without its help.
    // The log also holds the registration, hence the search.
    EXPECT_NE(master()["log"].find("rx:PingResponse_DM"), std::string::npos);
}

TEST_F(MasterLink, GoingOfflineTellsTheMaster)
{
    connect(25);
    pump();
    // The device only queues its farewell here; the pump carries it to the master.
    device->setOnline(false);
    pump();
    const auto state = master();
    EXPECT_EQ(state.number("offline"), 1);
    EXPECT_EQ(state["phase"], "offline");
}

// The same with the stack's and the transport's own threads running.
class ThreadedMasterLink : public SysRootTest, public MasterSuite {
protected:
    static void SetUpTestSuite() { MasterSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { MasterSuite::TearDownTestSuite(); }
};

TEST_F(ThreadedMasterLink, RegistersWithTheMasterAndWritesItsHeartbeat)
{
    ASSERT_TRUE(s_master->running());
    // Covers the whole test, in case a thread hangs where no wait below would end.
    TestDeadline deadline(std::chrono::milliseconds(30000));
    ask("master-reset system=3 assign=10");
    VorpStack stack;
    TestTransport link("Ethernet");
    RecordingListener listener;
    TestDevice device(25);
    device.addPanelRecord();
    device.addListener(&listener);
    device.setOnline(true);
    device.setStack(&stack);
    stack.addTransport(&link, 50, 0);
    stack.start(-1);
    link.setConnected(true);
    // The connect event is raised by hand, after the stack's thread has started and can take it.
    link.fireConnectEvent();

    std::string phase;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    // The test's own thread plays the wire: it carries each written frame to the master and puts
    // the replies back into the transport.
    while (phase != "online" && std::chrono::steady_clock::now() < until) {
        for (const auto& frame : link.takeWritten()) {
            auto fed = ask("master-feed frame=" + VorpCodecPeer::hex(frame));
            phase = fed["phase"];
            for (const std::string& reply : split(fed["replies"]))
                link.inject(VorpCodecPeer::bytes(reply));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(phase, "online");
    // The master is online as soon as it has sent its last acknowledgement. The device still has
    // to read that on another thread, so it gets time to follow.
    eventually([&] { return device.getConnectionStatus() == 4; }, std::chrono::seconds(5));
    EXPECT_EQ(device.getConnectionStatus(), 4);
    EXPECT_EQ(stack.getSystemNumber(), 3);

    // Both threads end before the device is detached, since they may still be using it.
    stack.stop();
    link.stop();
    device.setStack(nullptr);
    // The log is read once the stack has stopped. Searching backwards from position 0 can match
    // only at the very start, so this is a prefix check.
    EXPECT_EQ(sysroot.read("/var/log/VorpStackThread.log").rfind("count = ", 0), 0u);
}

} // namespace
