// The SIP stack's transport (RFC 3261 section 18 with RFC 3581): it picks
// the destination and the socket of every outgoing message, keeps one queue
// of texts waiting to leave and empties it over UDP datagrams or TCP
// streams, reads the SIP sockets, completes the top Via of received requests
// with "received=" and "rport=", and accepts incoming TCP connections.
//
// A message is written to text when it is queued, so an entry never points
// at a message whose transaction may free it while the entry waits for its
// connection. While the service's STUN discovery or an RTP port mapping runs
// the entry keeps a copy of the message instead: it is written when STUN has
// found the addresses and ports that it must carry. A stream write that comes back short keeps its place and
// resumes in a later pass; no other entry of that connection goes before it.
// A datagram leaves whole or not at all.
//
// The queue, the sender and the queueing calls run under the stack lock
// (ztsip_service.h), as does everything else of the stack.
#pragma once

#include "sip/ztsip_addr.h"
#include "sip/ztsip_buf.h"
#include "sip/ztsip_osa.h"

#include <cstdint>

struct ztsip_serv;
struct ztsip_dialog;
struct ztsip_msg;

enum : uint32_t { ZTSIP_BLOCK_LOCAL_KNOWN = 0x1, ZTSIP_BLOCK_NEXT_HOP_KNOWN = 0x2, ZTSIP_BLOCK_STUN_RUNNING = 0x4 };
enum ztsip_block_kind : uint32_t { ZTSIP_KIND_UDP = 1, ZTSIP_KIND_TCP = 2, ZTSIP_KIND_SCTP = 3, ZTSIP_KIND_TLS = 4 };

// Held by every service and copied into every dialog.
struct ztsip_xport_block {
    ztsip_serv* service;
    ztsip_dialog* owner;
    ztsip_addr local;
    ztsip_addr next_hop;
    uint32_t flags;
    uint32_t kind;
    ztsip_soc* dgram;
    ztsip_soc* stream;
    uint32_t word;
};

struct ztsip_queue_entry {
    ztsip_queue_entry* next;
    ztsip_queue_entry* prev;
    ztsip_xport_block* block;
    ztsip_buf* text;
    // A copy of the message, written to text only when the service's STUN
    // discovery or port mapping that held it has ended (none: text is set).
    ztsip_msg* message;
    uint32_t length;
    // Bytes of the text already written to a stream.
    uint32_t written;
    // The block's copy once its dialog has ended: the text still leaves,
    // holding its own references on the block's sockets.
    ztsip_xport_block own;
};

// Result codes of this layer.
enum : int {
    ZTSIP_ERR_NO_BLOCK = 24,
    ZTSIP_ERR_NO_SLOT = 29,
    ZTSIP_ERR_OPEN = 31,
    ZTSIP_ERR_VIA_HOST = 33,
    ZTSIP_ERR_BUILD = 51,
};

// A datagram larger than this goes over the dialog's stream when it has one.
constexpr uint32_t c_ztsipUdpSwitch = 1236;
// The largest datagram that leaves; a bigger text is refused, not cut.
constexpr uint32_t c_ztsipUdpMax = 65507;
constexpr uint16_t c_ztsipRecvChunk = 1500;

// 2 IPv6 (":"), 3 a name (a letter), 1 dotted IPv4, -1 anything else.
int ztsip_net_host_type(const char* text, uint32_t length);

void ztsip_net_init();
int ztsip_net_send(ztsip_dialog* dialog, ztsip_msg* message);
int ztsip_raw_net_send(ztsip_xport_block* block, ztsip_buf* chain);
void ztsip_snd_msg();
int ztsip_net_open(ztsip_soc* slot, const ztsip_addr* local, const ztsip_addr* remote);
void ztsip_net_release(ztsip_soc* slot);
void ztsip_net_soc_callback(int fd, int readable, int writable, int exception);
void ztsip_tcp_soc_callback(int fd, int readable, int writable, int exception);
// Opens the listening socket of a TCP slot on the local address: 0, -1, or
// the system error of a failed bind or listen.
int ztsip_tcp_listen_open(ztsip_soc* slot, const ztsip_addr* local);
// Connections the kernel completes before the stack accepts them: a burst
// past it would wait out the peers' SYN retries; past the socket slots the
// stack accepts and closes them, so a peer hears at once.
constexpr int c_ztsipListenBacklog = 32;

// The block's dialog ends: its queued texts still leave, on a copy of the
// block that holds its own socket references.
void ztsip_net_detach_block(ztsip_xport_block* block);
// Drops every queued entry of the block, or of every block of a service.
void ztsip_net_drop_block(ztsip_xport_block* block);
void ztsip_net_drop_service(ztsip_serv* service);
// Entries waiting now (tests, diagnostics).
int ztsip_net_queue_length();

// Observer of every text that leaves (tests and benchmarks): the block, the
// kind it left by and the bytes.
using ztsip_send_observer
    = void (*)(const ztsip_xport_block* block, uint32_t kind, const uint8_t* bytes, uint32_t length);
void ztsip_net_set_send_observer(ztsip_send_observer observer);
