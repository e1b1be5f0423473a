/*
 * Carries SIP messages between the transaction layer and the sockets. Going out, ztsip_net_send
 * picks the destination and a socket slot, writes the message as text and puts it in one
 * process-wide queue; ztsip_snd_msg then walks that queue and sends each entry whose slot is
 * ready, leaving the others for a later walk. Coming in, ztsip_net_soc_callback leads through
 * receive and parseAndDeliver to ztsip_tact_receive, and it also restarts the queue when a
 * connection opens or has room again. Slots are shared between dialogs by reference count. Sending
 * holds the stack lock and takes it again in ztsip_snd_msg, so the lock has to be recursive.
 */
#include "sip/ztsip_transport.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_msg_build.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/socket.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_TRANSPORT

namespace {

// An entry holds either finished text or, while STUN is running, a copy of the message still to be
// written. The count takes in both, and also a stream entry that is partly sent.
struct Queue {
    ztsip_queue_entry* head = nullptr;
    ztsip_queue_entry* tail = nullptr;
    int count = 0;
    ztsip_send_observer observer = nullptr;
};

Queue s_queue;

// Entries go to the tail and are walked from the head, so two messages for the same connection
// leave in the order in which they were queued.
void append(ztsip_queue_entry* e)
{
    e->prev = s_queue.tail;
    e->next = nullptr;
    if (s_queue.tail)
        s_queue.tail->next = e;
    else
        s_queue.head = e;
    s_queue.tail = e;
    ++s_queue.count;
}

void unlinkEntry(ztsip_queue_entry* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        s_queue.head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        s_queue.tail = e->prev;
    --s_queue.count;
}

void freeEntry(ztsip_queue_entry* e)
{
    unlinkEntry(e);
    ztsip_buf_free(e->text);
    if (e->message)
        ZTSIP_MsgDelete(e->message);
    // An entry normally borrows its block from a dialog or service and owns no slot. Only after
    // ztsip_net_detach_block does it point to its own copy, whose two slot references are given
    // back here.
    if (e->block == &e->own) {
        ztsip_net_release(e->own.dgram);
        ztsip_net_release(e->own.stream);
    }
    ztsip_free(e);
}

// Ends the transport's use of a message. One that is not marked free_after_send stays with its
// owner, such as the transaction that keeps it for repeats.
void dropMessage(ztsip_msg* m)
{
    if (m && m->free_after_send)
        ZTSIP_MsgDelete(m);
}

// A parameter of the top Via: its index (0 when absent) and value.
struct ViaParam {
    uint32_t index = 0;
    char value[301] {};
    uint32_t length = 0;
};

ViaParam viaParam(ztsip_msg* m, const char* name)
{
    ViaParam p;
    if (m->counts[ZN_VIA] == 0)
        return p;
    // A failed search and an empty value both end as index 0, so callers need only test the index
    // before they use the value.
    if (ztsip_msg_find_param(m, 19, 1, name, &p.index, p.value, &p.length) != ZTSIP_OK || p.length == 0)
        p.index = 0;
    return p;
}

// Compares without regard to case and over the whole length, so "tcp" is TCP but "TCPX" matches
// nothing. Zero means unknown and makes responseDestination refuse the response.
uint32_t viaKind(const char* t, uint32_t n)
{
    static const struct {
        const char* name;
        uint32_t kind;
    } c_kinds[] = { { "UDP", ZTSIP_KIND_UDP }, { "TCP", ZTSIP_KIND_TCP }, { "SCTP", ZTSIP_KIND_SCTP },
        { "TLS", ZTSIP_KIND_TLS } };
    for (const auto& k : c_kinds)
        if (n == std::strlen(k.name) && strncasecmp(t, k.name, n) == 0)
            return k.kind;
    return 0;
}

// Each answer must be exactly three letters long, because patchVia overwrites three bytes in place
// without moving the rest of the text.
const char* kindText(uint32_t kind)
{
    switch (kind) {
    case ZTSIP_KIND_TCP:
        return "TCP";
    case ZTSIP_KIND_TLS:
        return "TLS";
    default:
        return "UDP";
    }
}

bool addrKnown(const ztsip_xport_block* b, uint32_t bit)
{
    return (b->flags & bit) != 0;
}

// A response leaves by its top Via (RFC 3261 18.2.2, RFC 3581).
int responseDestination(ztsip_xport_block* b, ztsip_msg* m)
{
    ztsip_field_text transport = ztsip_msg_get(m, 21, 1);
    uint32_t kind = viaKind(transport.text, transport.length);
    if (!kind) {
        ZTSIP_TRACE1(transport.length);
        return ZTSIP_ERR_VIA_HOST;
    }
    b->kind = kind;
    ViaParam maddr = viaParam(m, "maddr=");
    ViaParam received = viaParam(m, "received=");
    char host[301];
    // The order matters: maddr wins over received, and received wins over the host that the sender
    // wrote itself.
    if (maddr.index)
        std::memcpy(host, maddr.value, maddr.length + 1);
    else if (received.index)
        std::memcpy(host, received.value, received.length + 1);
    else {
        ztsip_field_text h = ztsip_msg_get(m, 18, 1);
        std::memcpy(host, h.text, h.length + 1);
    }
    ztsip_addr to {};
    // Only a dotted IPv4 host gets through. A name is refused, not looked up, since the caller
    // holds the stack lock and needs the next hop at once.
    if (ztsip_net_host_type(host, (uint32_t)std::strlen(host)) != 1 || ztsip_osa_str_to_addr(host, &to) != 0) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_VIA_HOST;
    }
    b->next_hop.family = 1;
    b->next_hop.ipv4 = to.ipv4;
    b->flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    ViaParam rport = viaParam(m, "rport=");
    ztsip_field_text port = ztsip_msg_get(m, 20, 1);
    // rport counts only together with received and without maddr. With a Via port of 5080,
    // received and rport=40000 the answer goes to port 40000; add maddr and it goes to 5080. If
    // the Via has no port either, one already in the block stays, and only then does the default
    // of the kind apply.
    if (!maddr.index && received.index && rport.index && rport.length && std::isdigit((unsigned char)rport.value[0]))
        b->next_hop.port = (uint16_t)std::strtoul(rport.value, nullptr, 10);
    else if (port.length)
        b->next_hop.port = (uint16_t)std::strtoul(port.text, nullptr, 10);
    else if (!b->next_hop.port)
        b->next_hop.port = kind == ZTSIP_KIND_TLS ? 5061 : 5060;
    return ZTSIP_OK;
}

