// The SIP message record: the one in-memory form of a SIP message that the
// parser fills, the builder writes and every layer above reads and writes
// through numbered fields.
//
// A message owns a chain of text chunks and a pool of 12-byte value
// elements. An element points at a run of bytes in the chain; elements link
// to the next instance of the same header component and to the next
// parameter, by pool index. Index 0 is reserved and empty, so 0 means "no
// element" in every link and a missing instance reads as an empty value.
// A parsed message keeps its received bytes; elements only point into them.
#pragma once

#include "sip/ztsip_buf.h"

#include <cstddef>
#include <cstdint>

struct ztsdp_parms;

enum ztsip_method : uint32_t {
    ZTSIP_METHOD_RESPONSE = 0,
    ZTSIP_METHOD_INVITE = 1,
    ZTSIP_METHOD_ACK = 2,
    ZTSIP_METHOD_BYE = 3,
    ZTSIP_METHOD_CANCEL = 4,
    ZTSIP_METHOD_OPTIONS = 5,
    ZTSIP_METHOD_REGISTER = 6,
    ZTSIP_METHOD_PRACK = 7,
    ZTSIP_METHOD_INFO = 8,
    ZTSIP_METHOD_REFER = 9,
    ZTSIP_METHOD_NOTIFY = 10,
    ZTSIP_METHOD_SUBSCRIBE = 11,
    ZTSIP_METHOD_MESSAGE = 12,
    ZTSIP_METHOD_PUBLISH = 13,
    ZTSIP_METHOD_UPDATE = 14,
    ZTSIP_METHOD_RTP_PACKET = 88,
    ZTSIP_METHOD_RTCP_PACKET = 89,
    ZTSIP_METHOD_RESTART = 95,
    ZTSIP_METHOD_UNREGISTER = 96,
    ZTSIP_METHOD_SERVICE_FAILURE = 97,
    ZTSIP_METHOD_LOCAL_STATUS = 98,
    ZTSIP_METHOD_UNKNOWN = 99,
};

enum ztsip_result_code : int {
    ZTSIP_OK = 0,
    ZTSIP_ERR_HEADER = 1,
    ZTSIP_ERR_START_LINE = 2,
    ZTSIP_ERR_NAME_ADDR = 5,
    ZTSIP_ERR_TOO_LONG = 6,
    ZTSIP_ERR_NO_PARAM = 9,
    ZTSIP_ERR_NO_INSTANCE = 14,
    ZTSIP_ERR_URI = 23,
    ZTSIP_ERR_SHORT_BODY = 34,
    ZTSIP_ERR_SDP = 37,
    ZTSIP_ERR_URI_LONG = 47,
};

enum ztsip_body_type : uint32_t {
    ZTSIP_BODY_NONE = 0,
    ZTSIP_BODY_SDP = 1,
    ZTSIP_BODY_SIPFRAG = 2,
    ZTSIP_BODY_OTHER = 3
};

struct ztsip_table_entry {
    const char* name;
    uint32_t id;
    uint32_t length;
};

// Header ids; 44 stands for every unrecognised header.
enum ztsip_hdr_id : uint32_t {
    ZTSIP_HDR_VIA = 0,
    ZTSIP_HDR_MAX_FORWARDS = 1,
    ZTSIP_HDR_TO = 2,
    ZTSIP_HDR_FROM = 3,
    ZTSIP_HDR_CALL_ID = 4,
    ZTSIP_HDR_CSEQ = 5,
    ZTSIP_HDR_CONTACT = 6,
    ZTSIP_HDR_CONTENT_TYPE = 7,
    ZTSIP_HDR_CONTENT_LENGTH = 8,
    ZTSIP_HDR_WWW_AUTHENTICATE = 9,
    ZTSIP_HDR_AUTHORIZATION = 10,
    ZTSIP_HDR_PROXY_AUTHENTICATE = 11,
    ZTSIP_HDR_PROXY_AUTHORIZATION = 12,
    ZTSIP_HDR_ROUTE = 13,
    ZTSIP_HDR_RECORD_ROUTE = 14,
    ZTSIP_HDR_USER_AGENT = 15,
    ZTSIP_HDR_EXPIRES = 16,
    ZTSIP_HDR_SUBJECT = 17,
    ZTSIP_HDR_ALLOW = 18,
    ZTSIP_HDR_REQUIRE = 19,
    ZTSIP_HDR_PROXY_REQUIRE = 20,
    ZTSIP_HDR_SUPPORTED = 21,
    ZTSIP_HDR_UNSUPPORTED = 22,
    ZTSIP_HDR_SERVER = 23,
    ZTSIP_HDR_RSEQ = 27,
    ZTSIP_HDR_RACK = 28,
    ZTSIP_HDR_ACCEPT = 29,
    ZTSIP_HDR_REPLACES = 30,
    ZTSIP_HDR_REFER_TO = 31,
    ZTSIP_HDR_REFERRED_BY = 32,
    ZTSIP_HDR_ALLOW_EVENTS = 33,
    ZTSIP_HDR_SUBSCRIPTION_STATE = 34,
    ZTSIP_HDR_EVENT = 35,
    ZTSIP_HDR_SIP_ETAG = 36,
    ZTSIP_HDR_SIP_IF_MATCH = 37,
    ZTSIP_HDR_RETRY_AFTER = 40,
    ZTSIP_HDR_UNKNOWN = 44,
};

