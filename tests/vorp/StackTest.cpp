#include "VorpFakeClock.h"
#include "VorpMasterMessage.h"
#include "VorpTestDevice.h"
#include "VorpTestTransport.h"

#include "kv/KvMsg.h"
#include "kv/kvTimeScale.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpStack.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VorpCommand;
using Events = std::vector<std::string>;

// A device as the stack sees it, writing down what the stack does with it.
class StackDevice : public VorpDeviceStackInterface {
public:
    explicit StackDevice(uint16_t number, uint8_t state = 4)
        : number(number)
        , state(state)
    {
    }
    ~StackDevice() override
    {
        for (KvMsg* m : queue)
            delete m;
    }

    uint8_t getConnectionStatus() override { return state; }
    void onMessageEvent(uint8_t* message, int length) override
    {
        const uint16_t command = vorp::get16(message + 17);
        received.push_back(command);
        if (command == DynamicAddress_MD && acceptsNumber && length >= 21)
            number = vorp::get16(message + 19);
    }
    void onStackEvent(int event, int datum) override
    {
        events.push_back("event " + std::to_string(event) + " " + std::to_string(datum));
    }
    uint16_t getDeviceNumber() override { return number; }
    void checkDeviceTimeout() override { ++timeoutChecks; }
    uint16_t getMessageCount() override { return uint16_t(queue.size()); }
    KvMsg* checkForRetries() override
    {
        if (hold || queue.empty())
            return nullptr;
        KvMsg* m = queue.front();
        queue.pop_front();
        return m;
    }
    void queueMessage(KvMsg* msg, bool atFront) override
    {
        if (atFront)
            queue.push_front(msg);
        else
            queue.push_back(msg);
    }
    void setHold(bool h) override
    {
        hold = h;
        holds.push_back(h);
    }
    bool getEncryptData(uint16_t device, VorpEncryptData*) override { return device == 0 || device == number; }
    bool setEncryptData(uint16_t device, const VorpEncryptData*) override { return device == 0 || device == number; }
    bool getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) override
    {
        if (device != number || objectId != 0 || !info)
            return false;
        *info = VorpDeviceInfo {};
        return true;
    }

    uint16_t number;
    uint8_t state;
    bool acceptsNumber = true;
    bool hold = false;
    std::vector<uint16_t> received;
    Events events;
    std::vector<bool> holds;
    int timeoutChecks = 0;
    std::deque<KvMsg*> queue;
};

class Stack : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scale = kvTimeScale();
        kvTimeScaleSet(0.001);
    }
    void TearDown() override { kvTimeScaleSet(m_scale); }

    void deliver(TestTransport& t, const std::vector<uint8_t>& message)
    {
        const auto frame = frameOf(message);
        t.onDataEvent(frame.data(), int(frame.size()));
        t.dispatchEvents();
    }

    // Two transports "A" (50) and "B" (40) in one swap group; B connected first.
    void linkBThenA(StackDevice& peer, bool swap)
    {
        a.swapSupported = b.swapSupported = swap;
        stack.addListener(&peer);
        stack.addTransport(&a, 50, 0);
        stack.addTransport(&b, 40, 0);
        b.link(true);
        ASSERT_STREQ(stack.getCurrentTransportName(), "B");
        peer.events.clear();
        a.clearRequests();
        b.clearRequests();
        a.link(true);
    }

    // The panel's device on the stack, with "A" as the current transport.
    void sendOverA(bool ackMode, int batchSize = 0)
    {
        stack.addListener(&device);
        a.batchSize = batchSize;
        stack.addTransport(&a, 50, 0);
        a.link(true);
        a.setAckMode(ackMode);
    }

    FakeClock clock { 900000 };
    VorpStack stack;
    TestDevice device { 25, &stack };
    TestTransport a { "A" };
    TestTransport b { "B" };

private:
    double m_scale = 1.0;
};

