/*
 * Drives a test transport through its calls and checks which events reach the listeners, which
 * address swap requests are written, and at what time. Events wait in a queue until dispatchEvents
 * hands them out, so the tests post first, dispatch next and then look at the recorders. The
 * fixture's clock is moved by hand, which lets timeouts and repeat delays be checked to the
 * millisecond. The two thread tests at the end start or stop the transport's own loop instead,
 * under a deadline.
 */
#include "VorpFakeClock.h"
#include "VorpTestTransport.h"
#include "support/TempSysRoot.h"
#include "support/VorpCodecPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Only the manager listens at first, and no data listener is set, so the transport is not the
// current one until a test calls setDataListener. Members are built in order, so the clock and the
// recorders exist before the transport and outlive it.
class Transport : public ::testing::Test {
protected:
    void SetUp() override { transport.addListener(&manager); }

    FakeClock clock { 50000 };
    EventRecorder manager;
    RecordingStack stack;
    TestTransport transport { "Ethernet" };
};

TEST_F(Transport, StartsDisconnectedWithItsName)
{
    EXPECT_EQ(transport.getConnectionStatus(), 2u);
    EXPECT_STREQ(transport.getName(), "Ethernet");
    EXPECT_EQ(transport.getSystemNumber(), 0);
    EXPECT_STREQ(transport.getMasterIp(), "0.0.0.0");
    EXPECT_EQ(transport.getHopCount(), 15);
    EXPECT_EQ(transport.getBatchSize(), 0);
    EXPECT_FALSE(transport.supportsAddressSwap());
    EXPECT_TRUE(transport.isEnabled());
    TestTransport unnamed(nullptr);
    EXPECT_STREQ(unnamed.getName(), "");
    // This name has 41 characters, and 30 of them are kept.
    TestTransport longName("a-name-much-longer-than-thirty-characters");
    EXPECT_EQ(std::strlen(longName.getName()), 30u);
}

// Five events are posted and three arrive: codes 8 and 4 are dropped, while 1, 5 and 6 get
// through. The connect event carries the connection status as its datum, still 2 here because
// nothing has connected.
TEST_F(Transport, EventsOfATransportThatIsNotCurrentAreMostlyDropped)
{
    transport.postTextEvent(8, "socket closed", 0);
    transport.postEvent(4, 1, 0);
    transport.fireConnectEvent();
    transport.setEnabled(false);
    transport.postEvent(6, 2, 0);
    transport.dispatchEvents();
    ASSERT_EQ(manager.events.size(), 3u);
    EXPECT_EQ(manager.events[0].code, 1);
    EXPECT_EQ(manager.events[0].datum, 2u);
    EXPECT_EQ(manager.events[1].code, 5);
    EXPECT_EQ(manager.events[1].datum, 0u);
    EXPECT_EQ(manager.events[2].code, 6);
}

TEST_F(Transport, CurrentTransportDeliversEveryEventToEveryListener)
{
    transport.addListener(&stack);
    // Having a data listener is what makes the transport current. Code 4, dropped in the test
    // before, is now delivered.
    transport.setDataListener(&stack);
    transport.postTextEvent(12, "URL connect 10.0.0.1", 77);
    transport.postEvent(4, 5, 0);
    transport.dispatchEvents();
    for (const auto* recorder : { &manager, &stack.recorder }) {
        ASSERT_EQ(recorder->events.size(), 2u);
        EXPECT_EQ(recorder->events[0].code, 12);
        EXPECT_EQ(recorder->events[0].text, "URL connect 10.0.0.1");
        EXPECT_EQ(recorder->events[0].device, 77);
        EXPECT_EQ(recorder->events[1].datum, 5u);
    }
    transport.dispatchEvents();
    EXPECT_EQ(manager.events.size(), 2u) << "each event is delivered once";
}

// An add is ignored only when the same listener was the last one added. The manager from SetUp is
// not doubled by the first call, but it gets a second entry once the stack stands between, hence
// two events from one firing. A single remove takes out both entries.
TEST_F(Transport, ListenersAreNotAddedTwiceInARow)
{
    transport.addListener(&manager);
    transport.addListener(&stack);
    transport.addListener(&manager);
    transport.fireConnectEvent();
    transport.dispatchEvents();
    EXPECT_EQ(manager.events.size(), 2u);
    transport.removeListener(&manager);
    transport.fireConnectEvent();
    transport.dispatchEvents();
    EXPECT_EQ(manager.events.size(), 2u);
    EXPECT_EQ(stack.recorder.events.size(), 2u);
}

