/*
 * Keeps a SIP message as numbered elements and lets callers read, set, count and copy its parts by
 * field number. fieldInfo turns the number into a component, and ztsip_msg_field follows the links
 * from there: next_instance to further headers of a kind, next_param to parameters. Element texts
 * lie in a chain of chunks that only grows until ZTSIP_MsgDelete releases it together with the
 * elements. The counts array stands beside the links and has to be kept in step with them.
 * ztsip_msg_copy goes through the same field calls, so the elements of the copy have texts of
 * their own.
 */
#include "sip/ztsip_msg.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <initializer_list>
#include <strings.h>

// ztsip_err_id joins this with __LINE__ to form the id that a fatal report carries.
#define ZTSIP_THIS_FILE ZTSIP_FILE_MSG

// Lookup by name follows this order; lookup by value takes the first entry.
const ztsip_table_entry Ztsip_method_table[] = {
    { "SIP/", ZTSIP_METHOD_RESPONSE, 4 },
    { "INVITE", ZTSIP_METHOD_INVITE, 6 },
    { "BYE", ZTSIP_METHOD_BYE, 3 },
    { "ACK", ZTSIP_METHOD_ACK, 3 },
    { "CANCEL", ZTSIP_METHOD_CANCEL, 6 },
    { "REFER", ZTSIP_METHOD_REFER, 5 },
    { "MESSAGE", ZTSIP_METHOD_MESSAGE, 7 },
    { "NOTIFY", ZTSIP_METHOD_NOTIFY, 6 },
    { "OPTIONS", ZTSIP_METHOD_OPTIONS, 7 },
    { "PUBLISH", ZTSIP_METHOD_PUBLISH, 7 },
    { "SUBSCRIBE", ZTSIP_METHOD_SUBSCRIBE, 9 },
    { "REGISTER", ZTSIP_METHOD_REGISTER, 8 },
    { "PRACK", ZTSIP_METHOD_PRACK, 5 },
    { "UPDATE", ZTSIP_METHOD_UPDATE, 6 },
    { "INFO", ZTSIP_METHOD_INFO, 4 },
    { "", ZTSIP_METHOD_UNKNOWN, 0 },
};

// Each compact form follows its full name.
const ztsip_table_entry Ztsip_hdr_table[] = {
    { "To", 2, 2 },
    { "t", 2, 1 },
    { "From", 3, 4 },
    { "f", 3, 1 },
    { "CSeq", 5, 4 },
    { "Call-ID", 4, 7 },
    { "i", 4, 1 },
    { "Max-Forwards", 1, 12 },
    { "Via", 0, 3 },
    { "v", 0, 1 },
    { "Content-Type", 7, 12 },
    { "c", 7, 1 },
    { "Content-Length", 8, 14 },
    { "l", 8, 1 },
    { "Contact", 6, 7 },
    { "m", 6, 1 },
    { "WWW-Authenticate", 9, 16 },
    { "Authorization", 10, 13 },
    { "Proxy-Authenticate", 11, 18 },
    { "Proxy-Authorization", 12, 19 },
    { "Route", 13, 5 },
    { "Record-Route", 14, 12 },
    { "User-Agent", 15, 10 },
    { "Expires", 16, 7 },
    { "Allow", 18, 5 },
    { "Server", 23, 6 },
    { "Subject", 17, 7 },
    { "s", 17, 1 },
    { "Require", 19, 7 },
    { "Proxy-Require", 20, 13 },
    { "Supported", 21, 9 },
    { "Unsupported", 22, 11 },
    { "RSeq", 27, 4 },
    { "RAck", 28, 4 },
    { "Accept", 29, 6 },
    { "Replaces", 30, 8 },
    { "Refer-To", 31, 8 },
    { "r", 31, 1 },
    { "Referred-By", 32, 11 },
    { "b", 32, 1 },
    { "Allow-Events", 33, 12 },
    { "u", 33, 1 },
    { "Subscription-State", 34, 18 },
    { "Event", 35, 5 },
    { "o", 35, 1 },
    { "SIP-Etag", 36, 8 },
    { "SIP-If-Match", 37, 12 },
    { "Retry-After", 40, 11 },
    { "~", 44, 1 },
};

// The ids are the event_package values of a ztsip_sub; 3, with the empty name, stands for none.
const ztsip_table_entry Ztsip_event_hdr_table[] = {
    { "refer", 0, 5 },
    { "presence", 1, 8 },
    { "message-summary", 2, 15 },
    { "", 3, 0 },
};

// "terminated" matches by its first 10 characters; the builder writes the
// whole text.
const ztsip_table_entry Ztsip_subscr_state_hdr_table[] = {
    { "active", 2, 6 },
    { "pending", 1, 7 },
    { "terminated;reason=noresource", 0, 10 },
    { "", 4, 0 },
};

// The "SIP/" entry matches as a prefix, so "SIP/2.0" is taken as a response. The other names must
// match in length and case: "INVITES" and "invite" both give ZTSIP_METHOD_UNKNOWN. The name need
// not end with a NUL, as length bounds the comparison.
uint32_t ztsip_method_lookup(const char* name, size_t length)
{
    for (const ztsip_table_entry* e = Ztsip_method_table; e->length; ++e) {
        if (e->id == ZTSIP_METHOD_RESPONSE) {
            if (length >= e->length && std::strncmp(name, e->name, e->length) == 0)
                return e->id;
        } else if (length == e->length && std::strncmp(name, e->name, length) == 0) {
            return e->id;
        }
    }
    return ZTSIP_METHOD_UNKNOWN;
}

