// NAT discovery of a service against the RFC 3489 stun-server on two
// loopback addresses and against a responder that plays each kind of NAT,
// in a network namespace of the test's own. The timer clock is driven: each
// step of 100 ms comes after the peers had real time to answer.
#include "SipStackFixture.h"
#include "SipUdpPeer.h"
#include "StunProbe.h"
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztstun.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// Primary 127.0.0.1:3478, alternative 127.0.0.2:3479 (named in
// CHANGED-ADDRESS). A mode says which tests get an answer and which mapping
// the alternative address sees; the mapping of a NAT is 192.0.2.10:40000,
// that of an RTP port 50000-50002 the port less 9000.
// Port 5070 takes the line's SIP messages and keeps the last one.
const char* const c_responder = R"PY(
import select, socket, struct, sys
mode, ready, sip_log = sys.argv[1], sys.argv[2], sys.argv[3]
def sock(addr, port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((addr, port))
    return s
prim = sock("127.0.0.1", 3478)
alt = sock("127.0.0.2", 3479)
prim_altport = sock("127.0.0.1", 3479)
spoof = sock("127.0.0.5", 3478)
sip = sock("127.0.0.1", 5070)
open(ready, "w").close()
NAT = ("192.0.2.10", 40000)
NAT2 = ("192.0.2.10", 40002)
def attr(t, addr):
    return struct.pack("!HHBBH4s", t, 8, 0, 1, addr[1], socket.inet_aton(addr[0]))
def response(tid, mapped, attrs=True):
    body = attr(1, mapped) + attr(5, ("127.0.0.2", 3479)) if attrs else b""
    return struct.pack("!HH", 0x0101, len(body)) + tid + body
while True:
    r, _, _ = select.select([prim, alt, sip], [], [])
    for s in r:
        data, peer = s.recvfrom(4096)
        if s is sip:
            open(sip_log, "wb").write(data)
            continue
        tid = data[4:20]
        change = data[27] if len(data) >= 28 else 0
        at_alt = s is alt
        if mode == "blocked":
            continue
        if mode == "spoofed":
            spoof.sendto(response(tid, NAT), peer)
            prim.sendto(response(b"\0" * 16, NAT), peer)
            continue
        if mode == "noattr":
            prim.sendto(response(tid, NAT, False), peer)
            continue
        nat = mode != "firewall"
        mapped = NAT if nat else peer
        # An RTP port of the panel: its own mapping, 9000 below it.
        if 50000 <= peer[1] <= 50002 and change == 0 and nat:
            mapped = (NAT[0], peer[1] - 9000)
        if at_alt and mode == "symmetric":
            mapped = NAT2
        if change == 6:
            if mode.startswith("fullcone"):
                alt.sendto(response(tid, mapped), peer)
            continue
        if change == 2:
            if mode == "restricted":
                prim_altport.sendto(response(tid, mapped), peer)
            continue
        s.sendto(response(tid, mapped), peer)
)PY";

// Runs a STUN server as a child process in the test's network namespace and the SIP stack in the
// test process, which enters that namespace through ns.run(). What the server side saw comes back
// through a file in the test's sysroot. The responder or stund has to be up before discover() is
// called, since the stack sends its first STUN request as soon as it is built.
class SipStun : public SysRootTest {
protected:
    void SetUp() override
    {
        if (!ns.ok())
            GTEST_SKIP() << ns.reason();
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has skipped or a spawn has failed, and server is null
        // then. The responder loops for ever, so it has to be killed before it is waited for.
        if (server) {
            server->kill();
            server->wait(5000);
        }
    }