// UDP: a datagram slot bound to the block's local port, shared by the
// dialogs that talk to the same address.
int takeDatagramSlot(ztsip_xport_block* b)
{
    // The block's local port may have changed since the slot was taken. The old socket is bound to
    // the former port, so its reference is given back and a matching slot is looked for.
    if (b->dgram && b->dgram->local.port != b->local.port) {
        ztsip_net_release(b->dgram);
        b->dgram = nullptr;
    }
    if (b->dgram)
        return ZTSIP_OK;
    ztsip_soc* slots = ztsip_osa_slots();
    for (int i = 0; i < c_ztsipSlotCount; ++i) {
        ztsip_soc* s = &slots[i];
        // The remote port is not compared, as sendDatagram gives the full destination with each
        // datagram; one socket can therefore serve several ports of the same host.
        if (s->callback && s->kind == ZTSIP_SOC_DGRAM && s->remote.family == 1 && s->remote.ipv4 == b->next_hop.ipv4
            && s->local.port == b->local.port) {
            b->dgram = s;
            ++s->refs;
            s->remote.port = b->next_hop.port;
            return ZTSIP_OK;
        }
    }
    ztsip_soc* s = ztsip_osa_slot_new(b->service, ztsip_net_soc_callback, ZTSIP_SOC_DGRAM);
    if (!s)
        return ZTSIP_ERR_OPEN;
    // The block's reference is counted before the open, so the failure path can give the slot back
    // through ztsip_net_release like any other user.
    s->refs = 1;
    if (ztsip_net_open(s, &b->local, &b->next_hop) != 0) {
        ZTSIP_TRACE();
        ztsip_net_release(s);
        return ZTSIP_ERR_OPEN;
    }
    b->dgram = s;
    return ZTSIP_OK;
}

// TCP: the connection to the next hop, taken or opened.
int takeStreamSlot(ztsip_xport_block* b)
{
    if (b->stream)
        return ZTSIP_OK;
    ztsip_soc* slots = ztsip_osa_slots();
    for (int i = 0; i < c_ztsipSlotCount; ++i) {
        ztsip_soc* s = &slots[i];
        // The flag is set on connections opened below and on those accepted by
        // ztsip_tcp_soc_callback, so a message can go back over a connection the peer opened. The
        // port is left out of the match because a peer usually connects from a port other than the
        // one it listens on.
        if (s->callback && s->kind == ZTSIP_SOC_STREAM && (s->flags & ZTSIP_SOC_STREAM_CONN)
            && s->remote.ipv4 == b->next_hop.ipv4) {
            b->stream = s;
            ++s->refs;
            return ZTSIP_OK;
        }
    }
    ztsip_soc* s = ztsip_osa_slot_new(b->service, ztsip_net_soc_callback, ZTSIP_SOC_STREAM);
    if (!s) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_NO_SLOT;
    }
    s->flags |= ZTSIP_SOC_STREAM_CONN;
    s->refs = 1;
    // With either address still unknown the slot is kept unopened. ztsip_snd_msg opens it later,
    // once both are known and an entry waits for it.
    if (addrKnown(b, ZTSIP_BLOCK_LOCAL_KNOWN) && addrKnown(b, ZTSIP_BLOCK_NEXT_HOP_KNOWN)) {
        if (ztsip_net_open(s, &b->local, &b->next_hop) != 0) {
            ZTSIP_TRACE();
            ztsip_net_release(s);
            return ZTSIP_ERR_OPEN;
        }
    }
    b->stream = s;
    return ZTSIP_OK;
}

// Over UDP without an outbound proxy a ";transport=" parameter of the
// Request-URI would send the peer's answers elsewhere.
void cutTransportParam(ztsip_msg* m)
{
    ztsip_field_text uri = ztsip_msg_get(m, 10);
    char* p = strcasestr(uri.text, ";transport=");
    if (!p)
        return;
    // The parameter ends at the next semicolon or at the end of the text. "host;transport=tcp;lr"
    // becomes "host;lr", and "host;transport=tcp" becomes "host"; the extra byte in the move is
    // the closing zero.
    char* end = std::strchr(p + 1, ';');
    std::memmove(p, end ? end : p + std::strlen(p), std::strlen(end ? end : p + std::strlen(p)) + 1);
    ztsip_msg_set(m, 10, 1, 0, uri.text);
}

// The text depends on the block's current kind and local port, so it has to be built again when
// the kind changes. On failure the chain is still the caller's to free.
int build(ztsip_xport_block* b, ztsip_msg* m, ztsip_buf** chain)
{
    ztsip_build_dest dest {};
    dest.transport = b->kind == ZTSIP_KIND_TCP ? ZTSIP_XPORT_TCP : ZTSIP_XPORT_UDP;
    dest.local_port = b->local.port;
    const ztsip_serv_config* cfg = b->service ? b->service->config : nullptr;
    dest.outbound_route = cfg ? cfg->outbound_route : nullptr;
    if (ztsip_msg_build(m, &dest, chain) != ZTSIP_OK || !*chain) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_BUILD;
    }
    return ZTSIP_OK;
}

