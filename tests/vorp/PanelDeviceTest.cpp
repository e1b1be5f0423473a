/*
 * Drives a panel device through its public calls and through raw master messages, then looks at
 * what it queued for the master, what its listener heard and what it logged. Registration runs in
 * steps: going online queues one message, its acknowledgement queues the parametric information,
 * and acknowledging the last of those brings the connection status to 4. Taking messages or
 * listener entries empties the record, so each check sees what came after the previous one.
 */
#include "VorpFakeClock.h"
#include "VorpMasterMessage.h"
#include "VorpRecordingListener.h"
#include "VorpTestDevice.h"
#include "support/LogSink.h"

#include "kv/kvBase64.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpEncryptData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace VorpCommand;

// The stack is declared before the device, which is given its address at construction, so it is
// also destroyed after it.
class PanelDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack.setIpv4(10, 0, 0, 5);
        device.addListener(&listener);
        sink.attach(kvLogGetLogger("comps.vorp"));
    }
    // The sink is a member of the fixture, so it must leave the logger before the fixture is
    // destroyed.
    void TearDown() override { sink.detach(kvLogGetLogger("comps.vorp")); }

    // Matches a part of a line, so a test can leave out whatever else the line holds.
    bool logged(const std::string& text)
    {
        const auto lines = sink.lines();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    // Feeds the device the bytes of an Acknowledge as if they had been received. The id has to be
    // that of the message being acknowledged.
    void acknowledge(uint16_t id)
    {
        auto ack = masterMessage(Acknowledge, {}, { .id = id });
        device.onMessageEvent(ack.data(), int(ack.size()));
    }

    // Online and acknowledged once: the parametric information is queued.
    std::vector<std::unique_ptr<VORPmsg>> parametricInformation()
    {
        device.addPanelRecord();
        device.setOnline(true);
        auto first = device.takeAll();
        // An ASSERT_ macro needs a function returning void, so this one only records the failure,
        // and the next line guards against an empty list.
        EXPECT_EQ(first.size(), 1u);
        acknowledge(first.empty() ? 0 : first[0]->getMessageId());
        return device.takeAll();
    }

    FakeClock clock { 700000 };
    FakeDeviceStack stack;
    TestDevice device { 25, &stack };
    RecordingListener listener;
    LogSink sink;
};

TEST_F(PanelDevice, NewDeviceHasOnePortOf255ChannelsAnd8Levels)
{
    EXPECT_EQ(device.setOutputChannel(1, 255, true), 0);
    EXPECT_EQ(device.takeCommands(), std::vector<uint16_t> { OutputChannelON_DM });
    EXPECT_EQ(listener.take(), std::vector<std::string> { "channel 1 255 on" });
    // Channels run from 1 to the count, so both 256 and 0 are refused, as is a port that does not
    // exist. A refused call neither queues a message nor reaches the listener.
    EXPECT_EQ(device.setOutputChannel(1, 256, true), -1);
    EXPECT_EQ(device.setOutputChannel(1, 0, true), -1);
    EXPECT_EQ(device.setOutputChannel(2, 1, true), -1);
    EXPECT_EQ(device.getMessageCount(), 0);
    EXPECT_TRUE(listener.take().empty());
    EXPECT_EQ(device.getChannelCount(1), 255);
    EXPECT_EQ(device.getLevelCount(1), 8);
    EXPECT_EQ(device.getChannelCount(2), -1);
}

TEST_F(PanelDevice, LevelsFromZeroToTheCountAreSentAndHeard)
{
    EXPECT_EQ(device.setLevel(1, 0, uint8_t(5)), 0);
    // Unlike channels, levels start at 0 and include the count itself: with a count of 8, levels 0
    // to 8 are valid and 9 is the first refused. The uint8_t argument travels as type 16, which is
    // 0x10.
    EXPECT_EQ(device.setLevel(1, 8, uint8_t(6)), 0);
    EXPECT_EQ(device.takeCommands(), (std::vector<uint16_t> { LevelValue_DM, LevelValue_DM }));
    EXPECT_EQ(listener.take(), (std::vector<std::string> { "level 1 0 type=16 value=5", "level 1 8 type=16 value=6" }));
    EXPECT_EQ(device.setLevel(1, 9, uint8_t(1)), -1);
    EXPECT_TRUE(logged("setLevel: invalid level number"));
    EXPECT_EQ(device.setLevel(4, 1, uint8_t(1)), -1);
    EXPECT_TRUE(logged("setLevel: invalid portList entry"));
    EXPECT_EQ(device.getMessageCount(), 0);
}