    // Starts the scripted NAT in the given mode and returns once it can be reached. The script
    // creates the ready file after binding all five of its sockets, so a datagram sent after the
    // wait finds its port open.
    void startResponder(const std::string& mode)
    {
        sysroot.write("/tmp/stun.py", c_responder);
        std::string ready = sysroot.path("/tmp/ready");
        // The arguments after the script's path are read by position: mode, ready file, SIP log.
        // The responder needs the same namespace as the stack, otherwise its loopback ports would
        // be different ones.
        server = KvChildProcess::spawn(
            ns.exec({ "/usr/bin/python3", sysroot.path("/tmp/stun.py"), mode, ready, sysroot.path("/tmp/sip.txt") }),
            KvChildProcess::c_null, KvChildProcess::c_null, KvChildProcess::c_inherit);
        ASSERT_TRUE(server);
        ASSERT_TRUE(eventually(
            [&] { return std::filesystem::exists(ready); }, std::chrono::seconds(10), std::chrono::milliseconds(10)));
    }

    void startStund()
    {
        if (!std::filesystem::exists("/usr/sbin/stund"))
            GTEST_SKIP() << "stun-server is not installed (tools/deps/sip.txt)";
        // Two addresses are given because the discovery asks for answers from an address other
        // than the one it sent to; with a single address those tests could not be answered.
        server = KvChildProcess::spawn(ns.exec({ "/usr/sbin/stund", "-h", "127.0.0.1", "-a", "127.0.0.2" }));
        ASSERT_TRUE(server);
        ASSERT_TRUE(stunServerAnswers(ns));
    }

    // What one discovery left behind, copied out before the stack is destroyed. A fatal assertion
    // inside ns.run() leaves just the lambda, so the defaults have to read as a failure: running
    // starts as true and fails the callers' check that the discovery has ended.
    struct Outcome {
        int nat = 0;
        bool enabled = false;
        bool running = true;
        // How many local status events with the STUN status were reported; a second report for one
        // failure would show here as 2.
        int status35 = 0;
        // The last datagram that reached port 5070, since the script rewrites its log for each
        // one.
        std::string sip;
    };

    // Runs the discovery of the line's service on the driven clock, each
    // step of 100 ms after the peers had real time to answer.
    static void runDiscovery(SipStack& stack)
    {
        // The bound is 80 steps of 100 ms, 8 s on the driven clock. A discovery that hangs leaves
        // the loop with its flag still set, and the callers check for that rather than blocking
        // here.
        for (int step = 0; step < 80 && (stack.service()->block.flags & ZTSIP_BLOCK_STUN_RUNNING); ++step) {
            // Pumping comes before the clock moves: an answer already on its way is taken first,
            // so a slow machine does not cause a retransmission or a timeout that the peer's
            // behaviour did not.
            stack.pump(100);
            SipStack::advance(100);
        }
    }

    // A line whose next hop is the responder's SIP port; after the discovery
    // it sends one OPTIONS.
    Outcome discover()
    {
        Outcome o;
        bool entered = ns.run([&] {
            // The clock is driven before the stack exists because building the stack starts the
            // discovery, whose timers must be measured on the driven clock from the beginning.
            SipStack::drive(1000000);
            SipStack stack(1, "127.0.0.1", 5070, "127.0.0.1");
            ASSERT_TRUE(stack.ok()) << stack.result();
            ztsip_serv* s = stack.service();
            runDiscovery(stack);
            o.nat = s->stun.nat_type;
            o.enabled = s->stun_enabled;
            o.running = (s->block.flags & ZTSIP_BLOCK_STUN_RUNNING) != 0;
            o.status35 = stack.count(ZTSIP_METHOD_LOCAL_STATUS, c_ztsipLocalStatusStun);
            // With the discovery over, the OPTIONS shows which address the line now writes into
            // its messages. The 300 ms pump gives the responder time to log it before the file is
            // read below.
            if (!o.running) {
                EXPECT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:peer@127.0.0.1:5070"), 0);
                stack.pump(300);
            }
        });
        EXPECT_TRUE(entered);
        o.sip = sysroot.read("/tmp/sip.txt");
        return o;
    }

    NetNamespace ns;
    std::unique_ptr<KvChildProcess> server;
};

// Loopback translates no address and filters no answer, so stund reports the very address the
// stack sent from and its answers from the second address arrive. That second part is what
// separates an open host from one behind a firewall. Nothing has failed, hence no status 35.
TEST_F(SipStun, StunServerOnLoopbackSeesNoNat)
{
    startStund();
    Outcome o = discover();
    EXPECT_EQ(o.nat, ZTSTUN_NAT_OPEN);
    EXPECT_FALSE(o.enabled) << "no NAT: STUN is switched off";
    EXPECT_FALSE(o.running);
    EXPECT_EQ(o.status35, 0);
}

