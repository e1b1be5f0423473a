#include "sip/ztsip_msg_build.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_uri.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_TRANSPORT

bool ztsip_out_bytes(uint32_t count, const void* bytes, ztsip_buf** chunk)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    while (count) {
        ztsip_buf* b = *chunk;
        if (b->used == b->capacity) {
            ztsip_buf* next = ztsip_buf_new(b->capacity);
            if (!next) {
                ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
                return false;
            }
            b->next = next;
            *chunk = b = next;
        }
        uint32_t n = std::min<uint32_t>(count, b->capacity - b->used);
        std::memcpy(b->data() + b->used, p, n);
        b->used += n;
        p += n;
        count -= n;
    }
    return true;
}

bool ztsip_out_str(const char* text, ztsip_buf** chunk)
{
    return ztsip_out_bytes((uint32_t)std::strlen(text), text, chunk);
}

bool ztsip_out_slot(const ztsip_value* elem, ztsip_buf** chunk)
{
    // The value may continue into the following chunks.
    uint32_t left = elem->length;
    uint32_t pos = elem->offset;
    for (const ztsip_buf* b = elem->chunk; b && left; b = b->next, pos = 0) {
        if (pos >= b->used) {
            pos -= b->used;
            continue;
        }
        uint32_t n = std::min<uint32_t>(left, b->used - pos);
        if (!ztsip_out_bytes(n, b->data() + pos, chunk))
            return false;
        left -= n;
    }
    return left == 0;
}

namespace {

// A field's text as the message model gives it (at most 300 bytes), held on
// the stack: a message asks for dozens of fields, and a string each cost more
// than writing them.
struct Text {
    char s[301];
    uint32_t n = 0;
    bool empty() const { return n == 0; }
    std::string_view view() const { return { s, n }; }
};

// The builder's view of one message: field text and output helpers.
struct Builder {
    ztsip_msg* msg;
    ztsip_buf* tail;
    bool ok = true;