TEST_F(PanelDevice, InputChannelsAreSentButNotHeard)
{
    EXPECT_EQ(device.setInputChannel(1, 3, false), 0);
    EXPECT_EQ(device.setInputOutputChannel(1, 4, true), 0);
    EXPECT_EQ(device.takeCommands(), (std::vector<uint16_t> { InputChannelOFF_DM, InputOutputChannelON_DM }));
    // Only channel 4 shows up: the input-only change on channel 3 was sent to the master without
    // telling the listener.
    EXPECT_EQ(listener.take(), std::vector<std::string> { "channel 1 4 on" });
    EXPECT_EQ(device.setInputChannel(1, 300, true), -1);
    EXPECT_TRUE(logged("VorpDevice::setInputChannel - channel 300 doesn't exist on port 1"));
    EXPECT_EQ(device.setInputOutputChannel(9, 1, true), -1);
    EXPECT_TRUE(logged("VorpDevice::setInputOutputChannel - port 9 is invalid"));
}

TEST_F(PanelDevice, StringsCommandsAndCustomEventsNeedAPort)
{
    EXPECT_EQ(device.sndString(1, "abc", 3), 0);
    EXPECT_EQ(device.sndCommand(1, "PAGE-Main"), 0);
    EXPECT_EQ(device.sndCustomEvent(1, 700, 1, 0, 1, 2, 3), 0);
    EXPECT_EQ(device.takeCommands(), (std::vector<uint16_t> { String_DM, Command_DM, Custom_DM }));
    EXPECT_EQ(device.sndCommand(5, "x"), -1);
    EXPECT_TRUE(logged("Couldn't find port in sndCommand"));
    EXPECT_EQ(device.sndString(0, "x", 1), -1);
    EXPECT_TRUE(logged("VorpDevice::sndString - invalid port = 0"));
    EXPECT_EQ(device.sndCustomEvent(2, 1, 1, 1, 0, 0, 0), -1);
    // The three refused calls left nothing in the queue.
    EXPECT_EQ(device.getMessageCount(), 0);
    EXPECT_EQ(device.getLevel(), -1);
}

TEST_F(PanelDevice, CountsBelowOneAreIgnored)
{
    EXPECT_EQ(device.setPortCount(3), 3);
    // The setters return the count in force, so an ignored value shows as the old count, while an
    // unknown port gives -1.
    EXPECT_EQ(device.setPortCount(0), 3);
    EXPECT_EQ(device.setChannelCount(3, 0), 255);
    EXPECT_EQ(device.setLevelCount(3, -4), 8);
    EXPECT_EQ(device.setChannelCount(4, 10), -1);
    EXPECT_TRUE(logged("VorpDevice::setChannelCount port is invalid 4"));
    // Shrinking drops the ports above the new count, so port 3 no longer has a channel count.
    EXPECT_EQ(device.setPortCount(1), 1);
    EXPECT_EQ(device.getChannelCount(3), -1);
}

TEST_F(PanelDevice, RegistrationAnnouncesWhatDiffersFromTheDefaults)
{
    device.setPortCount(3);
    device.setChannelCount(3, 1200);
    device.setLevelCount(3, 500);
    // Level types are a bit mask. 0x04 adds type 0x20 to the default type 0x10 of level 2, while
    // setLevelType() replaces the whole mask of level 1.
    device.addLevelType(1, 2, 0x04);
    device.setLevelType(1, 1, 0xFF);
    device.setStringSize(1024);
    device.setCommandSize(512);
    device.setLevelType(7, 1, 0xFF);
    EXPECT_TRUE(logged("VorpDevice::setLevelType - port doesn't exist"));

    auto all = parametricInformation();
    std::vector<uint16_t> commands;
    for (auto& m : all)
        commands.push_back(m->getCommand());
    // Port 2 keeps its default counts and causes no message; the single channel count and level
    // count belong to port 3. The position in this list is the index used for data() below.
    EXPECT_EQ(commands,
        (std::vector<uint16_t> { PortCount_DM, StringSize_DM, CommandSize_DM, LevelType_DM, LevelType_DM,
            ChannelCount_DM, LevelCount_DM, ParametricInfoEnd_DM }));
    // Points behind the 19 header bytes into a message that all owns, so the pointer is good only
    // as long as all is.
    auto data = [&](size_t i) { return all[i]->header() + 19; };
    EXPECT_EQ(vorp::get16(data(0) + 4), 3);
    EXPECT_EQ(vorp::get16(data(1) + 7), 1024);
    EXPECT_EQ(vorp::get16(data(2) + 7), 512);
    // Port 1 level 1: every type, in bit order.
    EXPECT_EQ(vorp::get16(data(3) + 6), 1);
    // The first byte is the number of types, here 8, followed by one byte for each type.
    EXPECT_EQ(std::vector<uint8_t>(data(3) + 8, data(3) + 17),
        (std::vector<uint8_t> { 8, 0x10, 0x11, 0x20, 0x21, 0x40, 0x41, 0x4F, 0x8F }));
    // Port 1 level 2: the default and the added unsigned word.
    EXPECT_EQ(vorp::get16(data(4) + 6), 2);
    EXPECT_EQ(std::vector<uint8_t>(data(4) + 8, data(4) + 11), (std::vector<uint8_t> { 2, 0x10, 0x20 }));
    EXPECT_EQ(vorp::get16(data(5) + 2), 3);
    EXPECT_EQ(vorp::get16(data(5) + 6), 1200);
    EXPECT_EQ(vorp::get16(data(6) + 6), 500);
}

