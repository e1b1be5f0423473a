/*
 * Drives a device through its registration, with a master made of hand-built messages and a clock
 * that the tests move. A test attaches the device to a fake stack, drains its queue with takeAll
 * and answers through onMessageEvent with the ids found there. The status runs from 1 over 3 to 4,
 * registered, with 2 for a device still asking for a number. Queue and listener keep what is not
 * taken, so a helper that leaves something behind changes the counts of the next step.
 */
#include "VorpFakeClock.h"
#include "VorpMasterMessage.h"
#include "VorpRecordingListener.h"
#include "VorpTestDevice.h"
#include "support/LogSink.h"

#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace {

using namespace VorpCommand;

// The members are built in order of declaration, so the clock exists before the device and
// outlives it. The device starts with a number and one record, but neither online nor attached.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack.setIpv4(10, 0, 0, 5);
        device.addListener(&listener);
        device.addPanelRecord();
    }

    void acknowledge(uint16_t id)
    {
        auto ack = masterMessage(Acknowledge, {}, { .id = id, .dstDevice = device.getDeviceNumber() });
        device.onMessageEvent(ack.data(), int(ack.size()));
    }

    // Online on the connected fake stack: the first record is queued.
    uint16_t goOnline()
    {
        device.setOnline(true);
        device.setStack(&stack);
        auto all = device.takeAll();
        // An ASSERT can't stand here, since it needs a function returning void. The fallback id 0
        // below avoids calling back() on an empty vector.
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? 0 : all.back()->getMessageId();
    }

    // Through the registration to state 4.
    void register_()
    {
        // Two acknowledgements lead to state 4: the one for the first record brings out the end of
        // the parametric information, and the one for that end completes the registration. A
        // failed ASSERT leaves this helper but not the calling test.
        acknowledge(goOnline());
        auto all = device.takeAll();
        ASSERT_FALSE(all.empty());
        acknowledge(all.back()->getMessageId());
        ASSERT_EQ(device.getConnectionStatus(), 4);
        listener.take();
    }

    FakeClock clock { 1000000 };
    FakeDeviceStack stack;
    TestDevice device { 25 };
    RecordingListener listener;
};

TEST_F(Registration, NumberedDeviceSendsItsFirstRecordAndWaitsTenSeconds)
{
    device.setOnline(true);
    device.setStack(&stack);
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getCommand(), DeviceInfo_DM);
    EXPECT_EQ(all[0]->getFlags(), 0x0012);
    EXPECT_EQ(all[0]->getRetryCount(), 1);
    EXPECT_EQ(device.getConnectionStatus(), 1);
    // 1000000 + 10000 = 1010000 here; once registered, the wait is 30000.
    EXPECT_EQ(device.getDeviceTimeout(), clock.get() + 10000);
    EXPECT_EQ(stack.added, 1);
}

TEST_F(Registration, OnlyTheAwaitedAcknowledgementsMoveTheRegistrationOn)
{
    const uint16_t first = goOnline();
    acknowledge(uint16_t(first + 100));
    EXPECT_EQ(device.getConnectionStatus(), 1) << "a stray acknowledgement skipped a step";
    EXPECT_TRUE(device.takeAll().empty());

    acknowledge(first);
    EXPECT_EQ(device.getConnectionStatus(), 3);
    // One record and one default port: the parametric information is its end alone.
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getCommand(), ParametricInfoEnd_DM);
    EXPECT_EQ(all[0]->getFlags(), 0x0010);

    // By now the end message is awaited, so the repeated id has to be compared with the new one
    // and not just taken as the next step.
    acknowledge(first);
    EXPECT_EQ(device.getConnectionStatus(), 3) << "the first record's acknowledgement counted twice";
    acknowledge(all[0]->getMessageId());
    EXPECT_EQ(device.getConnectionStatus(), 4);
    EXPECT_EQ(device.getDeviceTimeout(), clock.get() + 30000);
    EXPECT_EQ(listener.take("online"), (std::vector<std::string> { "online 1", "online 3", "online 4" }));
}

TEST_F(Registration, UnnumberedDeviceAsksForANumberAndRegistersUnderIt)
{
    TestDevice unnumbered(0);
    unnumbered.addListener(&listener);
    unnumbered.addPanelRecord();
    unnumbered.setOnline(true);
    unnumbered.setStack(&stack);
    auto all = unnumbered.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getCommand(), DynamicAddressRequest_DM);
    EXPECT_EQ(all[0]->getFlags(), 0x0026);
    EXPECT_EQ(unnumbered.getConnectionStatus(), 2);

    // The number travels as two bytes, high byte first: 0x00, 0x0A gives 10. The message goes to
    // device 0, the number held until then.
    auto assign = masterMessage(DynamicAddress_MD, { 0x00, 0x0A }, { .dstDevice = 0 });
    unnumbered.onMessageEvent(assign.data(), int(assign.size()));
    EXPECT_EQ(unnumbered.getDeviceNumber(), 10);
    EXPECT_EQ(unnumbered.getConnectionStatus(), 1);
    EXPECT_EQ(listener.take(), (std::vector<std::string> { "online 2", "online 1", "dynamic 10" }));
    all = unnumbered.takeAll();
    ASSERT_EQ(all.size(), 1u) << "the first record waits for no time-out";
    EXPECT_EQ(all[0]->getCommand(), DeviceInfo_DM);
    EXPECT_EQ(all[0]->getSrcAddress().device, 10);
}