// A value without a named entry gives an empty string, not null, so the result can be used as text
// at once.
const char* ztsip_method_name(uint32_t method)
{
    for (const ztsip_table_entry* e = Ztsip_method_table; e->length; ++e)
        if (e->id == method)
            return e->name;
    return "";
}

namespace {

// One handler serves the whole process; while it is null a fatal report is only traced.
ztsip_fatal_handler s_fatal = nullptr;

// How ztsip_msg_field_count answers for a field: CK_ZERO gives 0 even when the component holds
// text, CK_ONE gives 1 without looking, CK_PRESENT looks for a non-empty element, and CK_INSTANCES
// reads the list's entry in counts.
enum CountKind : uint8_t { CK_ZERO, CK_ONE, CK_PRESENT, CK_INSTANCES };

// The meaning of a field number: the component where its chain starts, whether the element itself
// or the parameters hanging on it are addressed, and how its instances are counted.
struct FieldInfo {
    uint8_t valid;
    ztsip_comp comp;
    uint8_t param; // 1: the field addresses the parameters of comp
    ztsip_count list; // ZN_NONE for single headers
    CountKind count;
};

// Several numbers can share a component: 22 is the challenge element and 23 its parameters, while
// 34 and 35 mean the same thing. A number without a case, such as 36 or 55, comes back with valid
// 0, and the other members then say nothing; callers test valid first.
FieldInfo fieldInfo(uint32_t field)
{
    auto single = [](ztsip_comp c, uint8_t p, CountKind k) { return FieldInfo { 1, c, p, ZN_NONE, k }; };
    auto list = [](ztsip_comp c, uint8_t p, ztsip_count n) { return FieldInfo { 1, c, p, n, CK_INSTANCES }; };
    switch (field) {
    case 1:
        return single(ZC_CALL_ID, 0, CK_ZERO);
    case 2:
        return list(ZC_CONTACT_DISP, 0, ZN_CONTACT);
    case 3:
        return list(ZC_CONTACT_WHOLE, 0, ZN_CONTACT);
    case 4:
        return list(ZC_CONTACT_WHOLE, 1, ZN_CONTACT);
    case 5:
        return list(ZC_CONTACT_URI, 0, ZN_CONTACT);
    case 6:
        return single(ZC_FROM_DISP, 0, CK_ONE);
    case 7:
        return single(ZC_FROM_WHOLE, 0, CK_ONE);
    case 8:
        return single(ZC_FROM_WHOLE, 1, CK_ONE);
    case 9:
        return single(ZC_FROM_URI, 0, CK_ONE);
    case 10:
        return single(ZC_RURI, 0, CK_ZERO);
    case 11:
        return single(ZC_START, 0, CK_ZERO);
    case 12:
        return single(ZC_REASON, 0, CK_ZERO);
    case 13:
        return single(ZC_TO_DISP, 0, CK_ONE);
    case 14:
        return single(ZC_TO_WHOLE, 0, CK_ONE);
    case 15:
        return single(ZC_TO_WHOLE, 1, CK_ONE);
    case 16:
        return single(ZC_TO_URI, 0, CK_ONE);
    case 17:
        return list(ZC_VIA_WHOLE, 0, ZN_VIA);
    case 18:
        return list(ZC_VIA_HOST, 0, ZN_VIA);
    case 19:
        return list(ZC_VIA_WHOLE, 1, ZN_VIA);
    case 20:
        return list(ZC_VIA_PORT, 0, ZN_VIA);
    case 21:
        return list(ZC_VIA_TRANSPORT, 0, ZN_VIA);
    case 22:
        return list(ZC_WWW_AUTH, 0, ZN_WWW_AUTH);
    case 23:
        return list(ZC_WWW_AUTH, 1, ZN_WWW_AUTH);
    case 24:
        return list(ZC_AUTHZ, 0, ZN_AUTHZ);
    case 25:
        return list(ZC_AUTHZ, 1, ZN_AUTHZ);
    case 26:
        return list(ZC_PROXY_AUTH, 0, ZN_PROXY_AUTH);
    case 27:
        return list(ZC_PROXY_AUTH, 1, ZN_PROXY_AUTH);
    case 28:
        return list(ZC_PROXY_AUTHZ, 0, ZN_PROXY_AUTHZ);
    case 29:
        return list(ZC_PROXY_AUTHZ, 1, ZN_PROXY_AUTHZ);
    case 30:
        return list(ZC_ROUTE_WHOLE, 0, ZN_ROUTE);
    case 31:
        return list(ZC_ROUTE_URI, 0, ZN_ROUTE);
    case 32:
        return list(ZC_RR_WHOLE, 0, ZN_RR);
    case 33:
        return list(ZC_RR_URI, 0, ZN_RR);
    case 34:
    case 35:
        return single(ZC_USER_AGENT, 0, CK_PRESENT);
    case 38:
        return list(ZC_ALLOW, 0, ZN_ALLOW);
    case 39:
        return list(ZC_ALLOW, 1, ZN_ALLOW);
    case 40:
    case 41:
        return single(ZC_SUBJECT, 0, CK_PRESENT);
    case 42:
        return list(ZC_REQUIRE, 0, ZN_REQUIRE);
    case 43:
        return list(ZC_REQUIRE, 1, ZN_REQUIRE);
    case 44:
        return list(ZC_PROXY_REQUIRE, 0, ZN_PROXY_REQUIRE);
    case 45:
        return list(ZC_PROXY_REQUIRE, 1, ZN_PROXY_REQUIRE);
    case 46:
        return list(ZC_SUPPORTED, 0, ZN_SUPPORTED);
    case 47:
        return list(ZC_SUPPORTED, 1, ZN_SUPPORTED);
    case 48:
        return list(ZC_UNSUPPORTED, 0, ZN_UNSUPPORTED);
    case 49:
        return list(ZC_UNSUPPORTED, 1, ZN_UNSUPPORTED);
    case 50:
    case 51:
        return single(ZC_SERVER, 0, CK_PRESENT);
    case 52:
        return list(ZC_ACCEPT, 0, ZN_ACCEPT);
    case 53:
        return list(ZC_ACCEPT, 1, ZN_ACCEPT);
    case 54:
        return list(ZC_UNKNOWN, 0, ZN_UNKNOWN);
    case 61:
        return single(ZC_REPLACES, 0, CK_PRESENT);
    case 62:
        return single(ZC_REPLACES, 1, CK_PRESENT);
    case 63:
        return single(ZC_RT_WHOLE, 0, CK_PRESENT);
    case 64:
        return single(ZC_RT_DISP, 0, CK_PRESENT);
    case 65:
        return single(ZC_RT_WHOLE, 1, CK_PRESENT);
    case 66:
        return single(ZC_RT_URI, 0, CK_PRESENT);
    case 67:
        return list(ZC_ALLOW_EVENTS, 0, ZN_ALLOW_EVENTS);
    case 69:
        return list(ZC_ALLOW_EVENTS, 1, ZN_ALLOW_EVENTS);
    case 70:
        return single(ZC_SS_WHOLE, 0, CK_PRESENT);
    case 71:
        return single(ZC_SS_TOKEN, 0, CK_PRESENT);
    case 72:
        return single(ZC_SS_WHOLE, 1, CK_PRESENT);
    case 73:
        return single(ZC_EV_WHOLE, 0, CK_PRESENT);
    case 74:
        return single(ZC_EV_TOKEN, 0, CK_PRESENT);
    case 75:
        return single(ZC_EV_WHOLE, 1, CK_PRESENT);
    case 76:
        return single(ZC_RB_WHOLE, 0, CK_PRESENT);
    case 77:
        return single(ZC_RB_DISP, 0, CK_PRESENT);
    case 78:
        return single(ZC_RB_URI, 0, CK_PRESENT);
    case 79:
        return single(ZC_RB_WHOLE, 1, CK_PRESENT);
    case 80:
    case 81:
        return single(ZC_ETAG, 0, CK_ZERO);
    case 82:
    case 83:
        return single(ZC_IF_MATCH, 0, CK_ZERO);
    case 84:
        return single(ZC_CT_WHOLE, 0, CK_PRESENT);
    case 85:
        return single(ZC_CT_TYPE, 0, CK_PRESENT);
    case 86:
        return single(ZC_CT_WHOLE, 1, CK_PRESENT);
    case 91:
        return single(ZC_RA_WHOLE, 0, CK_ONE);
    case 92:
        return single(ZC_RA_WHOLE, 1, CK_ONE);
    default:
        return FieldInfo { 0, ZC_START, 0, ZN_NONE, CK_ZERO };
    }
}

// The instance-th element of a component (1-based), 0 past the end.
uint16_t walkInstance(ztsip_msg* msg, ztsip_comp comp, uint32_t instance)
{
    // Instance 0 is treated as 1. This walk creates nothing, so it suits reading and counting.
    uint16_t idx = msg->comp[comp];
    for (uint32_t i = 1; idx && i < instance; ++i)
        idx = ztsip_msg_elem(msg, idx)->next_instance;
    return idx;
}

// The set path's walk: appends missing instances so that instance exists.
uint16_t findOrAppendInstance(ztsip_msg* msg, ztsip_comp comp, uint32_t instance, bool isList)
{
    // A single header has one element, whatever instance the caller names.
    if (!isList)
        instance = 1;
    if (!msg->comp[comp]) {
        uint16_t e = ztsip_msg_elem_new(msg);
        if (!e)
            return 0;
        msg->comp[comp] = e;
    }
    uint16_t idx = msg->comp[comp];
    // Gaps are filled on the way: asking for instance 3 where one exists appends two empty
    // elements and returns the second. If an element cannot be had the result is 0, and those
    // already appended stay linked.
    for (uint32_t i = 1; i < instance; ++i) {
        ztsip_value* v = ztsip_msg_elem(msg, idx);
        if (!v->next_instance) {
            uint16_t e = ztsip_msg_elem_new(msg);
            if (!e)
                return 0;
            ztsip_msg_elem(msg, idx)->next_instance = e;
        }
        idx = ztsip_msg_elem(msg, idx)->next_instance;
    }
    return idx;
}

// Appends bytes to the end of the message's text chain, splitting across new
// 256-byte chunks; fills the element's chunk, offset and length.
bool storeBytes(ztsip_msg* msg, ztsip_value* v, const char* bytes, uint32_t length)
{
    // An element keeps its length in 16 bits, so a longer text is refused before anything is
    // stored.
    if (length > 0xFFFF) {
        ZTSIP_TRACE1(length);
        return false;
    }
    ztsip_buf* last = msg->text;
    while (last && last->next)
        last = last->next;
    // The text must start in a chunk with room left, so a full last chunk gets a successor before
    // the element notes its chunk and offset.
    if (!last || last->used == last->capacity) {
        ztsip_buf* b = ztsip_buf_new(c_ztsipBufApp);
        if (!b) {
            ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return false;
        }
        if (last)
            last->next = b;
        else
            msg->text = b;
        last = b;
    }
    // With 250 of 256 bytes used, a text of 10 bytes is noted as offset 250 and length 10; 6 bytes
    // fill this chunk and 4 open the next. The text that the element held before stays in the
    // chain, no longer referred to.
    v->chunk = last;
    v->offset = last->used;
    v->length = (uint16_t)length;
    while (length) {
        if (last->used == last->capacity) {
            ztsip_buf* b = ztsip_buf_new(c_ztsipBufApp);
            if (!b) {
                ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
                // Length 0 makes the half-stored text read as empty.
                v->length = 0;
                return false;
            }
            last->next = b;
            last = b;
        }
        uint32_t n = std::min<uint32_t>(length, last->capacity - last->used);
        std::memcpy(last->data() + last->used, bytes, n);
        last->used += n;
        bytes += n;
        length -= n;
    }
    return true;
}

// Copies up to max bytes of an element from offset on; returns the bytes
// copied and the rest beyond them.
uint32_t copyOut(const ztsip_value* v, uint32_t offset, uint32_t max, char* buffer, uint32_t* rest)
{
    uint32_t total = v->length;
    if (offset >= total) {
        if (rest)
            *rest = 0;
        return 0;
    }
    uint32_t want = std::min(total - offset, max);
    const ztsip_buf* b = v->chunk;
    uint32_t pos = v->offset + offset;
    uint32_t done = 0;
    while (b && done < want) {
        // pos counts from the start of the noted chunk and may lie beyond it. For a text at offset
        // 250 of a full 256-byte chunk, reading from its byte 8 gives 258, which becomes 2 in the
        // next chunk. After the first piece each chunk is read from 0, which fits storeBytes: it
        // fills one chunk before it opens another.
        if (pos >= b->used) {
            pos -= b->used;
            b = b->next;
            continue;
        }
        uint32_t n = std::min<uint32_t>(want - done, b->used - pos);
        std::memcpy(buffer + done, b->data() + pos, n);
        done += n;
        pos = 0;
        b = b->next;
    }
    // Bytes that the chain could not supply count as rest too, so a rest above 0 means that the
    // caller does not have the whole text.
    if (rest)
        *rest = total - offset - done;
    return done;
}

void printBacktrace()
{
    void* frames[50];
    int n = backtrace(frames, 50);
    char** symbols = backtrace_symbols(frames, n);
    for (int i = 0; symbols && i < n; ++i)
        std::printf("%s\n", symbols[i]);
    // backtrace_symbols returns the array and its strings as one block, so a single free releases
    // both. If it returns null the loop prints nothing.
    std::free(symbols);
}

} // namespace

