// The user agent's texts from the SIP settings and its reports to the
// master: what each string holds, the escaping of the caller's fields, the
// one report per telephone event, the line state, the Refer-To split.
#include "sip/SipUserAgentManager.h"
#include "SipServiceSlots.h"
#include "settings/LocalRecord.h"
#include "sip/SipCallHooks.h"
#include "sip/SipPanelHost.h"
#include "sip/ZtSipUserAgent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace {

// The reports here reach no service.
const SipServiceSlots c_noServices;

// Stands in for the real manager by overriding its outgoing calls: each report lands in a vector,
// in call order, and nothing is sent. Every test builds its own, so the sizes and sequences it
// checks start from empty.
class RecordingManager : public SipUserAgentManager {
public:
    RecordingManager()
        : SipUserAgentManager(c_noServices.services())
    {
    }
    struct Sent {
        uint32_t port;
        std::string text;
    };
    struct Posted {
        uint32_t state;
        std::string text;
        int connectionId;
        // Lets a test compare whole vectors of posted events, so a missing, extra or reordered
        // event fails as well as a wrong field.
        bool operator==(const Posted&) const = default;
    };
    std::vector<Sent> sent;
    std::vector<bool> channel;
    std::vector<Posted> posted;

protected:
    void send(uint32_t port, const std::string& text) override { sent.push_back({ port, text }); }
    void setChannel(uint16_t, uint16_t channelNumber, bool on) override
    {
        // Registration is the one channel these tests expect to be switched; a call for another
        // number fails the running test, while the value is still recorded.
        EXPECT_EQ(channelNumber, c_registrationChannel);
        channel.push_back(on);
    }
    void panelCommand(uint16_t, const std::string&) override { }
    void wakePanel() override { }
    void postCallEvent(uint32_t state, const char* text, int connectionId) override
    {
        // The text is copied into a std::string, so the record does not depend on the caller's
        // buffer staying alive. It must not be null.
        posted.push_back({ state, text, connectionId });
    }
};

// Settings of a line that registers at a proxy, the mode chosen by sipEnabled 1. Only the port
// varies, because it decides whether the route names one; tests change other fields on the
// returned copy.
LocalRecord proxySettings(uint16_t port)
{
    LocalRecord r;
    r.sipEnabled = 1;
    r.sipProxyAddress = "pbx.example";
    r.sipPortNumber = port;
    r.sipUserName = "panel";
    r.sipPassword = "pw";
    return r;
}

TEST(SipUserAgentTexts, ProxyOn5060CarriesNoPort)
{
    RecordingManager m;
    // A result of 1 means the settings were usable. It is asserted first because the texts checked
    // below mean something only then. 5060 is SIP's default port, so a route without a port leads
    // to the same place.
    ASSERT_EQ(m.BuildConfig(proxySettings(5060), "10.0.0.5", "10.0.0.1"), 1);
    EXPECT_STREQ(m.contactUri(), "sip:panel@10.0.0.5");
    EXPECT_STREQ(m.routeUri(), "sip:pbx.example;lr");
    EXPECT_STREQ(m.addressOfRecord(), "sip:panel@pbx.example");
    EXPECT_STREQ(m.dnsServer(), "10.0.0.1");
}

TEST(SipUserAgentTexts, OtherProxyPortGoesIntoTheRouteOnly)
{
    RecordingManager m;
    // An empty name server is accepted: the result is still 1.
    ASSERT_EQ(m.BuildConfig(proxySettings(5080), "10.0.0.5", ""), 1);
    EXPECT_STREQ(m.routeUri(), "sip:pbx.example:5080;lr");
    // The panel listens on 5060: its Contact names that, not the proxy's port.
    EXPECT_STREQ(m.contactUri(), "sip:panel@10.0.0.5");
    EXPECT_STREQ(m.addressOfRecord(), "sip:panel@pbx.example");
}