// The tables; each ends with an entry whose name is empty (or "~" for the
// header table).
extern const ztsip_table_entry Ztsip_method_table[];
extern const ztsip_table_entry Ztsip_hdr_table[];
extern const ztsip_table_entry Ztsip_event_hdr_table[];
extern const ztsip_table_entry Ztsip_subscr_state_hdr_table[];

// The method of a whole name ("INVITE"; "INVITEX" is no method): 99 when
// none. A status line's "SIP/" prefix is matched as a prefix.
uint32_t ztsip_method_lookup(const char* name, size_t length);
// The table name of a method value, "" when none.
const char* ztsip_method_name(uint32_t method);

struct ztsip_value {
    ztsip_buf* chunk;
    uint16_t offset;
    uint16_t length;
    uint16_t next_instance;
    uint16_t next_param;
};

struct ztsip_elem_block {
    ztsip_elem_block* next;
    ztsip_value elems[8];
};

// Header components that hold elements. Lists link their instances; the
// whole value of a list instance (or of a single header) carries the
// parameters.
enum ztsip_comp : uint8_t {
    ZC_START,
    ZC_RURI,
    ZC_REASON,
    ZC_TO_WHOLE,
    ZC_TO_DISP,
    ZC_TO_URI,
    ZC_FROM_WHOLE,
    ZC_FROM_DISP,
    ZC_FROM_URI,
    ZC_CALL_ID,
    ZC_VIA_WHOLE,
    ZC_VIA_TRANSPORT,
    ZC_VIA_HOST,
    ZC_VIA_PORT,
    ZC_CONTACT_WHOLE,
    ZC_CONTACT_DISP,
    ZC_CONTACT_URI,
    ZC_WWW_AUTH,
    ZC_AUTHZ,
    ZC_PROXY_AUTH,
    ZC_PROXY_AUTHZ,
    ZC_ROUTE_WHOLE,
    ZC_ROUTE_DISP,
    ZC_ROUTE_URI,
    ZC_RR_WHOLE,
    ZC_RR_DISP,
    ZC_RR_URI,
    ZC_SERVER,
    ZC_SUBJECT,
    ZC_USER_AGENT,
    ZC_ALLOW,
    ZC_REQUIRE,
    ZC_PROXY_REQUIRE,
    ZC_SUPPORTED,
    ZC_UNSUPPORTED,
    ZC_ACCEPT,
    ZC_ETAG,
    ZC_IF_MATCH,
    ZC_REPLACES,
    ZC_RB_WHOLE,
    ZC_RB_DISP,
    ZC_RB_URI,
    ZC_RT_WHOLE,
    ZC_RT_DISP,
    ZC_RT_URI,
    ZC_ALLOW_EVENTS,
    ZC_SS_WHOLE,
    ZC_SS_TOKEN,
    ZC_EV_WHOLE,
    ZC_EV_TOKEN,
    ZC_RA_WHOLE,
    ZC_CT_WHOLE,
    ZC_CT_TYPE,
    ZC_UNKNOWN,
    ZC_COUNT
};

// Instance counts of the list headers.
enum ztsip_count : uint8_t {
    ZN_VIA,
    ZN_ALLOW,
    ZN_CONTACT,
    ZN_WWW_AUTH,
    ZN_AUTHZ,
    ZN_PROXY_AUTH,
    ZN_PROXY_AUTHZ,
    ZN_ROUTE,
    ZN_RR,
    ZN_REQUIRE,
    ZN_PROXY_REQUIRE,
    ZN_SUPPORTED,
    ZN_UNSUPPORTED,
    ZN_ACCEPT,
    ZN_ALLOW_EVENTS,
    ZN_UNKNOWN,
    ZN_COUNT,
    ZN_NONE = 0xFF
};