TEST_F(Transport, OnlyAChangeOfAvailabilityIsAnnounced)
{
    // The transport starts enabled, so this call changes nothing and posts nothing; of the two
    // calls after it only the first is a change.
    transport.setEnabled(true);
    transport.setEnabled(false);
    transport.setEnabled(false);
    transport.dispatchEvents();
    ASSERT_EQ(manager.events.size(), 1u);
    EXPECT_EQ(manager.events[0].code, 5);
    EXPECT_FALSE(transport.isEnabled());
}

TEST_F(Transport, RetryDelayBacksOffWithTheAttempts)
{
    for (auto [attempts, delay] :
        { std::pair { 0u, 2000 }, { 10u, 2000 }, { 11u, 4000 }, { 19u, 4000 }, { 20u, 8000 } }) {
        transport.setConnectAttempts(attempts);
        EXPECT_EQ(transport.getRetryDelay(), delay) << attempts;
    }
    // The loop left 20 attempts and a delay of 8000, so falling back to 2000 shows that Disconnect
    // also clears the attempts.
    transport.Disconnect();
    EXPECT_EQ(transport.getRetryDelay(), 2000);
    EXPECT_TRUE(transport.disconnectWanted());
    EXPECT_FALSE(transport.connectWanted());
    transport.Connect();
    EXPECT_TRUE(transport.connectWanted());
}

TEST_F(Transport, ChangedInterfaceBreaksTheLink)
{
    transport.setInterfaceName("");
    EXPECT_FALSE(transport.disconnectWanted());
    transport.setInterfaceName("eth0");
    EXPECT_TRUE(transport.disconnectWanted());
    EXPECT_EQ(transport.getInterfaceName(), "eth0");
    transport.setInterfaceName("an-interface-name-beyond-thirty-chars");
    EXPECT_EQ(transport.getInterfaceName().size(), 30u);
}

TEST_F(Transport, TimeoutFallsThirtySecondsAfterTraffic)
{
    transport.freshenTransportTimeout();
    // The limit is inclusive: 29999 after the traffic the link still holds, and at 30000 it counts
    // as timed out.
    clock.advance(29999);
    EXPECT_FALSE(transport.isTransportTimedOut());
    clock.advance(1);
    EXPECT_TRUE(transport.isTransportTimedOut());
}

// The argument counts the attempts still left, so the delay grows as it falls: 500 with four left,
// 4000 with one left.
TEST_F(Transport, SwapRetryDelaysDoubleFromHalfASecond)
{
    EXPECT_EQ(transport.getSwapRetryDelay(4), 500);
    EXPECT_EQ(transport.getSwapRetryDelay(3), 1000);
    EXPECT_EQ(transport.getSwapRetryDelay(2), 2000);
    EXPECT_EQ(transport.getSwapRetryDelay(1), 4000);
}

class AddressSwap : public Transport, public CodecSuite {
protected:
    // Both bases bring a static SetUpTestSuite, so the name would be ambiguous without this one;
    // the same goes for the teardown.
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
    void SetUp() override
    {
        // The override hides the base version, which must be called by hand or the manager would
        // not be listening.
        Transport::SetUp();
        transport.setDataListener(&stack);
        transport.setSystemNumber(3);
        VorpDeviceInfo info;
        // Exactly 16 characters are copied, without the literal's terminator.
        std::memcpy(info.serialNumber, "0123456789ABCDEF", 16);
        stack.devices[10001] = info;
    }
    // Runs the stack's pass at a time; the requests written then.
    size_t passAt(uint64_t time)
    {
        // The time is absolute. Taking the written frames also empties the record, so the result
        // counts this pass alone.
        clock.set(time);
        transport.checkSwapRequests();
        return transport.takeWritten().size();
    }
};