// One kind of NAT and what the service should make of it. The mode is passed to the script as it
// stands, and the name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct NatRow {
    const char* name;
    const char* mode;
    int nat;
    bool enabled;
    int status35;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in NatRow's namespace.
// Without it a row would be printed as raw bytes, pointers included, which differ from run to run.
void PrintTo(const NatRow& row, std::ostream* os)
{
    *os << row.name;
}

// The parameter interface is mixed in here and not in SipStun, so that plain TEST_F tests can use
// the same fixture.
class SipStunNat : public SipStun, public ::testing::WithParamInterface<NatRow> { };

TEST_P(SipStunNat, TypeAndReport)
{
    const NatRow& row = GetParam();
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    startResponder(row.mode);
    Outcome o = discover();
    EXPECT_EQ(o.nat, row.nat);
    EXPECT_EQ(o.enabled, row.enabled);
    EXPECT_FALSE(o.running) << "the discovery ends";
    EXPECT_EQ(o.status35, row.status35);
    // The sends held during the discovery leave once it ends.
    ASSERT_NE(o.sip, "");
    EXPECT_NE(o.sip.find("OPTIONS sip:peer@127.0.0.1:5070"), std::string::npos) << o.sip;
    if (row.enabled) {
        EXPECT_NE(o.sip.find("Via: SIP/2.0/UDP 192.0.2.10:40000"), std::string::npos) << o.sip;
        EXPECT_NE(o.sip.find("Contact: <sip:panel@192.0.2.10:40000>"), std::string::npos) << o.sip;
    } else {
        EXPECT_EQ(o.sip.find("192.0.2.10"), std::string::npos) << o.sip;
    }
}

// The cone rows differ in which change requests the script answers: fullcone answers a change of
// address and port (6), restricted a change of port alone (2), portrestricted neither. Symmetric
// also answers neither, but its second address sees port 40002 where the first sees 40000.
// Firewall reports the sender's own address and stays silent on 6. Status 35 is expected where the
// result is blocked or symmetric; a firewall turns STUN off without a report.
INSTANTIATE_TEST_SUITE_P(Rows, SipStunNat,
    ::testing::Values(NatRow { "Blocked", "blocked", ZTSTUN_NAT_BLOCKED, false, 1 },
        NatRow { "Firewall", "firewall", ZTSTUN_NAT_FIREWALL, false, 0 },
        NatRow { "FullCone", "fullcone", ZTSTUN_NAT_FULL_CONE, true, 0 },
        NatRow { "RestrictedCone", "restricted", ZTSTUN_NAT_RESTRICTED, true, 0 },
        NatRow { "PortRestrictedCone", "portrestricted", ZTSTUN_NAT_PORT_RESTRICTED, true, 0 },
        NatRow { "Symmetric", "symmetric", ZTSTUN_NAT_SYMMETRIC, false, 1 },
        // Answers from another host, or with another transaction id, are
        // not believed: as if nothing came.
        NatRow { "SpoofedAnswersIgnored", "spoofed", ZTSTUN_NAT_BLOCKED, false, 1 },
        // An answer without MAPPED-ADDRESS does not stall the discovery.
        NatRow { "AnswerWithoutAttributes", "noattr", ZTSTUN_NAT_BLOCKED, false, 1 }),
    [](const ::testing::TestParamInfo<NatRow>& i) { return i.param.name; });

// Behind a cone NAT the panel's offer, and its answer to an offer, name the
// public mapping of the RTP port it takes, which the STUN server gave for
// that port; the stream keeps the local port.
struct MediaRow {
    const char* name;
    // Has to be a mode that the discovery takes for a full cone, because the test asserts that
    // type before it makes the call.
    const char* mode;
    bool answer; // the panel answers a peer's INVITE (else it offers)
    const char* media; // the description's media line
};