TEST(SipUserAgentTexts, PeerModeForAnyValueOtherThanOne)
{
    RecordingManager m;
    LocalRecord r = proxySettings(5060);
    // The proxy, user and password stay filled in, so the empty route and password below show that
    // this mode ignores them rather than that they were never set.
    r.sipEnabled = 2;
    ASSERT_EQ(m.BuildConfig(r, "10.0.0.5", ""), 1);
    EXPECT_STREQ(m.contactUri(), "sip:10.0.0.5");
    EXPECT_STREQ(m.addressOfRecord(), "sip:10.0.0.5");
    EXPECT_STREQ(m.sipDomain(), "10.0.0.5");
    EXPECT_STREQ(m.routeUri(), "");
    EXPECT_STREQ(m.password(), "");
}

TEST(SipUserAgentTexts, ShortLocalAddressOrNoProxyIsUnusable)
{
    RecordingManager m;
    // Six characters, one fewer than the shortest dotted IPv4 address such as 1.2.3.4. The proxy
    // settings are good, so the 0 comes from the address alone.
    EXPECT_EQ(m.BuildConfig(proxySettings(5060), "1.2.3.", ""), 0);
    LocalRecord r = proxySettings(5060);
    r.sipProxyAddress = "";
    // Here the local address is good again, which leaves the empty proxy as the only cause of the
    // 0.
    EXPECT_EQ(m.BuildConfig(r, "10.0.0.5", ""), 0);
}

TEST(SipUserAgentReports, RegistrationChannelFollowsTheState)
{
    RecordingManager m;
    m.RegistrationState(1);
    m.RegistrationState(2);
    m.RegistrationState(0);
    // Only state 1 switches the channel on; 2 and 0 both switch it off. The second false shows
    // that a report is passed on even when the channel is already off.
    EXPECT_EQ(m.channel, (std::vector<bool> { true, false, false }));
}

struct IncomingRow {
    // Becomes the last part of the test's name through the lambda of the instantiation, so it must
    // be unique among the rows and hold only letters, digits and underscores. The other row types
    // here follow the same rule.
    const char* name;
    const char* display;
    const char* uri;
    const char* expected; // the fields before the connection id
};

class SipUserAgentIncoming : public ::testing::TestWithParam<IncomingRow> { };

TEST_P(SipUserAgentIncoming, Fields)
{
    RecordingManager m;
    m.IncomingCall(1, GetParam().display, GetParam().uri);
    ASSERT_EQ(m.sent.size(), 1u);
    // The report ends in the time of the call, which differs on each run. So the fixed part,
    // including connection id 1, is compared exactly and the rest only by its shape.
    const std::string prefix = std::string("^PHN-INCOMING,") + GetParam().expected + ",1,";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(m.sent[0].text.rfind(prefix, 0), 0u) << m.sent[0].text;
    // The match must cover the whole remainder, so nothing may follow the seconds. Day and month
    // may have one digit, as in 3/7/2024 09:05:00, but the time fields need two.
    EXPECT_TRUE(
        std::regex_match(m.sent[0].text.substr(prefix.size()), std::regex(R"(\d{1,2}/\d{1,2}/\d{4} \d\d:\d\d:\d\d)")))
        << m.sent[0].text;
    EXPECT_EQ(m.lastIncoming(), 1);
}

// The number is the text between the colon and the at sign; without a colon it starts at the
// beginning, without an at sign it runs to the end, and "sip:" leaves it empty. Commas become %2C
// and line ends %0D%0A in both fields, so a caller's name can neither shift the fields after it
// nor begin a second report.
INSTANTIATE_TEST_SUITE_P(Rows, SipUserAgentIncoming,
    ::testing::Values(IncomingRow { "UserPart", "Door", "sip:2001@10.0.0.9", "Door,2001" },
        IncomingRow { "NoAt", "Door", "sip:2001", "Door,2001" },
        IncomingRow { "NoColon", "Door", "2001@host", "Door,2001" },
        IncomingRow { "ColonLast", "Door", "sip:", "Door," },
        IncomingRow { "CommaInName", "Door, back", "sip:2001@h", "Door%2C back,2001" },
        IncomingRow { "LineEndInName", "Door\r\n^PHN-CALL", "sip:20,01@h", "Door%0D%0A^PHN-CALL,20%2C01" }),
    [](const ::testing::TestParamInfo<IncomingRow>& i) { return i.param.name; });