    Text raw(uint32_t field, uint32_t instance = 1, uint32_t param = 0)
    {
        Text t;
        uint32_t rest = 0;
        ztsip_msg_field(1, msg, field, instance, param, 0, 300, t.s, &t.n, &rest);
        return t;
    }
    // A value never carries a line break (or a NUL) onto the wire: one set
    // by the application from outside text would add headers of its own.
    Text get(uint32_t field, uint32_t instance = 1, uint32_t param = 0)
    {
        Text t = raw(field, instance, param);
        checked(t, field);
        return t;
    }
    void checked(Text& t, uint32_t field)
    {
        if (std::any_of(t.s, t.s + t.n, [](char c) { return c == '\r' || c == '\n' || c == 0; })) {
            ZTSIP_TRACE1(field);
            injected = true;
            t.n = 0;
        }
    }
    bool injected = false;
    void str(const char* p, uint32_t n)
    {
        if (!ok)
            return;
        if ((uint32_t)(tail->capacity - tail->used) >= n) {
            std::memcpy(tail->data() + tail->used, p, n);
            tail->used += n;
        } else {
            ok = ztsip_out_bytes(n, p, &tail);
        }
    }
    void str(std::string_view s) { str(s.data(), (uint32_t)s.size()); }
    void str(const Text& t) { str(t.s, t.n); }
    // A number as "%lu" writes it.
    void num(unsigned long v)
    {
        char b[24];
        char* e = b + sizeof b;
        char* p = e;
        do {
            *--p = (char)('0' + v % 10);
            v /= 10;
        } while (v);
        str(p, (uint32_t)(e - p));
    }
    // " " display when present, then the URI in angle brackets.
    void nameAddr(std::string_view display, std::string_view uri)
    {
        if (!display.empty()) {
            str(" ");
            str(display);
        }
        if (!uri.empty() && uri[0] == '<') {
            str(" ");
            str(uri);
        } else {
            str(" <");
            str(uri);
            str(">");
        }
    }
    void nameAddr(const Text& display, const Text& uri) { nameAddr(display.view(), uri.view()); }
    // ";" before each non-empty parameter, then "\r\n".
    void paramsSemi(uint32_t field, uint32_t instance)
    {
        uint32_t n = ztsip_msg_param_count(msg, field, instance);
        for (uint32_t p = 1; p <= n; ++p) {
            Text v = get(field, instance, p);
            if (!v.empty()) {
                str(";");
                str(v);
            }
        }
        str("\r\n");
    }
    // Parameters joined by ", ", then "\r\n".
    void paramsComma(uint32_t field, uint32_t instance)
    {
        uint32_t n = ztsip_msg_param_count(msg, field, instance);
        bool first = true;
        for (uint32_t p = 1; p <= n; ++p) {
            Text v = get(field, instance, p);
            if (v.empty())
                continue;
            if (!first)
                str(", ");
            str(v);
            first = false;
        }
        str("\r\n");
    }
    // "name value\r\n" when the value is not empty.
    void line(std::string_view name, const Text& v)
    {
        if (v.empty())
            return;
        str(name);
        str(v);
        str("\r\n");
    }
    // The Replaces text: its parameters joined by ";" as received, else the
    // value as set.
    std::string replaces()
    {
        uint32_t n = ztsip_msg_param_count(msg, 62, 1);
        if (!n)
            return std::string(get(61).view());
        std::string s;
        for (uint32_t p = 1; p <= n; ++p) {
            Text v = get(62, 1, p);
            if (v.empty())
                continue;
            if (!s.empty())
                s += ';';
            s += v.view();
        }
        return s;
    }
};

const char* methodName(ztsip_msg* msg, uint32_t method)
{
    return method == ZTSIP_METHOD_UNKNOWN ? msg->method_name : ztsip_method_name(method);
}

// Escapes a header value of a URI: everything but the characters RFC 3261
// lets stand unescaped in a header value, so a Call-ID can never end the
// URI or add a header to it. "=", "@" and ";" are the usual ones.
std::string escapeHeaderValue(const std::string& v)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : v) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::strchr("-_.!~*'()[]/?:+$", c);
        if (plain && c) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

const char* tableText(const ztsip_table_entry* table, uint32_t id)
{
    for (const ztsip_table_entry* e = table; e->length; ++e)
        if (e->id == id)
            return e->name;
    return nullptr;
}

// Where the message goes, as the header rules need it.
struct Link {
    bool request;
    int transport;
    bool connection;
    uint16_t localPort;
    const char* outbound;
};

Link linkOf(const ztsip_msg* msg, const ztsip_build_dest* dest)
{
    Link l {};
    l.request = msg->type != ZTSIP_METHOD_RESPONSE;
    l.transport = dest ? dest->transport : ZTSIP_XPORT_UDP;
    l.connection = l.transport == ZTSIP_XPORT_TCP || l.transport == ZTSIP_XPORT_TLS;
    l.localPort = dest ? dest->local_port : 0;
    l.outbound = dest && dest->outbound_route && *dest->outbound_route ? dest->outbound_route : nullptr;
    return l;
}

void startLine(Builder& b, const Link& l)
{
    ztsip_msg* msg = b.msg;
    if (l.request) {
        b.str(methodName(msg, msg->type));
        b.str(" ");
        b.str(b.get(10));
        b.str(" SIP/2.0\r\n");
    } else {
        b.str("SIP/2.0 ");
        b.num(msg->status_code);
        b.str(" ");
        b.str(b.get(12));
        b.str("\r\n");
    }
}

// Over a connection a request's Via carries the connection's port.
void vias(Builder& b, const Link& l)
{
    for (uint32_t i = 1; i <= b.msg->counts[ZN_VIA]; ++i) {
        Text port = b.get(20, i);
        Text host = b.get(18, i);
        Text transportName = b.get(21, i);
        b.str("Via: SIP/2.0/");
        b.str(transportName);
        b.str(" ");
        b.str(host);
        if (!l.request || !l.connection) {
            if (!port.empty()) {
                b.str(":");
                b.str(port);
            }
        } else {
            b.str(":");
            b.num(l.localPort);
        }
        b.paramsSemi(19, i);
    }
}