// A peer's INVITE offering PCMU, from the given port.
std::string peerInvite(uint16_t port)
{
    // The offer is a string of its own so that Content-Length can be computed from it; a length
    // that did not match the body would spoil the message.
    const std::string offer = "v=0\r\no=peer 7 7 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                              "m=audio 6000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
    // The sender's real port goes into Via, From and Contact, so the panel's answer comes back to
    // the socket that the test drains.
    const std::string at = "127.0.0.1:" + std::to_string(port);
    return "INVITE sip:panel@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP " + at + ";branch=z9hG4bKstun1\r\nFrom: <sip:peer@"
        + at + ">;tag=p\r\nTo: <sip:panel@127.0.0.1>\r\n"
        + "Call-ID: stun-media-1\r\nCSeq: 1 INVITE\r\nContact: <sip:peer@" + at
        + ">\r\nMax-Forwards: 70\r\nContent-Type: application/sdp\r\nContent-Length: " + std::to_string(offer.size())
        + "\r\n\r\n" + offer;
}

class SipStunMedia : public SipStun, public ::testing::WithParamInterface<MediaRow> { };

// Follows one RTP port through a call. The service starts from port 50000 and the call takes
// 50002; the script maps that to 50002 - 9000 = 41002, which must stand in the media line sent,
// while the dialog keeps 50002. Offer and answer share the setup and the checks, and differ in who
// sends the INVITE and where the panel's message arrives.
TEST_P(SipStunMedia, DescriptionCarriesThePublicPort)
{
    const MediaRow& row = GetParam();
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    startResponder(row.mode);
    const std::string local = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                              "m=audio 50000 RTP/AVP 0\r\nc=IN IP4 127.0.0.1\r\na=rtpmap:0 PCMU/8000\r\n";
    // The first characters of the message that carries the description. Provisional answers such
    // as a 100 do not match and are passed over.
    const std::string start = row.answer ? "SIP/2.0 200" : "INVITE ";
    uint16_t localPort = 0;
    std::string sent;
    bool entered = ns.run([&] {
        SipStack::drive(1000000);
        SipStack stack(1, "127.0.0.1", 5070, "127.0.0.1");
        ASSERT_TRUE(stack.ok()) << stack.result();
        ztsip_serv* s = stack.service();
        runDiscovery(stack);
        ASSERT_EQ(s->stun.nat_type, ZTSTUN_NAT_FULL_CONE);
        ztsdp_parms* sdp = ztsdp_new();
        ASSERT_EQ(ztsdp_parse(local.c_str(), (uint32_t)local.size(), sdp), 0);
        // The service is lent the parsed description and its text; both stay the test's. The text
        // belongs to a string declared outside the lambda, so it outlives the stack.
        s->sdp = sdp;
        s->sdp_text = const_cast<char*>(local.c_str());
        s->sdp_length = (uint32_t)local.size();
        s->next_rtp_port = 50000;
        ztsip_dialog* d = nullptr;
        SipUdpPeer peer;
        if (row.answer) {
            // The handler is in place before the INVITE is sent, so the call cannot arrive
            // unanswered. It also hands out the dialog, which the offering case gets from
            // sendRequest instead.
            stack.onMessage = [&](ztsip_msg* m, ztsip_dialog* on) {
                if (m->type == ZTSIP_METHOD_INVITE) {
                    d = on;
                    stack.respond(on, 200);
                }
            };
            peer.sendTo(stack.port(), peerInvite(peer.port()));
        } else {
            EXPECT_EQ(stack.sendRequest(ZTSIP_METHOD_INVITE, "sip:peer@127.0.0.1:5070", &d,
                          [](ztsip_msg* m) {
                              // The 1 is not the body's real length: the description looked for in
                              // the sent message is far longer.
                              m->body_type = ZTSIP_BODY_SDP;
                              m->content_length = 1;
                          }),
                0);
        }
        // The message goes to the peer, or to the next hop.
        stack.pumpUntil(
            [&] {
                // An answer returns to the peer's own socket, while an INVITE goes to the next hop
                // and is read from the script's log. Calling rfind with position 0 tests for a
                // prefix, so an empty or different log just means another pass.
                for (const std::string& m : peer.drain())
                    if (m.rfind(start, 0) == 0)
                        sent = m;
                const std::string hop = sysroot.read("/tmp/sip.txt");
                // Once a message has been found it is kept, even if the script overwrites its log
                // with a later datagram.
                if (sent.empty() && hop.rfind(start, 0) == 0)
                    sent = hop;
                return !sent.empty();
            },
            3000);
        // The dialog may have ended by now, so the service is asked before the pointer is
        // followed. A dead call leaves localPort at 0 and fails the check for 50002.
        if (d && ztsip_dlg_alive(s, d))
            localPort = d->media_ports[0];
        stack.pump(20);
        // The service must let go of the description before it is deleted, because the stack lives
        // on until the end of the lambda and would otherwise hold a dangling pointer while it
        // shuts down.
        s->sdp = nullptr;
        ztsdp_delete(sdp, nullptr);
    });
    EXPECT_TRUE(entered);
    EXPECT_NE(sent.find(row.media), std::string::npos) << sent;
    EXPECT_NE(sent.find("c=IN IP4 192.0.2.10\r\n"), std::string::npos) << sent;
    EXPECT_EQ(localPort, 50002) << "the stream binds the local port";
}