void ztsip_set_fatal_handler(ztsip_fatal_handler handler)
{
    s_fatal = handler;
}

void ztsip_report_fatal(uint32_t error_id)
{
    // The trace comes first, so the id is recorded even if the handler does not return.
    ztsip_trace(error_id);
    if (s_fatal)
        s_fatal(error_id);
}

// Zeroed memory is the empty message: each comp entry is 0 and so leads to element 0. The caller
// owns the result and ends it with ZTSIP_MsgDelete. Without with_storage no chunk exists yet, and
// storeBytes makes the first one when a text is set.
ztsip_msg* ZTSIP_MsgCreate(int with_storage)
{
    auto* msg = static_cast<ztsip_msg*>(ztsip_calloc(1, sizeof(ztsip_msg)));
    if (!msg) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return nullptr;
    }
    // Element 0: the empty element every missing link stands for.
    msg->blocks = static_cast<ztsip_elem_block*>(ztsip_calloc(1, sizeof(ztsip_elem_block)));
    if (!msg->blocks) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        ztsip_free(msg);
        return nullptr;
    }
    // Counting element 0 keeps its index from being handed out, so 0 can stand for "no element"
    // and for failure alike.
    msg->elem_count = 1;
    if (with_storage) {
        msg->text = ztsip_buf_new(c_ztsipBufApp);
        if (!msg->text) {
            ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            // The message is complete enough by now for ZTSIP_MsgDelete, which releases the
            // element block as well.
            ZTSIP_MsgDelete(msg);
            return nullptr;
        }
    }
    return msg;
}

