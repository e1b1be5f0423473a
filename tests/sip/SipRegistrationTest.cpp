// Registration: the refresh times of a grant, and a whole registration with
// Kamailio as the registrar (digest with qop, refresh at expiry - 300 s on
// the driven clock with the nonce count one higher, removal).
#include "KamailioRun.h"
#include "SipStackFixture.h"
#include "SipUdpPeer.h"

#include "sip/ztsip_register.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both times are in seconds; the name becomes the last part of the test's name.
struct RefreshRow {
    const char* name;
    uint32_t expiry;
    uint32_t refresh;
};

class SipRegisterRefresh : public ::testing::TestWithParam<RefreshRow> { };

TEST_P(SipRegisterRefresh, Time)
{
    EXPECT_EQ(ztsip_register_refresh_time(GetParam().expiry), GetParam().refresh);
}

// Above 300 s the refresh comes 300 s before expiry, so 3600 gives 3300. A grant of 300 s or less
// is used in full, which makes 300 wait longer than 301: 300 s against 1 s. The expiry is held at
// 366 days, 31622400 s, before the margin is taken, so 31622401 gives 31622100 just as 31622400
// does.
INSTANTIATE_TEST_SUITE_P(Rows, SipRegisterRefresh,
    ::testing::Values(RefreshRow { "HourGrantLeaves300s", 3600, 3300 }, RefreshRow { "Grant300HasNoMargin", 300, 300 },
        RefreshRow { "Grant301LeavesOneSecond", 301, 1 }, RefreshRow { "AboveAYearIsHeld", 31622401, 31622100 },
        RefreshRow { "AYearExactly", 31622400, 31622100 }),
    [](const ::testing::TestParamInfo<RefreshRow>& i) { return i.param.name; });

// The REGISTER requests in the order they were sent. It is shared by the tests of this file, so a
// test clears it before it installs observe.
std::vector<std::string> s_sent;

// Sees what the stack sends. rfind with position 0 matches at the very start only, so other
// requests and responses are left out, even if they mention REGISTER further on.
void observe(const ztsip_xport_block*, uint32_t, const uint8_t* bytes, uint32_t length)
{
    std::string t(reinterpret_cast<const char*>(bytes), length);
    if (t.rfind("REGISTER ", 0) == 0)
        s_sent.push_back(t);
}

// Reads one parameter of the digest Authorization line, "" if the line or the parameter is absent.
// From "nc=00000001, qop=auth" the name "nc" gives "00000001". Quotes around a value are kept,
// which does no harm where two messages are compared.
std::string param(const std::string& m, const std::string& name)
{
    size_t line = m.find("\r\nAuthorization: Digest ");
    if (line == std::string::npos)
        return "";
    // The match begins with the line break before the header; stepping over its two characters
    // finds the break that ends the line.
    size_t end = m.find("\r\n", line + 2);
    size_t at = m.find(name + "=", line);
    // A match beyond the end of the line belongs to a later header or the body.
    if (at == std::string::npos || at > end)
        return "";
    at += name.size() + 1;
    size_t stop = m.find_first_of(",\r", at);
    return m.substr(at, stop - at);
}

// Value of the first header of that name, matched with exact spelling and a single space after the
// colon. The leading line break keeps the name from matching inside another header or the start
// line.
std::string header(const std::string& m, const std::string& name)
{
    size_t at = m.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    // The 4 covers the line break before the name and the ": " after it.
    at += name.size() + 4;
    return m.substr(at, m.find("\r\n", at) - at);
}

int count(const std::string& log, const std::string& word)
{
    int n = 0;
    for (size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1))
        ++n;
    return n;
}