// Both rows expect the same media line: the public port depends on the local port taken, not on
// which side made the offer.
INSTANTIATE_TEST_SUITE_P(Rows, SipStunMedia,
    ::testing::Values(MediaRow { "MappedPortIsOffered", "fullcone", false, "m=audio 41002 RTP/AVP 0\r\n" },
        MediaRow { "MappedPortAnswers", "fullcone", true, "m=audio 41002 RTP/AVP 0\r\n" }),
    [](const ::testing::TestParamInfo<MediaRow>& i) { return i.param.name; });

TEST(SipStunMessage, MappedAddressLookup)
{
    // A header with no attributes: type 0x0101, length 0, 20 bytes in all. The lookup must report
    // the attribute as missing rather than read beyond the header.
    uint8_t bare[20] = { 0x01, 0x01 };
    ztsip_addr a {};
    EXPECT_EQ(ztstun_get_address(bare, sizeof bare, 1, &a), ZTSTUN_ERR_NO_ATTRIBUTE);
    // The header's length of 12 covers one attribute: 4 bytes of type and length, then 8 of value.
    // The value holds family 1, port 0x9C40 (156 * 256 + 64 = 40000) and the address 192.0.2.10.
    const uint8_t full[32] = { 0x01, 0x01, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0, 1,
        0x9C, 0x40, 192, 0, 2, 10 };
    ASSERT_EQ(ztstun_get_address(full, sizeof full, 1, &a), 0);
    EXPECT_EQ(a.port, 40000);
    // The same message holds type 1 but not type 5, so the search has to step over the first
    // attribute and stop at the end.
    EXPECT_EQ(ztstun_get_address(full, sizeof full, 5, &a), ZTSTUN_ERR_NO_ATTRIBUTE);
    // An attribute longer than the message is not read past its end.
    const uint8_t cut[28]
        = { 0x01, 0x01, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0, 1, 0x9C, 0x40 };
    // The header still claims 12 bytes and the attribute 8, but only 4 bytes of the value are
    // there. The size passed in has to win over both lengths in the message, or the address would
    // be read from beyond the array.
    EXPECT_EQ(ztstun_get_address(cut, sizeof cut, 1, &a), ZTSTUN_ERR_NO_ATTRIBUTE);
}

} // namespace