void ZTSIP_MsgDelete(ztsip_msg* msg)
{
    // A null message is treated as a caller's mistake: the call stack is printed so that the
    // caller can be found, and nothing is released.
    if (!msg) {
        std::printf("ERROR: ZTSIP_MsgDelete on NULL pointer\n");
        printBacktrace();
        return;
    }
    ztsip_buf_free(msg->text);
    for (ztsip_elem_block* b = msg->blocks; b;) {
        // The link has to be read before its block is freed.
        ztsip_elem_block* next = b->next;
        ztsip_free(b);
        b = next;
    }
    // The text behind a description is passed along only when the message owns it; otherwise null
    // is passed and the text is left to its owner.
    ztsdp_delete(msg->sdp, msg->sdp_owned ? msg->sdp_text : nullptr);
    ztsdp_delete(msg->sdp2, msg->sdp2_owned ? msg->sdp2_text : nullptr);
    ztsip_free(msg->body);
    ztsip_free(msg);
}

// Index 19 is slot 3 of the third block. An index not yet handed out is traced and gives null.
// Growth adds blocks without moving the old ones, so a returned pointer holds until the message is
// deleted.
ztsip_value* ztsip_msg_elem(ztsip_msg* msg, uint16_t index)
{
    if (index >= msg->elem_count) {
        ZTSIP_TRACE2(index, msg->elem_count);
        return nullptr;
    }
    ztsip_elem_block* b = msg->blocks;
    for (uint16_t i = 0; i < index / 8; ++i)
        b = b->next;
    return &b->elems[index % 8];
}