// Runs one registration through its life: challenge, grant, refresh at its time and removal. Each
// step is checked in the bytes sent, in the dialog state, or in the service's timer, and at the
// end in the registrar's log.
TEST(SipKamailioRegistration, RegistersRefreshesWithTheNextNonceCountAndUnregisters)
{
    KamailioRun kamailio("panel", "s3cret");
    ASSERT_TRUE(kamailio.ready()) << kamailio.log();
    // From here time moves when the test advances it, so the 3300 s to the refresh need no
    // waiting.
    SipStack::drive(1000000);
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    std::string registrar = "127.0.0.1:" + std::to_string(kamailio.port());
    std::string contact = "sip:panel@127.0.0.1:" + std::to_string(stack.port());
    ztsip_serv_config* cfg = stack.service()->config;
    cfg->scheme = "sip:";
    // The configuration holds plain pointers into these strings, so they must not be changed while
    // the stack is being driven.
    cfg->registrar = registrar.c_str();
    cfg->contact_uri = contact.c_str();
    cfg->auth_user = "panel";
    cfg->auth_password = "s3cret";
    cfg->register_expires = 3600;
    s_sent.clear();
    ztsip_net_set_send_observer(observe);
    // No dialog and the new-dialog marker both count as state 0. The marker stands for a dialog
    // still to be made and must not be dereferenced.
    auto state = [&] {
        ztsip_dialog* d = stack.service()->reg_dialog;
        return d && d != c_ztsipNewDialog ? d->state : 0u;
    };

    ASSERT_EQ(ztsip_ua_register(stack.service()), 0);
    ASSERT_TRUE(stack.pumpUntil([&] { return state() == ZTSIP_DLG_REGISTERED; }, 5000)) << kamailio.log();
    ASSERT_EQ(s_sent.size(), 2u) << "the REGISTER, then once more with credentials";
    EXPECT_EQ(header(s_sent[0], "Authorization"), "");
    // The count is 1 for the first request that uses a nonce, written as eight hexadecimal digits.
    EXPECT_EQ(param(s_sent[1], "nc"), "00000001");
    EXPECT_EQ(param(s_sent[1], "qop"), "auth");
    ASSERT_NE(stack.service()->reg_timer, nullptr);
    EXPECT_EQ(stack.service()->reg_timer->duration, 3300000u) << "3600 s granted, renewed 300 s before";

    // One second short of the 3300 s. The short pump gives a timer that fired too early the chance
    // to show itself.
    SipStack::advance(3299000);
    stack.pump(50);
    EXPECT_EQ(s_sent.size(), 2u) << "not before its time";
    SipStack::advance(1000);
    // Both conditions are needed: the dialog is already registered before the refresh goes out,
    // and the third request alone would not show that it was answered.
    ASSERT_TRUE(stack.pumpUntil([&] { return s_sent.size() == 3 && state() == ZTSIP_DLG_REGISTERED; }, 5000))
        << kamailio.log();
    // The refresh uses the first challenge again, with the same nonce and cnonce and the count one
    // higher. The digest covers the count, so the response has to change even though everything
    // else in it is the same.
    EXPECT_EQ(param(s_sent[2], "nc"), "00000002");
    EXPECT_EQ(param(s_sent[2], "cnonce"), param(s_sent[1], "cnonce"));
    EXPECT_EQ(param(s_sent[2], "nonce"), param(s_sent[1], "nonce"));
    EXPECT_NE(param(s_sent[2], "response"), param(s_sent[1], "response"));
    EXPECT_EQ(header(s_sent[2], "Call-ID"), header(s_sent[0], "Call-ID"));

    ztsip_msg* unregister = ZTSIP_MsgCreate(1);
    unregister->type = ZTSIP_METHOD_UNREGISTER;
    ztsip_dialog* d = stack.service()->reg_dialog;
    // The existing dialog is passed in, so the removal belongs to the running registration: it
    // continues the nonce count at 3.
    ASSERT_EQ(ZTSIP_MsgSend(stack.service(), unregister, &d), 0);
    ASSERT_TRUE(stack.pumpUntil([&] { return state() == ZTSIP_DLG_DONE; }, 5000)) << kamailio.log();
    ASSERT_EQ(s_sent.size(), 4u);
    // The removal is a REGISTER too, with an expiry of 0 in the Expires header as well as in the
    // Contact.
    EXPECT_EQ(header(s_sent[3], "Expires"), "0");
    EXPECT_NE(s_sent[3].find(";expires=0"), std::string::npos) << s_sent[3];
    EXPECT_EQ(param(s_sent[3], "nc"), "00000003");
    EXPECT_EQ(stack.service()->reg_timer, nullptr);
    ztsip_net_set_send_observer(nullptr);
    // Accepted three times: the registration, the refresh and the removal. The one challenge
    // answers the first request, as the later ones carry credentials from the start.
    EXPECT_EQ(count(kamailio.log(), "ACCEPTED"), 3) << kamailio.log();
    EXPECT_EQ(count(kamailio.log(), "CHALLENGE"), 1) << kamailio.log();
}