TEST_F(Stack, RoutesByDestinationAndBroadcastsToNumberedDevicesOnly)
{
    StackDevice d25(25), d26(26), unnumbered(0);
    stack.addListener(&d25);
    stack.addListener(&d26);
    stack.addListener(&unnumbered);
    auto toThem = masterMessage(Command_MD, {}, { .dstDevice = 26 });
    stack.onMessageEvent(toThem.data(), int(toThem.size()));
    auto everyone = masterMessage(BlinkMessage_MD, {}, { .flags = 0x0001, .dstDevice = 0 });
    stack.onMessageEvent(everyone.data(), int(everyone.size()));
    auto nobody = masterMessage(Command_MD, {}, { .dstDevice = 99 });
    stack.onMessageEvent(nobody.data(), int(nobody.size()));
    stack.onMessageEvent(toThem.data(), 18);
    stack.onMessageEvent(nullptr, 40);

    EXPECT_EQ(d25.received, std::vector<uint16_t> { BlinkMessage_MD });
    EXPECT_EQ(d26.received, (std::vector<uint16_t> { Command_MD, BlinkMessage_MD }));
    EXPECT_TRUE(unnumbered.received.empty());
}

TEST_F(Stack, DynamicAddressFilesTheDeviceThatTakesItsNumber)
{
    StackDevice first(0), second(0);
    second.acceptsNumber = false;
    stack.addListener(&first);
    stack.addListener(&second);
    auto assign = masterMessage(DynamicAddress_MD, { 0x00, 0x0A }, { .dstDevice = 1234 });
    stack.onMessageEvent(assign.data(), int(assign.size()));
    EXPECT_EQ(first.received, std::vector<uint16_t> { DynamicAddress_MD });
    VorpDeviceInfo info;
    EXPECT_EQ(stack.getDeviceInfo(10, 0, &info), 10);

    // One that refuses goes to the back of the list, after which the next one is asked.
    stack.onMessageEvent(assign.data(), int(assign.size()));
    EXPECT_EQ(second.received, std::vector<uint16_t> { DynamicAddress_MD });
    EXPECT_EQ(stack.getDeviceInfo(0, 0, &info), 0) << "the refusing device has no record";
    auto cut = masterMessage(DynamicAddress_MD, { 0x00 }, { .dstDevice = 0 });
    stack.onMessageEvent(cut.data(), int(cut.size()));
    EXPECT_EQ(second.received.size(), 2u);
}

TEST_F(Stack, FirstAcknowledgementTeachesTheSystemNumber)
{
    StackDevice d(25);
    stack.addListener(&d);
    auto ack = masterMessage(Acknowledge, {}, { .system = 7 });
    stack.onMessageEvent(ack.data(), int(ack.size()));
    auto other = masterMessage(Acknowledge, {}, { .system = 9 });
    stack.onMessageEvent(other.data(), int(other.size()));
    EXPECT_EQ(stack.getSystemNumber(), 7);
}

TEST_F(Stack, MessageWaitsAtTheFrontUntilATransportIsCurrent)
{
    stack.addListener(&device);
    device.GenerateInputChannelON(0, 1, 1);
    device.GenerateInputChannelON(0, 1, 2);
    EXPECT_FALSE(stack.checkForMessages());
    EXPECT_EQ(device.getMessageCount(), 2);

    stack.addTransport(&a, 50, 0);
    a.link(true);
    EXPECT_TRUE(stack.checkForMessages());
    EXPECT_TRUE(stack.checkForMessages());
    const auto written = a.takeWritten();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(vorp::get16(written[0].data() + 22 + 6), 1) << "sent out of order";
    EXPECT_EQ(vorp::get16(written[1].data() + 22 + 6), 2);
    EXPECT_EQ(device.getMessageCount(), 0);
}

TEST_F(Stack, UnacknowledgedMessageIsRetriedAt250_500_1000_2000msAndDropped)
{
    sendOverA(true);
    device.GenerateInputChannelON(0, 1, 5);

    std::vector<uint64_t> sentAt;
    const uint64_t start = clock.get();
    for (uint64_t t = start; t <= start + 8000; t += 10) {
        clock.set(t);
        stack.checkForMessages();
        for (auto& frame : a.takeWritten()) {
            EXPECT_EQ(vorp::get16(frame.data() + 3) & 0x00FF, 0x0010) << "no acknowledgement asked for";
            sentAt.push_back(t - start);
        }
    }
    EXPECT_EQ(sentAt, (std::vector<uint64_t> { 0, 250, 750, 1750, 3750 }));
    EXPECT_EQ(device.getMessageCount(), 0);
}

