#include "sip/ztsip_uri.h"

#include "sip/ztsip_msg.h"
#include "sip/ztsip_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA

namespace {

enum State { S_SCHEME = 1, S_USER, S_PASSWORD, S_HOST, S_PORT, S_PARAMS, S_HEADERS };

// What a character does in a state besides starting the next part: it stays
// in the part, or it is a fault.
constexpr int c_stay = 0;
constexpr int c_fault = -1;

const char c_empty[] = "";

int uriError()
{
    return ZTSIP_ERR_URI;
}

// Every part empty, the text copied into the URI's own storage.
void resetParts(ztsip_uri* uri)
{
    char* s = uri->storage;
    std::memmove(s, uri->text, uri->text_len);
    s[uri->text_len] = 0;
    uri->scheme = uri->user = uri->host = uri->password = uri->params = uri->headers = c_empty;
    uri->scheme_len = uri->user_len = uri->host_len = uri->password_len = uri->params_len = uri->headers_len = 0;
    uri->port = 0;
    uri->transport = ZTSIP_URI_TRANSPORT_NONE;
}

// The part the text starts with, from its first ":": a user before it when
// an "@" came first, a host when a "." did, else a scheme; without a ":",
// a user when the text holds an "@", else a host. "::" is a fault.
int firstState(const char* s, uint32_t i, uint32_t len, bool hasAt)
{
    bool at = false, dot = false;
    for (uint32_t k = i; k < len; ++k) {
        if (s[k] == ':') {
            if (k + 1 < len && s[k + 1] == ':') {
                ZTSIP_TRACE();
                return c_fault;
            }
            return at ? S_USER : dot ? S_HOST : S_SCHEME;
        }
        at |= s[k] == '@';
        dot |= s[k] == '.';
    }
    return hasAt ? S_USER : S_HOST;
}

// The part a delimiter starts in a state.
int transition(char c, State state, bool hasAt)
{
    switch (c) {
    case ':':
        if (state == S_SCHEME)
            return hasAt ? S_USER : S_HOST;
        if (state == S_USER)
            return S_PASSWORD;
        if (state == S_HOST)
            return S_PORT;
        if (state == S_PARAMS || state == S_HEADERS)
            return c_stay;
        ZTSIP_TRACE1(state);
        return c_fault;
    case '@':
        if (state == S_USER || state == S_PASSWORD || state == S_SCHEME)
            return S_HOST;
        if (state == S_PARAMS || state == S_HEADERS)
            return c_stay;
        ZTSIP_TRACE1(state);
        return c_fault;
    case ';':
        if (state == S_HOST || state == S_PORT)
            return S_PARAMS;
        if (state == S_USER || state == S_PARAMS || state == S_HEADERS)
            return c_stay;
        ZTSIP_TRACE1(state);
        return c_fault;
    case '?':
        if (state == S_HOST || state == S_PORT || state == S_PARAMS)
            return S_HEADERS;
        if (state == S_HEADERS)
            return c_stay;
        ZTSIP_TRACE1(state);
        return c_fault;
    default:
        return c_stay;
    }
}

// The text being cut into parts in place.
struct Parts {
    ztsip_uri* uri;
    char* s;
    uint32_t partStart;
    State state;

