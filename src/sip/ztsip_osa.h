// The SIP stack's socket layer: one table of 20 socket slots shared by all
// services, the poll pass that the SIP poll thread runs, and thin wrappers of
// the socket calls over the stack's own address records.
//
// The pass uses poll(2) over the slots' own event flags rather than fixed
// descriptor sets, so a descriptor of 1024 or above (likely in a process that
// has opened many files) is watched like any other. Poll groups remain as
// indices that a slot belongs to; the module takes one at start.
//
// Every socket is IPv4 and non-blocking. Each ready slot's callback is
// called with exactly one of its readable, writable and exception flags set,
// read first; a callback may close its own or any other slot, and the pass
// re-checks a slot before each further call.
#pragma once

#include "sip/ztsip_addr.h"
#include "sip/ztsip_msg_parse.h"

#include <cstdint>
#include <poll.h>

struct ztsip_serv;

constexpr int c_ztsipSlotCount = 20;
constexpr int c_ztsipGroupCount = 11;

enum ztsip_soc_kind : int { ZTSIP_SOC_DGRAM = 1, ZTSIP_SOC_STREAM = 2, ZTSIP_SOC_TLS = 4 };

// Connection states of a slot (the transport's).
enum ztsip_conn_state : uint32_t { ZTSIP_CONN_IDLE = 1, ZTSIP_CONN_CONNECTING = 2, ZTSIP_CONN_READY = 3 };
// Slot flags (the transport's).
// OWN_REF: an accepted connection's own reference, held until the peer
// closes it.
enum : uint8_t { ZTSIP_SOC_OUT_BLOCKED = 0x1, ZTSIP_SOC_STREAM_CONN = 0x2, ZTSIP_SOC_OWN_REF = 0x4 };

using ztsip_soc_callback = void (*)(int fd, int readable, int writable, int exception);

struct ztsip_soc {
    ztsip_soc_callback callback;
    int group; // -1: a free slot
    int fd; // -1: no socket open
    ztsip_addr local;
    ztsip_addr remote;
    ztsip_serv* owner;
    int kind;
    uint8_t allocated;
    int refs;
    // The events the pass waits for (in place of the descriptor set bits).
    uint8_t ev_read;
    uint8_t ev_write;
    uint8_t ev_except;
    // Transport fields.
    uint32_t conn_state;
    uint8_t flags;
    ztsip_parse_cursor cursor;
};

// The table itself (the module record's), for the transport's searches.
ztsip_soc* ztsip_osa_slots();
int ztsip_osa_slots_in_use();

void ztsip_osa_init();
int ztsip_osa_group_new();
int ztsip_osa_set_group(ztsip_soc* slot, int group);
ztsip_soc* ztsip_osa_slot_new(ztsip_serv* owner, ztsip_soc_callback callback, int kind);
int ztsip_osa_set_events(ztsip_soc* slot, int read, int write, int exception);
void ztsip_osa_release(ztsip_soc* slot);
// The slot of an open descriptor, or nullptr.
ztsip_soc* ztsip_osa_find(int fd);

int ztsip_osa_socket(int kind, uint32_t family, int* err);
int ztsip_osa_bind(ztsip_soc* slot, int* err);
int ztsip_osa_listen(ztsip_soc* slot, int backlog, int* err);
int ztsip_osa_accept(ztsip_soc* listening, ztsip_soc* slot, int* err);
int ztsip_osa_connect(ztsip_soc* slot, int* err);
int ztsip_osa_close(ztsip_soc* slot, int* err);
long ztsip_osa_send(int fd, const void* bytes, uint32_t count, int* err);
long ztsip_osa_recv(int fd, void* buffer, uint32_t size, int* err);
long ztsip_osa_sendto(int fd, const void* bytes, uint32_t count, const ztsip_addr* to, int* err);
long ztsip_osa_recvfrom(int fd, void* buffer, uint32_t size, ztsip_addr* from, int* err);
uint16_t ztsip_osa_local_port(ztsip_soc* slot);
int ztsip_osa_addr_to_str(const ztsip_addr* addr, char* text, uint32_t size);
int ztsip_osa_str_to_addr(const char* text, ztsip_addr* addr);

// One pass: 0, the poll failure result, or -3 for a bad group index.
int ztsip_osa_poll();

// The poll call, replaceable so that tests can make it fail.
using ztsip_poll_fn = int (*)(pollfd* fds, nfds_t count, int timeout_ms);
void ztsip_osa_set_poll_fn(ztsip_poll_fn fn);