// A refused password ends in a single response with status 10401 to the user agent. The dialog
// stays in the state of the authenticated attempt, and there is no refresh timer to send another
// REGISTER later.
TEST(SipKamailioRegistration, WrongPasswordReachesTheUserAgentAs10401)
{
    KamailioRun kamailio("panel", "s3cret");
    ASSERT_TRUE(kamailio.ready()) << kamailio.log();
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    std::string registrar = "127.0.0.1:" + std::to_string(kamailio.port());
    ztsip_serv_config* cfg = stack.service()->config;
    cfg->scheme = "sip:";
    cfg->registrar = registrar.c_str();
    cfg->auth_user = "panel";
    cfg->auth_password = "wrong";
    cfg->register_expires = 3600;
    ASSERT_EQ(ztsip_ua_register(stack.service()), 0);
    ASSERT_TRUE(stack.pumpUntil([&] { return stack.count(ZTSIP_METHOD_RESPONSE, 10401) == 1; }, 5000))
        << kamailio.log();
    EXPECT_EQ(stack.service()->reg_dialog->state, (uint32_t)ZTSIP_DLG_REGISTERING_AUTH);
    EXPECT_EQ(stack.service()->reg_timer, nullptr);
}

} // namespace

namespace {

// A scripted registrar's 2xx: which Contact's expiry counts.
struct GrantRow {
    const char* name;
    std::string contacts; // Contact lines; %C is the panel's own Contact URI
    std::string expires; // an Expires line or ""
    uint32_t state;
    uint32_t refreshMs; // 0: no refresh timer
};

class SipRegisterGrant : public ::testing::TestWithParam<GrantRow> { };

// Searches from the start again after each replacement, so the new text must not contain the text
// sought or the loop would not end. A Contact URI holds no "%C".
std::string replaced(std::string s, const std::string& what, const std::string& with)
{
    for (size_t at; (at = s.find(what)) != std::string::npos;)
        s.replace(at, what.size(), with);
    return s;
}

// Plays the registrar itself: it waits for the stack's REGISTER, answers with a 200 built from the
// row's Contact and Expires lines, and checks the resulting state and timer. There is no
// challenge, so one answer settles the registration.
TEST_P(SipRegisterGrant, ExpiryOfTheOwnContact)
{
    const GrantRow& row = GetParam();
    SipStack::drive(2000000);
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    SipUdpPeer registrar;
    std::string host = "127.0.0.1:" + std::to_string(registrar.port());
    std::string contact = "sip:panel@127.0.0.1:" + std::to_string(stack.port());
    ztsip_serv_config* cfg = stack.service()->config;
    cfg->scheme = "sip:";
    cfg->registrar = host.c_str();
    cfg->contact_uri = contact.c_str();
    cfg->register_expires = 3600;
    ASSERT_EQ(ztsip_ua_register(stack.service()), 0);
    std::vector<std::string> got;
    // The wait keeps what it drained in got, so the request that ended it is at hand afterwards.
    ASSERT_TRUE(stack.pumpUntil([&] { return !(got = registrar.drain()).empty(); }, 2000));
    const std::string& reg = got[0];
    // Via, From, Call-ID and CSeq are copied from the request, since a response is matched to its
    // request by them. To gains the tag that the answering side adds.
    std::string ok = "SIP/2.0 200 OK\r\nVia: " + header(reg, "Via") + "\r\nFrom: " + header(reg, "From") + "\r\nTo: "
        + header(reg, "To") + ";tag=r\r\nCall-ID: " + header(reg, "Call-ID") + "\r\nCSeq: " + header(reg, "CSeq")
        + "\r\n" + replaced(row.contacts, "%C", contact) + row.expires + "Content-Length: 0\r\n\r\n";
    registrar.sendTo(stack.port(), ok);
    ztsip_dialog* d = stack.service()->reg_dialog;
    // The result is not checked here; if the state never changes, the next expectation reports it.
    stack.pumpUntil([&] { return d->state != ZTSIP_DLG_REGISTERING; }, 2000);
    EXPECT_EQ(d->state, row.state);
    if (row.refreshMs) {
        ASSERT_NE(stack.service()->reg_timer, nullptr);
        EXPECT_EQ(stack.service()->reg_timer->duration, row.refreshMs);
    } else {
        EXPECT_EQ(stack.service()->reg_timer, nullptr);
    }
}

// The own Contact's parameter counts first, then the Expires header; with neither the registration
// ends. 1800 s less 300 s gives 1500000 ms, and 120 s is used in full. At the timer's limit,
// 4295267 - 300 = 4294967 s is 4294967000 ms, just below 2^32 = 4294967296. One second more would
// be 4294968000 and would wrap to 704 ms, so it is held at the same longest wait.
INSTANTIATE_TEST_SUITE_P(Rows, SipRegisterGrant,
    ::testing::Values(
        GrantRow { "OneContactsParameter", "Contact: <%C>;expires=600\r\n", "", ZTSIP_DLG_REGISTERED, 300000 },
        GrantRow { "OwnContactAmongOthers",
            "Contact: <sip:other@192.0.2.9>;expires=60\r\nContact: <%C>;expires=1800\r\n", "", ZTSIP_DLG_REGISTERED,
            1500000 },
        GrantRow { "ExpiresHeaderWhenTheContactHasNone", "Contact: <%C>\r\n", "Expires: 900\r\n", ZTSIP_DLG_REGISTERED,
            600000 },
        GrantRow { "NoExpiryAnywhereEndsTheRegistration", "Contact: <%C>\r\n", "", ZTSIP_DLG_DONE, 0 },
        GrantRow { "ShortGrantHasNoMargin", "Contact: <%C>;expires=120\r\n", "", ZTSIP_DLG_REGISTERED, 120000 },
        // A timer holds 32-bit milliseconds: longer refresh times wait as
        // long as one can, never a wrapped remainder of it.
        GrantRow {
            "LongestGrantATimerHolds", "Contact: <%C>;expires=4295267\r\n", "", ZTSIP_DLG_REGISTERED, 4294967000u },
        GrantRow { "GrantBeyondTheTimerWaitsTheLongestItHolds", "Contact: <%C>;expires=4295268\r\n", "",
            ZTSIP_DLG_REGISTERED, 4294967000u },
        GrantRow { "GrantAboveAYearWaitsTheLongestATimerHolds", "", "Expires: 31622401\r\n", ZTSIP_DLG_REGISTERED,
            4294967000u }),
    [](const ::testing::TestParamInfo<GrantRow>& i) { return i.param.name; });

// The refusal shows in three ways: an error from the call, no REGISTER sent, and one local
// transport status for the user agent.
TEST(SipRegisterSips, ASipsRegistrarIsRefusedForWantOfTls)
{
    SipStack stack;
    ASSERT_TRUE(stack.ok());
    ztsip_serv_config* cfg = stack.service()->config;
    cfg->scheme = "sips:";
    cfg->registrar = "127.0.0.1";
    s_sent.clear();
    ztsip_net_set_send_observer(observe);
    EXPECT_NE(ztsip_ua_register(stack.service()), 0);
    // Lets anything queued by the call run, so a late REGISTER would be seen before the observer
    // is removed.
    stack.pump(20);
    ztsip_net_set_send_observer(nullptr);
    EXPECT_TRUE(s_sent.empty());
    EXPECT_EQ(stack.count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_TRANSPORT), 1);
}

} // namespace
