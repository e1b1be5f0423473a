// Service creation and deletion: the refused configurations and what each
// reports, and that a deleted service leaves no socket behind.
#include "SipStackFixture.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_transaction.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint16_t> s_statuses;
int s_calls = 0;
void record(void*, ztsip_msg* m, void*)
{
    ++s_calls;
    if (m && m != c_ztsipFatalMarker) {
        if (m->type == ZTSIP_METHOD_LOCAL_STATUS)
            s_statuses.push_back(m->status_code);
        ZTSIP_MsgDelete(m);
    }
}

struct CreateRow {
    const char* name;
    int mode;
    const char* localHost;
    const char* nextHop;
    const char* dnsServer;
    int result;
    std::vector<uint16_t> statuses;
    bool listed;
};

void PrintTo(const CreateRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipServiceCreate : public ::testing::TestWithParam<CreateRow> { };

TEST_P(SipServiceCreate, ResultAndReports)
{
    const CreateRow& row = GetParam();
    ztsip_module_init();
    s_statuses.clear();
    s_calls = 0;
    static ztsip_serv_config config {};
    static ztsip_xport xport {};
    xport = {};
    xport.protocol = 1;
    xport.socket_use = 3;
    xport.local_port = freeSipPort();
    xport.local_host = row.localHost;
    xport.local_host_len = (uint16_t)std::strlen(row.localHost);
    xport.next_hop_host = row.nextHop;
    xport.next_hop_host_len = (uint16_t)std::strlen(row.nextHop);
    xport.next_hop_port = 5060;
    xport.dns_server = row.dnsServer;
    xport.dns_server_len = (uint16_t)std::strlen(row.dnsServer);
    ztsip_serv* service = nullptr;
    EXPECT_EQ(
        ZTSIP_ServiceCreate(nullptr, &service, row.mode, &config, &xport, record, nullptr, nullptr, 0), row.result);
    EXPECT_EQ(s_statuses, row.statuses);
    EXPECT_EQ(ztsip_serv_first() != nullptr, row.listed);
    if (row.mode != 2) {
        EXPECT_EQ(s_calls, 0);
    }
    if (service && row.listed) {
        EXPECT_EQ(ZTSIP_ServiceDelete(service), 0);
        EXPECT_EQ(ZTSIP_ServiceDelete(service), ZTSIP_ERR_NO_SERVICE);
    }
    EXPECT_EQ(ztsip_serv_first(), nullptr);
    EXPECT_EQ(ztsip_osa_slots_in_use(), 0) << "every socket of the service is closed";
}

INSTANTIATE_TEST_SUITE_P(Rows, SipServiceCreate,
    ::testing::Values(CreateRow { "LiteralsStartAtOnce", 2, "127.0.0.1", "127.0.0.1", "", 0, {}, true },
        CreateRow { "NoNextHopStillListens", 2, "127.0.0.1", "", "", 0, {}, true },
        // Another mode is refused and not kept: nobody could delete it.
        CreateRow { "ModeOneIsRefused", 1, "127.0.0.1", "", "", ZTSIP_ERR_NO_SERVICE, {}, false },
        CreateRow { "DnsServerNotDotted", 2, "127.0.0.1", "", "dns.example", ZTSIP_ERR_DNS_SERVER, { 40 }, true },
        // A name needs the resolver, and without a DNS server there is none.
        CreateRow { "NextHopNameUnresolvable", 2, "127.0.0.1", "proxy.example", "", ZTSIP_ERR_NEXT_HOP, {}, true },
        CreateRow { "LocalNameUnresolvable", 2, "panel.example", "", "", ZTSIP_ERR_LOCAL_HOST, {}, true }),
    [](const ::testing::TestParamInfo<CreateRow>& i) { return i.param.name; });

TEST(SipService, SecondServiceOnTheSamePortFailsItsListener)
{
    SipStack first;
    ASSERT_TRUE(first.ok());
    s_statuses.clear();
    static ztsip_serv_config config {};
    static ztsip_xport xport {};
    xport.protocol = 1;
    xport.socket_use = 3;
    xport.local_port = first.port();
    xport.local_host = "127.0.0.1";
    xport.local_host_len = 9;
    ztsip_serv* second = nullptr;
    EXPECT_EQ(ZTSIP_ServiceCreate(nullptr, &second, 2, &config, &xport, record, nullptr, nullptr, 0), ZTSIP_ERR_LISTEN);
    EXPECT_EQ(s_statuses, std::vector<uint16_t>({ 40 }));
    EXPECT_EQ(ZTSIP_ServiceDelete(second), 0);
}

TEST(SipService, DeletingTheServiceEndsItsDialogsAndTransactions)
{
    int before = tact_debug, dialogsBefore = dialog_debug;
    {
        SipStack stack;
        ASSERT_TRUE(stack.ok());
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(stack.sendRequest(ZTSIP_METHOD_OPTIONS, "sip:nobody@127.0.0.1:9"), 0);
        EXPECT_EQ(stack.service()->dialog_count, 3);
        EXPECT_EQ(tact_debug, before + 3);
    }
    EXPECT_EQ(tact_debug, before);
    EXPECT_EQ(dialog_debug, dialogsBefore);
    EXPECT_EQ(ztsip_osa_slots_in_use(), 0);
}

} // namespace