// The message as the text that leaves: over the dialog's connection when it
// is large (RFC 3261 18.1.1), and over UDP with what STUN found behind a cone
// NAT. The mapped address is the public side of the SIP datagram socket, so
// a message over TCP keeps the local one; the rewriting is done on a copy,
// and the message the transaction keeps for its repeats stays as it was.
int writeText(ztsip_xport_block* b, ztsip_msg* m, ztsip_buf** chain, uint32_t* length)
{
    int r = ZTSIP_OK;
    if ((r = build(b, m, chain)) != ZTSIP_OK)
        return r;
    *length = ztsip_buf_chain_length(*chain);
    // The first build serves to measure the message. A long one changes to TCP only if the block
    // already has a connection; none is opened for it here. The new kind is stored in the block
    // because ztsip_snd_msg chooses the slot by it.
    bool switched = b->kind == ZTSIP_KIND_UDP && *length > c_ztsipUdpSwitch && b->stream;
    if (switched)
        b->kind = ZTSIP_KIND_TCP;
    // Tested after the switch, so a message that has just moved to TCP is not given the mapped UDP
    // address.
    bool rewrite = b->service && b->service->stun_enabled && b->kind == ZTSIP_KIND_UDP;
    if (!switched && !rewrite)
        return ZTSIP_OK;
    // The first text was built for the wrong transport or with the local address, so it is thrown
    // away and the message is built a second time.
    ztsip_buf_free(*chain);
    *chain = nullptr;
    ztsip_msg* copy = nullptr;
    if (rewrite) {
        copy = ZTSIP_MsgCreate(1);
        if (!copy || ztsip_msg_copy(m, copy) != ZTSIP_OK) {
            ZTSIP_TRACE();
            if (copy)
                ZTSIP_MsgDelete(copy);
            return ZTSIP_ERR_BUILD;
        }
        if ((r = ztstun_rewrite_msg(b, copy)) != ZTSIP_OK) {
            ZTSIP_MsgDelete(copy);
            return r;
        }
    }
    r = build(b, copy ? copy : m, chain);
    if (copy)
        ZTSIP_MsgDelete(copy);
    if (r == ZTSIP_OK)
        *length = ztsip_buf_chain_length(*chain);
    return r;
}

// Queued as a copy of the message, written when STUN lets it go.
int queueUnwritten(ztsip_xport_block* b, ztsip_msg* m)
{
    // A copy is needed because the message may be freed on return or go on being used by its
    // transaction, while the entry waits for STUN to finish. The original is dropped on success
    // and on failure alike, so ztsip_net_send must not touch it afterwards.
    ztsip_msg* copy = ZTSIP_MsgCreate(1);
    auto* e = static_cast<ztsip_queue_entry*>(ztsip_calloc(1, sizeof(ztsip_queue_entry)));
    if (!copy || !e || ztsip_msg_copy(m, copy) != ZTSIP_OK) {
        ZTSIP_TRACE();
        if (copy)
            ZTSIP_MsgDelete(copy);
        ztsip_free(e);
        dropMessage(m);
        return ZTSIP_ERR_BUILD;
    }
    dropMessage(m);
    e->block = b;
    e->message = copy;
    append(e);
    ztsip_snd_msg();
    return ZTSIP_OK;
}

// A held entry becomes its text; false when it could not be written (the
// entry is gone).
bool writeHeld(ztsip_queue_entry* e)
{
    ztsip_buf* chain = nullptr;
    uint32_t length = 0;
    int r = writeText(e->block, e->message, &chain, &length);
    // The held copy is finished with whatever the result. Its pointer must be cleared before
    // freeEntry can run, which would otherwise delete the message a second time.
    ZTSIP_MsgDelete(e->message);
    e->message = nullptr;
    if (r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        ztsip_buf_free(chain);
        freeEntry(e);
        return false;
    }
    e->text = chain;
    e->length = length;
    return true;
}

// The top Via names the kind the text leaves by.
void patchVia(ztsip_buf* text, uint32_t kind)
{
    // The text may have been built for another kind than the one ztsip_snd_msg settled on. The
    // slash at the end of the prefix keeps the start line from matching: a request line ends in
    // "SIP/2.0" and a status line has a space there, so the first match is the top Via.
    static const char c_prefix[] = "SIP/2.0/";
    uint8_t* d = text->data();
    // Eight bytes of prefix and three of transport name must fit in what is used, hence the 11.
    // Only the first chunk of the text is searched.
    for (uint32_t i = 0; i + 11 <= text->used; ++i) {
        if (std::memcmp(d + i, c_prefix, 8) == 0) {
            std::memcpy(d + i + 8, kindText(kind), 3);
            return;
        }
    }
}

void traceSend(const ztsip_xport_block* b, const ztsip_soc* slot, uint32_t kind, uint32_t length)
{
    if (ztsip_module_trace_level() < 2)
        return;
    if (kind == ZTSIP_KIND_UDP || kind == 5)
        std::printf("NET_SEND: UDP len=%d\n", (int)length);
    else if (kind == ZTSIP_KIND_TCP)
        std::printf("NET_SEND: TCP len=%d\n", (int)length);
    else if (kind == ZTSIP_KIND_TLS)
        std::printf("NET_SEND: TLS len=%d\n", (int)length);
    else
        std::printf("NET_SEND: proto UNK (dlog_cb may have been deleted) len=%d\n", (int)length);
    char loc[32] = "", rem[32] = "";
    ztsip_osa_addr_to_str(&slot->local, loc, sizeof loc);
    ztsip_osa_addr_to_str(&b->next_hop, rem, sizeof rem);
    std::printf("loc ip=%s port=%d\n", loc, slot->local.port);
    std::printf("rem ip=%s port=%d\n\n", rem, b->next_hop.port);
}