TEST_F(Registration, AcknowledgementRemovesOnlyTheMessageWithItsId)
{
    device.setStack(&stack);
    device.takeAll();
    // The ids 0x0102 and 0x0002 share their low byte, so comparing one byte would remove both.
    device.GenerateOutputChannelON(0, 0x0102, 1, 1);
    device.GenerateOutputChannelON(0, 0x0002, 1, 2);
    device.handleAcknowledge(masterMessage(Acknowledge, {}, { .id = 0x0102 }).data(), 19);
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getMessageId(), 0x0002);
}

TEST_F(Registration, QueueGivesDueMessagesInOrderAndNothingWhileHeld)
{
    EXPECT_EQ(device.checkForRetries(), nullptr);
    device.GenerateInputChannelON(0, 1, 1);
    device.GenerateInputChannelON(0, 1, 2);
    device.setHold(true);
    EXPECT_EQ(device.checkForRetries(), nullptr);
    device.setHold(false);

    std::unique_ptr<KvMsg> first { device.checkForRetries() };
    ASSERT_TRUE(first);
    // Put back for later: neither it nor the one behind it is due.
    first->setTimeStamp(clock.get() + 250);
    device.queueMessage(first.release(), true);
    EXPECT_EQ(device.checkForRetries(), nullptr);
    EXPECT_EQ(device.getMessageCount(), 2);
    clock.advance(250);
    std::unique_ptr<KvMsg> again { device.checkForRetries() };
    ASSERT_TRUE(again);
    EXPECT_EQ(static_cast<VORPmsg*>(again.get())->getMessageId(), 2);
}

TEST_F(Registration, MessageAcknowledgedWhileBeingSentIsNotQueuedAgain)
{
    register_();
    device.GenerateInputChannelON(0, 1, 1);
    // The message has left the queue here, so the acknowledgement finds nothing there to remove
    // and has to be remembered until queueMessage is given the same message. After that call the
    // pointer belongs to the queue and must not be used.
    KvMsg* inFlight = device.checkForRetries();
    ASSERT_TRUE(inFlight);
    acknowledge(static_cast<VORPmsg*>(inFlight)->getMessageId());
    device.queueMessage(inFlight, true);
    EXPECT_EQ(device.getMessageCount(), 0);
}

TEST_F(Registration, RecordsAreHandedOutForTheDevicesOwnNumberOnly)
{
    TestDevice seven(7, &stack);
    seven.addPanelRecord(0);
    VorpDeviceInfo info;
    // Number 0 is refused for device records, yet getEncryptData below accepts it for the device's
    // own encryption record.
    EXPECT_FALSE(seven.getDeviceInfo(0, 0, &info));
    EXPECT_TRUE(seven.getDeviceInfo(7, 0, &info));
    EXPECT_STREQ(info.name, "Panel");
    EXPECT_FALSE(seven.getDeviceInfo(7, 9, &info));
    EXPECT_FALSE(seven.getDeviceInfo(7, 0, nullptr));

    VorpEncryptData data;
    EXPECT_TRUE(seven.getEncryptData(0, &data));
    EXPECT_EQ(data.state, 0u);
    EXPECT_FALSE(seven.getEncryptData(8, &data));
    data.state = VorpEncryptData::Encrypted;
    data.challenge = 0x01020304;
    EXPECT_TRUE(seven.setEncryptData(7, &data));
    VorpEncryptData back;
    EXPECT_TRUE(seven.getEncryptData(7, &back));
    EXPECT_EQ(back.challenge, 0x01020304u);
}

TEST_F(Registration, AttachingToTheSameStackAgainSendsNothing)
{
    goOnline();
    device.setStack(&stack);
    EXPECT_EQ(device.getMessageCount(), 0);
    EXPECT_EQ(stack.added, 2);
}

