// The discovery layer on a clock the test moves: the announcement schedule
// through its four phases, announcements as the master-side codec reads
// them, requests that bring an announcement forward, bind and unbind, and
// the bound master's own announcements.
#include "VorpFakeClock.h"
#include "VorpLayerTransport.h"
#include "VorpMasterMessage.h"
#include "support/VorpCodecPeer.h"

#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Rqt = VorpRQTTransport;

constexpr uint64_t c_start = 5000000;
constexpr uint16_t c_device = 25;
// The master at 10.77.0.2, port 1319, as a type-4 record.
const Bytes c_masterRecord = { 10, 77, 0, 2, 0x05, 0x27 };

// The data is the system as two bytes, high byte first, then type, address length and address: the
// record above as type 4 gives 00 07 04 06 and its six bytes. Type 0 with an empty address is the
// unbind message.
Bytes bindMessage(uint8_t type, const Bytes& address, uint16_t system = 7)
{
    Bytes data { uint8_t(system >> 8), uint8_t(system), type, uint8_t(address.size()) };
    data.insert(data.end(), address.begin(), address.end());
    return frameOf(masterMessage(VorpCommand::DiscoveryBind_MD, data, { .dstDevice = c_device }));
}

// One KeyedStack receives both the events and the messages of the link. The link's own system is
// 1, so the 7 of bindMessage shows up as a change. A device is added because without one nothing
// is announced.
class Discovery : public CodecTest {
protected:
    void SetUp() override
    {
        CodecTest::SetUp();
        link.setSystemNumber(1);
        link.addListener(&stack);
        link.setDataListener(&stack);
        stack.addDevice(c_device);
    }

    // Discovery as a mode-5 connection starts it.
    void start()
    {
        // An address type of 0 means that no master is remembered. Unbinding and losing the
        // connection keep the address, so a later start takes the MasterKnown branch.
        link.setPhase(1);
        link.setState(link.getMasterAddress().type == 0 ? Rqt::NoMaster : Rqt::MasterKnown);
    }

    void bound()
    {
        start();
        link.feed(bindMessage(VorpExtendedAddress::DiscoveryA, c_masterRecord));
        // Events wait in the link until they are dispatched. Without this call the bind's events
        // would outlive the clear below and turn up in the test's own counts.
        link.dispatchEvents();
        link.take();
        stack.recorder.events.clear();
    }

    // Shows the type and the first four address bytes, so the port is not compared.
    static std::string destinationOf(const WrittenFrame& f)
    {
        if (!f.destination)
            return "none";
        const uint8_t* a = f.destination->address;
        return std::to_string(f.destination->type) + ":" + std::to_string(a[0]) + "." + std::to_string(a[1]) + "."
            + std::to_string(a[2]) + "." + std::to_string(a[3]);
    }

    std::vector<std::string> destinations()
    {
        std::vector<std::string> out;
        for (const auto& f : link.take())
            out.push_back(destinationOf(f));
        return out;
    }

    std::string lastText(int code)
    {
        std::string text;
        for (const auto& e : stack.recorder.events)
            if (e.code == code)
                text = e.text;
        return text;
    }

    // The frame is built by the codec peer and not by the code under test, with the system number
    // 7 that bindMessage uses too.
    void masterAnnounces(uint8_t flags, uint8_t type, const Bytes& address)
    {
        auto frame = ask("rqt-master system=7 flags=" + std::to_string(flags) + " addr_type=" + std::to_string(type)
            + " addr=" + VorpCodecPeer::hex(address));
        link.feed(VorpCodecPeer::bytes(frame["frame"]));
        link.dispatchEvents();
    }

    FakeClock clock { c_start };
    KeyedStack stack;
    LayerTransport<VorpRQTTransport> link;
};

