// SIP URIs: parsed into their parts, formatted back and escaped. The parts
// point into the record's own copy of the text, so parsing never writes
// into the caller's buffer.
#pragma once

#include <cstdint>

enum ztsip_uri_transport : uint32_t {
    ZTSIP_URI_TRANSPORT_NONE = 0,
    ZTSIP_URI_UDP = 1,
    ZTSIP_URI_TCP = 2,
    ZTSIP_URI_SCTP = 3,
    ZTSIP_URI_TLS = 4
};

constexpr uint32_t c_ztsipUriMax = 300;

struct ztsip_uri {
    const char* text;
    uint16_t text_len;
    const char* scheme;
    uint16_t scheme_len;
    const char* user;
    uint16_t user_len;
    const char* host;
    uint16_t host_len;
    const char* password;
    uint16_t password_len;
    const char* params;
    uint16_t params_len;
    const char* headers;
    uint16_t headers_len;
    uint16_t port;
    uint32_t transport;
    char storage[c_ztsipUriMax + 1];
};

// The escape flags of ztsip_uri_escape, one per character.
enum : uint32_t {
    ZTSIP_ESC_COLON = 0x1,
    ZTSIP_ESC_COMMA = 0x2,
    ZTSIP_ESC_EQUAL = 0x4,
    ZTSIP_ESC_LT = 0x8,
    ZTSIP_ESC_GT = 0x10,
    ZTSIP_ESC_SEMI = 0x40,
    ZTSIP_ESC_SPACE = 0x80,
    ZTSIP_ESC_SLASH = 0x100,
    ZTSIP_ESC_QUESTION = 0x1000,
    ZTSIP_ESC_AT = 0x2000,
    ZTSIP_ESC_AMP = 0x4000,
    ZTSIP_ESC_PLUS = 0x8000,
    ZTSIP_ESC_DOLLAR = 0x10000,
};
// What call transfer escapes: "&", "@", ";" and "=".
constexpr uint32_t c_ztsipEscTransfer = 0x6044;

// Parses uri->text (uri->text_len bytes): 0, 23 (URI error) or 47 (too long).
int ztsip_uri_parse(ztsip_uri* uri);
// Writes the URI into text (at least 301 bytes) and points uri->text at it.
int ztsip_uri_format(ztsip_uri* uri, char* text, uint16_t* length);
// Copies source to target (300 bytes), each flagged character as "%XX".
void ztsip_uri_escape(const char* source, char* target, uint32_t flags);