uint16_t ztsip_msg_elem_new(ztsip_msg* msg)
{
    // The last index handed out is 0xFFFE. One step further the 16-bit counter would wrap to 0,
    // and elements in use would be given out again.
    if (msg->elem_count == 0xFFFF) {
        ZTSIP_TRACE();
        return 0;
    }
    uint16_t index = msg->elem_count;
    // A block holds 8 elements, so indexes 8, 16 and so on open a new one, zeroed so that its
    // elements start without text or links. The counter rises only after the block is in the
    // chain; a failed allocation leaves the message as it was.
    if (index % 8 == 0) {
        auto* block = static_cast<ztsip_elem_block*>(ztsip_calloc(1, sizeof(ztsip_elem_block)));
        if (!block) {
            ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return 0;
        }
        ztsip_elem_block** tail = &msg->blocks;
        while (*tail)
            tail = &(*tail)->next;
        *tail = block;
    }
    ++msg->elem_count;
    return index;
}

// Adds an instance each time, where findOrAppendInstance reuses one that is there. counts is not
// touched: the caller has to raise it, because ztsip_msg_field_count and ztsip_msg_param_count go
// by it.
uint16_t ztsip_msg_list_append(ztsip_msg* msg, ztsip_comp comp)
{
    uint16_t e = ztsip_msg_elem_new(msg);
    if (!e)
        return 0;
    if (!msg->comp[comp]) {
        msg->comp[comp] = e;
        return e;
    }
    uint16_t idx = msg->comp[comp];
    while (ztsip_msg_elem(msg, idx)->next_instance)
        idx = ztsip_msg_elem(msg, idx)->next_instance;
    ztsip_msg_elem(msg, idx)->next_instance = e;
    return e;
}

// elem must be a real element. A parameter linked to index 0 would hang on the one empty element
// that all missing links share.
uint16_t ztsip_msg_param_append(ztsip_msg* msg, uint16_t elem)
{
    uint16_t e = ztsip_msg_elem_new(msg);
    if (!e)
        return 0;
    uint16_t idx = elem;
    while (ztsip_msg_elem(msg, idx)->next_param)
        idx = ztsip_msg_elem(msg, idx)->next_param;
    ztsip_msg_elem(msg, idx)->next_param = e;
    return e;
}

// Writes no NUL and does not tell whether the text was longer than max; the result is the number
// of bytes copied.
uint32_t ztsip_msg_slot_text(const ztsip_value* elem, char* text, uint32_t max)
{
    return copyOut(elem, 0, max, text, nullptr);
}

// Mode 1 reads and any other mode writes. length is the result of a read but the input of a write,
// where 0 or null clears the value. offset, max and rest matter only for reading.
int ztsip_msg_field(int mode, ztsip_msg* msg, uint32_t field, uint32_t instance, uint32_t param, uint32_t offset,
    uint32_t max, char* buffer, uint32_t* length, uint32_t* rest)
{
    FieldInfo info = fieldInfo(field);
    if (!info.valid) {
        ZTSIP_TRACE1(field);
        return ZTSIP_ERR_NO_INSTANCE;
    }
    bool isList = info.list != ZN_NONE;
    if (instance == 0)
        instance = 1;
    if (mode == 1) {
        if (length)
            *length = 0;
        if (rest)
            *rest = 0;
        uint16_t idx = isList ? walkInstance(msg, info.comp, instance) : msg->comp[info.comp];
        if (info.param && param) {
            for (uint32_t i = 0; i < param; ++i) {
                idx = idx ? ztsip_msg_elem(msg, idx)->next_param : 0;
                if (!idx)
                    return ZTSIP_ERR_NO_PARAM;
            }
        } else if (info.param) {
            return ZTSIP_ERR_NO_PARAM;
        }
        // A header that is not there leads to element 0 and reads as empty text with ZTSIP_OK.
        // Only a missing parameter gives ZTSIP_ERR_NO_PARAM, the result on which loops over
        // parameters end.
        const ztsip_value* v = ztsip_msg_elem(msg, idx);
        uint32_t n = copyOut(v, offset, max, buffer, rest);
        if (length)
            *length = n;
        return ZTSIP_OK;
    }

    uint32_t len = length ? *length : 0;
    // The instance is created before the parameter is looked at, so even a write of length 0 to a
    // missing list header leaves an empty instance that is counted.
    uint16_t idx = findOrAppendInstance(msg, info.comp, instance, isList);
    if (!idx)
        return ZTSIP_ERR_NO_INSTANCE;
    // The count only rises here and stops at 255, the most that its 8 bits hold.
    if (isList && msg->counts[info.list] < instance)
        msg->counts[info.list] = (uint8_t)std::min<uint32_t>(instance, 255);
    if (info.param) {
        if (param == 0) {
            ZTSIP_TRACE();
            return ZTSIP_ERR_NO_PARAM;
        }
        // prev stays one element behind so that a parameter can be unlinked. With parameters a and
        // b, writing number 4 first adds an empty number 3; clearing number 1 makes b number 1;
        // clearing number 3 changes nothing.
        uint16_t prev = idx;
        for (uint32_t i = 1; i <= param; ++i) {
            uint16_t next = ztsip_msg_elem(msg, prev)->next_param;
            if (!next) {
                if (len == 0)
                    return ZTSIP_OK; // an absent parameter stays absent
                next = ztsip_msg_elem_new(msg);
                if (!next)
                    return ZTSIP_ERR_NO_PARAM;
                ztsip_msg_elem(msg, prev)->next_param = next;
            }
            if (i == param) {
                if (len == 0) {
                    // The element taken out of the chain is not used again; its memory goes with
                    // the message.
                    ztsip_msg_elem(msg, prev)->next_param = ztsip_msg_elem(msg, next)->next_param;
                    return ZTSIP_OK;
                }
                idx = next;
                break;
            }
            prev = next;
        }
    }
    ztsip_value* v = ztsip_msg_elem(msg, idx);
    // Only the text goes: the instance stays linked and counted, so the numbers of those behind it
    // do not shift.
    if (len == 0) {
        v->length = 0;
        return ZTSIP_OK;
    }
    return storeBytes(msg, v, buffer, len) ? ZTSIP_OK : ZTSIP_ERR_TOO_LONG;
}