TEST_F(Discovery, StartWithoutAMasterAnnouncesOnceToTheGroup)
{
    start();
    EXPECT_EQ(link.getDiscoveryState(), Rqt::NoMaster);
    auto written = link.take();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(destinationOf(written[0]), "2:239.255.250.251");
    auto decoded = ask("rqt-decode frame=" + VorpCodecPeer::hex(written[0].bytes));
    EXPECT_EQ(decoded.number("type"), 2);
    EXPECT_EQ(decoded.number("state"), 1);
    EXPECT_EQ(decoded.number("system"), 1);
    EXPECT_EQ(decoded.number("device"), c_device);
    EXPECT_EQ(decoded.number("device_id"), 0x0456);
    EXPECT_EQ(decoded["description"], VorpCodecPeer::hex(std::string("Maker Panel 1.0.0")));
    EXPECT_EQ(decoded["name"], VorpCodecPeer::hex(std::string("Unknown")));
    EXPECT_EQ(decoded.number("own_type"), 2);
    EXPECT_EQ(decoded["own"], "0a4d0001");
    EXPECT_EQ(decoded.number("master_type"), 0);
    EXPECT_EQ(decoded["master"], "");
    // The texts have 17 and 7 characters and take one byte more each, 18 and 8. The own address is
    // 2 + 4 bytes, the missing master 2 + 0, which makes 48 together.
    EXPECT_EQ(written[0].bytes.size(), 14u + 18 + 8 + 6 + 2) << "14 + both texts + both address records";
    EXPECT_EQ(link.getPhase(), 1);
    EXPECT_LE(link.getNextAnnouncement(), c_start + 20000);
}

TEST_F(Discovery, ScheduleRunsThroughItsFourPhases)
{
    start();
    link.take();
    struct Step {
        int phase;
        uint64_t delay;
    };
    std::vector<Step> steps;
    uint64_t last = c_start;
    // 26 rounds are 1 + 10 + 10 + 5, enough to pass three phases and stay in the fourth. Phase and
    // due time are read before checkRQT sends, because sending schedules the next announcement and
    // may move the phase on.
    for (int i = 0; i < 26; ++i) {
        const int phase = link.getPhase();
        const uint64_t due = link.getNextAnnouncement();
        clock.set(due - 1);
        link.checkRQT();
        ASSERT_TRUE(link.take().empty()) << "announced before it was due";
        clock.set(due);
        link.checkRQT();
        ASSERT_EQ(link.take().size(), 1u);
        steps.push_back({ phase, due - last });
        last = due;
    }
    auto count = [&](int phase) {
        int n = 0;
        for (const Step& s : steps)
            n += s.phase == phase;
        return n;
    };
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(2), 10) << "after the tenth, the next phase begins";
    EXPECT_EQ(count(3), 10);
    EXPECT_EQ(count(4), 5);
    // Indexed by phase - 1, with the lower bound included and the upper one not. The ranges lie
    // around 5 seconds in phase 2, 60 in phase 3 and 600 in phase 4.
    const std::pair<uint64_t, uint64_t> ranges[]
        = { { 0, 20000 }, { 3000, 7000 }, { 45000, 75000 }, { 540000, 660000 } };
    for (const Step& s : steps) {
        EXPECT_GE(s.delay, ranges[s.phase - 1].first) << "phase " << s.phase;
        EXPECT_LT(s.delay, ranges[s.phase - 1].second) << "phase " << s.phase;
    }
    EXPECT_EQ(link.getPhase(), 4) << "the last phase has no end";
}

// Binding writes two frames, one to the group and one straight to the master, and switches the
// schedule off with phase 0 and c_never.
TEST_F(Discovery, BindTakesTheMasterAndStopsTheSchedule)
{
    start();
    link.take();
    link.feed(bindMessage(VorpExtendedAddress::DiscoveryA, c_masterRecord));
    link.dispatchEvents();
    EXPECT_EQ(link.getDiscoveryState(), Rqt::Bound);
    EXPECT_EQ(destinations(), (std::vector<std::string> { "2:239.255.250.251", "4:10.77.0.2" }));
    EXPECT_EQ(link.getConnectionStatus(), VorpTransport::StatusConnected);
    EXPECT_EQ(link.getSystemNumber(), 7);
    EXPECT_EQ(link.getPhase(), 0);
    EXPECT_EQ(link.getNextAnnouncement(), Rqt::c_never);
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::DiscoveryBinding, 1), 1);
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::Connection, VorpTransportEvent::Connected), 1);
    EXPECT_EQ(lastText(VorpTransportEvent::UrlUdpConnect),
        "RQT Connect: Received bind message (Sys = 7) IP address: 10.77.0.2");
    EXPECT_EQ(link.getMasterAddressString(), "10.77.0.2");

    // The second bind names a different host, so taking it over would change the address string.
    stack.recorder.events.clear();
    link.feed(bindMessage(VorpExtendedAddress::DiscoveryA, { 10, 77, 0, 9, 0x05, 0x27 }));
    link.dispatchEvents();
    EXPECT_TRUE(link.take().empty()) << "a bound panel takes no second bind";
    EXPECT_EQ(link.getMasterAddressString(), "10.77.0.2");
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::DiscoveryBinding, 1), 0);
}

