// The SIP message builder: a message record written as SIP text in the
// stack's fixed header order, with the adjustments for the connection it
// leaves by (the Via and Contact port over TCP, the outbound proxy's Route
// rules, CANCEL's single Route).
#pragma once

#include "sip/ztsip_msg.h"

// The session description of a message is written into this much room.
constexpr uint32_t c_ztsipMaxSdpOut = 1024;

enum ztsip_xport_kind : int { ZTSIP_XPORT_UDP = 1, ZTSIP_XPORT_TCP = 2, ZTSIP_XPORT_TLS = 4 };

// What the builder needs of the transport the message is sent on.
struct ztsip_build_dest {
    int transport;
    // Local port of the connection (TCP and TLS).
    uint16_t local_port;
    // The service's outbound proxy (route text), or nullptr/"" for none.
    const char* outbound_route;
};

// Writes the message into a new chain of 1500-byte chunks (*chain, the
// caller frees it). 0, 1 (a value holds a line break), 23 (Contact URI),
// or a session-description writer error.
int ztsip_msg_build(ztsip_msg* msg, const ztsip_build_dest* dest, ztsip_buf** chain);

// Output to a chunk chain; *chunk is the chain's last chunk and moves on
// when one fills up.
bool ztsip_out_bytes(uint32_t count, const void* bytes, ztsip_buf** chunk);
bool ztsip_out_str(const char* text, ztsip_buf** chunk);
bool ztsip_out_slot(const ztsip_value* elem, ztsip_buf** chunk);