// Route, with the outbound proxy's rules: a CANCEL takes the proxy alone; a
// request skips the first Route when the proxy is not a SIP URI.
void routes(Builder& b, const Link& l)
{
    ztsip_msg* msg = b.msg;
    if (l.request && msg->type == ZTSIP_METHOD_CANCEL) {
        if (l.outbound) {
            ztsip_msg_set(msg, 31, 1, 0, l.outbound);
            b.str("Route:");
            b.nameAddr("", l.outbound);
            b.str("\r\n");
        }
        return;
    }
    uint32_t first = 1;
    if (l.request && l.outbound && strncasecmp(l.outbound, "sip:", 4) != 0 && strncasecmp(l.outbound, "sips:", 5) != 0)
        first = 2;
    for (uint32_t i = first; i <= msg->counts[ZN_ROUTE]; ++i) {
        b.str("Route:");
        b.nameAddr({}, b.get(31, i).view());
        b.str("\r\n");
    }
}

void recordRoutes(Builder& b)
{
    for (uint32_t i = 1; i <= b.msg->counts[ZN_RR]; ++i) {
        b.str("Record-Route:");
        b.nameAddr({}, b.get(33, i).view());
        b.str("\r\n");
    }
}

void fromTo(Builder& b)
{
    b.str("From:");
    Text fromUri = b.get(9);
    b.nameAddr(b.get(6), fromUri);
    b.paramsSemi(8, 1);
    b.str("To:");
    Text toUri = b.get(16);
    b.nameAddr(b.get(13), toUri);
    b.paramsSemi(15, 1);
}

// Over a connection the first Contact names the connection's port (over TCP;
// over TLS it is only formatted again).
int connectionContact(Builder& b, const Link& l)
{
    ztsip_msg* msg = b.msg;
    if (!l.connection || !msg->counts[ZN_CONTACT])
        return ZTSIP_OK;
    Text text = b.get(5, 1);
    text.s[text.n] = 0;
    ztsip_uri uri {};
    uri.text = text.s;
    uri.text_len = (uint16_t)text.n;
    if (ztsip_uri_parse(&uri) != ZTSIP_OK)
        return ZTSIP_ERR_URI;
    if (l.transport == ZTSIP_XPORT_TCP)
        uri.port = l.localPort;
    char formatted[c_ztsipUriMax + 1];
    uint16_t len = 0;
    if (ztsip_uri_format(&uri, formatted, &len) != ZTSIP_OK)
        return ZTSIP_ERR_URI;
    formatted[len] = 0;
    ztsip_msg_set(msg, 5, 1, 0, formatted);
    return ZTSIP_OK;
}

void contacts(Builder& b)
{
    for (uint32_t i = 1; i <= b.msg->counts[ZN_CONTACT]; ++i) {
        b.str("Contact:");
        Text uri = b.get(5, i);
        b.nameAddr(b.get(2, i), uri);
        b.paramsSemi(4, i);
    }
}

// A header of comma-joined items, once per instance.
struct ItemHeader {
    const char* name;
    uint32_t field;
    ztsip_count count;
};

template <size_t N> void itemHeaders(Builder& b, const ItemHeader (&headers)[N])
{
    for (const ItemHeader& h : headers)
        for (uint32_t i = 1; i <= b.msg->counts[h.count]; ++i) {
            b.str(h.name);
            b.paramsComma(h.field, i);
        }
}

void authentication(Builder& b)
{
    static const ItemHeader c_auth[] = { { "WWW-Authenticate: Digest ", 23, ZN_WWW_AUTH },
        { "Authorization: Digest ", 25, ZN_AUTHZ }, { "Proxy-Authenticate: Digest ", 27, ZN_PROXY_AUTH },
        { "Proxy-Authorization: Digest ", 29, ZN_PROXY_AUTHZ } };
    itemHeaders(b, c_auth);
}