struct ztsip_msg {
    uint32_t type;
    uint32_t dialog_handle;
    char method_name[300];
    uint16_t status_code;
    uint32_t error_code;
    uint32_t cseq;
    uint32_t cseq_method;
    uint8_t max_forwards;
    uint8_t free_after_send;
    uint32_t body_type;
    uint8_t content_length_seen;
    uint32_t content_length;
    uint32_t body_received;
    uint32_t dialog_id;
    uint32_t expires;
    // An Expires header was there: its 0 ends a subscription, its absence
    // asks for the default duration.
    uint8_t expires_seen;
    uint8_t allow;
    ztsdp_parms* sdp;
    char* sdp_text;
    uint32_t sdp_length;
    uint8_t sdp_owned;
    ztsdp_parms* sdp2;
    char* sdp2_text;
    uint32_t sdp2_length;
    uint8_t sdp2_owned;
    uint32_t rseq;
    uint32_t rack_response;
    uint32_t rack_cseq;
    uint32_t rack_method;
    uint8_t* body;
    void* app_context;
    // The dialog whose REFER caused this request (a transfer's INVITE).
    void* referring_dialog;
    uint16_t parse_status;
    uint32_t dialog_kept1;
    uint8_t dialog_kept2;
    uint32_t retry_after;
    uint32_t subscr_state_id;
    uint32_t event_package;
    uint32_t event_id;
    uint8_t counts[ZN_COUNT];
    uint16_t comp[ZC_COUNT];
    ztsip_buf* text;
    ztsip_elem_block* blocks;
    uint16_t elem_count;
};

// Allocation failures go to this handler with their error id (the service
// layer restarts the stack); none installed: the failure is only traced.
using ztsip_fatal_handler = void (*)(uint32_t error_id);
void ztsip_set_fatal_handler(ztsip_fatal_handler handler);
void ztsip_report_fatal(uint32_t error_id);

ztsip_msg* ZTSIP_MsgCreate(int with_storage);
void ZTSIP_MsgDelete(ztsip_msg* msg);

// Element index of the pool (nullptr and a trace when out of range).
ztsip_value* ztsip_msg_elem(ztsip_msg* msg, uint16_t index);
// A new empty element; 0 when out of memory.
uint16_t ztsip_msg_elem_new(ztsip_msg* msg);
// Appends a new instance to the list of a component; 0 when out of memory.
uint16_t ztsip_msg_list_append(ztsip_msg* msg, ztsip_comp comp);
// Appends a new parameter to the element; 0 when out of memory.
uint16_t ztsip_msg_param_append(ztsip_msg* msg, uint16_t elem);
// Copies an element's bytes (across chunks) to text; returns the length.
uint32_t ztsip_msg_slot_text(const ztsip_value* elem, char* text, uint32_t max);

// Mode 1 gets, mode 0 sets (see the field numbering in ztsip_msg.cpp).
int ztsip_msg_field(int mode, ztsip_msg* msg, uint32_t field, uint32_t instance, uint32_t param, uint32_t offset,
    uint32_t max, char* buffer, uint32_t* length, uint32_t* rest);
uint32_t ztsip_msg_field_count(ztsip_msg* msg, uint32_t field);
uint32_t ztsip_msg_param_count(ztsip_msg* msg, uint32_t field, uint32_t instance);
int ztsip_msg_find_param(ztsip_msg* msg, uint32_t field, uint32_t instance, const char* name, uint32_t* index,
    char* value, uint32_t* length);

int ztsip_msg_copy_field(ztsip_msg* source, ztsip_msg* target, uint32_t instance, uint32_t field);
int ztsip_msg_copy_params(ztsip_msg* source, ztsip_msg* target, uint32_t count, uint32_t field);
int ztsip_msg_copy_via(ztsip_msg* source, ztsip_msg* target);
int ztsip_msg_copy_contact(ztsip_msg* source, ztsip_msg* target);
int ztsip_msg_copy(ztsip_msg* source, ztsip_msg* target);

// Convenience for the layers above: the field as a string (max 300).
struct ztsip_field_text {
    char text[301];
    uint32_t length;
};
ztsip_field_text ztsip_msg_get(ztsip_msg* msg, uint32_t field, uint32_t instance = 1, uint32_t param = 0);
int ztsip_msg_set(ztsip_msg* msg, uint32_t field, uint32_t instance, uint32_t param, const char* text);