TEST_F(Stack, OneAttemptMessageIsSentOnce)
{
    sendOverA(true);
    device.GenerateDynamicAddressRequest(0);
    EXPECT_TRUE(stack.checkForMessages());
    clock.advance(5000);
    stack.checkForMessages();
    EXPECT_EQ(a.takeWritten().size(), 1u);
}

TEST_F(Stack, AcknowledgedMessageIsNotSentAgain)
{
    sendOverA(true);
    device.setConnectionStatus(4);
    device.GenerateInputChannelON(0, 1, 5);
    stack.checkForMessages();
    const auto sent = a.takeWritten();
    ASSERT_EQ(sent.size(), 1u);
    deliver(a, masterMessage(Acknowledge, {}, { .id = vorp::get16(sent[0].data() + 18) }));
    clock.advance(5000);
    stack.checkForMessages();
    EXPECT_TRUE(a.takeWritten().empty());
    EXPECT_EQ(device.getMessageCount(), 0);
}

TEST_F(Stack, BatchTakesMessagesWhileTheyFitTheTransportsLimit)
{
    sendOverA(false, 60);
    for (int channel = 1; channel <= 5; ++channel)
        device.GenerateInputChannelON(0, 1, uint16_t(channel));
    stack.checkForMessages();
    const auto written = a.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    // 31-byte frames: the second one takes the batch past 60 bytes.
    EXPECT_EQ(written[0].size(), 2 * 31u);
    EXPECT_EQ(device.getMessageCount(), 3);
}

TEST_F(Stack, HigherPriorityLinkTakesOverByGoingOfflineAndOnline)
{
    StackDevice peer(25);
    linkBThenA(peer, false);
    EXPECT_STREQ(stack.getCurrentTransportName(), "A");
    EXPECT_EQ(peer.events, (Events { "event 0 2", "event 0 0", "event 0 1" }));
    EXPECT_TRUE(b.disconnectWanted()) << "the lower link stays up";
    EXPECT_FALSE(a.disconnectWanted());
}

TEST_F(Stack, WhileOnTheLowerLinkTheHigherKeepsConnecting)
{
    StackDevice peer(25);
    stack.addListener(&peer);
    stack.addTransport(&a, 50, 0);
    stack.addTransport(&b, 40, 0);
    EXPECT_STREQ(stack.getCurrentTransportName(), "Any");
    EXPECT_TRUE(a.connectWanted());
    EXPECT_TRUE(b.connectWanted());
    a.clearRequests();
    b.link(true);
    EXPECT_STREQ(stack.getCurrentTransportName(), "B");
    EXPECT_TRUE(a.connectWanted());
    EXPECT_TRUE(stack.getConnectionStatus());
    EXPECT_EQ(peer.events.back(), "event 0 1");
}

TEST_F(Stack, SwapMovesRegisteredDevicesUntilTheMasterConfirms)
{
    StackDevice peer(25);
    StackDevice registering(26, 3);
    stack.addListener(&registering);
    linkBThenA(peer, true);
    EXPECT_STREQ(stack.getCurrentTransportName(), "A");
    EXPECT_TRUE(stack.swapInProgress());
    EXPECT_EQ(peer.holds, std::vector<bool> { true });
    EXPECT_EQ(peer.events, Events { "event 0 1" }) << "a swap is not an offline and online";
    EXPECT_EQ(a.swapRequests(), 1) << "only the registered device asks to move";
    EXPECT_FALSE(b.disconnectWanted()) << "the old link went before the master moved the device";

    stack.checkForMessages();
    const auto written = a.takeWritten();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(vorp::get16(written[0].data() + 20), RequestDeviceAddressSwap);
    EXPECT_EQ(vorp::get16(written[0].data() + 13), 25);

    // Until then the old link still delivers.
    deliver(b, masterMessage(Command_MD));
    EXPECT_EQ(peer.received, std::vector<uint16_t> { Command_MD });

    deliver(a, masterMessage(AddressSwapComplete_MD, {}, { .flags = 0x0008 }));
    EXPECT_FALSE(stack.swapInProgress());
    EXPECT_EQ(peer.holds, (std::vector<bool> { true, false }));
    deliver(b, masterMessage(Command_MD));
    EXPECT_EQ(peer.received.size(), 1u) << "the old link still delivers after the swap";
    deliver(a, masterMessage(Command_MD));
    EXPECT_EQ(peer.received.size(), 2u);
}

