#include "sip/ztstun.h"

#include "sip/ztsip_register.h"
#include "sip/ztstun_binding.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_osa.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transport.h"
#include "sip/ztsip_uri.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_STUN

namespace {

constexpr uint16_t c_bindingRequest = 0x0001;
constexpr uint16_t c_bindingResponse = 0x0101;
constexpr uint16_t c_mappedAddress = 0x0001;
constexpr uint16_t c_changeRequest = 0x0003;
constexpr uint16_t c_changedAddress = 0x0005;
constexpr uint32_t c_firstTimeoutMs = 100;
const uint32_t c_retransTimes[] = { 300, 700, 1500, 3100, 4700, 6300, 7900 };

uint16_t get16(const uint8_t* p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

void timerCallback(void* context, uint32_t tag, uint32_t duration);

// A mapping's request leaves by its own socket, the discovery's by the
// service's SIP socket.
void transmit(ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    const ztsip_soc* slot = b.state == ZTSTUN_STATE_MAPPING ? b.binding_block.dgram : s->udp_slot;
    int err = 0;
    if (b.target.family != 1 || !slot || slot->fd < 0
        || ztsip_osa_sendto(slot->fd, b.request, b.request_length, &b.target, &err) != (long)b.request_length)
        ZTSIP_TRACE1(err); // the time-out still decides as if it was lost
}

// A Binding Request of test I, II or III with a fresh transaction id; its length.
uint32_t buildRequest(uint8_t (&request)[28], int test)
{
    std::memset(request, 0, sizeof request);
    request[1] = (uint8_t)c_bindingRequest;
    if (::getrandom(request + 4, 16, 0) != 16)
        for (int i = 4; i < 20; ++i)
            request[i] = (uint8_t)std::rand();
    if (test == 1)
        return 20;
    request[3] = 8;
    request[21] = (uint8_t)c_changeRequest;
    request[23] = 4;
    request[27] = test == 2 ? 6 : 2;
    return 28;
}

// The discovery or a mapping is over: the mapping's socket closes; with STUN
// still on the next waiting mapping runs, else the held sends leave.
void settle(ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    if (b.timer) {
        ztsip_tmr_cancel(b.timer);
        b.timer = nullptr;
    }
    s->stun_pending = 0;
    ztstun_binding_close(s);
    b.state = ZTSTUN_STATE_DONE;
    if (!s->stun_enabled)
        b.waiting_count = 0;
    else if (ztstun_binding_next(s))
        return;
    s->block.flags &= ~ZTSIP_BLOCK_STUN_RUNNING;
    ztsip_snd_msg();
}

void finish(ztsip_serv* s)
{
    settle(s);
    if (s->config && s->config->register_flag && !s->reg_dialog)
        ztsip_ua_register(s);
}

// STUN is of no use: the application hears it, with the dialog whose
// mapping found it out.
void natDone(ztsip_serv* s)
{
    ztsip_dialog* d = s->stun.state == ZTSTUN_STATE_MAPPING ? s->stun.binding.dialog : nullptr;
    s->stun_enabled = 0;
    finish(s);
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    m->type = ZTSIP_METHOD_LOCAL_STATUS;
    m->status_code = c_ztsipLocalStatusStun;
    ztsip_serv_notify(s, m, d && ztsip_dlg_alive(s, d) ? d : nullptr);
}

void conclude(ztsip_serv* s, int type)
{
    s->stun.nat_type = type;
    switch (type) {
    case ZTSTUN_NAT_SYMMETRIC:
    case ZTSTUN_NAT_BLOCKED:
        natDone(s);
        return;
    case ZTSTUN_NAT_OPEN:
    case ZTSTUN_NAT_FIREWALL:
        s->stun_enabled = 0;
        break;
    default:
        break;
    }
    finish(s);
}

void timerCallback(void* context, uint32_t tag, uint32_t)
{
    if (tag != c_ztstunTimerTag)
        return;
    auto* s = static_cast<ztsip_serv*>(context);
    ztstun_block& b = s->stun;
    b.timer = nullptr;
    if (b.retransmissions <= 1) {
        b.timer = ztsip_tmr_start(s, c_ztstunTimerTag, c_retransTimes[b.retransmissions], timerCallback);
        ++b.retransmissions;
        transmit(s);
        return;
    }
    s->stun_pending = 0;
    switch (b.state) {
    case ZTSTUN_STATE_TEST2_OPEN:
    case ZTSTUN_STATE_TEST1_ALT:
        conclude(s, ZTSTUN_NAT_FIREWALL);
        return;
    case ZTSTUN_STATE_TEST2_NAT:
        b.state = ZTSTUN_STATE_TEST1_ALT;
        b.target = b.alternative;
        ztstun_send_request(1, s);
        return;
    case ZTSTUN_STATE_TEST3:
        conclude(s, ZTSTUN_NAT_PORT_RESTRICTED);
        return;
    default:
        conclude(s, ZTSTUN_NAT_BLOCKED);
        return;
    }
}

bool sameAddr(const ztsip_addr& a, const ztsip_addr& b)
{
    return a.ipv4 == b.ipv4 && a.port == b.port;
}

// The server's own address or its alternative one, in any pairing of host
// and port that tests II and III make it answer from.
bool fromServer(const ztstun_block& b, const ztsip_addr& from)
{
    bool host = from.ipv4 == b.server.ipv4 || (b.alternative.ipv4 && from.ipv4 == b.alternative.ipv4);
    bool port = from.port == b.server.port || (b.alternative.port && from.port == b.alternative.port);
    return host && port;
}

std::string dotted(const ztsip_addr& a)
{
    in_addr in {};
    in.s_addr = a.ipv4;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

// The description's addresses point at the mapped address, appended to its
// text (the message's own copy from then on).
int rewriteSdp(ztsip_msg* m, const ztsip_dialog* d, const std::string& host)
{
    if (!m->sdp || !m->sdp_text)
        return 0;
    uint32_t old = m->sdp_length;
    if (old + host.size() > 0xFFFF)
        return ZTSTUN_ERR_NO_DIALOG;
    auto* text = static_cast<char*>(std::malloc(old + host.size() + 1));
    if (!text)
        return 6;
    std::memcpy(text, m->sdp_text, old);
    std::memcpy(text + old, host.c_str(), host.size() + 1);
    if (m->sdp_owned)
        std::free(m->sdp_text);
    m->sdp_text = text;
    m->sdp_length = old + (uint32_t)host.size();
    m->sdp_owned = 1;
    const ztsdp_ref ref { (uint8_t)host.size(), (uint16_t)old };
    if (m->sdp->conn_addr.length)
        m->sdp->conn_addr = ref;
    if (m->sdp->origin_addr.length)
        m->sdp->origin_addr = ref;
    for (int i = 0; i < m->sdp->media_count && i < c_ztsdpMaxMedia; ++i) {
        ztsdp_media* medium = m->sdp->media[i];
        if (!medium)
            continue;
        if (medium->conn_addr.length)
            medium->conn_addr = ref;
        // The peer sends its media to the public port of the panel's RTP
        // port, as the STUN server saw it.
        if (medium->port && d && d->media_public[i])
            medium->port = d->media_public[i];
    }
    return 0;
}

} // namespace

int ztstun_get_address(const uint8_t* m, uint32_t n, uint16_t type, ztsip_addr* address)
{
    if (n < 24)
        return ZTSTUN_ERR_NO_ATTRIBUTE;
    uint32_t end = 20u + get16(m + 2);
    if (end > n)
        end = n;
    for (uint32_t p = 20; p + 4 <= end;) {
        uint16_t t = get16(m + p);
        uint16_t len = get16(m + p + 2);
        if (p + 4 + len > end)
            break;
        if (t == type && len >= 8 && m[p + 5] == 1) {
            address->family = 1;
            address->port = get16(m + p + 6);
            std::memcpy(&address->ipv4, m + p + 8, 4);
            return 0;
        }
        p += 4u + len;
    }
    return ZTSTUN_ERR_NO_ATTRIBUTE;
}

int ztstun_start(ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    s->block.flags |= ZTSIP_BLOCK_STUN_RUNNING;
    b.state = ZTSTUN_STATE_TEST1;
    b.alternative = {};
    b.target = b.server;
    b.nat_type = 0;
    ztstun_send_request(1, s);
    return 0;
}

void ztstun_receive(ztsip_serv* s, const uint8_t* m, uint32_t n, const ztsip_addr* from)
{
    ztstun_block& b = s->stun;
    if (n < 20 || get16(m) != c_bindingResponse) {
        ZTSIP_TRACE();
        return;
    }
    if (!s->stun_pending || std::memcmp(m + 4, b.request + 4, 16) != 0 || !fromServer(b, *from)) {
        ZTSIP_TRACE();
        return;
    }
    ztsip_addr mapped {}, changed {};
    bool hasMapped = ztstun_get_address(m, n, c_mappedAddress, &mapped) == 0;
    // An answer without what its state needs is as good as none: the
    // request's time-out decides, so the discovery still ends with a type.
    if ((b.state == ZTSTUN_STATE_TEST1 || b.state == ZTSTUN_STATE_TEST1_ALT || b.state == ZTSTUN_STATE_MAPPING)
        && !hasMapped) {
        ZTSIP_TRACE();
        return;
    }
    bool behindNat = b.state == ZTSTUN_STATE_TEST1 && !sameAddr(mapped, s->block.local);
    if (behindNat && ztstun_get_address(m, n, c_changedAddress, &changed) != 0) {
        ZTSIP_TRACE();
        return;
    }
    if (b.timer) {
        ztsip_tmr_cancel(b.timer);
        b.timer = nullptr;
    }
    s->stun_pending = 0;
    switch (b.state) {
    case ZTSTUN_STATE_TEST1:
        b.mapped = mapped;
        if (behindNat) {
            b.alternative = changed;
            b.state = ZTSTUN_STATE_TEST2_NAT;
        } else {
            ztstun_get_address(m, n, c_changedAddress, &b.alternative);
            b.state = ZTSTUN_STATE_TEST2_OPEN;
        }
        ztstun_send_request(2, s);
        return;
    case ZTSTUN_STATE_TEST2_OPEN:
        conclude(s, ZTSTUN_NAT_OPEN);
        return;
    case ZTSTUN_STATE_TEST2_NAT:
        conclude(s, ZTSTUN_NAT_FULL_CONE);
        return;
    case ZTSTUN_STATE_TEST1_ALT:
        if (sameAddr(mapped, b.mapped)) {
            b.state = ZTSTUN_STATE_TEST3;
            b.target = b.server;
            ztstun_send_request(3, s);
        } else {
            conclude(s, ZTSTUN_NAT_SYMMETRIC);
        }
        return;
    case ZTSTUN_STATE_TEST3:
        conclude(s, ZTSTUN_NAT_RESTRICTED);
        return;
    case ZTSTUN_STATE_MAPPING:
        ztstun_binding_answered(s, mapped.port);
        settle(s);
        return;
    default:
        ZTSIP_TRACE1(b.state);
        return;
    }
}

void ztstun_send_request(int test, ztsip_serv* s)
{
    ztstun_block& b = s->stun;
    if (test < 1 || test > 3) {
        ZTSIP_TRACE1(test);
        return;
    }
    b.request_length = buildRequest(b.request, test);
    b.retransmissions = 0;
    if (b.timer)
        ztsip_tmr_cancel(b.timer);
    b.timer = ztsip_tmr_start(s, c_ztstunTimerTag, c_firstTimeoutMs, timerCallback);
    s->stun_pending = 1;
    transmit(s);
}

void ztstun_stop(ztsip_serv* s)
{
    if (s->stun.timer) {
        ztsip_tmr_cancel(s->stun.timer);
        s->stun.timer = nullptr;
    }
    s->stun_pending = 0;
    ztstun_binding_close(s);
    s->stun.waiting_count = 0;
}

int ztstun_rewrite_msg(ztsip_xport_block* block, ztsip_msg* m)
{
    ztsip_serv* s = block ? block->service : nullptr;
    if (!s || !s->stun_enabled || s->stun.state != ZTSTUN_STATE_DONE || !s->stun.mapped.ipv4)
        return 0;
    const std::string host = dotted(s->stun.mapped);
    const uint16_t port = s->stun.mapped.port;

    ztsip_field_text contact = ztsip_msg_get(m, 5, 1);
    if (contact.length) {
        ztsip_uri uri {};
        uri.text = contact.text;
        uri.text_len = (uint16_t)contact.length;
        if (ztsip_uri_parse(&uri) != 0)
            return 23;
        if (uri.scheme && uri.scheme_len >= 3 && std::strncmp(uri.scheme, "sip", 3) == 0) {
            uri.port = port;
            if (ztsip_net_host_type(uri.host, uri.host_len) == 1) {
                uri.host = host.c_str();
                uri.host_len = (uint16_t)host.size();
            }
            char text[c_ztsipUriMax + 1];
            uint16_t length = 0;
            if (ztsip_uri_format(&uri, text, &length) == 0) {
                int r = ztsip_msg_set(m, 5, 1, 0, text);
                if (r != 0)
                    return r;
            }
        }
    }
    // From and To name the panel by its local address only when it is the
    // socket's own; then the mapped host stands in for it.
    const std::string local = dotted(s->block.local);
    for (uint32_t field : { 9u, 16u }) {
        ztsip_field_text value = ztsip_msg_get(m, field, 1);
        if (!value.length)
            continue;
        ztsip_uri uri {};
        uri.text = value.text;
        uri.text_len = (uint16_t)value.length;
        if (ztsip_uri_parse(&uri) != 0 || !uri.scheme || uri.scheme_len < 3 || std::strncmp(uri.scheme, "sip", 3)
            || s->block.local.family != 1 || std::string(uri.host ? uri.host : "", uri.host_len) != local)
            continue;
        uri.host = host.c_str();
        uri.host_len = (uint16_t)host.size();
        char text[c_ztsipUriMax + 1];
        uint16_t length = 0;
        if (ztsip_uri_format(&uri, text, &length) == 0) {
            int r = ztsip_msg_set(m, field, 1, 0, text);
            if (r != 0)
                return r;
        }
    }
    if (m->type != ZTSIP_METHOD_RESPONSE) {
        ztsip_field_text via = ztsip_msg_get(m, 18, 1);
        if (via.length && ztsip_net_host_type(via.text, via.length) == 1) {
            int r = ztsip_msg_set(m, 18, 1, 0, host.c_str());
            if (r != 0)
                return r;
            ztsip_field_text viaPort = ztsip_msg_get(m, 20, 1);
            uint16_t current = viaPort.length ? (uint16_t)std::atoi(viaPort.text) : 5060;
            if (current != port) {
                r = ztsip_msg_set(m, 20, 1, 0, std::to_string(port).c_str());
                if (r != 0)
                    return r;
            }
        }
    }
    return rewriteSdp(m, block->owner, host);
}