TEST_F(Discovery, UnbindForgetsTheBindingButKeepsTheMastersAddress)
{
    bound();
    // Clears what the bind asked for, so the two request flags below are due to the unbind alone.
    link.clearRequests();
    link.feed(bindMessage(0, {}));
    link.dispatchEvents();
    EXPECT_EQ(link.getDiscoveryState(), Rqt::NoMaster);
    EXPECT_EQ(stack.recorder.count(VorpTransportEvent::DiscoveryBinding, 0), 1);
    EXPECT_FALSE(link.connectWanted());
    EXPECT_TRUE(link.disconnectWanted());
    EXPECT_EQ(link.getMasterAddress().type, VorpExtendedAddress::DiscoveryA);
    link.take();
    start();
    EXPECT_EQ(link.getDiscoveryState(), Rqt::MasterKnown) << "the next attempt knows its master";
    EXPECT_EQ(destinations(), (std::vector<std::string> { "2:239.255.250.251", "4:10.77.0.2" }));
}

TEST_F(Discovery, BindAndUnbindLeaveALinkOutsideDiscoveryAlone)
{
    // There is no start here, so the state is NotStarted. Connect sets the request that an unbind,
    // if it were obeyed, would replace with a disconnect.
    link.clearRequests();
    link.Connect();
    link.feed(bindMessage(VorpExtendedAddress::DiscoveryA, c_masterRecord));
    link.feed(bindMessage(0, {}));
    EXPECT_EQ(link.getDiscoveryState(), Rqt::NotStarted);
    EXPECT_TRUE(link.connectWanted());
    EXPECT_FALSE(link.disconnectWanted());
    EXPECT_TRUE(link.take().empty());
}

TEST_F(Discovery, KnownMasterSilentUntilTheLastPhase)
{
    bound();
    link.setConnected(false);
    start();
    EXPECT_EQ(link.getDiscoveryState(), Rqt::MasterKnown);
    link.take();
    // Phase 4 is what turns MasterKnown into MasterSilent; the announcement that goes with it is
    // sent to the group and no longer to the master's own address.
    link.setPhase(4);
    EXPECT_EQ(link.getDiscoveryState(), Rqt::MasterSilent);
    EXPECT_EQ(destinations(), std::vector<std::string> { "2:239.255.250.251" });
}

TEST_F(Discovery, KnownMasterAnnouncingItselfIsBoundAgain)
{
    bound();
    link.setConnected(false);
    start();
    link.take();
    // Type and port are the same but the host differs: this must not bind, although the panel is
    // looking for a master.
    masterAnnounces(0, VorpExtendedAddress::DiscoveryA, { 10, 77, 0, 3, 0x05, 0x27 });
    EXPECT_EQ(link.getDiscoveryState(), Rqt::MasterKnown) << "another master's announcement";
    masterAnnounces(0, VorpExtendedAddress::DiscoveryA, c_masterRecord);
    EXPECT_EQ(link.getDiscoveryState(), Rqt::Bound);
    EXPECT_EQ(link.getConnectionStatus(), VorpTransport::StatusConnected);
    EXPECT_EQ(lastText(VorpTransportEvent::UrlUdpConnect), "RQT: Master found (Sys = 7) IP address: 10.77.0.2");
}

TEST_F(Discovery, BoundMasterAsksThePanelToComeAgain)
{
    bound();
    link.clearRequests();
    masterAnnounces(1, VorpExtendedAddress::DiscoveryA, c_masterRecord);
    EXPECT_FALSE(link.disconnectWanted()) << "the first announcement counted only starts the count";
    masterAnnounces(1, VorpExtendedAddress::DiscoveryA, c_masterRecord);
    EXPECT_TRUE(link.disconnectWanted());
}