TEST_F(AddressSwap, RequestIsTheFrameTheMasterChecks)
{
    transport.queueAddressSwap(10001);
    transport.checkSwapRequests();
    const auto written = transport.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    // A request without an address takes 41 bytes, and the IPv4 address adds 4.
    EXPECT_EQ(written[0].size(), 41u + 4u);
    auto expected = s_codec->ask("encode cmd=RequestDeviceAddressSwap flags=8 dst_system=3 src_system=3 "
                                 "src_device=10001 id=1 serial="
        + VorpCodecPeer::hex(std::string("0123456789ABCDEF")) + " swap_device=10001 addr_type=2 addr=c0a80709");
    ASSERT_TRUE(expected.ok) << expected.error;
    EXPECT_EQ(VorpCodecPeer::hex(written[0]), expected["frame"]);
}

// Five requests go out, at 50000, 50500, 51500, 53500 and 57500, which are gaps of 500, 1000, 2000
// and 4000. The last one uses up the attempts and removes the entry, so a much later pass writes
// nothing.
TEST_F(AddressSwap, RepeatsWithGrowingDelaysUntilTheAttemptsRunOut)
{
    transport.queueAddressSwap(10001);
    EXPECT_EQ(passAt(50000), 1u);
    EXPECT_EQ(passAt(50499), 0u);
    EXPECT_EQ(passAt(50500), 1u);
    EXPECT_EQ(passAt(51499), 0u);
    EXPECT_EQ(passAt(51500), 1u);
    EXPECT_EQ(passAt(53500), 1u);
    EXPECT_EQ(passAt(57499), 0u);
    EXPECT_EQ(passAt(57500), 1u);
    EXPECT_EQ(transport.swapRequests(), 0);
    EXPECT_EQ(passAt(90000), 0u);
}

TEST_F(AddressSwap, UnknownDeviceIsDroppedUnsent)
{
    // The stack has no entry for device 555, so the first pass removes the request instead of
    // keeping it for later.
    transport.queueAddressSwap(555);
    EXPECT_EQ(passAt(50000), 0u);
    EXPECT_EQ(transport.swapRequests(), 0);
}

TEST_F(AddressSwap, WaitsWhileTheInterfaceIsDown)
{
    transport.interfaceUp = false;
    transport.queueAddressSwap(10001);
    EXPECT_EQ(passAt(60000), 0u);
    EXPECT_EQ(transport.swapRequests(), 1);
    // The request stayed queued while the interface was down, and it goes out on the next pass
    // even though the clock has not moved.
    transport.interfaceUp = true;
    EXPECT_EQ(passAt(60000), 1u);
}

TEST_F(AddressSwap, TransportWithoutAddressSendsAnEmptyTrailer)
{
    struct Addressless : TestTransport {
        VorpExtendedAddress* getPhyAddress() override { return nullptr; }
    } bare;
    // This transport is not the fixture's, so it needs the data listener set again to find the
    // device.
    bare.setDataListener(&stack);
    bare.queueAddressSwap(10001);
    bare.checkSwapRequests();
    const auto written = bare.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), 41u);
    auto decoded = s_codec->ask("decode frame=" + VorpCodecPeer::hex(written[0]));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.number("addr_type"), 0);
}

TEST(TransportThread, RunsUntilStopped)
{
    TempSysRoot sysroot; // the thread record goes under the test root
    struct ConnectionSeen : VorpTransportListener {
        // Nothing in the test dispatches events, so this runs on the transport's thread, and the
        // counter has to be atomic.
        void onTransportEvent(int code, uintptr_t, uint16_t) override { seen += code == 1; }
        std::atomic<int> seen { 0 };
    } listener;
    // The wait loop below has no limit of its own; the deadline bounds it if the event never
    // comes.
    TestDeadline deadline(std::chrono::milliseconds(10000));
    TestTransport transport;
    transport.addListener(&listener);
    transport.start("tVorpTest", 50, 64000);
    transport.start("tVorpTest", 50, 64000); // ignored: already running
    transport.fireConnectEvent();
    while (listener.seen == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    transport.stop();
    // One run ended although start was called twice, so the second call began no second loop.
    EXPECT_EQ(transport.runsEnded, 1);
    EXPECT_EQ(listener.seen, 1);
}

TEST(TransportThread, StopWithoutStartReturns)
{
    TestDeadline deadline(std::chrono::milliseconds(10000));
    TestTransport transport;
    transport.stop();
    EXPECT_EQ(transport.runsEnded, 0);
}

} // namespace