TEST_F(Stack, SwapTheMasterNeverConfirmsEndsAfter20Seconds)
{
    StackDevice peer(25);
    linkBThenA(peer, true);
    ASSERT_TRUE(stack.swapInProgress());
    stack.checkStackTimeout();
    clock.advance(19000);
    stack.checkStackTimeout();
    EXPECT_TRUE(stack.swapInProgress());
    EXPECT_FALSE(a.disconnectWanted());

    clock.advance(1000);
    stack.checkStackTimeout();
    EXPECT_FALSE(stack.swapInProgress());
    EXPECT_TRUE(a.disconnectWanted());
    EXPECT_TRUE(a.connectWanted());
    EXPECT_TRUE(b.disconnectWanted());
    EXPECT_TRUE(b.connectWanted());
    EXPECT_EQ(peer.events.back(), "event 0 0");
    EXPECT_EQ(peer.holds.back(), false);
}

TEST_F(Stack, SwapIsCancelledWhenTheOldLinkIsChosenAgain)
{
    StackDevice peer(25);
    linkBThenA(peer, true);
    ASSERT_TRUE(stack.swapInProgress());
    a.link(false);
    EXPECT_STREQ(stack.getCurrentTransportName(), "B");
    EXPECT_FALSE(stack.swapInProgress());
    EXPECT_EQ(peer.holds.back(), false);
    deliver(a, masterMessage(Command_MD));
    EXPECT_TRUE(peer.received.empty()) << "the abandoned link still delivers";
}

TEST_F(Stack, WithNoTransportAvailableEveryTransportIsDisconnected)
{
    StackDevice peer(25);
    stack.addListener(&peer);
    stack.addTransport(&a, 50, 0);
    stack.addTransport(&b, 40, 0);
    b.link(true);
    a.setEnabled(false);
    a.dispatchEvents();
    b.setEnabled(false);
    b.dispatchEvents();
    EXPECT_STREQ(stack.getCurrentTransportName(), "Any");
    EXPECT_FALSE(stack.getConnectionStatus());
    EXPECT_TRUE(a.disconnectWanted());
    EXPECT_TRUE(b.disconnectWanted());
    EXPECT_EQ(peer.events.back(), "event 0 0");
}

TEST_F(Stack, RenumberedDeviceIsRefiledByThePeriodicCheck)
{
    StackDevice peer(25);
    stack.addListener(&peer);
    peer.number = 30;
    stack.checkStackTimeout();
    EXPECT_EQ(peer.timeoutChecks, 1);
    auto m = masterMessage(Command_MD, {}, { .dstDevice = 30 });
    stack.onMessageEvent(m.data(), int(m.size()));
    EXPECT_EQ(peer.received, std::vector<uint16_t> { Command_MD });

    // Back to no number: it waits for one among the unconfigured.
    peer.number = 0;
    clock.advance(1000);
    stack.checkStackTimeout();
    auto assign = masterMessage(DynamicAddress_MD, { 0x00, 0x0B });
    stack.onMessageEvent(assign.data(), int(assign.size()));
    EXPECT_EQ(peer.number, 11);
}

TEST_F(Stack, TransportsFindDevicesByNumberOrTheFirstOne)
{
    StackDevice d30(30), d20(20);
    stack.addListener(&d30);
    stack.addListener(&d20);
    VorpDeviceInfo info;
    EXPECT_EQ(stack.getDeviceInfo(0, 0, &info), 20) << "not the lowest-numbered device";
    EXPECT_EQ(stack.getDeviceInfo(30, 0, &info), 30);
    EXPECT_EQ(stack.getDeviceInfo(31, 0, &info), 0);
    EXPECT_TRUE(stack.getEncryptData(0, nullptr));
    EXPECT_FALSE(stack.getEncryptData(31, nullptr));

    StackDevice unnumbered(0);
    stack.addListener(&unnumbered);
    EXPECT_EQ(stack.getDeviceInfo(0, 0, &info), 0) << "the unconfigured device comes first";
    stack.deleteListener(&unnumbered);
    stack.deleteListener(&d20);
    EXPECT_EQ(stack.getDeviceInfo(0, 0, &info), 30);
    EXPECT_EQ(stack.ChangeDeviceNumber(nullptr, 5), -1);
}

} // namespace