namespace {

// A Contact before and after the rewrite; the other fields are the same for both rows.
struct RewriteRow {
    const char* name;
    const char* contact;
    const char* contactAfter;
};

void PrintTo(const RewriteRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipStunRewrite : public ::testing::TestWithParam<RewriteRow> { };

// A line behind a cone NAT: an outgoing request carries the mapped address
// in its Contact, its Via and its session description.
TEST_P(SipStunRewrite, MappedAddressReplacesTheLocalOne)
{
    const RewriteRow& row = GetParam();
    // No stack, socket or namespace is needed: a zeroed service is given the state that a
    // successful discovery leaves, with STUN enabled, the state DONE and a mapped address.
    ztsip_serv s {};
    s.stun_enabled = 1;
    s.stun.state = ZTSTUN_STATE_DONE;
    ztsip_osa_str_to_addr("192.0.2.10", &s.stun.mapped);
    s.stun.mapped.family = 1;
    s.stun.mapped.port = 40000;
    ztsip_osa_str_to_addr("127.0.0.1", &s.block.local);
    s.block.local.family = 1;
    ztsip_xport_block block {};
    block.service = &s;

    ztsip_msg* m = ZTSIP_MsgCreate(1);
    ASSERT_NE(m, nullptr);
    m->type = ZTSIP_METHOD_INVITE;
    ASSERT_EQ(ztsip_msg_set(m, 5, 1, 0, row.contact), 0);
    ASSERT_EQ(ztsip_msg_set(m, 18, 1, 0, "127.0.0.1"), 0);
    ASSERT_EQ(ztsip_msg_set(m, 9, 1, 0, "sip:panel@127.0.0.1"), 0);
    ASSERT_EQ(ztsip_msg_set(m, 16, 1, 0, "sip:peer@127.0.0.9"), 0);
    ASSERT_EQ(ztsip_msg_set(m, 20, 1, 0, "5060"), 0);
    const std::string sdp = "v=0\r\no=panel 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                            "m=audio 50000 RTP/AVP 0\r\nc=IN IP4 127.0.0.1\r\n";
    m->sdp = ztsdp_new();
    // The message takes over this buffer through sdp_owned, so it is a heap copy and not the
    // string's own storage, and the test deletes just the message. The copy includes the
    // terminator, but the length given to the parser and the message does not.
    auto* text = static_cast<char*>(std::malloc(sdp.size() + 1));
    std::memcpy(text, sdp.c_str(), sdp.size() + 1);
    ASSERT_EQ(ztsdp_parse(text, (uint32_t)sdp.size(), m->sdp), 0);
    m->sdp_text = text;
    m->sdp_length = (uint32_t)sdp.size();
    m->sdp_owned = 1;

    ASSERT_EQ(ztstun_rewrite_msg(&block, m), 0);
    EXPECT_STREQ(ztsip_msg_get(m, 5, 1).text, row.contactAfter);
    EXPECT_STREQ(ztsip_msg_get(m, 18, 1).text, "192.0.2.10");
    EXPECT_STREQ(ztsip_msg_get(m, 9, 1).text, "sip:panel@192.0.2.10") << "the panel's own address is replaced";
    EXPECT_STREQ(ztsip_msg_get(m, 16, 1).text, "sip:peer@127.0.0.9") << "another host is left alone";
    EXPECT_STREQ(ztsip_msg_get(m, 20, 1).text, "40000");
    char out[1024];
    uint32_t length = 0;
    // The rewrite works on the parsed description, so its effect shows only once the text is built
    // again from it.
    ASSERT_EQ(ztsdp_build(m->sdp, m->sdp_text, out, &length, sizeof out), 0);
    std::string built(out, length);
    EXPECT_NE(built.find("o=panel 1 1 IN IP4 192.0.2.10"), std::string::npos) << built;
    // The local address stood in three places: the origin line, the session's connection line and
    // the one under the media line. One left behind would send the peer's audio to an address it
    // cannot reach.
    EXPECT_EQ(built.find("127.0.0.1"), std::string::npos) << built;
    ZTSIP_MsgDelete(m);
}

INSTANTIATE_TEST_SUITE_P(Rows, SipStunRewrite,
    ::testing::Values(RewriteRow { "DottedContact", "sip:panel@127.0.0.1:5060", "sip:panel@192.0.2.10:40000" },
        // A host given as a name keeps its name; only the port changes.
        RewriteRow { "NamedContact", "sip:panel@panel.example", "sip:panel@panel.example:40000" }),
    [](const ::testing::TestParamInfo<RewriteRow>& i) { return i.param.name; });

} // namespace