TEST(SipUserAgentReports, CallProgressGoesToTheGivenPort)
{
    RecordingManager m;
    // The arguments are port, connection id and text, but the report puts the text before the id.
    m.CallProgress(7, 2, "RINGING");
    ASSERT_EQ(m.sent.size(), 1u);
    EXPECT_EQ(m.sent[0].port, 7u);
    EXPECT_EQ(m.sent[0].text, "^PHN-CALL,RINGING,2");
}

TEST(SipUserAgentReports, TheCallsOwnScreensHearOfTheCallAndItsProgress)
{
    using P = RecordingManager::Posted;
    RecordingManager m;
    m.IncomingCall(1, "Door, back", "sip:2001@10.0.0.9");
    m.CallProgress(7, 1, "CONNECTED");
    m.CallProgress(7, 1, "DISCONNECTED");
    // The name arrives here as the caller gave it, comma included, whereas the report to the
    // master would carry Door%2C back. Escaping belongs to the comma-separated report only.
    EXPECT_EQ(m.posted,
        (std::vector<P> { { 0x10, "Door, back", 1 }, { 0x40, "CONNECTED", 1 }, { 0x40, "DISCONNECTED", 1 } }));
}

TEST(SipUserAgentReports, EachTelephoneEventOnce)
{
    RecordingManager m;
    // The second argument tells events apart: three reports of digit 5 at 1000 give one text, and
    // the same digit at 2000 counts as a new press.
    m.DtmfReport(5, 1000);
    m.DtmfReport(5, 1000);
    m.DtmfReport(5, 1000);
    m.DtmfReport(5, 2000);
    m.DtmfReport(11, 3000);
    m.DtmfReport(17, 4000);
    // Event 17 has no text and is dropped. Event 10 follows with the same 4000 and is still
    // reported, so a dropped event does not swallow the next one.
    m.DtmfReport(10, 4000);
    std::vector<std::string> texts;
    for (const auto& s : m.sent)
        texts.push_back(s.text);
    EXPECT_EQ(
        texts, (std::vector<std::string> { "^PHN-DTMF,5", "^PHN-DTMF,5", "^PHN-DTMF,POUND", "^PHN-DTMF,ASTERISK" }));
}

TEST(SipUserAgentReports, MessageWaitingAndHangups)
{
    RecordingManager m;
    m.MessageWaitingReport(true, 2, 8, 0, 1);
    // Id 1 is left out on purpose: one hangup goes out per listed id, in list order, and 0 is a
    // valid id.
    const int ids[] = { 0, 2 };
    m.EndAllCallsNotify(ids, 2);
    ASSERT_EQ(m.sent.size(), 3u);
    EXPECT_EQ(m.sent[0].text, "^PHN-MSGWAITING,1,2,8,0,1");
    EXPECT_EQ(m.sent[1].text, "^PHN-HANGUP,0");
    EXPECT_EQ(m.sent[2].text, "^PHN-HANGUP,2");
}

struct ReferRow {
    const char* name;
    const char* referTo;
    const char* uri;
    const char* replaces;
};

class SipUserAgentReferTo : public ::testing::TestWithParam<ReferRow> { };

TEST_P(SipUserAgentReferTo, Split)
{
    // SplitReferTo cuts the headers off the string it is given and returns the decoded Replaces
    // value, so it needs a modifiable copy, and the URI can be checked only after the call.
    std::string text = GetParam().referTo;
    EXPECT_EQ(ZtSipUserAgent::SplitReferTo(text), GetParam().replaces);
    EXPECT_EQ(text, GetParam().uri);
}

// Escapes decode with either case of hex digit: %3b and %3B both give a semicolon. The closing
// angle bracket stays with the URI although the headers stood before it. A header other than
// Replaces is cut off and yields an empty value, and the incomplete escape %4 is kept as it
// stands.
INSTANTIATE_TEST_SUITE_P(Rows, SipUserAgentReferTo,
    ::testing::Values(ReferRow { "NoHeaders", "sip:b@h", "sip:b@h", "" },
        ReferRow { "EscapesBothCases", "sip:b@h?Replaces=abc%40h%3bto-tag%3D1%3Bfrom-tag%3d2", "sip:b@h",
            "abc@h;to-tag=1;from-tag=2" },
        ReferRow { "AngleBrackets", "<sip:b@h?Replaces=x%3By>", "<sip:b@h>", "x;y" },
        ReferRow { "OtherHeaderOnly", "sip:b@h?Subject=hi", "sip:b@h", "" },
        ReferRow { "ShortEscapeKept", "sip:b@h?Replaces=a%4", "sip:b@h", "a%4" }),
    [](const ::testing::TestParamInfo<ReferRow>& i) { return i.param.name; });

