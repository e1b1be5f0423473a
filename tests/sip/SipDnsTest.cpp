// The stack's resolver against dnsmasq and against a responder scripted with
// python3-dnslib, each in a network namespace of the test's own, where the
// name server can sit on port 53 of a loopback address. The timer clock is
// driven, so retransmissions come when the test says.
#include "SipStackFixture.h"
#include "StunProbe.h"
#include "support/NetNamespace.h"
#include "support/TempSysRoot.h"

#include "sip/ztdns.h"
#include "sip/ztsip_osa.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_transport.h"
#include "sip/ztsip_ua.h"
#include "sip/ztstun.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Modes: what the responder sends for each query it gets. Wrong answers
// (another id, another source, another question, too short) go out first;
// the right one follows, so a resolver that took the wrong one shows it.
const char* const c_responder = R"PY(
import socket, sys, time
from dnslib import DNSRecord, RR, QTYPE, A, SRV, RCODE
addr, mode, ready = sys.argv[1], sys.argv[2], sys.argv[3]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((addr, 53))
other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
other.bind(("127.0.0.3", 53))
open(ready, "w").close()
first = None
count = 0
def answer(q, ip):
    r = q.reply()
    r.add_answer(RR(q.q.qname, QTYPE.A, rdata=A(ip), ttl=60))
    return r
while True:
    data, peer = s.recvfrom(2048)
    q = DNSRecord.parse(data)
    count += 1
    name = str(q.q.qname).rstrip(".")
    if mode == "silent":
        continue
    if mode == "late":
        if first is None:
            first = q
            continue
        s.sendto(answer(first, "127.0.0.66").pack(), peer)
        s.sendto(answer(q, "127.0.0.9").pack(), peer)
        continue
    if q.q.qtype == QTYPE.SRV:
        r = q.reply()
        if mode == "srv-noadd":
            r.add_answer(RR(q.q.qname, QTYPE.SRV, rdata=SRV(10, 0, 5090, "far.test"), ttl=60))
        elif mode == "srv-priority":
            r.add_answer(RR(q.q.qname, QTYPE.SRV, rdata=SRV(20, 0, 5091, "b.test"), ttl=60))
            r.add_answer(RR(q.q.qname, QTYPE.SRV, rdata=SRV(10, 0, 5092, "a.test"), ttl=60))
            r.add_ar(RR("b.test", QTYPE.A, rdata=A("127.0.0.20"), ttl=60))
            r.add_ar(RR("a.test", QTYPE.A, rdata=A("127.0.0.10"), ttl=60))
        s.sendto(r.pack(), peer)
        continue
    good = answer(q, "127.0.0.9")
    if mode == "rcode2":
        r = q.reply()
        r.header.rcode = RCODE.SERVFAIL
        s.sendto(r.pack(), peer)
    elif mode == "nxdomain":
        r = q.reply()
        r.header.rcode = RCODE.NXDOMAIN
        s.sendto(r.pack(), peer)
    elif mode in ("badptr", "loop"):
        b = bytearray(q.reply().pack())
        b[7] = 1
        qend = 12 + len(q.q.qname.label) + sum(len(l) for l in q.q.qname.label) + 1 + 4
        del b[qend:]
        ptr = b"\xc0\xff" if mode == "badptr" else bytes([0xC0, qend])
        b += ptr + b"\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\x7f\x00\x00\x42"
        s.sendto(bytes(b), peer)
    elif mode == "stale":
        bad = answer(q, "127.0.0.66")
        bad.header.id = (q.header.id + 1) & 0xFFFF
        s.sendto(bad.pack(), peer)
        s.sendto(good.pack(), peer)
    elif mode == "wrongsrc":
        other.sendto(answer(q, "127.0.0.66").pack(), peer)
        time.sleep(0.2)
        s.sendto(good.pack(), peer)
    elif mode == "wrongq":
        bad = DNSRecord.question("evil.test")
        bad.header.id = q.header.id
        s.sendto(answer(bad, "127.0.0.66").pack(), peer)
        s.sendto(good.pack(), peer)
    elif mode == "short":
        s.sendto(good.pack()[:18], peer)
        s.sendto(good.pack(), peer)
    else:
        s.sendto(good.pack(), peer)
)PY";

