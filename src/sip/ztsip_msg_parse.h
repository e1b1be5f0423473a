// The SIP message parser: received bytes, chunk by chunk, into message
// records. A datagram is one chunk and one message; a stream delivers
// chunks that may end anywhere, so the cursor keeps a partial message
// across calls and reports the bytes of the next message as leftover.
// Unknown headers are kept verbatim; semantic faults become the message's
// parse status (the SIP status to answer with) and structural faults drop
// the message with a result code.
#pragma once

#include "sip/ztsip_msg.h"

enum ztsip_parse_state : int {
    ZTSIP_PARSE_NEW = 0,
    ZTSIP_PARSE_HEADERS = 2,
    ZTSIP_PARSE_BODY = 4,
    ZTSIP_PARSE_LINE = 5
};
enum ztsip_parse_kind : int { ZTSIP_PARSE_DATAGRAM = 1, ZTSIP_PARSE_STREAM = 2 };

// A stream message may hold at most this much body: a peer cannot make the
// panel buffer without limit by announcing a huge Content-Length.
constexpr uint32_t c_ztsipMaxStreamBody = 16384;
// Session descriptions above this are answered 413 and not parsed.
constexpr uint32_t c_ztsipMaxSdp = 1024;

struct ztsip_parse_cursor {
    ztsip_buf* chunk;
    uint16_t offset;
    uint16_t line_left;
    ztsip_msg* msg;
    const ztsip_table_entry* pending;
    int state;
    int kind;
    uint32_t remaining;
    // The current line: its first byte, its line break, the next line.
    uint32_t line_start;
    uint32_t line_end;
    uint32_t next_line;
    // Raw bytes of the last token, without its delimiter and blanks.
    uint32_t tok_start;
    uint32_t tok_end;
    uint32_t body_offset;
    // Leftover bytes of a stream (the next message's first bytes), for the
    // caller to feed next; the caller owns it.
    ztsip_buf* rest;
};

void ztsip_parse_init(ztsip_parse_cursor* cur, int kind);
// Frees a partial message the cursor still holds.
void ztsip_parse_reset(ztsip_parse_cursor* cur);
// The completed message; the caller owns it from then on.
ztsip_msg* ztsip_parse_take(ztsip_parse_cursor* cur);

// Feeds one received chunk (the parser owns it from then on).
int ztsip_msg_parse(ztsip_parse_cursor* cur, ztsip_buf* chunk, int* complete, uint32_t* leftover);
int ztsip_msg_get_token(
    ztsip_parse_cursor* cur, uint32_t flags, uint32_t max, char* token, uint32_t* length, int* delimiter);
int ztsip_msg_parse_start_line(ztsip_parse_cursor* cur);
int ztsip_msg_parse_header(ztsip_parse_cursor* cur);
// 1 when the current line is complete (continuation lines unfolded), else 0.
int ztsip_msg_line_end(ztsip_parse_cursor* cur);

// Tokenizer flags.
enum : uint32_t {
    ZTSIP_TOK_COLON = 0x1,
    ZTSIP_TOK_COMMA = 0x2,
    ZTSIP_TOK_EQUAL = 0x4,
    ZTSIP_TOK_LT = 0x8,
    ZTSIP_TOK_GT = 0x10,
    ZTSIP_TOK_SEMI = 0x40,
    ZTSIP_TOK_SPACE = 0x80,
    ZTSIP_TOK_SLASH = 0x100,
    ZTSIP_TOK_COMMENT = 0x200,
    ZTSIP_TOK_QUOTE = 0x400,
    ZTSIP_TOK_BRACKET = 0x800,
    ZTSIP_TOK_QUESTION = 0x1000,
};

// One message parsed from a whole byte span (a datagram), or nullptr; the
// result code goes to *result when given.
ztsip_msg* ztsip_msg_parse_bytes(const void* bytes, uint32_t length, int* result = nullptr);