// Sends a datagram whole: the text's chunks gathered into one.
void sendDatagram(ztsip_queue_entry* e, ztsip_soc* slot)
{
    ztsip_xport_block* b = e->block;
    ztsip_serv* service = b->service;
    uint32_t length = e->length;
    // A datagram cannot be sent in parts, so a text above the limit is dropped and reported to the
    // service as a transport failure. ztsip_net_send may have returned ZTSIP_OK for it already.
    if (length > c_ztsipUdpMax) {
        ZTSIP_TRACE1(length);
        freeEntry(e);
        ztsip_serv_local_status(service, ZTSIP_LOCAL_STATUS_TRANSPORT);
        return;
    }
    // At least one byte is asked for, so that a null result can only mean that memory ran out.
    auto* bytes = static_cast<uint8_t*>(ztsip_malloc(length ? length : 1));
    if (!bytes) {
        freeEntry(e);
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return;
    }
    uint32_t at = 0;
    for (ztsip_buf* c = e->text; c; c = c->next) {
        std::memcpy(bytes + at, c->data(), c->used);
        at += c->used;
    }
    ztsip_addr to = b->next_hop;
    freeEntry(e);
    int err = 0;
    long n = ztsip_osa_sendto(slot->fd, bytes, length, &to, &err);
    if (n < 0) {
        ZTSIP_TRACE1(err);
        ztsip_serv_local_status(service, ZTSIP_LOCAL_STATUS_TRANSPORT);
    } else {
        traceSend(b, slot, ZTSIP_KIND_UDP, length);
        if (s_queue.observer)
            s_queue.observer(b, ZTSIP_KIND_UDP, bytes, length);
    }
    ztsip_free(bytes);
}

// Writes what is left of a stream entry; true when the entry is finished
// (written or dropped).
bool sendStream(ztsip_queue_entry* e, ztsip_soc* slot)
{
    ztsip_xport_block* b = e->block;
    // Finds the place where the last walk stopped. With chunks of 1000 and 500 bytes and 1200
    // written, the first chunk is passed over, skip falls to 200, and the second is sent from byte
    // 200 with 300 bytes wanted.
    uint32_t skip = e->written;
    for (ztsip_buf* c = e->text; c; c = c->next) {
        if (skip >= c->used) {
            skip -= c->used;
            continue;
        }
        uint32_t want = c->used - skip;
        int err = 0;
        long n = ztsip_osa_send(slot->fd, c->data() + skip, want, &err);
        if (n < 0 && err != EAGAIN && err != EWOULDBLOCK) {
            ZTSIP_TRACE1(err);
            // Read before freeEntry, since a detached entry contains its block and both go
            // together.
            ztsip_serv* service = b->service;
            freeEntry(e);
            ztsip_serv_local_status(service, ZTSIP_LOCAL_STATUS_TRANSPORT);
            return true;
        }
        // A full socket buffer is no error: it counts as zero bytes written and takes the
        // short-write path below.
        if (n < 0)
            n = 0;
        e->written += (uint32_t)n;
        if ((uint32_t)n < want) {
            // Resumes when the connection has room again.
            slot->flags |= ZTSIP_SOC_OUT_BLOCKED;
            // Asks for a write event, which makes ztsip_net_soc_callback walk the queue again.
            // Until that walk the blocked flag holds back later entries for this connection;
            // without it their bytes would land in the middle of this message.
            ztsip_osa_set_events(slot, 1, 1, 1);
            return false;
        }
        skip = 0;
    }
    traceSend(b, slot, ZTSIP_KIND_TCP, e->length);
    // The observer sees a stream message once, whole and after its last byte was written, however
    // many walks that took.
    if (s_queue.observer) {
        std::string all;
        for (ztsip_buf* c = e->text; c; c = c->next)
            all.append(reinterpret_cast<const char*>(c->data()), c->used);
        s_queue.observer(b, ZTSIP_KIND_TCP, reinterpret_cast<const uint8_t*>(all.data()), (uint32_t)all.size());
    }
    freeEntry(e);
    return true;
}

// RFC 3581: the top Via of a received request names where it came from.
int completeVia(ztsip_soc* slot, ztsip_msg* m)
{
    if (m->counts[ZN_VIA] == 0)
        return ZTSIP_OK;
    char sender[32] = "";
    // The sender is read from the slot, where receive had the socket layer store the source of
    // this datagram, so this has to run before the next read on the slot.
    ztsip_osa_addr_to_str(&slot->remote, sender, sizeof sender);
    bool replaced = false;
    ViaParam rport = viaParam(m, "rport");
    if (rport.index) {
        // The peer asked for its source port by sending rport, so the parameter is replaced with
        // the port seen. If none is recorded, the default of the slot's kind stands in.
        uint16_t port = slot->remote.port ? slot->remote.port : (slot->kind == ZTSIP_SOC_TLS ? 5061 : 5060);
        char text[32];
        std::snprintf(text, sizeof text, "rport=%u", port);
        int r = ztsip_msg_set(m, 19, 1, rport.index, text);
        if (r != ZTSIP_OK)
            return r;
        replaced = true;
    }
    ztsip_field_text host = ztsip_msg_get(m, 18, 1);
    bool dotted = ztsip_net_host_type(host.text, host.length) == 1;
    bool differs = slot->remote.family == 1 && std::strcmp(host.text, sender) != 0;
    // received is added when rport was filled in, when the Via has a host name, or when its
    // address is not the sender's. It must go with rport, because responseDestination ignores
    // rport without it. Index count + 1 appends it after the present parameters.
    if (replaced || !dotted || differs) {
        char text[48];
        std::snprintf(text, sizeof text, "received=%s", sender);
        int r = ztsip_msg_set(m, 19, 1, ztsip_msg_param_count(m, 19, 1) + 1, text);
        if (r != ZTSIP_OK)
            return r;
    }
    return ZTSIP_OK;
}