// Milliseconds, moved on only by resolve() when it is given a step. No test here sets it back, so
// a later test starts where the last one stopped and must measure differences, not absolute
// values.
uint32_t s_clock = 1000000;
// Installed through ztsip_tmr_set_clock. While nobody changes s_clock, time stands still for the
// timers, and a query without an answer is not sent again.
uint32_t drivenClock()
{
    return s_clock;
}

// What one resolve() call saw. The error starts at 99, not 0, so a callback that never ran cannot
// pass for a success; calls is also what ends the polling loop.
struct Result {
    int calls = 0;
    int error = 99;
    std::string address;
    uint16_t port = 0;
    uint32_t transport = 0;
};

// The context is the Result handed to the query as its first argument. Only the first entry of the
// list is kept. After an error the address stays empty, and the failing rows compare it with "".
void collect(void* context, ztdns_query*, const ztdns_entry* list, int count, int error)
{
    auto* r = static_cast<Result*>(context);
    ++r->calls;
    r->error = error;
    if (error == 0 && list && count > 0) {
        // The entry holds its address in network order, as in_addr wants it, but its port in host
        // order, so the tests compare that with plain numbers. inet_ntoa returns a static buffer,
        // hence the copy into a string straight away.
        in_addr a {};
        a.s_addr = list[0].addr.ipv4;
        r->address = inet_ntoa(a);
        r->port = list[0].addr.port;
        r->transport = list[0].transport;
    }
}