struct SipfragRow {
    const char* name;
    std::string body;
    int status;
};

class SipTransferSipfrag : public ::testing::TestWithParam<SipfragRow> { };

TEST_P(SipTransferSipfrag, Status)
{
    const std::string& b = GetParam().body;
    EXPECT_EQ(ZtSipUserAgent::SipfragStatus(reinterpret_cast<const uint8_t*>(b.data()), b.size()), GetParam().status);
}

// A status needs the SIP version and three digits; the reason text may be absent. "SIP/2.0 20" is
// cut one digit short and gives 0, the same result as an empty body. That 0 is also the status of
// the EndedWithoutFrag row below.
INSTANTIATE_TEST_SUITE_P(Rows, SipTransferSipfrag,
    ::testing::Values(SipfragRow { "Answered", "SIP/2.0 200 OK\r\n\r\n", 200 },
        SipfragRow { "Busy", "SIP/2.0 486 Busy Here\r\n", 486 }, SipfragRow { "NoReason", "SIP/2.0 603", 603 },
        SipfragRow { "Empty", "", 0 }, SipfragRow { "Cut", "SIP/2.0 20", 0 },
        SipfragRow { "NotSip", "HTTP/1.1 200 OK\r\n", 0 }, SipfragRow { "NotDigits", "SIP/2.0 4x6 Odd\r\n", 0 }),
    [](const ::testing::TestParamInfo<SipfragRow>& i) { return i.param.name; });

struct OutcomeRow {
    const char* name;
    int status;
    bool ended;
    ZtSipUserAgent::TransferState state;
};

class SipTransferOutcome : public ::testing::TestWithParam<OutcomeRow> { };

TEST_P(SipTransferOutcome, FromTheNotify)
{
    EXPECT_EQ(ZtSipUserAgent::TransferOutcome(GetParam().status, GetParam().ended), GetParam().state);
}

using TS = ZtSipUserAgent::TransferState;
// Done takes both a 200 and the end; 200 alone stays pending. A final refusal such as 486 fails
// without waiting for the end, and an end with only 100 or no status at all counts as failed.
INSTANTIATE_TEST_SUITE_P(Rows, SipTransferOutcome,
    ::testing::Values(OutcomeRow { "RingingGoesOn", 180, false, TS::Pending },
        OutcomeRow { "AnsweredButStillActive", 200, false, TS::Pending },
        OutcomeRow { "AnsweredAndEnded", 200, true, TS::Done }, OutcomeRow { "BusyAtOnce", 486, false, TS::Failed },
        OutcomeRow { "DeclinedAndEnded", 603, true, TS::Failed },
        OutcomeRow { "EndedWithoutFrag", 0, true, TS::Failed },
        OutcomeRow { "EndedWhileTrying", 100, true, TS::Failed }),
    [](const ::testing::TestParamInfo<OutcomeRow>& i) { return i.param.name; });

struct PresenceRow {
    const char* name;
    const char* contact;
    const char* entity;
};

class SipPresenceBody : public ::testing::TestWithParam<PresenceRow> { };