// The first two bytes, high byte first, are the STUN message type. Each accepted value starts with
// a byte of 0 or 1, while SIP text starts with a letter, so the two can share a socket.
bool isStunType(const uint8_t* d, uint32_t n)
{
    if (n < 2)
        return false;
    uint16_t t = (uint16_t)((d[0] << 8) | d[1]);
    return t == 0x0001 || t == 0x0002 || t == 0x0101 || t == 0x0102 || t == 0x0111 || t == 0x0112;
}

// Delivering a message can close the connection and free its slot, even for another socket to
// take. Both the callback and the descriptor must still match before the slot's cursor is used
// again.
bool slotStill(ztsip_soc* slot, int fd)
{
    return slot->callback && slot->fd == fd;
}

void parseAndDeliver(ztsip_soc* slot, int fd, ztsip_buf* chunk)
{
    bool stream = slot->kind != ZTSIP_SOC_DGRAM;
    ztsip_parse_cursor* cur = &slot->cursor;
    while (chunk) {
        int complete = 0;
        uint32_t leftover = 0;
        int r = ztsip_msg_parse(cur, chunk, &complete, &leftover);
        // The unread tail is taken out of the cursor before any reset. From here on this function
        // owns it, and each way out must free it or make it the next chunk.
        ztsip_buf* rest = cur->rest;
        cur->rest = nullptr;
        if (r != ZTSIP_OK) {
            // The parser has dropped the message; a stream starts over.
            ZTSIP_TRACE1(r);
            ztsip_parse_reset(cur);
            ztsip_buf_free(rest);
            return;
        }
        if (!complete) {
            // A datagram has to hold a whole message, so a partial one is forgotten. A stream
            // keeps its cursor, and the next read goes on from there.
            if (!stream)
                ztsip_parse_reset(cur);
            ztsip_buf_free(rest);
            return;
        }
        // Taking the message out hands it over to this function, and the cursor is reset before
        // delivery so that it is ready for the next message. ztsip_tact_receive then gets the
        // message.
        ztsip_msg* m = ztsip_parse_take(cur);
        ztsip_parse_reset(cur);
        if (!m) {
            ztsip_buf_free(rest);
            return;
        }
        // The start line has an unknown method while CSeq names a known one, so the two disagree.
        // The message and the rest of the chunk are dropped, but the connection stays open.
        if (stream && m->type == ZTSIP_METHOD_UNKNOWN && m->cseq_method != ZTSIP_METHOD_UNKNOWN) {
            ZTSIP_TRACE();
            ZTSIP_MsgDelete(m);
            ztsip_buf_free(rest);
            return;
        }
        if (m->type != ZTSIP_METHOD_RESPONSE && completeVia(slot, m) != ZTSIP_OK) {
            ZTSIP_TRACE();
            ZTSIP_MsgDelete(m);
            ztsip_buf_free(rest);
            return;
        }
        ztsip_tact_receive(slot, m);
        // Whatever is left over is the next message of the stream, however
        // long: a peer cannot force a restart by sending messages back to
        // back.
        if (!slotStill(slot, fd)) {
            ztsip_buf_free(rest);
            return;
        }
        // A stream chunk with two and a half messages goes round three times: two are delivered,
        // and the half stays in the cursor until more bytes arrive.
        chunk = stream ? rest : nullptr;
        if (!stream)
            ztsip_buf_free(rest);
    }
}