TEST_F(Registration, SilentMasterMakesARegisteredDeviceRegisterAgain)
{
    register_();
    // Registered at 1000000, the device times out at 1030000: 1029999 is still in time, the limit
    // itself is already late.
    clock.advance(29999);
    device.checkDeviceTimeout();
    EXPECT_EQ(device.getConnectionStatus(), 4);
    clock.advance(1);
    device.checkDeviceTimeout();
    EXPECT_EQ(listener.take("online"), (std::vector<std::string> { "online 0", "online 1" }));
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getCommand(), DeviceInfo_DM);
    EXPECT_EQ(all[0]->getFlags(), 0x0012);
}

TEST_F(Registration, MessagesAddressedToTheDeviceKeepItRegistered)
{
    register_();
    // The command at 1020000 moves the time-out to 1050000. The broadcast at 1021000 has to leave
    // it there, which is why the last line takes the 1000 off again.
    clock.advance(20000);
    auto command = masterMessage(Command_MD, { 0, 25, 0, 1, 0, 1, 1, 0, 1, 'x' });
    device.onMessageEvent(command.data(), int(command.size()));
    EXPECT_EQ(device.getDeviceTimeout(), clock.get() + 30000);

    clock.advance(1000);
    auto broadcast = masterMessage(Command_MD, { 0, 25, 0, 1, 0, 1, 1, 0, 1, 'x' }, { .flags = 0x0001 });
    device.onMessageEvent(broadcast.data(), int(broadcast.size()));
    EXPECT_EQ(device.getDeviceTimeout(), clock.get() - 1000 + 30000) << "a broadcast refreshed the time-out";
}

// The offline record differs from the registering one by its flags, 0 instead of 0x0012, and
// carries a device id of 0. The fields before the id take 10 bytes after the 19-byte header.
TEST_F(Registration, GoingOfflineSendsTheOfflineRecord)
{
    register_();
    device.setOnline(false);
    auto all = device.takeAll();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->getCommand(), DeviceInfo_DM);
    EXPECT_EQ(all[0]->getFlags(), 0);
    // The device id field sits after device, system, flags, object, parent and manufacturer.
    EXPECT_EQ(vorp::get16(all[0]->header() + 19 + 10), 0);
    EXPECT_EQ(device.getConnectionStatus(), 1);
}

TEST_F(Registration, LostLinkForgetsTheNegotiatedEncryption)
{
    register_();
    VorpEncryptData data;
    device.getEncryptData(0, &data);
    data.state = VorpEncryptData::Encrypted;
    device.setEncryptData(0, &data);
    stack.connected = false;
    device.onStackEvent(0, 0);
    EXPECT_EQ(device.getConnectionStatus(), 0);
    device.getEncryptData(0, &data);
    EXPECT_EQ(data.state, 0u);

    // Told the link is about to change, a device says goodbye.
    stack.connected = true;
    // The same stack is attached again, and this time a first record comes out, because the lost
    // link took the status back to 0.
    register_();
    device.onStackEvent(0, 2);
    EXPECT_EQ(device.takeCommands(), std::vector<uint16_t> { DeviceInfo_DM });
}

TEST_F(Registration, QueueWhileTheLinkIsDownKeepsTheNewestMessages)
{
    LogSink sink;
    sink.attach(kvLogGetLogger("comps.vorp"));
    stack.connected = false;
    device.setStack(&stack);
    device.takeAll();
    ASSERT_EQ(device.getConnectionStatus(), 0);
    // With 44 more than the limit, channels 1 to 44 are dropped, so the front of the queue is
    // channel 45 and the back is the last one sent.
    const int sent = int(VorpBaseDevice::c_maxUnconnectedQueue) + 44;
    for (int channel = 1; channel <= sent; ++channel)
        device.GenerateInputChannelON(0, 1, uint16_t(channel));
    sink.detach(kvLogGetLogger("comps.vorp"));

    auto all = device.takeAll();
    ASSERT_EQ(all.size(), VorpBaseDevice::c_maxUnconnectedQueue);
    EXPECT_EQ(vorp::get16(all.front()->header() + 19 + 6), 45) << "the oldest were not the ones dropped";
    EXPECT_EQ(vorp::get16(all.back()->header() + 19 + 6), sent);
    const auto lines = sink.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("dropping the oldest") != std::string::npos; }),
        44);
}

TEST_F(Registration, ConcurrentBuildersNeverShareAnId)
{
    device.setStack(&stack);
    device.takeAll();
    constexpr int c_threads = 4, c_each = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < c_threads; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < c_each; ++i)
                device.GenerateStandbyPingRequest(0);
        });
    // The threads must have ended before takeAll runs, or late messages would be missing from the
    // set.
    for (auto& t : threads)
        t.join();
    std::set<uint16_t> ids;
    for (auto& msg : device.takeAll())
        ids.insert(msg->getMessageId());
    // 4 * 500 = 2000 messages fit well into 65536 ids, so a smaller set means a shared id or a
    // lost message.
    EXPECT_EQ(ids.size(), size_t(c_threads * c_each));
}

} // namespace