    // Ends the current part at k; false for a port of 0 or 65535.
    bool endPart(uint32_t k)
    {
        s[k] = 0;
        const char* p = s + partStart;
        uint16_t n = (uint16_t)(k - partStart);
        switch (state) {
        case S_SCHEME:
            uri->scheme = p;
            uri->scheme_len = n;
            break;
        case S_USER:
            uri->user = p;
            uri->user_len = n;
            break;
        case S_PASSWORD:
            uri->password = p;
            uri->password_len = n;
            break;
        case S_HOST:
            uri->host = p;
            uri->host_len = n;
            break;
        case S_PORT:
            uri->port = (uint16_t)std::strtoul(p, nullptr, 10);
            if (uri->port == 0 || uri->port == 65535)
                return false;
            break;
        case S_PARAMS:
            uri->params = p;
            uri->params_len = n;
            break;
        case S_HEADERS:
            uri->headers = p;
            uri->headers_len = n;
            break;
        }
        partStart = k + 1;
        return true;
    }
};

// Cuts the text at its delimiters up to a closing ">"; an address in "[]"
// stays whole.
int splitParts(Parts& parts, uint32_t i, uint32_t len, bool hasAt)
{
    const char* s = parts.s;
    bool bracket = false;
    uint32_t k = i;
    for (; k < len && s[k] != '>'; ++k) {
        char c = s[k];
        if (bracket) {
            if (c == ']')
                bracket = false;
            continue;
        }
        if (c == '[') {
            bracket = true;
            continue;
        }
        if (c == ']') {
            ZTSIP_TRACE();
            return uriError();
        }
        int next = transition(c, parts.state, hasAt);
        if (next == c_fault)
            return uriError();
        if (next == c_stay)
            continue;
        if (!parts.endPart(k)) {
            ZTSIP_TRACE();
            return uriError();
        }
        parts.state = (State)next;
    }
    if (parts.state == S_PASSWORD) {
        ZTSIP_TRACE();
        return uriError();
    }
    if (!parts.endPart(k)) {
        ZTSIP_TRACE();
        return uriError();
    }
    return ZTSIP_OK;
}

// The parameters without their spaces, and the transport one among them.
int readTransport(ztsip_uri* uri)
{
    char* p = const_cast<char*>(uri->params);
    uint32_t n = 0;
    for (uint32_t j = 0; j < uri->params_len; ++j)
        if (p[j] != ' ')
            p[n++] = p[j];
    p[n] = 0;
    uri->params_len = (uint16_t)n;
    for (uint32_t j = 0; j + 10 <= n; ++j) {
        if (strncasecmp(p + j, "transport=", 10) != 0)
            continue;
        const char* v = p + j + 10;
        if (strncasecmp(v, "udp", 3) == 0)
            uri->transport = ZTSIP_URI_UDP;
        else if (strncasecmp(v, "tcp", 3) == 0)
            uri->transport = ZTSIP_URI_TCP;
        else if (strncasecmp(v, "sctp", 4) == 0)
            uri->transport = ZTSIP_URI_SCTP;
        else if (strncasecmp(v, "tls", 3) == 0)
            uri->transport = ZTSIP_URI_TLS;
        else {
            ZTSIP_TRACE();
            return uriError();
        }
        break;
    }
    return ZTSIP_OK;
}

} // namespace

int ztsip_uri_parse(ztsip_uri* uri)
{
    if (!uri || !uri->text) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_URI;
    }
    if (uri->text_len >= c_ztsipUriMax) {
        ZTSIP_TRACE1(uri->text_len);
        return ZTSIP_ERR_URI_LONG;
    }
    resetParts(uri);
    char* s = uri->storage;
    uint32_t len = uri->text_len;
    uint32_t i = s[0] == '<' ? 1 : 0;
    bool hasAt = std::strchr(s + i, '@') != nullptr;
    int first = firstState(s, i, len, hasAt);
    if (first == c_fault)
        return uriError();
    if (strncasecmp(s + i, "sips", 4) == 0)
        uri->transport = ZTSIP_URI_TLS;
    Parts parts { uri, s, i, (State)first };
    if (int r = splitParts(parts, i, len, hasAt); r != ZTSIP_OK)
        return r;
    return uri->params_len ? readTransport(uri) : ZTSIP_OK;
}

int ztsip_uri_format(ztsip_uri* uri, char* text, uint16_t* length)
{
    int n = std::snprintf(text, c_ztsipUriMax + 1, "%s:%s%s%s%s%s", uri->scheme, uri->user,
        uri->password_len ? ":" : "", uri->password, uri->user_len ? "@" : "", uri->host);
    if (n >= 0 && uri->port && n < (int)c_ztsipUriMax)
        n += std::snprintf(text + n, c_ztsipUriMax + 1 - n, ":%u", uri->port);
    if (n >= 0 && uri->params_len && n < (int)c_ztsipUriMax)
        n += std::snprintf(text + n, c_ztsipUriMax + 1 - n, ";%s", uri->params);
    if (n < 0 || n >= (int)c_ztsipUriMax) {
        ZTSIP_TRACE1(n);
        return ZTSIP_ERR_URI_LONG;
    }
    uri->text = text;
    uri->text_len = (uint16_t)n;
    if (length)
        *length = (uint16_t)n;
    return ZTSIP_OK;
}

void ztsip_uri_escape(const char* source, char* target, uint32_t flags)
{
    static const struct {
        char c;
        uint32_t flag;
    } c_flags[] = { { ' ', 0x80 }, { '$', 0x10000 }, { '&', 0x4000 }, { '+', 0x8000 }, { ',', 0x2 }, { '/', 0x100 },
        { ':', 0x1 }, { ';', 0x40 }, { '<', 0x8 }, { '=', 0x4 }, { '>', 0x10 }, { '?', 0x1000 }, { '@', 0x2000 } };
    static const char hex[] = "0123456789ABCDEF";
    uint32_t n = 0;
    for (; *source; ++source) {
        bool escape = false;
        for (const auto& f : c_flags)
            if (f.c == *source && (flags & f.flag))
                escape = true;
        if (escape) {
            if (n + 3 > c_ztsipUriMax - 1)
                break;
            target[n++] = '%';
            target[n++] = hex[(uint8_t)*source >> 4];
            target[n++] = hex[(uint8_t)*source & 0xF];
        } else {
            if (n + 1 > c_ztsipUriMax - 1)
                break;
            target[n++] = *source;
        }
    }
    target[n] = 0;
}
