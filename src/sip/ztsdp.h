// Session descriptions (SDP) as the stack holds them: a parameter record
// whose strings are references (length and offset) into one text buffer
// that travels with it, so a parsed description points into the received
// body and copies nothing. Four media with sixteen formats each is the most
// a description holds: a fifth media is refused, while formats past the
// sixteenth of a media line are passed over (a phone may offer many codecs).
#pragma once

#include "sip/ztsip_addr.h"

#include <cstdint>

struct ztsip_msg;

// A string of the description: length and offset into its text.
struct ztsdp_ref {
    uint8_t length;
    uint16_t offset;
};

constexpr int c_ztsdpMaxMedia = 4;
constexpr int c_ztsdpMaxFormats = 16;
constexpr int c_ztsdpMaxAttrs = 16;

struct ztsdp_media {
    uint32_t type; // 0 audio, 1 video, 5 other
    uint16_t port;
    uint16_t port_count;
    uint32_t transport; // 0 RTP/AVP, 1 RTP/SAVP, 2 udp, 3 other
    ztsdp_ref info;
    uint32_t conn_type;
    ztsdp_ref conn_addr;
    ztsdp_ref bw_modifier;
    uint32_t bw_value;
    ztsdp_ref key;
    uint16_t format_count;
    uint16_t formats[c_ztsdpMaxFormats];
    uint16_t local_formats[c_ztsdpMaxFormats];
    ztsdp_ref enc_name[c_ztsdpMaxFormats];
    uint32_t clock_rate[c_ztsdpMaxFormats];
    ztsdp_ref enc_params[c_ztsdpMaxFormats];
    ztsdp_ref fmtp[c_ztsdpMaxFormats];
    uint16_t ptime;
    uint32_t direction; // 0 none, 1 sendrecv, 2 recvonly, 3 sendonly, 4 inactive
    uint8_t selected_payload;
    uint8_t peer_payload;
    uint8_t payload_differs;
    uint8_t attr_count;
    ztsdp_ref attrs[c_ztsdpMaxAttrs];
};

struct ztsdp_parms {
    ztsdp_ref origin_user;
    int64_t session_id;
    int64_t session_version;
    uint32_t origin_type; // 0 IP4, 1 IP6, 2 other
    ztsdp_ref origin_addr;
    ztsdp_ref session_name;
    ztsdp_ref session_info;
    ztsdp_ref uri;
    uint8_t email_count;
    ztsdp_ref emails[2];
    uint8_t phone_count;
    ztsdp_ref phones[2];
    uint32_t conn_type;
    ztsdp_ref conn_addr;
    ztsdp_ref bw_modifier;
    uint32_t bw_value;
    uint32_t time_start;
    uint32_t time_stop;
    ztsdp_ref repeat;
    ztsdp_ref zone;
    ztsdp_ref key;
    uint8_t attr_count;
    ztsdp_ref attrs[c_ztsdpMaxAttrs];
    uint8_t media_count;
    ztsip_addr local[c_ztsdpMaxMedia];
    ztsip_addr remote[c_ztsdpMaxMedia];
    ztsdp_media* media[c_ztsdpMaxMedia];
};

// Writes the description as SDP text into out (size bytes); *length gets the
// bytes written. 0 or a writer error code (2048-2176).
int ztsdp_build(const ztsdp_parms* sdp, const char* text, char* out, uint32_t* length, uint32_t size);
// Fills a zeroed description from SDP text; 0 or a parser error code (1-55).
// Media records already created stay in the description on an error.
int ztsdp_parse(const char* text, uint32_t length, ztsdp_parms* sdp);

// A new zeroed description; nullptr when out of memory.
ztsdp_parms* ztsdp_new();
// Frees the description, its media and, when given, its text.
void ztsdp_delete(ztsdp_parms* sdp, char* owned_text);
// Copies both descriptions of source into target (records, media and text,
// the copies owning their text). 0 or 6 when out of memory.
int ztsip_msg_copy_sdp(ztsip_msg* source, ztsip_msg* target);