void callIdCSeq(Builder& b)
{
    ztsip_msg* msg = b.msg;
    b.str("Call-ID: ");
    b.str(b.get(1));
    b.str("\r\nCSeq: ");
    b.num(msg->cseq);
    b.str(" ");
    b.str(methodName(msg, msg->cseq_method));
    b.str("\r\n");
}

// "name number\r\n".
void numberLine(Builder& b, std::string_view name, unsigned long v)
{
    b.str(name);
    b.num(v);
    b.str("\r\n");
}

// Expires (always in a REGISTER), the agent names and Max-Forwards.
void expiresAndAgents(Builder& b, const Link& l)
{
    ztsip_msg* msg = b.msg;
    if (msg->expires || msg->type == ZTSIP_METHOD_REGISTER)
        numberLine(b, "Expires: ", msg->expires);
    b.line("Server: ", b.get(50));
    b.line("Subject: ", b.get(40));
    b.line("User-Agent: ", b.get(34));
    if (l.request && msg->max_forwards)
        numberLine(b, "Max-Forwards: ", msg->max_forwards);
}

// Unrecognised lines: a received one keeps its own line break, which must
// not be doubled into an empty line mid-headers.
void unknownLines(Builder& b)
{
    for (uint32_t i = 1; i <= b.msg->counts[ZN_UNKNOWN]; ++i) {
        Text v = b.raw(54, i);
        while (v.n && (v.s[v.n - 1] == '\n' || v.s[v.n - 1] == '\r'))
            --v.n;
        b.checked(v, 54);
        b.line("", v);
    }
}

void allowAndTags(Builder& b)
{
    if (b.msg->allow)
        b.str("Allow: INVITE, ACK, BYE, CANCEL, REFER, MESSAGE, OPTIONS, INFO, NOTIFY, PRACK, UPDATE\r\n");
    b.line("SIP-ETag: ", b.get(80));
    b.line("SIP-If-Match: ", b.get(82));
}

void extensions(Builder& b)
{
    static const ItemHeader c_items[] = { { "Require: ", 43, ZN_REQUIRE }, { "Proxy-Require: ", 45, ZN_PROXY_REQUIRE },
        { "Supported: ", 47, ZN_SUPPORTED }, { "Unsupported: ", 49, ZN_UNSUPPORTED } };
    itemHeaders(b, c_items);
}

// RSeq and RAck of reliable provisional responses.
void reliability(Builder& b)
{
    ztsip_msg* msg = b.msg;
    if (msg->rseq)
        numberLine(b, "RSeq: ", msg->rseq);
    if (msg->rack_response) {
        b.str("RAck: ");
        b.num(msg->rack_response);
        b.str(" ");
        b.num(msg->rack_cseq);
        b.str(" ");
        b.str(methodName(msg, msg->rack_method));
        b.str("\r\n");
    }
}

// Replaces, Refer-To and Referred-By: a REFER carries Replaces inside its
// Refer-To URI.
void referral(Builder& b)
{
    std::string replaces = b.replaces();
    if (!replaces.empty() && b.msg->type != ZTSIP_METHOD_REFER) {
        b.str("Replaces: ");
        b.str(replaces);
        b.str("\r\n");
    }
    if (Text uri = b.get(66); !uri.empty()) {
        b.str("Refer-To:");
        if (Text d = b.get(64); !d.empty()) {
            b.str(" ");
            b.str(d);
        }
        b.str(" <");
        b.str(uri);
        if (!replaces.empty()) {
            b.str("?Replaces=");
            b.str(escapeHeaderValue(replaces));
        }
        b.str(">\r\n");
    }
    if (Text uri = b.get(78); !uri.empty()) {
        b.str("Referred-By: ");
        if (Text d = b.get(77); !d.empty()) {
            b.str(" ");
            b.str(d);
        }
        b.str(" <");
        b.str(uri);
        b.str(">\r\n");
    }
}

