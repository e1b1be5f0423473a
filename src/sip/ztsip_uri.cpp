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

const char c_empty[] = "";

int uriError()
{
    return ZTSIP_ERR_URI;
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
    char* s = uri->storage;
    std::memmove(s, uri->text, uri->text_len);
    s[uri->text_len] = 0;
    uri->scheme = uri->user = uri->host = uri->password = uri->params = uri->headers = c_empty;
    uri->scheme_len = uri->user_len = uri->host_len = uri->password_len = uri->params_len = uri->headers_len = 0;
    uri->port = 0;
    uri->transport = ZTSIP_URI_TRANSPORT_NONE;
    uint32_t len = uri->text_len;
    uint32_t i = 0;
    if (s[0] == '<')
        i = 1;
    bool hasAt = std::strchr(s + i, '@') != nullptr;

    State state = S_SCHEME;
    {
        bool at = false, dot = false, colon = false;
        for (uint32_t k = i; k < len; ++k) {
            if (s[k] == ':') {
                colon = true;
                if (k + 1 < len && s[k + 1] == ':') {
                    ZTSIP_TRACE();
                    return uriError();
                }
                state = at ? S_USER : dot ? S_HOST : S_SCHEME;
                break;
            }
            at |= s[k] == '@';
            dot |= s[k] == '.';
        }
        if (!colon)
            state = hasAt ? S_USER : S_HOST;
    }
    if (strncasecmp(s + i, "sips", 4) == 0)
        uri->transport = ZTSIP_URI_TLS;

    uint32_t partStart = i;
    bool bracket = false;
    auto endPart = [&](uint32_t k) {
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
        case S_PORT: {
            uri->port = (uint16_t)std::strtoul(p, nullptr, 10);
            if (uri->port == 0 || uri->port == 65535)
                return false;
            break;
        }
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
    };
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
        State next = state;
        switch (c) {
        case ':':
            if (state == S_SCHEME)
                next = hasAt ? S_USER : S_HOST;
            else if (state == S_USER)
                next = S_PASSWORD;
            else if (state == S_HOST)
                next = S_PORT;
            else if (state == S_PARAMS || state == S_HEADERS)
                continue;
            else {
                ZTSIP_TRACE1(state);
                return uriError();
            }
            break;
        case '@':
            if (state == S_USER || state == S_PASSWORD)
                next = S_HOST;
            else if (state == S_SCHEME)
                next = S_HOST;
            else if (state == S_PARAMS || state == S_HEADERS)
                continue;
            else {
                ZTSIP_TRACE1(state);
                return uriError();
            }
            break;
        case ';':
            if (state == S_HOST || state == S_PORT)
                next = S_PARAMS;
            else if (state == S_USER || state == S_PARAMS || state == S_HEADERS)
                continue;
            else {
                ZTSIP_TRACE1(state);
                return uriError();
            }
            break;
        case '?':
            if (state == S_HOST || state == S_PORT || state == S_PARAMS)
                next = S_HEADERS;
            else if (state == S_HEADERS)
                continue;
            else {
                ZTSIP_TRACE1(state);
                return uriError();
            }
            break;
        default:
            continue;
        }
        if (!endPart(k)) {
            ZTSIP_TRACE();
            return uriError();
        }
        state = next;
    }
    if (state == S_PASSWORD) {
        ZTSIP_TRACE();
        return uriError();
    }
    if (!endPart(k)) {
        ZTSIP_TRACE();
        return uriError();
    }
    if (uri->params_len) {
        // Spaces out, then the transport parameter.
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
    }
    return ZTSIP_OK;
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
