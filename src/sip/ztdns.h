// The SIP stack's own resolver: A and SIP SRV queries over UDP to the one
// configured name server, answered on the poll thread so that a lookup never
// blocks it. Retransmission runs on the stack's timer list: 3 s doubling to
// 15 s, six transmissions, then a time-out.
//
// A response counts only when it comes from the server's address and port,
// carries the id of the query's latest transmission (ids are random, so an
// off-path sender cannot guess them) and repeats the question that was asked;
// anything else is dropped with a trace and the query keeps waiting.
#pragma once

#include "sip/ztsip_addr.h"

#include <cstdint>

struct ztsip_soc;
struct ztsip_tmr;
struct ztdns_query;

// Errors given to the callback besides a send's errno.
enum : int { ZTDNS_ERR_TIMEOUT = -1, ZTDNS_ERR_MALFORMED = -3, ZTDNS_ERR_NO_ANSWER = -4 };

// Query states; each selects the type sent.
enum : int {
    ZTDNS_STATE_NS = 1,
    ZTDNS_STATE_ADDR_OLD = 2,
    ZTDNS_STATE_NAPTR = 3,
    ZTDNS_STATE_SRV = 4,
    ZTDNS_STATE_ADDR = 5,
    ZTDNS_STATE_AAAA = 6
};

constexpr uint32_t c_ztdnsTimerTag = 13;
constexpr uint16_t c_ztdnsPort = 53;
constexpr uint32_t c_ztdnsMaxName = 1024;

// One resolved address: the address (with its port) and its transport.
struct ztdns_entry {
    ztsip_addr addr;
    uint32_t transport;
};

// error 0 comes with count >= 1 entries owned by the query; otherwise the
// list is null.
using ztdns_callback = void (*)(void* context, ztdns_query* query, const ztdns_entry* list, int count, int error);

struct ztdns_query {
    void* context;
    ztsip_soc* socket;
    ztdns_callback callback;
    char* name;
    ztsip_addr* result;
    uint32_t transport;
    uint32_t transport_fallback;
    uint8_t label[c_ztdnsMaxName];
    uint32_t label_length;
    ztsip_addr server;
    uint16_t id;
    uint16_t sent_type;
    int state;
    uint32_t timeout_ms;
    int retransmissions;
    ztdns_entry* list;
    int list_count;
    ztsip_tmr* timer;
    ztdns_query* next;
    ztdns_query* prev;
};

// Both start a query and write it to *query before the first send, so a
// callback run from a failed send already sees it; 0 or an errno.
int ztdns_query_host(void* context, ztsip_soc* socket, const char* host, uint32_t host_length, ztsip_addr* result,
    uint32_t transport, uint32_t transport_fallback, int state, ztdns_callback callback, ztdns_query** query);
// transport 1 asks for "_sip._udp.<domain>", 2 "_sip._tcp.<domain>"; the
// port is the result's default.
int ztdns_query_srv(void* context, ztsip_soc* socket, const char* domain, uint32_t domain_length, ztsip_addr* result,
    uint16_t port, uint32_t transport, uint32_t transport_fallback, ztdns_callback callback, ztdns_query** query);
// The DNS socket's callback.
void ZtdnsReceiveResponse(int fd, int readable, int writable, int exception);
// Unlinks and frees a query; returns the next one.
ztdns_query* ztdns_query_delete(ztdns_query* query);
ztdns_query* ztdns_queries();
int ztdns_query_count();

// "a.b" into label form; false for an empty label or one over 63 bytes.
bool ztdns_encode_name(const char* name, uint32_t length, uint8_t* label, uint32_t* label_length);
// Expands the name at offset of a message into label form (at most
// c_ztdnsMaxName bytes); *end is the offset after the name where it was
// read. False for a read outside the message, a name too long or a pointer
// chain that does not end.
bool ztdns_expand_name(
    const uint8_t* message, uint32_t length, uint32_t offset, uint8_t* label, uint32_t* label_length, uint32_t* end);
