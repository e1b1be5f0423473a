/*
 * Checks the device's message builders against the master's own codec, byte for byte. Each row of
 * the table holds a call that queues one message and a text that describes the same message. The
 * single test runs the call on a fresh device, takes the queued frame and asks the codec to encode
 * the text; the two frames must be equal. The codec then has to decode the device's frame as well.
 * The codec is shared by the whole suite and must be running before a row is tried, while the
 * device and its address stack are made anew for each row, which keeps message ids predictable.
 */
#include "VorpTestDevice.h"
#include "support/VorpCodecPeer.h"

#include "vorp/VorpCommand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using Hex = VorpCodecPeer;

// Builds a level value from raw bytes. Type and width are given separately, so a row can pair an
// unknown type with some byte and see what the builder does with it. The width must match what
// value points at and fit the value's storage.
VorpLevelValue typedValue(uint32_t type, const void* value, size_t width)
{
    VorpLevelValue v;
    v.setType(type);
    std::memcpy(v.data(), value, width);
    return v;
}

// Sets just the set of supported types, which is what the level type message is built from; the
// value itself plays no part.
VorpLevelValue withTypeSet(uint32_t set)
{
    VorpLevelValue v;
    v.setTypeSet(set);
    return v;
}

// One record shared by the info and ping rows, which change single fields where they need to. The
// codec's text gives the numbers in decimal: 0x0123 is 291 and 0x0456 is 1110. A change here must
// be made in c_infoFields and in the rows that spell the fields out.
VorpDeviceInfo panelInfo()
{
    VorpDeviceInfo info;
    info.flags = 0;
    info.objectId = 1;
    info.parentId = 0;
    info.manufacturerId = 1;
    info.deviceId = 0x0123;
    info.firmwareId = 0x0456;
    // Copies exactly 16 characters and no closing zero: the serial number is a field of fixed
    // length, unlike the texts below, which end at their zero.
    std::memcpy(info.serialNumber, "ABCDEFGH01234567", 16);
    std::strcpy(info.version, "v1.2.3");
    std::strcpy(info.name, "Panel");
    std::strcpy(info.manufacturer, "Maker");
    return info;
}

// Sunday, 2 March 2025, 14:05:09.
std::tm sundayInMarch()
{
    std::tm t {};
    // tm counts years from 1900 and months from 0, so 125 is 2025 and 2 is March.
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 2;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    // Sunday is 0 in tm. It is the day that tells the two ways of counting apart: from Sunday it
    // stays 0, from Monday it becomes 6. The rows expect 6 from the first form of
    // GenerateSetTimeDate, and 0 from the second form and from the reply.
    t.tm_wday = 0;
    return t;
}

// The fields of panelInfo() as the codec reads them: numbers in decimal, texts as hex digits, so
// that blanks or odd bytes in a text can't break up the request line.
const std::string c_infoFields
    = "info_flags=0 object_id=1 parent_id=0 manufacturer_id=1 device_id=291 firmware_id=1110 "
      "serial="
    + Hex::hex(std::string("ABCDEFGH01234567")) + " version=" + Hex::hex(std::string("v1.2.3"))
    + " name=" + Hex::hex(std::string("Panel")) + " manufacturer=" + Hex::hex(std::string("Maker"));
const std::string c_ipv4Trailer = "addr_type=2 addr=c0a80114";

// What the device's network stack reports: an address, an address with a port, or none at all.
enum class Address { Ipv4, Ipv4Port, None };

struct BuilderRow {
    const char* name;
    // Must queue exactly one message; the test fails on none and on a second.
    std::function<void(TestDevice&)> build;
    // The same message described to the master's codec; the header defaults
    // to flags 0, system 1, device 10001, source port 1 and the first new id.
    std::string expected;
    // Most rows don't carry an address and can leave this alone; it matters to the messages that
    // end in an address trailer.
    Address address = Address::Ipv4;
    // The codec's layout when the command code alone does not tell it.
    const char* decodeAs = nullptr;
};