void receive(int fd)
{
    ztsip_soc* slot = ztsip_osa_find(fd);
    // A socket still connecting is not read. TLS slots pass this test only to be turned away by
    // the next one.
    if (!slot || (slot->conn_state != ZTSIP_CONN_READY && slot->kind != ZTSIP_SOC_TLS))
        return;
    if (slot->kind == ZTSIP_SOC_TLS)
        return; // no TLS layer: nothing is read
    if (slot->kind == ZTSIP_SOC_DGRAM) {
        // The whole datagram: one larger than a chunk is not cut short. On
        // the heap, once per thread: 64 KB of thread storage would be taken
        // from every thread of the program, and threads with small stacks
        // could not start at all.
        static thread_local std::unique_ptr<uint8_t[]> s_buffer;
        if (!s_buffer)
            s_buffer = std::make_unique<uint8_t[]>(c_ztsipUdpMax);
        uint8_t* s_datagram = s_buffer.get();
        int err = 0;
        long n = ztsip_osa_recvfrom(fd, s_datagram, c_ztsipUdpMax, &slot->remote, &err);
        if (n < 0) {
            ZTSIP_TRACE1(err);
            return;
        }
        ztsip_serv* owner = slot->owner;
        // An RTP port mapping's socket carries nothing but its answer.
        if (owner && slot == ztstun_binding_slot(owner)) {
            ztstun_receive(owner, s_datagram, (uint32_t)n, &slot->remote);
            return;
        }
        if (isStunType(s_datagram, (uint32_t)n)) {
            // A STUN answer is accepted only while one is awaited, on the service's own UDP socket
            // and with no port mapping under way. Any other STUN datagram is traced and dropped,
            // so it does not reach the SIP parser.
            if (owner && owner->stun_pending && slot == owner->udp_slot && !ztstun_binding_slot(owner))
                ztstun_receive(owner, s_datagram, (uint32_t)n, &slot->remote);
            else
                ZTSIP_TRACE();
            return;
        }
        // Leaves room behind the datagram: 200 bytes get a chunk of 320, 1000 bytes one of 1064.
        // The cap is there because a chunk's capacity is a 16-bit number.
        uint32_t cap = n <= 256 ? 320 : (uint32_t)n + 64;
        if (cap > 0xFFFF)
            cap = 0xFFFF;
        ztsip_buf* chunk = ztsip_buf_new((uint16_t)cap);
        if (!chunk) {
            ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return;
        }
        std::memcpy(chunk->data(), s_datagram, (size_t)n);
        chunk->used = (uint16_t)n;
        parseAndDeliver(slot, fd, chunk);
        return;
    }
    ztsip_buf* chunk = ztsip_buf_new(c_ztsipRecvChunk);
    if (!chunk) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return;
    }
    int err = 0;
    long n = ztsip_osa_recv(fd, chunk->data(), chunk->capacity, &err);
    // Zero bytes mean that the peer closed the connection, so the dialogs must forget the socket,
    // as they must after a real error. A read that would block or was interrupted leaves the
    // connection alone.
    if (n <= 0) {
        ztsip_buf_free(chunk);
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
            return;
        ztsip_dlg_forget_socket(slot);
        return;
    }
    chunk->used = (uint16_t)n;
    parseAndDeliver(slot, fd, chunk);
}

} // namespace

// Sorts a host by its characters without checking that it is valid: 2 with a colon, 3 with a
// letter, 1 with a dot after the first character, otherwise -1. The colon is tested first, so
// "abc:1" gives 2; "1.2" gives 1 although it is no full address, which is why responseDestination
// converts the text as well.
int ztsip_net_host_type(const char* text, uint32_t length)
{
    if (!text)
        return -1;
    bool colon = false, letter = false, dot = false;
    for (uint32_t i = 0; i < length && text[i]; ++i) {
        char c = text[i];
        colon = colon || c == ':';
        letter = letter || std::isalpha((unsigned char)c);
        dot = dot || (c == '.' && i > 0);
    }
    if (colon)
        return 2;
    if (letter)
        return 3;
    return dot ? 1 : -1;
}

void ztsip_net_init()
{
    while (s_queue.head)
        freeEntry(s_queue.head);
}

void ztsip_net_set_send_observer(ztsip_send_observer observer)
{
    s_queue.observer = observer;
}

int ztsip_net_queue_length()
{
    return s_queue.count;
}

// Queue entries point into the block, so before a block goes away its entries must be dropped here
// or detached with ztsip_net_detach_block. Detached entries no longer match and stay queued.
void ztsip_net_drop_block(ztsip_xport_block* block)
{
    ZtsipStackLocker lock(__func__);
    for (ztsip_queue_entry* e = s_queue.head; e;) {
        ztsip_queue_entry* next = e->next;
        if (e->block == block)
            freeEntry(e);
        e = next;
    }
}

void ztsip_net_detach_block(ztsip_xport_block* block)
{
    ZtsipStackLocker lock(__func__);
    for (ztsip_queue_entry* e = s_queue.head; e; e = e->next) {
        if (e->block != block)
            continue;
        // The entry gets a copy of the block so that its message can still leave after the dialog
        // is gone. The copy counts as another user of both slots; freeEntry gives these references
        // back.
        e->own = *block;
        e->own.owner = nullptr;
        e->block = &e->own;
        if (e->own.dgram)
            ++e->own.dgram->refs;
        if (e->own.stream)
            ++e->own.stream->refs;
    }
}

void ztsip_net_drop_service(ztsip_serv* service)
{
    ZtsipStackLocker lock(__func__);
    for (ztsip_queue_entry* e = s_queue.head; e;) {
        ztsip_queue_entry* next = e->next;
        // Detached entries are found too, because their copy of the block keeps the service
        // pointer.
        if (e->block->service == service)
            freeEntry(e);
        e = next;
    }
}