// "name text\r\n" when the field is set and its table knows the id.
void tableLine(Builder& b, uint32_t field, std::string_view name, const ztsip_table_entry* table, uint32_t id)
{
    if (!b.get(field).empty())
        if (const char* t = tableText(table, id)) {
            b.str(name);
            b.str(t);
            b.str("\r\n");
        }
}

// Allow-Events, Subscription-State and Event.
void events(Builder& b)
{
    ztsip_msg* msg = b.msg;
    for (uint32_t i = 1; i <= msg->counts[ZN_ALLOW_EVENTS]; ++i) {
        b.str("Allow-Events:");
        b.paramsComma(69, i);
    }
    tableLine(b, 71, "Subscription-State: ", Ztsip_subscr_state_hdr_table, msg->subscr_state_id);
    tableLine(b, 74, "Event: ", Ztsip_event_hdr_table, msg->event_package);
}

void retryAfter(Builder& b)
{
    if (b.msg->retry_after) {
        b.str("Retry-After: ");
        b.num(b.msg->retry_after);
        b.paramsSemi(92, 1);
    }
}

// The body headers and the body; a session description is written afresh
// from its record.
int body(Builder& b)
{
    ztsip_msg* msg = b.msg;
    char sdpText[c_ztsipMaxSdpOut];
    uint32_t bodyLength = msg->content_length;
    const void* content = msg->body;
    if (msg->body_type == ZTSIP_BODY_SDP && msg->content_length) {
        if (msg->cseq_method == ZTSIP_METHOD_OPTIONS)
            b.str("Accept: application/sdp\r\n");
        b.str("Content-Type: application/sdp\r\n");
        uint32_t len = 0;
        int r = ztsdp_build(msg->sdp, msg->sdp_text, sdpText, &len, sizeof sdpText);
        if (r != 0)
            return r;
        bodyLength = len;
        content = sdpText;
        msg->content_length = len;
    } else if (msg->body_type == ZTSIP_BODY_SIPFRAG && msg->content_length) {
        b.str("Content-Type: message/sipfrag;version=2.0\r\n");
    } else if (Text type = b.get(85); !type.empty()) {
        b.str("Content-Type: ");
        b.str(type);
        b.paramsSemi(86, 1);
    }
    if (!content)
        bodyLength = 0;
    b.str("Content-Length: ");
    b.num(bodyLength);
    b.str("\r\n\r\n");
    if (bodyLength)
        b.ok = b.ok && ztsip_out_bytes(bodyLength, content, &b.tail);
    return ZTSIP_OK;
}

} // namespace

int ztsip_msg_build(ztsip_msg* msg, const ztsip_build_dest* dest, ztsip_buf** chain)
{
    *chain = ztsip_buf_new(c_ztsipBufBuild);
    if (!*chain) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return ZTSIP_ERR_TOO_LONG;
    }
    Builder b { msg, *chain };
    Link l = linkOf(msg, dest);
    auto fail = [&](int r) {
        ZTSIP_TRACE1(r);
        ztsip_buf_free(*chain);
        *chain = nullptr;
        return r;
    };
    // The headers go out in this order.
    startLine(b, l);
    vias(b, l);
    routes(b, l);
    recordRoutes(b);
    fromTo(b);
    if (int r = connectionContact(b, l); r != ZTSIP_OK)
        return fail(r);
    contacts(b);
    authentication(b);
    callIdCSeq(b);
    expiresAndAgents(b, l);
    unknownLines(b);
    allowAndTags(b);
    extensions(b);
    reliability(b);
    referral(b);
    events(b);
    retryAfter(b);
    if (int r = body(b); r != ZTSIP_OK)
        return fail(r);
    if (b.injected)
        return fail(ZTSIP_ERR_HEADER);
    if (!b.ok)
        return fail(ZTSIP_ERR_TOO_LONG);
    return ZTSIP_OK;
}