uint32_t ztsip_msg_field_count(ztsip_msg* msg, uint32_t field)
{
    FieldInfo info = fieldInfo(field);
    if (!info.valid) {
        ZTSIP_TRACE1(field);
        return 0;
    }
    switch (info.count) {
    case CK_ZERO:
        return 0;
    case CK_ONE:
        return 1;
    case CK_PRESENT: {
        uint16_t idx = msg->comp[info.comp];
        return idx && ztsip_msg_elem(msg, idx)->length ? 1 : 0;
    }
    case CK_INSTANCES:
        return msg->counts[info.list];
    }
    return 0;
}

uint32_t ztsip_msg_param_count(ztsip_msg* msg, uint32_t field, uint32_t instance)
{
    FieldInfo info = fieldInfo(field);
    if (!info.valid) {
        ZTSIP_TRACE1(field);
        return 0;
    }
    // counts decides before the links do: an instance that is linked but not yet counted appears
    // to have no parameters.
    if (info.list != ZN_NONE && msg->counts[info.list] < instance)
        return 0;
    uint16_t idx = info.list != ZN_NONE ? walkInstance(msg, info.comp, instance) : msg->comp[info.comp];
    uint32_t n = 0;
    // Empty parameters that were added to fill a gap are counted as well.
    while (idx && (idx = ztsip_msg_elem(msg, idx)->next_param))
        ++n;
    return n;
}