// Takes over the message: each path out has passed it to dropMessage. ZTSIP_OK means queued, not
// sent; a later socket failure is reported through ztsip_serv_local_status. Only a response has
// its destination worked out here, while a request uses the next hop already in the block.
int ztsip_net_send(ztsip_dialog* dialog, ztsip_msg* m)
{
    ZtsipStackLocker lock("ztsip_net_send");
    ztsip_xport_block* b = &dialog->block;
    if (m->type == ZTSIP_METHOD_RESPONSE) {
        int r = responseDestination(b, m);
        if (r != ZTSIP_OK) {
            dropMessage(m);
            return r;
        }
    } else if (dialog->maddr[0] && !viaParam(m, "maddr=").index) {
        // Added only when missing, so a request that is sent again does not collect a second
        // maddr.
        char text[80];
        std::snprintf(text, sizeof text, "maddr=%s", dialog->maddr);
        int r = ztsip_msg_set(m, 19, 1, ztsip_msg_param_count(m, 19, 1) + 1, text);
        if (r != ZTSIP_OK) {
            dropMessage(m);
            return r;
        }
    }
    int r = ZTSIP_OK;
    switch (b->kind) {
    case ZTSIP_KIND_UDP:
        r = takeDatagramSlot(b);
        break;
    case ZTSIP_KIND_TCP:
        r = takeStreamSlot(b);
        break;
    default:
        // No TLS or SCTP layer exists: refused here rather than queued for
        // ever or dropped unsaid.
        ZTSIP_TRACE1(b->kind);
        r = ZTSIP_ERR_OPEN;
        break;
    }
    if (r != ZTSIP_OK) {
        dropMessage(m);
        return r;
    }
    if (b->kind == ZTSIP_KIND_UDP && m->type != ZTSIP_METHOD_RESPONSE) {
        const ztsip_serv_config* cfg = dialog->service->config;
        if (!cfg || !cfg->outbound_route || !*cfg->outbound_route)
            cutTransportParam(m);
    }
    // Until STUN has finished the mapped address is not known, so the message is kept unwritten.
    // Text made now would carry the local address.
    if (b->service && (b->service->block.flags & ZTSIP_BLOCK_STUN_RUNNING))
        return queueUnwritten(b, m);
    ztsip_buf* chain = nullptr;
    uint32_t length = 0;
    r = writeText(b, m, &chain, &length);
    dropMessage(m);
    if (r != ZTSIP_OK) {
        ztsip_buf_free(chain);
        return r;
    }
    auto* e = static_cast<ztsip_queue_entry*>(ztsip_calloc(1, sizeof(ztsip_queue_entry)));
    if (!e) {
        ztsip_buf_free(chain);
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return ZTSIP_ERR_BUILD;
    }
    e->block = b;
    e->text = chain;
    e->length = length;
    append(e);
    ztsip_snd_msg();
    return ZTSIP_OK;
}

// Queues text that is already built and owns the chain from the call on, including when it fails.
// The entry still waits until the block's next hop is known and STUN is not running.
int ztsip_raw_net_send(ztsip_xport_block* block, ztsip_buf* chain)
{
    if (!block) {
        ZTSIP_TRACE();
        ztsip_buf_free(chain);
        return ZTSIP_ERR_NO_BLOCK;
    }
    ZtsipStackLocker lock("ztsip_raw_net_send");
    auto* e = static_cast<ztsip_queue_entry*>(ztsip_calloc(1, sizeof(ztsip_queue_entry)));
    if (!e) {
        ztsip_buf_free(chain);
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return ZTSIP_ERR_BUILD;
    }
    e->block = block;
    e->text = chain;
    e->length = ztsip_buf_chain_length(chain);
    append(e);
    ztsip_snd_msg();
    return ZTSIP_OK;
}

void ztsip_snd_msg()
{
    ZtsipStackLocker lock("ztsip_snd_msg");
    // Each walk tries every connection afresh. One that is still full is marked again by the first
    // entry that cannot be written whole.
    ztsip_soc* slots = ztsip_osa_slots();
    for (int i = 0; i < c_ztsipSlotCount; ++i)
        slots[i].flags &= (uint8_t)~ZTSIP_SOC_OUT_BLOCKED;
    for (ztsip_queue_entry* e = s_queue.head; e;) {
        // Fetched first, because sending or dropping the entry frees it.
        ztsip_queue_entry* next = e->next;
        ztsip_xport_block* b = e->block;
        if (!addrKnown(b, ZTSIP_BLOCK_NEXT_HOP_KNOWN) || b->next_hop.family != 1
            || (b->service && (b->service->block.flags & ZTSIP_BLOCK_STUN_RUNNING))) {
            e = next;
            continue;
        }
        // Must come before the slot is chosen, since writing a held message can move a long one
        // from UDP to TCP.
        if (e->message && !writeHeld(e)) {
            e = next;
            continue;
        }
        ztsip_soc* slot = nullptr;
        // TCP is used only when there is a connection. Otherwise the dialog's own datagram slot is
        // taken, then the service's, and the kind is set to UDP so that patchVia names what is
        // really used. With none of them the entry is dropped.
        if (b->kind == ZTSIP_KIND_TCP && b->stream) {
            slot = b->stream;
        } else if (b->dgram) {
            slot = b->dgram;
            b->kind = ZTSIP_KIND_UDP;
        } else if (b->service && b->service->udp_slot) {
            slot = b->service->udp_slot;
            b->kind = ZTSIP_KIND_UDP;
        } else {
            freeEntry(e);
            e = next;
            continue;
        }
        if (slot->kind != ZTSIP_SOC_DGRAM && slot->conn_state == ZTSIP_CONN_IDLE) {
            if (!addrKnown(b, ZTSIP_BLOCK_LOCAL_KNOWN)) {
                e = next;
                continue;
            }
            if (ztsip_net_open(slot, &b->local, &b->next_hop) != 0)
                ZTSIP_TRACE();
        }
        // The entry stays in the queue while its connection is being set up;
        // ztsip_net_soc_callback walks the queue again when that is done.
        if (slot->conn_state != ZTSIP_CONN_READY || slot->fd < 0) {
            e = next;
            continue;
        }
        // Only before the first byte: once part of a stream entry has left, its text must not
        // change.
        if (e->written == 0)
            patchVia(e->text, b->kind);
        if (b->kind == ZTSIP_KIND_UDP) {
            sendDatagram(e, slot);
        } else if (!(slot->flags & ZTSIP_SOC_OUT_BLOCKED)) {
            sendStream(e, slot);
        }
        e = next;
    }
}