TEST_F(Discovery, OverlongAddressIsCutAndStillNamesItsMaster)
{
    start();
    link.feed(bindMessage(VorpExtendedAddress::DiscoveryB, { 10, 77, 0, 2, 0x05, 0x28, 1, 2, 3, 4, 5, 6 }));
    link.setConnected(false);
    start();
    Bytes overlong { 10, 77, 0, 2, 0x05, 0x28, 1, 2, 3, 4, 5, 6 };
    // 12 real bytes are padded to 20, of which the link keeps 16. The first 12 still match the
    // address of the bind, so the comparison must not ask for equal lengths.
    overlong.resize(20, 0xEE);
    masterAnnounces(0, VorpExtendedAddress::DiscoveryB, overlong);
    EXPECT_EQ(link.getDiscoveryState(), Rqt::Bound);
    EXPECT_EQ(link.getMasterAddress().length, 16);
}

TEST_F(Discovery, NoBoundMasterMeansNoAnnouncementMatches)
{
    start();
    // With no master remembered there is nothing to compare with, so an address of zeros must not
    // pass as equal to an empty record.
    masterAnnounces(0, VorpExtendedAddress::DiscoveryA, { 0, 0, 0, 0, 0, 0 });
    EXPECT_EQ(link.getDiscoveryState(), Rqt::NoMaster);
}

struct RequestRow {
    const char* name;
    uint16_t system;
    uint16_t flags;
    bool withDevice;
    bool brought;
};

class Request : public Discovery, public ::testing::WithParamInterface<RequestRow> { };

TEST_P(Request, BringsTheNextAnnouncementForward)
{
    const RequestRow& row = GetParam();
    if (!row.withDevice)
        stack.devices.clear();
    start();
    // Phase 4 puts the next announcement at least 540 seconds away, so one brought forward to
    // within 10 seconds can't be confused with the schedule.
    link.setPhase(4);
    const uint64_t scheduled = link.getNextAnnouncement();
    auto frame = ask("rqt-request system=" + std::to_string(row.system) + " flags=" + std::to_string(row.flags));
    link.feed(VorpCodecPeer::bytes(frame["frame"]));
    if (row.brought) {
        EXPECT_LE(link.getNextAnnouncement(), c_start + 10000);
        clock.set(link.getNextAnnouncement());
        link.take();
        link.checkRQT();
        EXPECT_EQ(link.take().size(), 1u);
    } else {
        EXPECT_EQ(link.getNextAnnouncement(), scheduled);
    }
}

// The low flags pick a discovery state by bit number: a panel without a master announces state 1,
// which bit 1 (0x0002) matches and bit 0 (0x0001) does not. 0x0200 limits the request to panels of
// the sender's system, and 0x0100 to panels with a device. So 0x0202 from system 9 changes nothing
// for a panel of system 1, while the same flags from system 1 do.
INSTANTIATE_TEST_SUITE_P(Flags, Request,
    ::testing::Values(RequestRow { "ForTheCurrentState", 9, 0x0002, true, true },
        RequestRow { "ForAnotherState", 9, 0x0001, true, false },
        RequestRow { "OwnSystemOnlyFromAnother", 9, 0x0202, true, false },
        RequestRow { "OwnSystemOnlyFromOurs", 1, 0x0202, true, true },
        RequestRow { "WithDeviceOnlyWithout", 1, 0x0102, false, false },
        RequestRow { "WithDeviceOnlyWith", 1, 0x0102, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, RequestWhileBoundAnnouncesOnceWithoutRestartingTheSchedule)
{
    bound();
    // Flag 8 is bit 3, which the bound state answers to. A bound panel has no schedule, so the
    // request has to set a due time, and after the one frame it goes back to c_never.
    auto frame = ask("rqt-request system=7 flags=8");
    link.feed(VorpCodecPeer::bytes(frame["frame"]));
    clock.set(link.getNextAnnouncement());
    link.checkRQT();
    EXPECT_EQ(link.take().size(), 1u);
    EXPECT_EQ(link.getPhase(), 0);
    EXPECT_EQ(link.getNextAnnouncement(), Rqt::c_never);
}

TEST_F(Discovery, WithoutADeviceNothingIsAnnounced)
{
    stack.devices.clear();
    start();
    EXPECT_TRUE(link.take().empty());
}

} // namespace