// ZTSIP_OK does not mean found: an absent parameter also gives it, with length 0 and index
// untouched. An empty value such as "x=" gives length 0 too, so a caller that must tell them apart
// sets index to 0 beforehand and looks at it afterwards. value needs room for 300 bytes, the NUL
// included.
int ztsip_msg_find_param(
    ztsip_msg* msg, uint32_t field, uint32_t instance, const char* name, uint32_t* index, char* value, uint32_t* length)
{
    *length = 0;
    FieldInfo info = fieldInfo(field);
    if (!info.valid) {
        ZTSIP_TRACE1(field);
        return ZTSIP_ERR_NO_INSTANCE;
    }
    if (info.list != ZN_NONE && instance > msg->counts[info.list]) {
        ZTSIP_TRACE1(instance);
        return ZTSIP_ERR_NO_INSTANCE;
    }
    size_t nameLen = std::strlen(name);
    for (uint32_t p = 1;; ++p) {
        char text[301];
        uint32_t len = 0, rest = 0;
        // field has to be one that addresses parameters. The loop ends on ZTSIP_ERR_NO_PARAM,
        // which a read of other valid fields does not return.
        if (ztsip_msg_field(1, msg, field, instance, p, 0, 300, text, &len, &rest) != ZTSIP_OK)
            return ZTSIP_OK;
        if (rest) {
            ZTSIP_TRACE1(rest);
            return ZTSIP_ERR_TOO_LONG;
        }
        // The name up to and including "=", without blanks.
        char key[301];
        uint32_t k = 0, i = 0;
        for (; i < len; ++i) {
            if (text[i] == ' ' || text[i] == '\t')
                continue;
            key[k++] = text[i];
            if (text[i] == '=')
                break;
        }
        // Blanks were left out of key, so "nonce = x" is found as "nonce=". A name given without
        // "=" matches as a prefix: "rport" finds both the bare flag and "rport=5060". key has no
        // NUL, and the test of k keeps the comparison inside the bytes written. An empty parameter
        // is passed over.
        if (k == 0 || k < nameLen || strncasecmp(key, name, nameLen) != 0)
            continue;
        if (index)
            *index = p;
        // No "=" was met. The length of 1 only signals presence, and value is not written.
        if (i >= len) {
            *length = 1; // a flag parameter
            return ZTSIP_OK;
        }
        ++i;
        while (i < len && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        std::memcpy(value, text + i, len - i);
        value[len - i] = 0;
        *length = len - i;
        return ZTSIP_OK;
    }
}

// Text beyond 300 bytes is cut without a sign, as rest is dropped. A missing header or parameter
// and an invalid field all give an empty text.
ztsip_field_text ztsip_msg_get(ztsip_msg* msg, uint32_t field, uint32_t instance, uint32_t param)
{
    ztsip_field_text t {};
    uint32_t rest = 0;
    ztsip_msg_field(1, msg, field, instance, param, 0, 300, t.text, &t.length, &rest);
    t.text[t.length] = 0;
    return t;
}

int ztsip_msg_set(ztsip_msg* msg, uint32_t field, uint32_t instance, uint32_t param, const char* text)
{
    uint32_t len = (uint32_t)std::strlen(text);
    // A write only reads from the buffer, which is why the const may be cast away. An empty text
    // unlinks a parameter or empties any other field.
    return ztsip_msg_field(0, msg, field, instance, param, 0, 0, const_cast<char*>(text), &len, nullptr);
}

// Note the argument order, with instance before field. An empty source value returns ZTSIP_OK and
// leaves the target as it is, so this cannot clear a field. At most 300 bytes are carried over.
int ztsip_msg_copy_field(ztsip_msg* source, ztsip_msg* target, uint32_t instance, uint32_t field)
{
    char text[301];
    uint32_t len = 0, rest = 0;
    int r = ztsip_msg_field(1, source, field, instance, 0, 0, 300, text, &len, &rest);
    if (r != ZTSIP_OK || len == 0)
        return r;
    return ztsip_msg_field(0, target, field, instance, 0, 0, 0, text, &len, nullptr);
}

// Here count is the number of instances, and field must address parameters, or the loops below
// would not end.
int ztsip_msg_copy_params(ztsip_msg* source, ztsip_msg* target, uint32_t count, uint32_t field)
{
    for (uint32_t inst = 1; inst <= count; ++inst) {
        uint32_t zero = 0;
        // The target's old parameters go first, each pass removing number 1, so that none of them
        // mixes with the copied ones.
        while (ztsip_msg_param_count(target, field, inst))
            ztsip_msg_field(0, target, field, inst, 1, 0, 0, nullptr, &zero, nullptr);
        for (uint32_t p = 1;; ++p) {
            char text[301];
            uint32_t len = 0, rest = 0;
            if (ztsip_msg_field(1, source, field, inst, p, 0, 300, text, &len, &rest) != ZTSIP_OK)
                break;
            if (!len)
                continue;
            // Writing at count + 1 appends. Since empty source parameters are skipped, the
            // target's numbers can be lower than the source's.
            int r = ztsip_msg_field(
                0, target, field, inst, ztsip_msg_param_count(target, field, inst) + 1, 0, 0, text, &len, nullptr);
            if (r != ZTSIP_OK)
                return r;
        }
    }
    return ZTSIP_OK;
}

// The parts are copied one by one in place of the whole value; the parameters, among them the
// branch, follow for all instances at once.
int ztsip_msg_copy_via(ztsip_msg* source, ztsip_msg* target)
{
    uint32_t n = source->counts[ZN_VIA];
    for (uint32_t i = 1; i <= n; ++i) {
        for (uint32_t f : { 21u, 18u, 20u }) {
            int r = ztsip_msg_copy_field(source, target, i, f);
            if (r != ZTSIP_OK) {
                ZTSIP_TRACE1(r);
                return r;
            }
        }
        // ztsip_msg_copy_field skips empty values, so a Via whose three parts are empty would
        // otherwise not be counted.
        if (target->counts[ZN_VIA] < i)
            target->counts[ZN_VIA] = (uint8_t)i;
    }
    int r = ztsip_msg_copy_params(source, target, n, 19);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
    return r;
}

// Unlike the Via copy, this one does not raise counts itself; a contact is counted once one of its
// parts or parameters is written.
int ztsip_msg_copy_contact(ztsip_msg* source, ztsip_msg* target)
{
    uint32_t n = source->counts[ZN_CONTACT];
    for (uint32_t i = 1; i <= n; ++i) {
        for (uint32_t f : { 2u, 5u }) {
            int r = ztsip_msg_copy_field(source, target, i, f);
            if (r != ZTSIP_OK) {
                ZTSIP_TRACE1(r);
                return r;
            }
        }
    }
    return ztsip_msg_copy_params(source, target, n, 4);
}

namespace {

// Carries values without their parameters. Empty ones are skipped and not counted here, so
// ztsip_msg_copy evens out the counts of the route lists afterwards.
int copyList(ztsip_msg* s, ztsip_msg* t, uint32_t field, ztsip_count n)
{
    for (uint32_t i = 1; i <= s->counts[n]; ++i) {
        int r = ztsip_msg_copy_field(s, t, i, field);
        if (r != ZTSIP_OK)
            return r;
    }
    return ZTSIP_OK;
}

// Items and authentication parameters live as parameters of an instance.
int copyItems(ztsip_msg* s, ztsip_msg* t, uint32_t paramField, ztsip_count n)
{
    if (!s->counts[n])
        return ZTSIP_OK;
    // Raised before the copy, so that an instance without parameters still counts and
    // ztsip_msg_copy_params sees, and removes, what the target already holds.
    if (t->counts[n] < s->counts[n])
        t->counts[n] = s->counts[n];
    return ztsip_msg_copy_params(s, t, s->counts[n], paramField);
}

} // namespace

// The target is meant to be a new message: empty source fields do not clear old text, and the body
// pointer is replaced, not released. The copy stops at the first failure with the target partly
// filled, and the target remains the caller's to delete.
int ztsip_msg_copy(ztsip_msg* s, ztsip_msg* t)
{
    t->type = s->type;
    t->dialog_handle = s->dialog_handle;
    std::memcpy(t->method_name, s->method_name, sizeof t->method_name);
    t->status_code = s->status_code;
    t->error_code = s->error_code;
    t->cseq = s->cseq;
    t->cseq_method = s->cseq_method;
    t->max_forwards = s->max_forwards;
    t->free_after_send = s->free_after_send;
    t->body_type = s->body_type;
    t->content_length_seen = s->content_length_seen;
    t->content_length = s->content_length;
    t->body_received = s->body_received;
    t->expires = s->expires;
    t->expires_seen = s->expires_seen;
    t->allow = s->allow;
    int r = ztsip_msg_copy_sdp(s, t);
    if (r != ZTSIP_OK)
        return r;
    t->rseq = s->rseq;
    t->rack_response = s->rack_response;
    t->rack_cseq = s->rack_cseq;
    t->rack_method = s->rack_method;
    t->app_context = s->app_context;
    t->parse_status = s->parse_status;
    t->dialog_kept1 = s->dialog_kept1;
    t->dialog_kept2 = s->dialog_kept2;
    t->retry_after = s->retry_after;
    t->subscr_state_id = s->subscr_state_id;
    t->event_package = s->event_package;
    t->event_id = s->event_id;

    // The request-URI, reason, Call-ID and the names and URIs of From and To go over as parts; the
    // parameters of From and To, with their tags, follow in the next step.
    for (uint32_t f : { 10u, 12u, 6u, 9u, 1u, 13u, 16u })
        if ((r = ztsip_msg_copy_field(s, t, 1, f)) != ZTSIP_OK)
            return r;
    if ((r = ztsip_msg_copy_params(s, t, 1, 8)) != ZTSIP_OK || (r = ztsip_msg_copy_params(s, t, 1, 15)) != ZTSIP_OK)
        return r;
    if ((r = ztsip_msg_copy_via(s, t)) != ZTSIP_OK || (r = ztsip_msg_copy_contact(s, t)) != ZTSIP_OK)
        return r;
    // These chains stop at the first result that is not 0, which relies on ZTSIP_OK being 0.
    if ((r = copyItems(s, t, 23, ZN_WWW_AUTH)) || (r = copyItems(s, t, 25, ZN_AUTHZ))
        || (r = copyItems(s, t, 27, ZN_PROXY_AUTH)) || (r = copyItems(s, t, 29, ZN_PROXY_AUTHZ)))
        return r;
    if ((r = copyList(s, t, 31, ZN_ROUTE)) || (r = copyList(s, t, 33, ZN_RR)))
        return r;
    // Empty routes were skipped above; taking the larger count keeps them in the number without
    // lowering one that the target already has.
    for (ztsip_count n : { ZN_ROUTE, ZN_RR })
        t->counts[n] = std::max(t->counts[n], s->counts[n]);
    for (uint32_t f : { 34u, 50u, 40u })
        if ((r = ztsip_msg_copy_field(s, t, 1, f)) != ZTSIP_OK)
            return r;
    if ((r = copyItems(s, t, 39, ZN_ALLOW)) || (r = copyItems(s, t, 43, ZN_REQUIRE))
        || (r = copyItems(s, t, 45, ZN_PROXY_REQUIRE)) || (r = copyItems(s, t, 47, ZN_SUPPORTED))
        || (r = copyItems(s, t, 49, ZN_UNSUPPORTED)) || (r = copyItems(s, t, 53, ZN_ACCEPT)))
        return r;
    if ((r = ztsip_msg_copy_field(s, t, 1, 61)) || (r = ztsip_msg_copy_params(s, t, 1, 62)))
        return r;
    for (uint32_t f : { 64u, 66u, 77u, 78u })
        if ((r = ztsip_msg_copy_field(s, t, 1, f)) != ZTSIP_OK)
            return r;
    if ((r = ztsip_msg_copy_params(s, t, 1, 79)) || (r = copyItems(s, t, 69, ZN_ALLOW_EVENTS)))
        return r;
    if ((r = ztsip_msg_copy_field(s, t, 1, 71)) || (r = ztsip_msg_copy_params(s, t, 1, 72))
        || (r = ztsip_msg_copy_field(s, t, 1, 74)) || (r = ztsip_msg_copy_params(s, t, 1, 75))
        || (r = ztsip_msg_copy_field(s, t, 1, 80)) || (r = ztsip_msg_copy_field(s, t, 1, 82))
        || (r = ztsip_msg_copy_field(s, t, 1, 85)) || (r = ztsip_msg_copy_params(s, t, 1, 86)))
        return r;
    // Received unknown lines end with their own line break; the copy keeps
    // the value without it, so the builder's "\r\n" never doubles it.
    for (uint32_t i = 1; i <= s->counts[ZN_UNKNOWN]; ++i) {
        ztsip_field_text v = ztsip_msg_get(s, 54, i);
        // "X-Info: a\r\n" is kept as "X-Info: a". A line of nothing but line breaks becomes empty
        // and is not copied.
        while (v.length && (v.text[v.length - 1] == '\n' || v.text[v.length - 1] == '\r'))
            v.text[--v.length] = 0;
        if (v.length && (r = ztsip_msg_field(0, t, 54, i, 0, 0, 0, v.text, &v.length, nullptr)) != ZTSIP_OK)
            return r;
    }
    if (s->body && s->content_length) {
        // The copy gets its own block of exactly content_length bytes, with no NUL behind it, and
        // ZTSIP_MsgDelete frees it with the target.
        t->body = static_cast<uint8_t*>(ztsip_malloc(s->content_length));
        if (!t->body) {
            ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
            return ZTSIP_ERR_TOO_LONG;
        }
        std::memcpy(t->body, s->body, s->content_length);
    }
    return ZTSIP_OK;
}