// Returns 0 on success and otherwise an error number or -1. For a stream, 0 means only that the
// connection was started. After a failure the socket is closed but the slot and its references
// remain with the caller.
int ztsip_net_open(ztsip_soc* slot, const ztsip_addr* local, const ztsip_addr* remote)
{
    int err = 0;
    int fd = ztsip_osa_socket(slot->kind, local->family, &err);
    if (fd < 0) {
        ZTSIP_TRACE1(err);
        return -1;
    }
    slot->fd = fd;
    slot->local = *local;
    slot->remote = *remote;
    if (slot->kind == ZTSIP_SOC_STREAM || slot->kind == ZTSIP_SOC_TLS) {
        // Write events are wanted at this point because the end of a connection attempt shows up
        // as writable.
        ztsip_osa_set_events(slot, 1, 1, 1);
        if (ztsip_osa_connect(slot, &err) != 0) {
            ZTSIP_TRACE1(err);
            ztsip_osa_set_events(slot, 0, 0, 0);
            ztsip_osa_close(slot, nullptr);
            return err ? err : -1;
        }
        slot->conn_state = ZTSIP_CONN_CONNECTING;
        return 0;
    }
    ztsip_osa_set_events(slot, 1, 0, 1);
    if (ztsip_osa_bind(slot, &err) != 0) {
        ztsip_osa_set_events(slot, 0, 0, 0);
        ztsip_osa_close(slot, nullptr);
        return err ? err : -1;
    }
    slot->conn_state = ZTSIP_CONN_READY;
    return 0;
}

void ztsip_net_release(ztsip_soc* slot)
{
    if (!slot)
        return;
    ztsip_osa_release(slot);
    // A slot without a callback is a free one, as the slot searches above also take it. Other
    // users keep the callback, and with it the socket, in place.
    if (!slot->callback && slot->fd >= 0) {
        int err = 0;
        if (ztsip_osa_close(slot, &err) != 0)
            ZTSIP_TRACE1(err);
    }
}

void ztsip_net_soc_callback(int fd, int readable, int writable, int exception)
{
    // Reading goes first and ends the call, so bytes that arrived before a close are not thrown
    // away; the close is then noticed by a read that returns nothing.
    if (readable) {
        receive(fd);
        return;
    }
    ztsip_soc* slot = ztsip_osa_find(fd);
    if (!slot || (slot->kind != ZTSIP_SOC_STREAM && slot->kind != ZTSIP_SOC_TLS))
        return;
    if (exception) {
        ztsip_dlg_forget_socket(slot);
        return;
    }
    if (!writable)
        return;
    if (slot->conn_state == ZTSIP_CONN_CONNECTING) {
        // A refused connect shows as writable too.
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0 || soerr != 0) {
            ZTSIP_TRACE1(soerr);
            ztsip_dlg_forget_socket(slot);
            return;
        }
        slot->conn_state = ZTSIP_CONN_READY;
        // The system may have chosen the local port when connecting, so the real one is read back
        // into the slot.
        uint16_t port = ztsip_osa_local_port(slot);
        if (port < 65535)
            slot->local.port = port;
    }
    // An idle connection is nearly always writable and would wake every pass, so write events are
    // turned off. This has to come before the walk: sendStream turns them on again when the
    // connection fills up, and the other order would undo that.
    ztsip_osa_set_events(slot, 1, 0, 1);
    ztsip_snd_msg();
}

void ztsip_tcp_soc_callback(int fd, int readable, int writable, int exception)
{
    (void)writable;
    if (exception) {
        ZTSIP_TRACE1(fd);
        return;
    }
    if (!readable)
        return;
    ztsip_soc* listening = ztsip_osa_find(fd);
    if (!listening)
        return;
    ztsip_soc* s = ztsip_osa_slot_new(listening->owner, ztsip_net_soc_callback, ZTSIP_SOC_STREAM);
    if (!s) {
        // No room: the connection is refused rather than left to wake every
        // pass from the backlog.
        ZTSIP_TRACE();
        // Accepting into a scratch slot and closing at once takes the connection off the backlog
        // without using up a real slot.
        ztsip_soc scratch {};
        if (ztsip_osa_accept(listening, &scratch, nullptr) == 0)
            ztsip_osa_close(&scratch, nullptr);
        return;
    }
    int err = 0;
    if (ztsip_osa_accept(listening, s, &err) != 0) {
        ZTSIP_TRACE1(err);
        ztsip_net_release(s);
        return;
    }
    // Dialogs that use this connection through takeStreamSlot add their own references on top, so
    // it stays open when the last of them ends.
    s->flags |= ZTSIP_SOC_STREAM_CONN | ZTSIP_SOC_OWN_REF;
    s->conn_state = ZTSIP_CONN_READY;
    // The connection's own reference, dropped when the peer closes it.
    s->refs = 1;
    ztsip_osa_set_events(s, 1, 0, 1);
    ztsip_snd_msg();
}

int ztsip_tcp_listen_open(ztsip_soc* slot, const ztsip_addr* local)
{
    int err = 0;
    int fd = ztsip_osa_socket(ZTSIP_SOC_STREAM, local->family, &err);
    if (fd < 0) {
        ZTSIP_TRACE1(err);
        return -1;
    }
    // The descriptor goes into the slot first, since the later steps work on the slot. A failure
    // in one of them returns nonzero with the descriptor still there, so the slot remains the
    // caller's to release.
    slot->fd = fd;
    if (ztsip_osa_set_events(slot, 1, 0, 1) != 0) {
        ZTSIP_TRACE();
        return -1;
    }
    slot->local = *local;
    if (ztsip_osa_bind(slot, &err) != 0) {
        ZTSIP_TRACE1(err);
        return err ? err : -1;
    }
    if (ztsip_osa_listen(slot, c_ztsipListenBacklog, &err) != 0) {
        ZTSIP_TRACE1(err);
        return err ? err : -1;
    }
    return 0;
}