// Each test gets its own namespace and starts at most one name server in it. The usual order is a
// start function first, which returns when the server is ready, and then one or more resolve()
// calls against 127.0.0.1.
class SipDns : public SysRootTest {
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body but not TearDown, which is why TearDown checks that
        // a server exists.
        if (!ns.ok())
            GTEST_SKIP() << ns.reason();
        // A new network namespace starts with its loopback interface down, and all the 127.0.0.x
        // addresses used here depend on it.
        ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    }
    void TearDown() override
    {
        if (server) {
            server->kill();
            server->wait(5000);
        }
        // The clock function is global to the process, so the driven one is taken out again before
        // the next test. resolve() puts it back on each call.
        ztsip_tmr_set_clock(nullptr);
    }

    void startDnsmasq()
    {
        if (!std::filesystem::exists("/usr/sbin/dnsmasq"))
            GTEST_SKIP() << "dnsmasq is not installed (tools/deps/net.txt)";
        // The log lies in the test's own tree and doubles as the signal that the server is up.
        std::string log = sysroot.path("/var/dnsmasq.log");
        // The host's own files and resolvers are kept out, and --local=/test/ has names under test
        // answered from these records alone. withsrv.test has SRV records but no address of its
        // own: UDP leads to sipgw.test port 5070, TCP to the same host on port 5071, and
        // sipgw.test is 127.0.0.8.
        server = KvChildProcess::spawn(ns.exec({ "/usr/sbin/dnsmasq", "--no-daemon", "--conf-file=/dev/null",
            "--no-hosts", "--no-resolv", "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53", "--pid-file",
            "--user=root", "--group=root", "--local=/test/", "--host-record=proxy.test,127.0.0.7",
            "--host-record=sipgw.test,127.0.0.8", "--host-record=stun.test,127.0.0.1",
            "--srv-host=_sip._udp.withsrv.test,sipgw.test,5070,10",
            "--srv-host=_sip._tcp.withsrv.test,sipgw.test,5071,10", "--log-queries", "--log-facility=" + log }));
        ASSERT_TRUE(server);
        // A query sent before the server listens would be lost, and as the clock stands still in
        // most tests, no second one would follow it.
        ASSERT_TRUE(eventually([&] { return sysroot.read("/var/dnsmasq.log").find("started") != std::string::npos; },
            std::chrono::milliseconds(10000)))
            << sysroot.read("/var/dnsmasq.log");
    }

    void startResponder(const std::string& mode)
    {
        if (!std::filesystem::exists("/usr/lib/python3/dist-packages/dnslib"))
            GTEST_SKIP() << "python3-dnslib is not installed (tools/deps/sip.txt)";
        // The script goes into the test's tree and makes the ready file only after both of its
        // sockets are bound. Waiting for that file therefore means port 53 is open.
        sysroot.write("/tmp/responder.py", c_responder);
        std::string ready = sysroot.path("/tmp/ready");
        server = KvChildProcess::spawn(
            ns.exec({ "/usr/bin/python3", sysroot.path("/tmp/responder.py"), "127.0.0.1", mode, ready }),
            KvChildProcess::c_null, KvChildProcess::c_null, KvChildProcess::c_inherit);
        ASSERT_TRUE(server);
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready); }, std::chrono::milliseconds(10000)));
    }

    // Runs the query inside the namespace: passes until the callback ran, the
    // driven clock stepping by stepMs every pass when it is not 0.
    Result resolve(const std::function<int(Result*, ztsip_soc*, ztsip_addr*)>& start, uint32_t stepMs = 0,
        int* transmissions = nullptr)
    {
        Result r;
        // Sockets belong to the namespace they are created in, so the slot, the query and all the
        // polling stay inside this one call.
        bool entered = ns.run([&] {
            ztsip_module_init();
            ztsip_tmr_set_clock(drivenClock);
            // A datagram slot whose received data goes to the resolver. Its remote address is the
            // name server that the query is sent to.
            ztsip_soc* slot = ztsip_osa_slot_new(nullptr, ZtdnsReceiveResponse, ZTSIP_SOC_DGRAM);
            ASSERT_NE(slot, nullptr);
            ztsip_osa_str_to_addr("127.0.0.1", &slot->remote);
            // Lives outside the start function so that it is still there while the loop polls.
            // host() puts a port in it beforehand; srv() leaves it at 0.
            ztsip_addr target {};
            ASSERT_EQ(start(&r, slot, &target), 0);
            // This limit is real time, apart from the driven clock, which may not move at all. If
            // it runs out, the Result keeps calls at 0 and error at 99, and the test's
            // expectations fail.
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (r.calls == 0 && std::chrono::steady_clock::now() < end) {
                ZTSIP_StackPoll();
                // The step comes after the poll, so a timer that falls due is seen one pass later.
                // With 1000 a pass of about 5 ms counts as one second, and a minute of
                // retransmissions takes well under a second.
                if (stepMs) {
                    s_clock += stepMs;
                    // Read on every pass because the query is gone once it has ended; the last
                    // value seen then stays. The first send is not a retransmission, hence the 1
                    // added: five retransmissions are six transmissions.
                    if (transmissions && ztdns_queries())
                        *transmissions = ztdns_queries()->retransmissions + 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A query that is still open holds the slot and this function's local objects, so it
            // has to go before them. The loop takes the head of the list until the list is empty.
            while (ztdns_queries())
                ztdns_query_delete(ztdns_queries());
            // Sets the count to one, so that the release on the next line is the last one whatever
            // number of references the query left behind.
            slot->refs = 1;
            ztsip_net_release(slot);
        });
        // When the namespace could not be entered, the Result still has its starting values. This
        // tells that case from a resolver that gave no answer.
        EXPECT_TRUE(entered);
        return r;
    }

    // Returns a start function for resolve(). It captures the pointer and not the text, so name
    // has to outlive it, as a string literal does. The port goes into the target before the query
    // starts, since a port found there is kept.
    static std::function<int(Result*, ztsip_soc*, ztsip_addr*)> host(const char* name, uint16_t port = 0)
    {
        return [name, port](Result* r, ztsip_soc* slot, ztsip_addr* target) {
            target->port = port;
            return ztdns_query_host(
                r, slot, name, (uint32_t)std::strlen(name), target, 1, 0, ZTDNS_STATE_ADDR, collect, nullptr);
        };
    }
    // The same for an SRV query, with the target's port left at 0. Transport 1 asks for _sip._udp
    // and 2 for _sip._tcp. The domain is captured as a pointer here too.
    static std::function<int(Result*, ztsip_soc*, ztsip_addr*)> srv(const char* domain, uint32_t transport = 1)
    {
        return [domain, transport](Result* r, ztsip_soc* slot, ztsip_addr* target) {
            return ztdns_query_srv(
                r, slot, domain, (uint32_t)std::strlen(domain), target, 0, transport, 0, collect, nullptr);
        };
    }

    // Declared before the server, and so destroyed after it.
    NetNamespace ns;
    std::unique_ptr<KvChildProcess> server;
};

// With port 0 in the target the answer carries 5060, the SIP default. With 5099 set beforehand it
// carries 5099, as an address record has no port to put in its place.
TEST_F(SipDns, DnsmasqAddressRecordTakesTheDefaultPort)
{
    startDnsmasq();
    Result r = resolve(host("proxy.test"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.7");
    EXPECT_EQ(r.port, 5060);
    EXPECT_EQ(r.transport, 1u);
    Result p = resolve(host("proxy.test", 5099));
    EXPECT_EQ(p.port, 5099) << "the result address's port is kept";
}

// The two transports differ only in the port of their SRV record, 5070 against 5071, so the port
// shows which name was asked for.
TEST_F(SipDns, DnsmasqSrvWithAdditionalAddressUsesTheSrvPort)
{
    startDnsmasq();
    Result r = resolve(srv("withsrv.test"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.8");
    EXPECT_EQ(r.port, 5070);
    Result t = resolve(srv("withsrv.test", 2));
    EXPECT_EQ(t.port, 5071) << "TCP asks _sip._tcp";
}

// proxy.test has an address record but no SRV record. The resolver has to go on to an address
// query by itself, and without a port from an SRV record it ends at 5060.
TEST_F(SipDns, DnsmasqDomainWithoutSrvFallsBackToItsAddress)
{
    startDnsmasq();
    Result r = resolve(srv("proxy.test"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.7");
    EXPECT_EQ(r.port, 5060);
    // A name that does not exist at all: the address query after the SRV
    // one finds nothing either.
    Result none = resolve(srv("nothing.test"));
    EXPECT_EQ(none.error, ZTDNS_ERR_NO_ANSWER);
}

TEST_F(SipDns, SrvWithoutAdditionalAddressAsksForTheTarget)
{
    startResponder("srv-noadd");
    Result r = resolve(srv("example.test"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.9");
    EXPECT_EQ(r.port, 5090);
}

TEST_F(SipDns, SrvOfTheLowestPriorityIsUsed)
{
    startResponder("srv-priority");
    Result r = resolve(srv("example.test"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.10");
    EXPECT_EQ(r.port, 5092);
}

struct CraftedRow {
    const char* name;
    const char* mode;
    int error;
    const char* address;
};

// googletest finds this overload by the argument's type and prints the row's name in place of the
// bytes of the struct.
void PrintTo(const CraftedRow& row, std::ostream* os)
{
    *os << row.name;
}

// WithParamInterface and not TestWithParam, because SipDns already brings in the test base class
// and a second one would make it ambiguous.
class SipDnsCrafted : public SipDns, public ::testing::WithParamInterface<CraftedRow> { };

TEST_P(SipDnsCrafted, Outcome)
{
    const CraftedRow& row = GetParam();
    startResponder(row.mode);
    Result r = resolve(host("proxy.test"));
    // One query gives one callback, also when a dropped reply came before the right one.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.error, row.error);
    EXPECT_EQ(r.address, row.address);
}

// For proxy.test the header and question take 12 + 2 + 9 + 1 + 4 = 28 bytes. "loop" puts a pointer
// at offset 28 that points to 28; "badptr" points to 255 in a message of 44 bytes. "short" cuts
// the reply at 18 bytes, in the middle of the question's name.
INSTANTIATE_TEST_SUITE_P(Rows, SipDnsCrafted,
    ::testing::Values(CraftedRow { "ServerFailure", "rcode2", ZTDNS_ERR_NO_ANSWER, "" },
        CraftedRow { "NameError", "nxdomain", ZTDNS_ERR_NO_ANSWER, "" },
        CraftedRow { "PointerOutsideTheMessage", "badptr", ZTDNS_ERR_MALFORMED, "" },
        CraftedRow { "PointerLoop", "loop", ZTDNS_ERR_MALFORMED, "" },
        CraftedRow { "StaleIdIsDropped", "stale", 0, "127.0.0.9" },
        CraftedRow { "WrongSourceIsDropped", "wrongsrc", 0, "127.0.0.9" },
        CraftedRow { "WrongQuestionIsDropped", "wrongq", 0, "127.0.0.9" },
        CraftedRow { "ShortReplyIsDropped", "short", 0, "127.0.0.9" }),
    [](const ::testing::TestParamInfo<CraftedRow>& i) { return i.param.name; });

TEST_F(SipDns, AnswerToAnEarlierTransmissionIsStale)
{
    startResponder("late");
    // Without a step the second transmission would never be sent and the responder would stay
    // quiet.
    Result r = resolve(host("proxy.test"), 1000);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.address, "127.0.0.9");
}

TEST_F(SipDns, SilentServerTimesOutAfterSixTransmissions)
{
    startResponder("silent");
    // Earlier tests may have moved the clock, so the time is counted from here.
    uint32_t start = s_clock;
    int transmissions = 0;
    Result r = resolve(host("proxy.test"), 1000, &transmissions);
    EXPECT_EQ(r.error, ZTDNS_ERR_TIMEOUT);
    EXPECT_EQ(transmissions, 6);
    // 3 + 6 + 12 + 15 + 15 + 15 s, on whole-second steps.
    EXPECT_GE(s_clock - start, 66000u);
    // The room above 66 s is for the whole-second steps: a timer is seen at the pass after it
    // falls due, and the pass that ends the query still adds its own second.
    EXPECT_LE(s_clock - start, 70000u);
}

// dnsType is the DNS record type to ask for, 1 for an address and 33 for SRV. port is what the
// line is configured with, and resolvedPort what the next hop must have in the end.
struct ServiceRow {
    const char* name;
    const char* nextHop;
    uint32_t dnsType;
    uint16_t port;
    const char* address;
    uint16_t resolvedPort;
};

void PrintTo(const ServiceRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipDnsService : public SipDns, public ::testing::WithParamInterface<ServiceRow> { };

// The service's callback in these tests. It has to delete the messages it is given, except for the
// fatal marker, which is a fixed value to compare with and not a message to free.
void ignore(void*, ztsip_msg* m, void*)
{
    if (m && m != c_ztsipFatalMarker)
        ZTSIP_MsgDelete(m);
}

// The line's proxy given as a name: the service waits for the resolver and
// then starts towards the address it gave.
TEST_P(SipDnsService, ProxyNameResolvesBeforeTheStart)
{
    const ServiceRow& row = GetParam();
    startDnsmasq();
    bool entered = ns.run([&] {
        ztsip_module_init();
        ztsip_tmr_set_clock(drivenClock);
        static ztsip_serv_config config {};
        static ztsip_xport xport {};
        // A static object keeps its values from one row to the next, so it is cleared before this
        // row's values go in.
        xport = {};
        xport.protocol = 1;
        xport.socket_use = 3;
        xport.local_port = 5060;
        xport.local_host = "127.0.0.1";
        xport.local_host_len = 9;
        xport.next_hop_host = row.nextHop;
        xport.next_hop_host_len = (uint16_t)std::strlen(row.nextHop);
        xport.next_hop_port = row.port;
        xport.dns_server = "127.0.0.1";
        xport.dns_server_len = 9;
        xport.dns_type = row.dnsType;
        ztsip_serv* service = nullptr;
        ASSERT_EQ(ZTSIP_ServiceCreate(nullptr, &service, 2, &config, &xport, ignore, nullptr, nullptr, 0), 0);
        // Nothing has been polled yet, so the answer cannot be in: the service has to be waiting,
        // with no next hop to send to.
        EXPECT_EQ(service->state, ZTSIP_SERV_DNS);
        EXPECT_FALSE(service->block.flags & ZTSIP_BLOCK_NEXT_HOP_KNOWN);
        // The state is tested before each poll, so polling stops as soon as the service runs. The
        // result is not needed here, since the expectations below look at the state again. The
        // clock stands still, so the first transmission has to get the answer.
        eventually(
            [&] {
                if (service->state == ZTSIP_SERV_RUNNING)
                    return true;
                ZTSIP_StackPoll();
                return false;
            },
            std::chrono::seconds(20), std::chrono::milliseconds(5));
        EXPECT_EQ(service->state, ZTSIP_SERV_RUNNING);
        EXPECT_TRUE(service->block.flags & ZTSIP_BLOCK_NEXT_HOP_KNOWN);
        in_addr a {};
        a.s_addr = service->block.next_hop.ipv4;
        EXPECT_STREQ(inet_ntoa(a), row.address);
        EXPECT_EQ(service->block.next_hop.port, row.resolvedPort);
        // The query must be gone once it is answered, and deleting the service must give back its
        // socket slots. Both counts are for the whole process, so anything left by an earlier test
        // would show here as well.
        EXPECT_EQ(ztdns_query_count(), 0);
        EXPECT_EQ(ZTSIP_ServiceDelete(service), 0);
        EXPECT_EQ(ztsip_osa_slots_in_use(), 0);
    });
    EXPECT_TRUE(entered);
}

// A configured port of 5062 is kept with an address record. With port 0 it comes from the SRV
// record, 5070, or is the default 5060 when there is no such record.
INSTANTIATE_TEST_SUITE_P(Rows, SipDnsService,
    ::testing::Values(ServiceRow { "AddressRecord", "proxy.test", 1, 5062, "127.0.0.7", 5062 },
        ServiceRow { "SrvRecord", "withsrv.test", 33, 0, "127.0.0.8", 5070 },
        ServiceRow { "SrvFallsBackToAddress", "proxy.test", 33, 0, "127.0.0.7", 5060 }),
    [](const ::testing::TestParamInfo<ServiceRow>& i) { return i.param.name; });

struct StunRow {
    const char* name;
    const char* nextHop;
    uint16_t nextHopPort;
    const char* nextHopAddress;
};

void PrintTo(const StunRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipDnsStun : public SipDns, public ::testing::WithParamInterface<StunRow> { };

// A STUN server given by name is resolved before the discovery runs, and so
// is a proxy given by name beside it: the discovery still runs once both
// answers came.
TEST_P(SipDnsStun, StunServerNameResolvesBeforeTheDiscovery)
{
    const StunRow& row = GetParam();
    if (!std::filesystem::exists("/usr/sbin/stund"))
        GTEST_SKIP() << "stun-server is not installed (tools/deps/sip.txt)";
    startDnsmasq();
    // The server gets two addresses because the classic discovery asks for replies from another
    // address to tell the kinds of NAT apart.
    std::unique_ptr<KvChildProcess> stund
        = KvChildProcess::spawn(ns.exec({ "/usr/sbin/stund", "-h", "127.0.0.1", "-a", "127.0.0.2" }));
    ASSERT_TRUE(stund);
    ASSERT_TRUE(stunServerAnswers(ns));
    int nat = 0;
    // Hides the fixture's member of the same name within this test. That member still holds
    // dnsmasq, which TearDown stops.
    std::string server;
    uint16_t port = 0;
    std::string nextHop;
    bool entered = ns.run([&] {
        SipStack::drive(2000000);
        SipStack stack(1, row.nextHop, row.nextHopPort, "stun.test", "127.0.0.1");
        ASSERT_TRUE(stack.ok()) << stack.result();
        ztsip_serv* s = stack.service();
        EXPECT_EQ(s->state, ZTSIP_SERV_DNS);
        // Both conditions are needed, as the service state alone does not say that the discovery
        // is over. 80 passes of 100 ms give it at most 8 s of driven time.
        for (int step = 0; step < 80 && (s->state != ZTSIP_SERV_RUNNING || (s->block.flags & ZTSIP_BLOCK_STUN_RUNNING));
             ++step) {
            stack.pump(100);
            SipStack::advance(100);
        }
        // Copied out now, because the service goes away with the stack at the end of this block.
        nat = s->stun.nat_type;
        in_addr a {};
        a.s_addr = s->stun.server.ipv4;
        server = inet_ntoa(a);
        port = s->stun.server.port;
        a.s_addr = s->block.next_hop.ipv4;
        nextHop = inet_ntoa(a);
    });
    stund->kill();
    stund->wait(5000);
    EXPECT_TRUE(entered);
    EXPECT_EQ(nextHop, row.nextHopAddress);
    EXPECT_EQ(server, "127.0.0.1");
    // The name was given without a port, so the default STUN port has to be filled in. On loopback
    // nothing translates addresses, hence the open result.
    EXPECT_EQ(port, c_ztstunPort);
    EXPECT_EQ(nat, ZTSTUN_NAT_OPEN);
}

INSTANTIATE_TEST_SUITE_P(Rows, SipDnsStun,
    ::testing::Values(StunRow { "BesideALiteralProxy", "127.0.0.1", 5070, "127.0.0.1" },
        StunRow { "BesideAProxyName", "proxy.test", 5062, "127.0.0.7" }),
    [](const ::testing::TestParamInfo<StunRow>& i) { return i.param.name; });

// A request whose Request-URI names its host, on a line without a proxy:
// it waits for the resolver and then goes to the address dnsmasq gave.
TEST_F(SipDns, RequestUriHostResolvesAsTheNextHop)
{
    startDnsmasq();
    std::string received;
    bool entered = ns.run([&] {
        int peer = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(peer, 0);
        sockaddr_in at {};
        at.sin_family = AF_INET;
        at.sin_port = htons(5075);
        at.sin_addr.s_addr = inet_addr("127.0.0.7");
        ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        {
            // The inner block destroys the stack first, so the query count after it also covers
            // the clean-up.
            SipStack stack(1, "", 0, "", "127.0.0.1");
            ASSERT_TRUE(stack.ok()) << stack.result();
            ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:peer@proxy.test:5075"), 0);
            char buf[4096];
            stack.pumpUntil(
                [&] {
                    // Gives -1 as long as nothing has arrived, and the pumping goes on. A datagram
                    // comes whole in one call.
                    long n = ::recv(peer, buf, sizeof buf, 0);
                    if (n > 0)
                        received.assign(buf, (size_t)n);
                    return !received.empty();
                },
                10000);
        }
        ::close(peer);
        EXPECT_EQ(ztdns_query_count(), 0);
    });
    EXPECT_TRUE(entered);
    // A match at position 0 means the text starts with this line. The request goes to an address,
    // but its URI keeps the host name.
    EXPECT_EQ(received.rfind("OPTIONS sip:peer@proxy.test:5075 SIP/2.0", 0), 0u) << received;
}

TEST(SipDnsName, ExpansionBounds)
{
    uint8_t label[c_ztdnsMaxName];
    uint32_t length = 0, end = 0;
    const uint8_t plain[] = { 3, 'w', 'w', 'w', 0 };
    ASSERT_TRUE(ztdns_expand_name(plain, sizeof plain, 0, label, &length, &end));
    // The length counts the encoded form: one length byte, three letters and the closing zero. end
    // is the offset just after the name, here also 5.
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(end, 5u);
    // The label claims three bytes and only two follow.
    const uint8_t cut[] = { 3, 'w', 'w' };
    EXPECT_FALSE(ztdns_expand_name(cut, sizeof cut, 0, label, &length, &end));
    // A pointer at offset 0 to offset 0, which never reaches an end.
    const uint8_t self[] = { 0xC0, 0 };
    EXPECT_FALSE(ztdns_expand_name(self, sizeof self, 0, label, &length, &end));
    // Backward pointers that grow the name past the buffer.
    std::vector<uint8_t> grow = { 63 };
    // A label of 64 bytes with its length byte, then a pointer at offset 64 back to 0. Each round
    // adds 64 bytes, and since the pointer does go backwards, a rule against forward pointers
    // alone would not stop it.
    grow.insert(grow.end(), 63, 'a');
    grow.push_back(0xC0);
    grow.push_back(0);
    EXPECT_FALSE(ztdns_expand_name(grow.data(), (uint32_t)grow.size(), 0, label, &length, &end));
    // An empty label between two dots is refused, while one dot at the end is allowed. "a.b."
    // becomes 1, a, 1, b, 0, which is 5 bytes.
    EXPECT_FALSE(ztdns_encode_name("a..b", 4, label, &length));
    EXPECT_TRUE(ztdns_encode_name("a.b.", 4, label, &length));
    EXPECT_EQ(length, 5u);
}

} // namespace

namespace {

// A line deleted while it still waits for the resolver and the STUN server
// leaves neither a query nor a timer behind to fire on freed memory.
TEST(SipDnsLifetime, DeletedServiceLeavesNoQueryOrTimer)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    bool entered = ns.run([&] {
        ztsip_module_init();
        // Counted after the initialisation, so timers that belong to the module itself are part of
        // the base value.
        int timers = ztsip_tmr_count();
        {
            SipStack stack(1, "proxy.test", 0, "127.0.0.1", "127.0.0.1");
            ASSERT_TRUE(stack.ok()) << stack.result();
            // The STUN server is given as an address, so the proxy's name is the only query.
            EXPECT_EQ(ztdns_query_count(), 1);
            EXPECT_GT(ztsip_tmr_count(), timers);
        }
        EXPECT_EQ(ztdns_query_count(), 0);
        EXPECT_EQ(ztsip_tmr_count(), timers);
        {
            // With both addresses literal the discovery starts at once. The stack is then
            // destroyed while it runs, with no server there to answer.
            SipStack stack(1, "127.0.0.1", 5070, "127.0.0.1");
            ASSERT_TRUE(stack.ok()) << stack.result();
            EXPECT_TRUE(stack.service()->block.flags & ZTSIP_BLOCK_STUN_RUNNING);
        }
        EXPECT_EQ(ztsip_tmr_count(), timers);
        EXPECT_EQ(ztsip_osa_slots_in_use(), 0);
    });
    EXPECT_TRUE(entered);
}

} // namespace

namespace {

// A Request-URI host that no query can ask for (a label longer than 63
// bytes): the call ends at once with local status 42, instead of waiting in
// the queue for a next hop that never comes until timer B.
TEST(SipDnsLifetime, HostNoQueryCanAskForEndsTheCallAtOnce)
{
    NetNamespace ns;
    NETNS_OR_SKIP(ns);
    ASSERT_TRUE(ns.ip({ "link", "set", "lo", "up" }));
    bool entered = ns.run([&] {
        SipStack stack(1, "", 0, "", "127.0.0.1");
        ASSERT_TRUE(stack.ok()) << stack.result();
        ztsip_dialog* d = nullptr;
        // 64 letters are one more than a DNS label can hold. The request itself returns the error,
        // so nothing has to be pumped before the checks.
        EXPECT_EQ(stack.sendRequest(ZTSIP_METHOD_INVITE, "sip:peer@" + std::string(64, 'a') + ".test", &d),
            ZTSIP_ERR_NEXT_HOP_FAILED);
        // The application hears of the failure exactly once. The checks after it show that no
        // dialog, query or queued message is left.
        EXPECT_EQ(stack.count(ZTSIP_METHOD_LOCAL_STATUS, ZTSIP_LOCAL_STATUS_NO_NEXT_HOP), 1);
        EXPECT_EQ(stack.service()->dialog_count, 0);
        EXPECT_EQ(ztdns_query_count(), 0);
        EXPECT_EQ(ztsip_net_queue_length(), 0);
    });
    EXPECT_TRUE(entered);
}

} // namespace