// Found by GoogleTest through the argument's type; a failed row is then shown by its name and not
// as a dump of its bytes.
void PrintTo(const BuilderRow& row, std::ostream* os)
{
    *os << row.name;
}

class Builders : public ::testing::TestWithParam<BuilderRow>, public CodecSuite {
protected:
    // Both base classes have these two static functions, so the name would be ambiguous.
    // Forwarding picks the ones that start and stop the codec.
    static void SetUpTestSuite() { CodecSuite::SetUpTestSuite(); }
    static void TearDownTestSuite() { CodecSuite::TearDownTestSuite(); }
};

TEST_P(Builders, LayOutTheFrameTheMasterExpects)
{
    // Without the codec there is nothing to compare with, so the row stops here with a clear
    // cause.
    ASSERT_TRUE(s_codec->running());
    // With Address::None the stack is left as it is made, without an address.
    FakeDeviceStack stack;
    if (GetParam().address == Address::Ipv4)
        stack.setIpv4(192, 168, 1, 20);
    else if (GetParam().address == Address::Ipv4Port)
        stack.setIpv4(192, 168, 1, 20, VorpExtendedAddress::Ipv4Port);
    // The number must agree with src_device=10001 in the request below. The stack is declared
    // first because the device keeps using it.
    TestDevice device(10001, &stack);

    GetParam().build(device);
    // Taking a frame removes it from the queue, so the second call below sees whatever a builder
    // queued beyond the first.
    const std::vector<uint8_t> frame = device.takeFrame();
    ASSERT_FALSE(frame.empty()) << "nothing queued";
    EXPECT_TRUE(device.takeFrame().empty()) << "more than one message queued";

    // The defaults stand first and the row's text last, so a field given in both takes the row's
    // value: "id=4660" replaces id=2, "src_port=3" replaces port 1. An id of 2 is the first one a
    // new device hands out, so a row without an id also checks that the builder took a new one.
    auto expected = s_codec->ask(
        "encode flags=0 dst_system=1 src_system=1 src_device=10001 src_port=1 id=2 " + GetParam().expected);
    // A description the codec can't encode is a mistake in the row, and is reported with the
    // codec's own message before any frame is compared.
    ASSERT_TRUE(expected.ok) << expected.error;
    // Compared as hex text, so a failure shows both frames in readable form.
    EXPECT_EQ(Hex::hex(frame), expected["frame"]);

    // The other direction: the codec has to parse the device's frame too. Where one command code
    // has two layouts, as with Text0096, the row names the one to use.
    auto decoded = s_codec->ask(
        "decode frame=" + Hex::hex(frame) + (GetParam().decodeAs ? std::string(" as=") + GetParam().decodeAs : ""));
    EXPECT_TRUE(decoded.ok) << decoded.error;
}

// At namespace scope so that the rows' lambdas, which capture nothing, can still take the
// addresses of these values.
const double c_one = 1.0;
const int16_t c_minusTwo = -2;
const float c_twoAndAHalf = 2.5f;
const uint8_t c_seven = 7;