TEST_F(PanelDevice, DeviceInformationRecords)
{
    const std::string longName(200, 'n');
    const uint8_t serial[16] = {};
    EXPECT_EQ(device.addDeviceInfo(0, 0, 0, 1, 2, 3, serial, "1.0", longName.c_str(), "M"), 0);
    // The object id decides what is a duplicate: version and name differ, yet the record is
    // refused.
    EXPECT_EQ(device.addDeviceInfo(0, 0, 0, 1, 2, 3, serial, "2.0", "again", "M"), -1);
    EXPECT_TRUE(logged("VorpDevice::addDeviceInfo Object Id already exists"));
    VorpDeviceInfo info;
    ASSERT_TRUE(device.getDeviceInfo(25, 0, &info));
    // The name is cut to 127 characters rather than refused.
    EXPECT_EQ(std::string(info.name), longName.substr(0, 127));
    EXPECT_EQ(device.getMessageCount(), 0) << "sent before registration";

    // Values are passed by pointer so that null can mean unchanged: here the device id and the
    // version change and the name stays.
    const uint16_t deviceId = 0x77;
    EXPECT_EQ(
        device.changeDeviceInfo(0, nullptr, nullptr, nullptr, &deviceId, nullptr, nullptr, "1.1", nullptr, nullptr), 0);
    ASSERT_TRUE(device.getDeviceInfo(25, 0, &info));
    EXPECT_EQ(info.deviceId, 0x77);
    EXPECT_STREQ(info.version, "1.1");
    EXPECT_EQ(std::string(info.name), longName.substr(0, 127));
    EXPECT_EQ(
        device.changeDeviceInfo(5, nullptr, nullptr, nullptr, &deviceId, nullptr, nullptr, nullptr, nullptr, nullptr),
        -1);
    EXPECT_TRUE(logged("VorpDevice::changeDeviceInfo unknown objectId"));

    // A registered master hears of every change at once.
    device.setConnectionStatus(4);
    EXPECT_EQ(device.addDeviceInfo(0, 9, 0, 1, 2, 3, serial, "1.0", "Radio", "M"), 0);
    EXPECT_EQ(
        device.changeDeviceInfo(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Radio2", nullptr),
        0);
    EXPECT_EQ(
        device.changeDeviceInfo(9, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    // Three calls succeeded but only two messages are queued, since a change with nothing but null
    // arguments sends nothing.
    EXPECT_EQ(device.takeCommands(), (std::vector<uint16_t> { DeviceInfo_DM, DeviceInfo_DM }));
}

TEST_F(PanelDevice, CredentialsAreKeptWithTheirBase64AndAChangeRegistersAgain)
{
    device.SetUserPassword("admin", "secret");
    VorpEncryptData data;
    ASSERT_TRUE(device.getEncryptData(0, &data));
    EXPECT_STREQ(data.user, "admin");
    EXPECT_STREQ(data.password, "secret");
    char expected[64];
    kvBase64Encode(expected, "admin");
    EXPECT_STREQ(data.userBase64, expected);
    kvBase64Encode(expected, "secret");
    EXPECT_STREQ(data.passwordBase64, expected);
    EXPECT_FALSE(logged("secret")) << "a password was logged";

    // Registered: the same values change nothing, new ones take the device offline and back.
    auto info = parametricInformation();
    // The last message is ParametricInfoEnd_DM, and its acknowledgement completes the
    // registration.
    acknowledge(info.back()->getMessageId());
    ASSERT_EQ(device.getConnectionStatus(), 4);
    // Drops the events of the first registration, so the online check below sees only what the new
    // password causes.
    listener.take();
    device.SetUserPassword("admin", "secret");
    EXPECT_EQ(device.getConnectionStatus(), 4);
    EXPECT_EQ(device.getMessageCount(), 0);

    // User and password are judged separately: the 29-character name is refused and the old one
    // stays, while the password from the same call is taken.
    const std::string tooLong(29, 'u');
    device.SetUserPassword(tooLong.c_str(), "other");
    device.getEncryptData(0, &data);
    EXPECT_STREQ(data.user, "admin") << "an overlong user name was taken";
    EXPECT_STREQ(data.password, "other");
    EXPECT_EQ(listener.take("online"), (std::vector<std::string> { "online 1" }));
    auto all = device.takeAll();
    ASSERT_FALSE(all.empty());
    // The flags value 0x0012 on the last queued message is what shows a new registration here.
    EXPECT_EQ(all.back()->getFlags(), 0x0012) << "did not register again";
}

TEST_F(PanelDevice, IdentifyModeAnswerTakesTheNewNumber)
{
    device.respondToIDMode(31, 2);
    EXPECT_EQ(device.takeCommands(), std::vector<uint16_t> { IdentifyModeResponse_DM });
    // The answer is queued, and the device also takes the new number 31 in place of 25 and tells
    // its listener.
    EXPECT_EQ(device.getDeviceNumber(), 31);
    EXPECT_EQ(listener.take("number"), std::vector<std::string> { "number 1 31" });
}

} // namespace