TEST_P(SipPresenceBody, AlwaysBusyWithTheContactAsEntity)
{
    // The whole document is compared byte for byte, spaces included. The entity attribute is
    // delimited by single quotes, so an unescaped apostrophe in the contact would end it early.
    const std::string want = std::string("<?xml version='1.0' encoding='UTF-8'?> "
                                         "<presence xmlns='urn:ietf:params:xml:ns:pidf' "
                                         "xmlns:dm='urn:ietf:params:xml:ns:pidf:data-model' "
                                         "xmlns:rpid='urn:ietf:params:xml:ns:pidf:rpid' "
                                         "xmlns:c='urn:ietf:params:xml:ns:pidf:cipid' entity='")
        + GetParam().entity
        + "'><tuple id='t76621272'><status><basic>open</basic></status></tuple>"
          "<dm:person id='p82026346'><rpid:activities><rpid:busy/></rpid:activities>"
          "<dm:note>Busy</dm:note></dm:person></presence>";
    const std::string body = ZtSipUserAgent::BuildPresenceBody(GetParam().contact);
    EXPECT_EQ(body, want);
    // Only for contacts that need no escaping: the fixed text takes 420 bytes, so the empty
    // contact gives exactly 420. An escape adds bytes, four for an ampersand, and the sum would no
    // longer hold.
    if (std::strcmp(GetParam().contact, GetParam().entity) == 0) {
        EXPECT_EQ(body.size(), std::strlen(GetParam().contact) + 420);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SipPresenceBody,
    ::testing::Values(PresenceRow { "Plain", "sip:panel@10.0.0.5:5060", "sip:panel@10.0.0.5:5060" },
        PresenceRow { "Empty", "", "" },
        PresenceRow { "QuoteAndAmpersandEscaped", "sip:o'neil&co@h", "sip:o&apos;neil&amp;co@h" },
        PresenceRow { "AnglesEscaped", "<sip:x@h>", "&lt;sip:x@h&gt;" }),
    [](const ::testing::TestParamInfo<PresenceRow>& i) { return i.param.name; });

struct RingerRow {
    const char* name;
    const char* user;
    bool named;
};

// The project's sounds, as the panel names them.
class SoundsFolderHost : public SipPanelHost {
public:
    // Joins folder and name without any check, so a refused user name must have been refused by
    // callerRingerPath itself.
    std::string projectSoundPath(const char* name) override { return std::string("/project/sounds/") + name; }
};

class SipRingerFile : public ::testing::TestWithParam<RingerRow> {
protected:
    void SetUp() override { SipPanelHost::set(&host); }
    // The host is a member of the fixture, so the global pointer is cleared before the fixture
    // goes away and leaves it dangling.
    void TearDown() override { SipPanelHost::set(nullptr); }

    SoundsFolderHost host;
};

TEST_P(SipRingerFile, StaysInTheSoundsFolder)
{
    const std::string path = SipCallHooks::callerRingerPath(GetParam().user);
    EXPECT_EQ(!path.empty(), GetParam().named) << path;
    if (!path.empty()) {
        EXPECT_EQ(path, std::string("/project/sounds/ringer_") + GetParam().user + ".wav");
    }
}

// Two dots are harmless inside a longer name: they give ringer_...wav, a plain file in the folder.
// A slash would lead out of it, so such a user gets an empty path, as do an empty and an overlong
// one.
INSTANTIATE_TEST_SUITE_P(Rows, SipRingerFile,
    ::testing::Values(RingerRow { "Number", "2001", true }, RingerRow { "DotsStayInTheName", "..", true },
        RingerRow { "Slash", "a/../../etc/passwd", false }, RingerRow { "Empty", "", false },
        RingerRow { "TooLong", "12345678901234567890123456789012345678901234567890123456789", false }),
    [](const ::testing::TestParamInfo<RingerRow>& i) { return i.param.name; });

struct PayloadRow {
    const char* name;
    std::vector<unsigned short> formats;
    int payload;
};

class SipMediaPayload : public ::testing::TestWithParam<PayloadRow> { };

TEST_P(SipMediaPayload, FirstOfPcmuAndPcma)
{
    const auto& f = GetParam().formats;
    EXPECT_EQ(SipCallHooks::payloadType(f.data(), static_cast<int>(f.size())), GetParam().payload);
}

// The order of the offer decides between 0 (PCMU) and 8 (PCMA): { 8, 0 } gives 8, and { 18, 101, 8
// } skips the first two. With neither present the result is 0, so 0 does not prove that PCMU was
// offered.
INSTANTIATE_TEST_SUITE_P(Rows, SipMediaPayload,
    ::testing::Values(PayloadRow { "AlawFirst", { 8, 0 }, 8 }, PayloadRow { "UlawFirst", { 0, 8 }, 0 },
        PayloadRow { "Neither", { 18 }, 0 }, PayloadRow { "AfterOthers", { 18, 101, 8 }, 8 }),
    [](const ::testing::TestParamInfo<PayloadRow>& i) { return i.param.name; });

} // namespace