// An id of 0 asks most builders for a new one, while 0x1234 is kept and appears as 4660; the
// command size row passes 0x55 and still gets a new id. Port 0 stays 0 in the body but goes into
// the header as 1. In a type set each bit picks one entry, in order, from 10 11 20 21 40 41 4f 8f:
// 0x05 has bits 0 and 2, which gives 10 and 20, and 0xFF gives the whole list.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Builders,
    ::testing::Values(
        BuilderRow{"inputChannelOn", [](TestDevice& d) { d.GenerateInputChannelON(0, 1, 5); },
                   "cmd=InputChannelON_DM device=10001 port=1 system=1 channel=5"},
        BuilderRow{"inputChannelOffOnPort3", [](TestDevice& d) { d.GenerateInputChannelOFF(0, 3, 255); },
                   "cmd=InputChannelOFF_DM src_port=3 device=10001 port=3 system=1 channel=255"},
        BuilderRow{"outputChannelOnKeepsItsId", [](TestDevice& d) { d.GenerateOutputChannelON(0, 0x1234, 2, 7); },
                   "cmd=OutputChannelON_DM id=4660 src_port=2 device=10001 port=2 system=1 channel=7"},
        BuilderRow{"outputChannelOffWithIdZeroTakesANewOne",
                   [](TestDevice& d) { d.GenerateOutputChannelOFF(0, 0, 1, 8); },
                   "cmd=OutputChannelOFF_DM device=10001 port=1 system=1 channel=8"},
        BuilderRow{"inputOutputChannelOn", [](TestDevice& d) { d.GenerateInputOutputChannelON(0, 1, 2); },
                   "cmd=InputOutputChannelON_DM device=10001 port=1 system=1 channel=2"},
        BuilderRow{"inputOutputChannelOff", [](TestDevice& d) { d.GenerateInputOutputChannelOFF(0, 1, 2); },
                   "cmd=InputOutputChannelOFF_DM device=10001 port=1 system=1 channel=2"},
        BuilderRow{"portZeroIsPortOneInTheHeaderOnly", [](TestDevice& d) { d.GenerateInputChannelON(0, 0, 9); },
                   "cmd=InputChannelON_DM src_port=1 device=10001 port=0 system=1 channel=9"},
        BuilderRow{"flagsAreKept", [](TestDevice& d) { d.GenerateInputChannelON(0x0003, 1, 9); },
                   "cmd=InputChannelON_DM flags=3 device=10001 port=1 system=1 channel=9"},
        BuilderRow{"levelByte", [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 1, 3, VorpLevelValue(200)); },
                   "cmd=LevelValue_DM device=10001 port=1 system=1 level=3 value_type=16 value=200"},
        BuilderRow{"levelDouble",
                   [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 1, 3, typedValue(0x8F, &c_one, 8)); },
                   "cmd=LevelValue_DM device=10001 port=1 system=1 level=3 value_type=143 value=1.0"},
        BuilderRow{"levelSignedWord",
                   [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 2, 1, typedValue(0x21, &c_minusTwo, 2)); },
                   "cmd=LevelValue_DM src_port=2 device=10001 port=2 system=1 level=1 value_type=33 value=-2"},
        BuilderRow{"levelFloat",
                   [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 1, 4, typedValue(0x4F, &c_twoAndAHalf, 4)); },
                   "cmd=LevelValue_DM device=10001 port=1 system=1 level=4 value_type=79 value=2.5"},
        BuilderRow{"levelAnyTypeSendsOneZeroByte",
                   [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 1, 4, typedValue(0x00, &c_seven, 1)); },
                   "cmd=LevelValue_DM device=10001 port=1 system=1 level=4 value_type=0"},
        BuilderRow{"levelUnknownTypeSendsNoValue",
                   [](TestDevice& d) { d.GenerateMessageLevelFromDevice(0, 1, 4, typedValue(0x33, &c_seven, 1)); },
                   "cmd=LevelValue_DM device=10001 port=1 system=1 level=4 value_type=51"},
        BuilderRow{"string", [](TestDevice& d) { d.GenerateString(0, 1, VorpString("hello", 5)); },
                   "cmd=String_DM device=10001 port=1 system=1 text_type=1 text=68656c6c6f"},
        BuilderRow{"wideStringCarriesTwoBytesACharacter",
                   [](TestDevice& d) { d.GenerateString(0, 1, VorpString("\0a\0b\0c", 3, 2)); },
                   "cmd=String_DM device=10001 port=1 system=1 text_type=2 text=006100620063"},
        BuilderRow{"emptyString", [](TestDevice& d) { d.GenerateString(0, 1, VorpString()); },
                   "cmd=String_DM device=10001 port=1 system=1 text_type=1 text=-"},
        BuilderRow{"command", [](TestDevice& d) { d.GenerateCommand(0, 2, VorpString("PAGE-Main", 9)); },
                   "cmd=Command_DM src_port=2 device=10001 port=2 system=1 text_type=1 text=504147452d4d61696e"},
        BuilderRow{"custom",
                   [](TestDevice& d) {
                       // Each argument has its own value, so two that are swapped would show. -1
                       // and 70000 check that the values are signed and wider than 16 bits. The
                       // text goes with its type, the data as bare bytes.
                       d.GenerateCustom(0, 1, 700, 3, 1, -1, 2, 70000, VorpString("tag", 3), VorpString("\x01\x02", 2));
                   },
                   "cmd=Custom_DM device=10001 port=1 system=1 event_address=700 event_type=3 event_flag=1 value1=-1 "
                   "value2=2 value3=70000 text_type=1 text=746167 data=0102"},
        BuilderRow{"customWideDataGoesEmpty",
                   [](TestDevice& d) {
                       // The data string has two bytes to a character. The data part has no type
                       // field that could tell the master so, and the builder sends it empty.
                       d.GenerateCustom(0, 1, 1101, 0, 0, 0, 0, 0, VorpString(), VorpString("abcd", 2, 2));
                   },
                   "cmd=Custom_DM device=10001 port=1 system=1 event_address=1101 text_type=1 text=- data=-"},
        BuilderRow{"portCount", [](TestDevice& d) { d.GeneratePortCount(0, 0, 3); },
                   "cmd=PortCount_DM device=10001 system=1 count=3"},
        BuilderRow{"channelCount", [](TestDevice& d) { d.GenerateChannelCount(0, 0, 3, 1200); },
                   "cmd=ChannelCount_DM src_port=3 device=10001 port=3 system=1 count=1200"},
        BuilderRow{"levelCount", [](TestDevice& d) { d.GenerateLevelCount(0, 0, 3, 500); },
                   "cmd=LevelCount_DM src_port=3 device=10001 port=3 system=1 count=500"},
        BuilderRow{"stringSize", [](TestDevice& d) { d.GenerateStringSize(0, 0, 0, 1, 1024); },
                   "cmd=StringSize_DM device=10001 port=0 system=1 char_type=1 size=1024"},
        BuilderRow{"commandSizeAlwaysTakesANewId", [](TestDevice& d) { d.GenerateCommandSize(0, 0x55, 0, 1, 512); },
                   "cmd=CommandSize_DM device=10001 port=0 system=1 char_type=1 size=512"},
        BuilderRow{"levelTypeFromTheTypeSet", [](TestDevice& d) { d.GenerateLevelType(0, 0, 1, 2, withTypeSet(0x05)); },
                   "cmd=LevelType_DM device=10001 port=1 system=1 level=2 types=1020"},
        BuilderRow{"levelTypeEveryType", [](TestDevice& d) { d.GenerateLevelType(0, 0, 1, 1, withTypeSet(0xFF)); },
                   "cmd=LevelType_DM device=10001 port=1 system=1 level=1 types=1011202140414f8f"},
        BuilderRow{"text0096", [](TestDevice& d) { d.GenerateText0096(0, 1, VorpString("x", 1)); },
                   "cmd=Text0096_DM device=10001 port=1 system=1 text_type=1 text=78"},
        BuilderRow{"text0096WithCode", [](TestDevice& d) { d.GenerateText0096(0, 0, 1, 0x22, "abc"); },
                   "cmd=Text0096Coded_DM device=10001 port=1 system=1 code=34 text_type=1 text=616263", Address::Ipv4,
                   "Text0096Coded_DM"},
        BuilderRow{"text0096WithCodeAndNoText", [](TestDevice& d) { d.GenerateText0096(0, 0, 1, 0x22, nullptr); },
                   "cmd=Text0096Coded_DM device=10001 port=1 system=1 code=34 text_type=1 text=-", Address::Ipv4,
                   "Text0096Coded_DM"},
        BuilderRow{"deviceInfo",
                   [](TestDevice& d) {
                       // The record is gone when the lambda returns, before the frame is taken, so
                       // the builder must have copied what it needs by then. The flags 0x0012
                       // arrive as 18.
                       const VorpDeviceInfo info = panelInfo();
                       d.GenerateDeviceInfo(0x0012, 0, &info);
                   },
                   "cmd=DeviceInfo_DM flags=18 device=10001 system=1 " + c_infoFields + " " + c_ipv4Trailer},
        BuilderRow{"deviceInfoEmptyTextsAreSingleZeros",
                   [](TestDevice& d) {
                       VorpDeviceInfo info = panelInfo();
                       // A zero in the first byte is enough to make a text empty. The remaining
                       // letters are still in the buffer and must not reach the frame.
                       info.version[0] = info.name[0] = info.manufacturer[0] = 0;
                       d.GenerateDeviceInfo(0, 0, &info);
                   },
                   "cmd=DeviceInfo_DM device=10001 system=1 info_flags=0 object_id=1 parent_id=0 manufacturer_id=1 "
                   "device_id=291 firmware_id=1110 serial=" + Hex::hex(std::string("ABCDEFGH01234567")) +
                       " version=- name=- manufacturer=- " + c_ipv4Trailer},
        BuilderRow{"deviceInfoUnterminatedTextEndsWithItsField",
                   [](TestDevice& d) {
                       VorpDeviceInfo info = panelInfo();
                       // Leaves no closing zero in the field, so the builder has to stop at the
                       // field's limit by itself. The master is to get 127 letters, and the
                       // manufacturer must follow intact.
                       std::memset(info.name, 'n', sizeof info.name);
                       d.GenerateDeviceInfo(0, 0, &info);
                   },
                   "cmd=DeviceInfo_DM device=10001 system=1 info_flags=0 object_id=1 parent_id=0 manufacturer_id=1 "
                   "device_id=291 firmware_id=1110 serial=" + Hex::hex(std::string("ABCDEFGH01234567")) +
                       " version=" + Hex::hex(std::string("v1.2.3")) + " name=" + Hex::hex(std::string(127, 'n')) +
                       " manufacturer=" + Hex::hex(std::string("Maker")) + " " + c_ipv4Trailer},
        BuilderRow{"deviceInfoPortAddressGoesAsIpv4",
                   [](TestDevice& d) {
                       // The same call as in the deviceInfo row, with a stack that reports an
                       // address with a port. The trailer is still the plain type 2 with four
                       // bytes, and the port is left out.
                       const VorpDeviceInfo info = panelInfo();
                       d.GenerateDeviceInfo(0, 0, &info);
                   },
                   "cmd=DeviceInfo_DM device=10001 system=1 " + c_infoFields + " " + c_ipv4Trailer, Address::Ipv4Port},
        BuilderRow{"deviceInfoWithoutRecord", [](TestDevice& d) { d.GenerateDeviceInfo(0, 0, nullptr); },
                   "cmd=DeviceInfo_DM device=10001 system=1 " + c_ipv4Trailer},
        BuilderRow{"deviceInfoWithoutAddress",
                   [](TestDevice& d) {
                       // Without an address the trailer is not dropped: it is sent with type 0 and
                       // no bytes, so the master still finds it where it expects it.
                       const VorpDeviceInfo info = panelInfo();
                       d.GenerateDeviceInfo(0, 0, &info);
                   },
                   "cmd=DeviceInfo_DM device=10001 system=1 " + c_infoFields + " addr_type=0 addr=-", Address::None},
        BuilderRow{"masterStatusRequestAsksForAnAck", [](TestDevice& d) { d.GenerateMasterStatusRequest(0); },
                   "cmd=MasterStatusRequest_DM flags=16 system=1"},
        BuilderRow{"standbyRequest", [](TestDevice& d) { d.GenerateStandbyRequest(0, 7); },
                   "cmd=StandbyRequest_DM device=10001 system=1 value=7"},
        BuilderRow{"parametricInfoEnd", [](TestDevice& d) { d.GenerateParametricInfoEnd(0x0010, 0, 1); },
                   "cmd=ParametricInfoEnd_DM flags=16 device=10001 system=1"},
        BuilderRow{"reserved0206", [](TestDevice& d) { d.GenerateReserved0206(0, 0); },
                   "cmd=Reserved0206_DM zeros=0000000000000000000000"},
        BuilderRow{"setTimeDateCountsFromMonday", [](TestDevice& d) { d.GenerateSetTimeDate(0, 0, sundayInMarch()); },
                   "cmd=SetTimeDate_DM month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=6"},
        BuilderRow{"setTimeDateSecondFormCountsFromSunday",
                   [](TestDevice& d) { d.GenerateSetTimeDate(0, sundayInMarch()); },
                   "cmd=SetTimeDate_DM month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=0"},
        BuilderRow{"getTimeDateRequest", [](TestDevice& d) { d.GenerateGetTimeDateRequest(0, 0); },
                   "cmd=GetTimeDateRequest_DM"},
        BuilderRow{"getTimeDateReplyCountsFromSunday",
                   [](TestDevice& d) { d.GenerateGetTimeDateReply(0, sundayInMarch()); },
                   "cmd=GetTimeDateReply_DM month=3 day=2 year=2025 hour=14 minute=5 second=9 weekday=0"},
        BuilderRow{"commandStatus", [](TestDevice& d) { d.GenerateCommandStatus(0, 0x77, 0x0212, 1); },
                   "cmd=CommandStatus_DM id=119 command=530 status=1"},
        BuilderRow{"pingResponse",
                   [](TestDevice& d) {
                       // A ping answer takes just the manufacturer and device ids from the record.
                       // The id 0x0101 is that of the request and comes back as 257; without a
                       // record both ids are sent as 0.
                       const VorpDeviceInfo info = panelInfo();
                       d.GeneratePingResponse(0x0008, 0x0101, &info);
                   },
                   "cmd=PingResponse_DM flags=8 id=257 device=10001 system=1 manufacturer_id=1 device_id=291 " +
                       c_ipv4Trailer},
        BuilderRow{"pingResponseWithoutRecord", [](TestDevice& d) { d.GeneratePingResponse(0x0008, 0, nullptr); },
                   "cmd=PingResponse_DM flags=8 device=10001 system=1 manufacturer_id=0 device_id=0 " + c_ipv4Trailer},
        BuilderRow{"dynamicAddressRequestAddsItsFlags", [](TestDevice& d) { d.GenerateDynamicAddressRequest(0); },
                   "cmd=DynamicAddressRequest_DM flags=38 device=10001 " + c_ipv4Trailer},
        BuilderRow{"standbyPingRequest", [](TestDevice& d) { d.GenerateStandbyPingRequest(0); },
                   "cmd=StandbyPingRequest_DM device=10001 system=1"},
        BuilderRow{"fileTransferHasItsOwnDestination",
                   [](TestDevice& d) {
                       // The data begins with a zero byte and ends with 0xFF, so a builder that
                       // treated it as text would cut it short; its length comes from the size
                       // argument. The destination 5, 6, 7 replaces the default master, and the id
                       // 0x99 is kept as 153.
                       const uint8_t data[] = {0x00, 0x04, 0x01, 0x02, 0xFF};
                       d.GenerateFileTransferMsg(0, 5, 6, 7, 0x99, 2, data, sizeof data);
                   },
                   "cmd=FileTransfer dst_system=5 dst_device=6 dst_port=7 id=153 src_port=2 data=00040102ff"},
        BuilderRow{"acknowledge", [](TestDevice& d) { d.GenerateAcknowledge(0x0008, 0x4321, 3); },
                   "cmd=Acknowledge flags=8 id=17185 src_port=3"},
        BuilderRow{"reply0002", [](TestDevice& d) { d.GenerateReply0002(0, 0x10, 0); },
                   "cmd=Reply0002_DM id=16"},
        BuilderRow{"identifyModeResponse", [](TestDevice& d) { d.GenerateIdentifyModeResponse(0, 0, 10001, 1); },
                   "cmd=IdentifyModeResponse_DM old_device=10001 system=1"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