namespace {

struct MediaRow {
    const char* name;
    int media;
    std::vector<uint16_t> ports;
    uint16_t next;
};

void PrintTo(const MediaRow& row, std::ostream* os)
{
    *os << row.name;
}

class SipServiceMedia : public ::testing::TestWithParam<MediaRow> { };

// The line's media take RTP ports 50000, 50002 and back to 50000.
TEST_P(SipServiceMedia, NumbersTheLinesMedia)
{
    const MediaRow& row = GetParam();
    std::string text = "v=0\r\no=panel 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n";
    for (int i = 0; i < row.media; ++i)
        text += "m=audio 4000 RTP/AVP 0\r\n";
    ztsdp_parms* sdp = ztsdp_new();
    ASSERT_EQ(ztsdp_parse(text.c_str(), (uint32_t)text.size(), sdp), 0);
    ASSERT_EQ(sdp->media_count, row.media);
    ztsip_module_init();
    static ztsip_serv_config config {};
    static ztsip_xport xport {};
    xport = {};
    xport.protocol = 1;
    xport.socket_use = 3;
    xport.local_port = freeSipPort();
    xport.local_host = "127.0.0.1";
    xport.local_host_len = 9;
    ztsip_serv* service = nullptr;
    ASSERT_EQ(
        ZTSIP_ServiceCreate(nullptr, &service, 2, &config, &xport, record, sdp, text.data(), (uint32_t)text.size()), 0);
    std::vector<uint16_t> ports;
    for (int i = 0; i < sdp->media_count; ++i)
        ports.push_back(sdp->media[i]->port);
    EXPECT_EQ(ports, row.ports);
    EXPECT_EQ(service->next_rtp_port, row.next);
    EXPECT_EQ(ZTSIP_ServiceDelete(service), 0);
    ztsdp_delete(sdp, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, SipServiceMedia,
    ::testing::Values(MediaRow { "NoMedia", 0, {}, 49998 }, MediaRow { "OneMedium", 1, { 50000 }, 50000 },
        MediaRow { "ThreeMedia", 3, { 50000, 50002, 50000 }, 50000 }),
    [](const ::testing::TestParamInfo<MediaRow>& i) { return i.param.name; });

} // namespace

namespace {

// A transport that needs no start (socket use 1) still registers the line:
// the first REGISTER leaves over its TCP connection to the registrar.
TEST(SipService, TransportWithoutStartStillRegisters)
{
    ztsip_module_init();
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t len = sizeof at;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const uint16_t registrarPort = ntohs(at.sin_port);
    static std::string registrar;
    registrar = "127.0.0.1:" + std::to_string(registrarPort);
    static ztsip_serv_config config {};
    config = {};
    config.t1_ms = 500;
    config.scheme = "sip:";
    config.len.scheme = 4;
    config.registrar = registrar.c_str();
    config.len.registrar = (uint16_t)registrar.size();
    config.public_uri = "sip:panel@127.0.0.1";
    config.len.public_uri = 19;
    config.register_flag = 1;
    config.register_expires = 3600;
    config.max_forwards = 70;
    static ztsip_xport xport {};
    xport = {};
    xport.protocol = 2;
    xport.socket_use = 1;
    xport.local_port = freeSipPort();
    xport.local_host = "127.0.0.1";
    xport.local_host_len = 9;
    xport.next_hop_host = "127.0.0.1";
    xport.next_hop_host_len = 9;
    xport.next_hop_port = registrarPort;
    ztsip_serv* service = nullptr;
    ASSERT_EQ(ZTSIP_ServiceCreate(nullptr, &service, 2, &config, &xport, record, nullptr, nullptr, 0), 0);
    std::string got;
    int peer = -1;
    for (int i = 0; i < 2000 && got.find("\r\n\r\n") == std::string::npos; ++i) {
        ZTSIP_StackPoll();
        pollfd p { peer >= 0 ? peer : listener, POLLIN, 0 };
        if (::poll(&p, 1, 1) <= 0)
            continue;
        if (peer < 0) {
            peer = ::accept(listener, nullptr, nullptr);
            continue;
        }
        char buf[2000];
        ssize_t n = ::recv(peer, buf, sizeof buf, 0);
        if (n > 0)
            got.append(buf, (size_t)n);
    }
    EXPECT_EQ(got.rfind("REGISTER sip:" + registrar + " SIP/2.0\r\n", 0), 0u) << got;
    EXPECT_EQ(ZTSIP_ServiceDelete(service), 0);
    if (peer >= 0)
        ::close(peer);
    ::close(listener);
}

} // namespace
