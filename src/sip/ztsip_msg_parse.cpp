/*
 * Turns received bytes into a message record whose elements are ranges of the received chunk, not
 * copies. ztsip_msg_parse takes a chunk, parseMessage walks its lines, and each line goes from
 * ztsip_msg_line_end to the start line or header parser, which cut it up with ztsip_msg_get_token.
 * All of them share the cursor: the line bounds must be set before a token is read, and each token
 * moves the offset on. Errors come in two strengths: a returned code drops the message, while
 * parse_status marks it bad and parsing goes on. A cursor is set up with ztsip_parse_init, and a
 * complete message is fetched with ztsip_parse_take.
 */
#include "sip/ztsip_msg_parse.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_trace.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_MSG

namespace {

// 0 NUL, 1 control, 2 blank, 3 line break, 4 digit, 5 letter (and 0x80-0xFF),
// 6 punctuation, 7 "%".
struct CharTable {
    uint8_t c[256];
    constexpr CharTable()
        : c {}
    {
        // The order matters: this loop also marks tab, LF and CR as control characters, and the
        // assignments below then give them their own classes. Index 0 is left at 0 by the
        // initializer.
        for (int i = 1; i < 0x20; ++i)
            c[i] = 1;
        c[0x7F] = 1;
        c[0x09] = c[0x20] = 2;
        c[0x0A] = c[0x0D] = 3;
        for (int i = 0x30; i <= 0x39; ++i)
            c[i] = 4;
        // Adding 32 reaches the lower-case letter, as 0x41 "A" gives 0x61 "a".
        for (int i = 0x41; i <= 0x5A; ++i)
            c[i] = c[i + 32] = 5;
        for (int i = 0x80; i < 0x100; ++i)
            c[i] = 5;
        for (int i : { 0x21, 0x22, 0x23, 0x24, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B,
                 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E })
            c[i] = 6;
        c[0x25] = 7;
    }
};
constexpr CharTable c_chars;

// The longest token the parser copies out. Buffers hold one byte more for the closing NUL, and a
// longer token drops the message. Texts taken by restOfLine are never copied, so this limit does
// not apply to them.
constexpr uint32_t c_tokenMax = 300;

uint8_t* data(ztsip_parse_cursor* cur)
{
    return cur->chunk->data();
}

// Tells whether a punctuation character ends the token under the caller's flags. Within brackets a
// ":" is plain text, so in "[::1]:5060" only the colon after "]" separates host and port. Blanks
// are not decided here but in ztsip_msg_get_token itself.
bool isDelimiter(uint8_t ch, uint32_t flags, bool inBracket)
{
    switch (ch) {
    case ':':
        return (flags & ZTSIP_TOK_COLON) && !inBracket;
    case ';':
        return flags & ZTSIP_TOK_SEMI;
    case ',':
        return flags & ZTSIP_TOK_COMMA;
    case '<':
        return flags & ZTSIP_TOK_LT;
    case '>':
        return flags & ZTSIP_TOK_GT;
    case '=':
        return flags & ZTSIP_TOK_EQUAL;
    case '/':
        return flags & ZTSIP_TOK_SLASH;
    case '?':
        return flags & ZTSIP_TOK_QUESTION;
    default:
        return false;
    }
}

// Points an element at bytes of the current chunk, end exclusive. Nothing is copied, so the
// element is good only as long as that chunk is, and mergeChunk has to redirect it when the chunk
// is replaced. An end before the start gives an empty value, and an element number that resolves
// to nothing is ignored.
void setRange(ztsip_parse_cursor* cur, uint16_t elem, uint32_t start, uint32_t end)
{
    ztsip_value* v = ztsip_msg_elem(cur->msg, elem);
    if (!v)
        return;
    v->chunk = cur->chunk;
    v->offset = (uint16_t)start;
    v->length = (uint16_t)(end > start ? end - start : 0);
}

// Uses the bounds left by the last ztsip_msg_get_token call, so it must run before the next token
// is read.
void setToken(ztsip_parse_cursor* cur, uint16_t elem)
{
    setRange(cur, elem, cur->tok_start, cur->tok_end);
}

// Marks the message bad without stopping the parse. The last call wins: a 505 from the start line
// becomes 400 if a later header is malformed.
void setStatus(ztsip_parse_cursor* cur, uint16_t status)
{
    cur->msg->parse_status = status;
}

// Too large a number is held at the top of the range instead of wrapping: "4294967296" gives
// 4294967295. Text without a number gives 0, so callers that must tell that from a real 0 ask
// allDigits as well.
uint32_t toNumber(const char* token)
{
    unsigned long long v = std::strtoull(token, nullptr, 10);
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v;
}

// An empty token does not count as a number, so a missing value is caught by the same test as a
// malformed one.
bool allDigits(const char* token, uint32_t length)
{
    for (uint32_t i = 0; i < length; ++i)
        if (token[i] < '0' || token[i] > '9')
            return false;
    return length > 0;
}

// The rest of the line as a value, spaces included.
void restOfLine(ztsip_parse_cursor* cur, uint16_t elem)
{
    // The blanks before the value were already skipped when the preceding delimiter was read, so
    // only the end needs trimming. A line with nothing left gives an empty value.
    uint32_t end = cur->line_end;
    while (end > cur->offset && (data(cur)[end - 1] == ' ' || data(cur)[end - 1] == '\t'))
        --end;
    setRange(cur, elem, cur->offset, end);
    cur->offset = (uint16_t)cur->line_end;
}

// Parameters until the line ends or (for lists) a "," starts the next value.
int readParams(ztsip_parse_cursor* cur, uint16_t whole, int delim, uint32_t flags)
{
    // Takes the delimiter that ended the previous token and appends each following token to the
    // element whole. For ";x=1;y=2" it appends "x=1" and "y=2" and returns 13 for the end of the
    // line. A "," is returned as such, which tells the caller that another value may follow.
    // Errors come back negated so that they cannot be confused with a delimiter.
    char token[c_tokenMax + 1];
    uint32_t len = 0;
    while (delim != 13 && delim != ',') {
        int r = ztsip_msg_get_token(cur, flags, c_tokenMax, token, &len, &delim);
        if (r != ZTSIP_OK)
            return -r;
        // Empty parameters, as between the separators of ";;", are passed over.
        if (len) {
            uint16_t p = ztsip_msg_param_append(cur->msg, whole);
            if (!p)
                return -ZTSIP_ERR_HEADER;
            setToken(cur, p);
        }
    }
    return delim;
}

// Splits one address into display name, URI and parameters. For "Doe, J" in quotes followed by
// <sip:j@h;lr>;tag=7 the first token ends at "<", the quotes keeping the comma as text. The
// second, read up to ">" alone, keeps ";lr" in the URI, and "tag=7" becomes a parameter of whole.
// Without "<" the first token is the URI, and what follows its ";" belongs to the header. Returns
// what readParams returns: the ending delimiter or a negated error.
int parseNameAddr(ztsip_parse_cursor* cur, uint16_t whole, uint16_t disp, uint16_t uri)
{
    char token[c_tokenMax + 1];
    uint32_t len = 0;
    int delim = 0;
    int r = ztsip_msg_get_token(cur,
        ZTSIP_TOK_SEMI | ZTSIP_TOK_LT | ZTSIP_TOK_QUESTION | ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE, c_tokenMax, token, &len,
        &delim);
    if (r != ZTSIP_OK)
        return -r;
    if (delim == '<') {
        if (len)
            setToken(cur, disp);
        r = ztsip_msg_get_token(cur, ZTSIP_TOK_GT, c_tokenMax, token, &len, &delim);
        if (r != ZTSIP_OK)
            return -r;
        // The line ended before the bracket was closed, so there is no telling where the URI
        // stops.
        if (delim != '>') {
            ZTSIP_TRACE();
            return -ZTSIP_ERR_NAME_ADDR;
        }
        setToken(cur, uri);
        // Reads on to the next separator to learn what follows the bracket. Text between ">" and
        // that separator is not kept.
        r = ztsip_msg_get_token(
            cur, ZTSIP_TOK_SEMI | ZTSIP_TOK_QUESTION | ZTSIP_TOK_COMMA, c_tokenMax, token, &len, &delim);
        if (r != ZTSIP_OK)
            return -r;
    } else {
        setToken(cur, uri);
    }
    if (delim == '?') {
        // Header part of a bare URI: not kept.
        r = ztsip_msg_get_token(cur, ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMA, c_tokenMax, token, &len, &delim);
        if (r != ZTSIP_OK)
            return -r;
    }
    return readParams(cur, whole, delim, ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE);
}

// Opens the instance of a list header (every component list gains one) or
// the element of a single header; returns the whole-value element.
uint16_t openList(ztsip_parse_cursor* cur, std::initializer_list<ztsip_comp> comps, ztsip_count count)
{
    // All component lists grow together, so the same position in each belongs to the same header
    // instance. parseVia and parseAddressList reach the other components by adding to the returned
    // number, which needs the components listed in enum order and their new elements numbered one
    // after another. 0 means that an element could not be had.
    uint16_t whole = 0;
    for (ztsip_comp c : comps) {
        uint16_t e = ztsip_msg_list_append(cur->msg, c);
        if (!e)
            return 0;
        if (!whole)
            whole = e;
    }
    // The count stops at 255 instead of wrapping to 0, although the lists themselves may go on
    // growing.
    if (cur->msg->counts[count] < 255)
        ++cur->msg->counts[count];
    return whole;
}

// A single header seen twice: the new value replaces the old one.
uint16_t openSingle(ztsip_parse_cursor* cur, std::initializer_list<ztsip_comp> comps, uint16_t duplicateStatus)
{
    // The first component tells whether the header was seen before. A repeat sets the given status
    // but still gets fresh elements, so values of the old and new header never mix within one set.
    // As only comp[] is updated, callers look up the further components there.
    ztsip_msg* msg = cur->msg;
    ztsip_comp first = *comps.begin();
    if (msg->comp[first]) {
        ZTSIP_TRACE1(first);
        setStatus(cur, duplicateStatus);
    }
    uint16_t whole = 0;
    for (ztsip_comp c : comps) {
        uint16_t e = ztsip_msg_elem_new(msg);
        if (!e)
            return 0;
        msg->comp[c] = e;
        if (!whole)
            whole = e;
    }
    return whole;
}

// Reads a comma list as parameters of one instance: "INVITE, ACK" gives two items under the same
// element. The ";" handed to readParams only gets its loop started; it is not a delimiter here, so
// "a;q=1" stays one item. Quotes are honoured, so realm="a, b" is not split. The error is turned
// back to a positive code.
int parseItems(ztsip_parse_cursor* cur, uint16_t whole)
{
    int end = readParams(cur, whole, ';', ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE);
    // Items run to the end of the line: a "," only separates them.
    while (end == ',')
        end = readParams(cur, whole, ';', ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE);
    return end < 0 ? -end : 0;
}

// Compares without regard to case. It never returns null: a name that is not in the table yields
// the closing "~" entry, whose id the caller uses like any other.
const ztsip_table_entry* lookupHeader(const char* name, uint32_t length)
{
    const ztsip_table_entry* e = Ztsip_hdr_table;
    for (; std::strcmp(e->name, "~") != 0; ++e)
        if (e->length == length && strncasecmp(e->name, name, length) == 0)
            return e;
    return e;
}

// Compares case and full length. A miss returns the table's closing entry of length 0, so callers
// test the length and may still read the id.
const ztsip_table_entry* lookupTable(const ztsip_table_entry* table, const char* token, uint32_t length)
{
    const ztsip_table_entry* e = table;
    for (; e->length; ++e)
        if (e->length == length && std::strncmp(e->name, token, length) == 0)
            return e;
    return e;
}

// A Subscription-State token matches an entry over the entry's own length,
// the length the table gives for the parser ("terminated" of the longer
// text the builder writes).
const ztsip_table_entry* lookupState(const char* token, uint32_t length)
{
    // Entries are tried in table order and the first one that the token starts with wins, so the
    // order of the table matters where one entry begins another.
    const ztsip_table_entry* e = Ztsip_subscr_state_hdr_table;
    for (; e->length; ++e)
        if (length >= e->length && std::strncmp(e->name, token, e->length) == 0)
            return e;
    return e;
}

} // namespace

// Clears the cursor without releasing anything, so it is for a fresh cursor; one that may still
// hold a message needs ztsip_parse_reset first.
void ztsip_parse_init(ztsip_parse_cursor* cur, int kind)
{
    std::memset(cur, 0, sizeof *cur);
    cur->kind = kind;
}

// Deletes an unfinished or untaken message and makes the cursor ready for a new one. The chunk
// pointer is only forgotten, since the chunk is held by the message as its text. The kind of input
// and any leftover in rest stay as they are.
void ztsip_parse_reset(ztsip_parse_cursor* cur)
{
    if (cur->msg)
        ZTSIP_MsgDelete(cur->msg);
    cur->msg = nullptr;
    cur->chunk = nullptr;
    cur->pending = nullptr;
    cur->state = ZTSIP_PARSE_NEW;
}

// Hands the message to the caller, who must delete it. The cursor forgets it, so a later reset
// leaves it alone. Returns null when there is no message.
ztsip_msg* ztsip_parse_take(ztsip_parse_cursor* cur)
{
    ztsip_msg* msg = cur->msg;
    cur->msg = nullptr;
    cur->chunk = nullptr;
    return msg;
}

// Finds the line that starts at offset and sets its bounds: line_end is the position of the break,
// next_line the first byte after it. Returns 0 when the bytes do not yet hold the whole line. A
// continued line is joined in place: in "Subject: a", CR LF, " b", CR LF the break at 10 and 11 is
// overwritten with blanks, and the line ends at 14 with next_line 16.
int ztsip_msg_line_end(ztsip_parse_cursor* cur)
{
    uint8_t* d = data(cur);
    uint32_t used = cur->chunk->used;
    uint32_t i = cur->offset;
    cur->line_start = i;
    for (;;) {
        while (i < used && d[i] != '\r' && d[i] != '\n')
            ++i;
        if (i >= used)
            return 0;
        uint32_t brk = i;
        uint32_t next = i + 1;
        if (d[i] == '\r') {
            // A CR as the last byte may be the first half of a CR LF pair, so the line is not
            // counted as complete.
            if (next >= used)
                return 0;
            if (d[next] == '\n')
                ++next;
        }
        // An empty line ends the headers and is never continued, even if the body after it starts
        // with a blank.
        bool empty = brk == cur->line_start;
        if (!empty) {
            if (next >= used) {
                // A stream may still send the continuation of this line.
                if (cur->kind == ZTSIP_PARSE_STREAM)
                    return 0;
            } else if (d[next] == ' ' || d[next] == '\t') {
                for (uint32_t k = brk; k < next; ++k)
                    d[k] = ' ';
                i = next;
                continue;
            }
        }
        cur->line_end = brk;
        cur->next_line = next;
        cur->line_left = (uint16_t)(next - cur->offset);
        return 1;
    }
}

// Reads from offset to the next delimiter the flags allow, or to line_end. The caller gets a
// NUL-terminated copy, so token needs max + 1 bytes, while tok_start and tok_end bound the
// original bytes. The two can differ: the copy leaves out NULs, control characters and tabs. The
// offset ends up past the delimiter and the blanks after it.
int ztsip_msg_get_token(
    ztsip_parse_cursor* cur, uint32_t flags, uint32_t max, char* token, uint32_t* length, int* delimiter)
{
    uint8_t* d = data(cur);
    uint32_t i = cur->offset;
    uint32_t end = cur->line_end;
    // When a blank is itself the delimiter, leading blanks are not skipped, and one at the start
    // yields an empty token.
    if (!(flags & ZTSIP_TOK_SPACE))
        while (i < end && (d[i] == ' ' || d[i] == '\t'))
            ++i;
    cur->tok_start = i;
    uint32_t len = 0;
    bool inQuote = false, inBracket = false;
    int comment = 0;
    // 13 stands for the end of the line, whichever line break was really there.
    int delim = 13;
    auto copy = [&](uint8_t ch) {
        if (len >= max)
            return false;
        token[len++] = (char)ch;
        return true;
    };
    for (; i < end; ++i) {
        uint8_t ch = d[i];
        switch (c_chars.c[ch]) {
        case 0:
            ZTSIP_TRACE();
            continue;
        case 1:
            continue;
        case 2:
            if (ch == '\t')
                continue;
            if ((flags & ZTSIP_TOK_SPACE) && !inQuote) {
                delim = ' ';
                goto found;
            }
            if (!copy(ch))
                goto tooLong;
            continue;
        case 3:
            goto lineEnd;
        case 6:
            if (inQuote) {
                // A backslash in quotes takes the next byte along unexamined, so an escaped quote
                // does not close the string. A backslash at the very end of the line is copied as
                // it is.
                if (ch == '\\' && i + 1 < end) {
                    if (!copy(ch))
                        goto tooLong;
                    ch = d[++i];
                } else if (ch == '"') {
                    inQuote = false;
                }
                if (!copy(ch))
                    goto tooLong;
                continue;
            }
            // Quotes, brackets and comments count only if the caller asked for them; otherwise
            // these characters are plain text. Comments nest, so a delimiter is recognised again
            // only after the last ")" has been matched.
            if (ch == '"' && (flags & ZTSIP_TOK_QUOTE))
                inQuote = true;
            else if (ch == '[' && (flags & ZTSIP_TOK_BRACKET))
                inBracket = true;
            else if (ch == ']' && (flags & ZTSIP_TOK_BRACKET))
                inBracket = false;
            else if (ch == '(' && (flags & ZTSIP_TOK_COMMENT))
                ++comment;
            else if (ch == ')' && (flags & ZTSIP_TOK_COMMENT) && comment)
                --comment;
            else if (!comment && isDelimiter(ch, flags, inBracket)) {
                delim = ch;
                goto found;
            }
            if (!copy(ch))
                goto tooLong;
            continue;
        default:
            if (!copy(ch))
                goto tooLong;
            continue;
        }
    }
lineEnd:
    cur->tok_end = i;
    i = end;
    goto done;
found:
    cur->tok_end = i;
    ++i;
    // A doubled separator such as ";;" marks the message bad but does not end the parse; the next
    // call then returns an empty token.
    if ((delim == ';' || delim == ',') && i < end && d[i] == delim) {
        ZTSIP_TRACE1(delim);
        setStatus(cur, 400);
    }
    // In Bob <sip:b@h> the blank before the bracket is not part of the name.
    if (delim == '<' && len && token[len - 1] == ' ')
        --len;
    // Skipping the blanks here lets restOfLine start right at the text. It also puts the offset at
    // line_end after a trailing ", ", by which ztsip_msg_parse_header sees that no further value
    // follows.
    while (i < end && (d[i] == ' ' || d[i] == '\t'))
        ++i;
done:
    while (cur->tok_end > cur->tok_start && (d[cur->tok_end - 1] == ' ' || d[cur->tok_end - 1] == '\t'))
        --cur->tok_end;
    token[len] = 0;
    *length = len;
    *delimiter = delim;
    cur->offset = (uint16_t)i;
    return ZTSIP_OK;
tooLong:
    // The offset has not moved, so reading again would meet the same token; the caller has to give
    // up on the line.
    ZTSIP_TRACE1(len);
    token[0] = 0;
    *length = 0;
    *delimiter = 13;
    return ZTSIP_ERR_TOO_LONG;
}

// The first word, looked up as a method, decides the form: status code and reason for a response,
// URI and version for a request. A line without the expected words returns an error and the
// message is dropped; a wrong version only sets a status.
int ztsip_msg_parse_start_line(ztsip_parse_cursor* cur)
{
    ztsip_msg* msg = cur->msg;
    char token[c_tokenMax + 1];
    uint32_t len = 0;
    int delim = 0;
    uint16_t start = ztsip_msg_elem_new(msg);
    if (!start)
        return ZTSIP_ERR_START_LINE;
    msg->comp[ZC_START] = start;
    // This element ends before the line break, unlike the whole-value elements of headers, which
    // include it.
    setRange(cur, start, cur->line_start, cur->line_end);
    int r = ztsip_msg_get_token(cur, ZTSIP_TOK_SPACE, c_tokenMax, token, &len, &delim);
    if (r != ZTSIP_OK)
        return r;
    if (delim != ' ') {
        ZTSIP_TRACE();
        return ZTSIP_ERR_START_LINE;
    }
    uint32_t method = ztsip_method_lookup(token, len);
    msg->type = method;
    if (method == ZTSIP_METHOD_RESPONSE) {
        r = ztsip_msg_get_token(cur, ZTSIP_TOK_SPACE, c_tokenMax, token, &len, &delim);
        if (r != ZTSIP_OK)
            return r;
        // The code must be exactly three digits followed by a blank. The reason may be empty, but
        // the blank before it may not be left out.
        if (delim != ' ' || len != 3 || !allDigits(token, len)) {
            ZTSIP_TRACE();
            return ZTSIP_ERR_START_LINE;
        }
        msg->status_code = (uint16_t)toNumber(token);
        uint16_t reason = ztsip_msg_elem_new(msg);
        if (!reason)
            return ZTSIP_ERR_START_LINE;
        msg->comp[ZC_REASON] = reason;
        restOfLine(cur, reason);
        return ZTSIP_OK;
    }
    // The name is kept because the type alone cannot give it back. It is cut to leave the last
    // byte of method_name untouched. cseq_method is set here because parseCSeq does not store a
    // method it does not know.
    if (method == ZTSIP_METHOD_UNKNOWN) {
        msg->cseq_method = ZTSIP_METHOD_UNKNOWN;
        std::memcpy(msg->method_name, token, std::min<uint32_t>(len, sizeof msg->method_name - 1));
    }
    r = ztsip_msg_get_token(cur, ZTSIP_TOK_SPACE, c_tokenMax, token, &len, &delim);
    if (r != ZTSIP_OK)
        return r;
    if (delim != ' ' || !len) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_START_LINE;
    }
    uint16_t ruri = ztsip_msg_elem_new(msg);
    if (!ruri)
        return ZTSIP_ERR_START_LINE;
    msg->comp[ZC_RURI] = ruri;
    setToken(cur, ruri);
    r = ztsip_msg_get_token(cur, ZTSIP_TOK_SPACE, c_tokenMax, token, &len, &delim);
    if (r != ZTSIP_OK)
        return r;
    if (delim != 13) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_START_LINE;
    }
    // "SIP/3.0" has the right form but another version and gets 505; "HTTP/1.1" does not have the
    // form and gets 400.
    if (len == 7 && std::strncmp(token, "SIP/", 4) == 0) {
        if (std::strcmp(token, "SIP/2.0") != 0) {
            ZTSIP_TRACE();
            setStatus(cur, 505);
        }
    } else {
        ZTSIP_TRACE();
        setStatus(cur, 400);
    }
    return ZTSIP_OK;
}

namespace {

// Each header family's parser is folded into the one dispatch below: a call
// and a frame per header made the parser measurably slower than when it was
// one long function (bench_sip's BM_ZtsipParse).
#define HEADER_PARSER [[gnu::always_inline]] inline

// One header line being parsed: where its value starts (the header name for
// a first value, the value itself for a further value of a list), whether a
// "," left a further value on the line, and the last token read.
struct HeaderLine {
    HeaderLine(ztsip_parse_cursor* c, uint32_t start)
        : cur(c)
        , msg(c->msg)
        , valueStart(start)
    {
    }
    ztsip_parse_cursor* cur;
    ztsip_msg* msg;
    // Must be set before parseValue runs: it picks the parser there, and parsers shared by two
    // headers tell them apart by it.
    uint32_t id = 0;
    uint32_t valueStart;
    bool again = false;
    char token[c_tokenMax + 1];
    uint32_t len = 0;
    int delim = 0;

    // The next token, up to one of the delimiters of flags.
    int next(uint32_t flags) { return ztsip_msg_get_token(cur, flags, c_tokenMax, token, &len, &delim); }
    // The next blank-separated token.
    int word() { return next(ZTSIP_TOK_SPACE); }
    // The whole header line as element e's text.
    void whole(uint16_t e) { setRange(cur, e, valueStart, cur->next_line); }
    // The header named at the start of the line.
    const ztsip_table_entry* name()
    {
        if (next(ZTSIP_TOK_COLON) != ZTSIP_OK)
            return nullptr;
        if (delim != ':') {
            ZTSIP_TRACE();
            return nullptr;
        }
        // Blanks are squeezed out of the name so that "Subject :" is found too. The lookup goes by
        // length k, so the shortened name needs no new NUL.
        uint32_t k = 0;
        for (uint32_t i = 0; i < len; ++i)
            if (token[i] != ' ')
                token[k++] = token[i];
        return lookupHeader(token, k);
    }
    // A known request method in the last token, else ZTSIP_METHOD_RESPONSE.
    uint32_t requestMethod() const
    {
        // Folds unknown methods into the response value, so callers need one test for "not a
        // request method" and then leave their field unchanged.
        uint32_t m = ztsip_method_lookup(token, len);
        return m != ZTSIP_METHOD_UNKNOWN ? m : ZTSIP_METHOD_RESPONSE;
    }
};

// The whole-value element runs from valueStart through the line break. In "Route: <sip:a>,
// <sip:b>" the first value therefore spans the complete line with the name, and the second starts
// at its own "<".
HEADER_PARSER int nameAddrValue(HeaderLine& h, uint16_t w, uint16_t disp, uint16_t uri)
{
    h.whole(w);
    int end = parseNameAddr(h.cur, w, disp, uri);
    if (end < 0)
        return -end;
    h.again = end == ',';
    return ZTSIP_OK;
}

HEADER_PARSER int paramValues(HeaderLine& h, uint16_t w)
{
    // Goes on from the delimiter that ended the last token, so it must follow that token directly;
    // at the end of the line it reads nothing.
    int end = readParams(h.cur, w, h.delim, ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMA | ZTSIP_TOK_QUOTE);
    if (end < 0)
        return -end;
    h.again = end == ',';
    return ZTSIP_OK;
}

// "SIP/2.0/transport host[:port];params".
HEADER_PARSER int parseVia(HeaderLine& h)
{
    // For "SIP/2.0/UDP [::1]:5060;branch=x" the loop passes over "SIP" and "2.0" without comparing
    // them. The next word gives the transport "UDP", the token after it the host "[::1]", then
    // comes port "5060", and the rest are parameters. A missing host, or a ":" without a port, is
    // an error. Without a ":" the port element is left unset.
    int r = 0;
    uint16_t w = openList(h.cur, { ZC_VIA_WHOLE, ZC_VIA_TRANSPORT, ZC_VIA_HOST, ZC_VIA_PORT }, ZN_VIA);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    auto comp = [&](ztsip_comp c) { return (uint16_t)(w + (c - ZC_VIA_WHOLE)); };
    for (int part = 0; part < 2; ++part) {
        if ((r = h.next(ZTSIP_TOK_SLASH)) != 0)
            return r;
        if (h.delim != '/') {
            ZTSIP_TRACE();
            return ZTSIP_ERR_HEADER;
        }
    }
    if ((r = h.word()) != 0)
        return r;
    if (!h.len || h.delim != ' ') {
        ZTSIP_TRACE();
        return ZTSIP_ERR_HEADER;
    }
    setToken(h.cur, comp(ZC_VIA_TRANSPORT));
    if ((r = h.next(ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMA | ZTSIP_TOK_COLON | ZTSIP_TOK_BRACKET)) != 0)
        return r;
    if (!h.len || (h.delim != 13 && h.delim != ',' && h.delim != ':' && h.delim != ';')) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_HEADER;
    }
    setToken(h.cur, comp(ZC_VIA_HOST));
    if (h.delim == ':') {
        if ((r = h.next(ZTSIP_TOK_SEMI | ZTSIP_TOK_COMMA)) != 0)
            return r;
        if (!h.len) {
            ZTSIP_TRACE();
            return ZTSIP_ERR_HEADER;
        }
        setToken(h.cur, comp(ZC_VIA_PORT));
    }
    return paramValues(h, w);
}

// Max-Forwards and RSeq: one number.
HEADER_PARSER int parseCounter(HeaderLine& h)
{
    if (int r = h.word(); r != 0)
        return r;
    if (h.id == ZTSIP_HDR_MAX_FORWARDS)
        h.msg->max_forwards = (uint8_t)toNumber(h.token);
    else
        h.msg->rseq = toNumber(h.token);
    return ZTSIP_OK;
}

HEADER_PARSER int parseCallId(HeaderLine& h)
{
    uint16_t e = openSingle(h.cur, { ZC_CALL_ID }, 400);
    if (!e)
        return ZTSIP_ERR_HEADER;
    restOfLine(h.cur, e);
    return ZTSIP_OK;
}

// A number that is too long or not all digits marks the message bad, but a value is still stored
// and the method still read. An unknown method leaves cseq_method as the start line set it.
HEADER_PARSER int parseCSeq(HeaderLine& h)
{
    if (int r = h.word(); r != 0)
        return r;
    if (h.len > 10 || !allDigits(h.token, h.len)) {
        ZTSIP_TRACE1(h.len);
        setStatus(h.cur, 400);
    }
    h.msg->cseq = toNumber(h.token);
    if (int r = h.word(); r != 0)
        return r;
    if (uint32_t m = h.requestMethod(); m != ZTSIP_METHOD_RESPONSE)
        h.msg->cseq_method = m;
    return ZTSIP_OK;
}

// "response cseq method".
HEADER_PARSER int parseRAck(HeaderLine& h)
{
    // "1 314 INVITE" gives rack_response 1, rack_cseq 314 and the method. An unknown method leaves
    // rack_method unchanged.
    for (uint32_t* number : { &h.msg->rack_response, &h.msg->rack_cseq }) {
        if (int r = h.word(); r != 0)
            return r;
        *number = toNumber(h.token);
    }
    if (int r = h.word(); r != 0)
        return r;
    if (uint32_t m = h.requestMethod(); m != ZTSIP_METHOD_RESPONSE)
        h.msg->rack_method = m;
    return ZTSIP_OK;
}

HEADER_PARSER int parseContentType(HeaderLine& h)
{
    ztsip_msg* msg = h.msg;
    uint16_t w = openSingle(h.cur, { ZC_CT_WHOLE, ZC_CT_TYPE }, 400);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    if (int r = h.next(ZTSIP_TOK_SEMI); r != 0)
        return r;
    setToken(h.cur, msg->comp[ZC_CT_TYPE]);
    // Both names are 15 characters long. Comparing just those ignores a blank that the token may
    // carry before its ";". The body type chosen here decides in finishBody whether the body is
    // parsed or copied.
    if (h.len >= 15 && strncasecmp(h.token, "application/sdp", 15) == 0)
        msg->body_type = ZTSIP_BODY_SDP;
    else if (h.len >= 15 && strncasecmp(h.token, "message/sipfrag", 15) == 0)
        msg->body_type = ZTSIP_BODY_SIPFRAG;
    else
        msg->body_type = ZTSIP_BODY_OTHER;
    return paramValues(h, w);
}

// A second Content-Length makes the message bad and leaves the first.
HEADER_PARSER int parseContentLength(HeaderLine& h)
{
    ztsip_msg* msg = h.msg;
    if (int r = h.word(); r != 0)
        return r;
    if (msg->content_length_seen) {
        ZTSIP_TRACE();
        setStatus(h.cur, 400);
        return ZTSIP_OK;
    }
    // A malformed length still counts as seen, so parseMessage goes by the number stored here and
    // not by its default for a missing header.
    if (!allDigits(h.token, h.len)) {
        ZTSIP_TRACE();
        setStatus(h.cur, 400);
    }
    msg->content_length_seen = 1;
    msg->content_length = toNumber(h.token);
    return ZTSIP_OK;
}

// Expires and Retry-After: seconds, kept only while the message is sound;
// Retry-After keeps its parameters too.
HEADER_PARSER int parseSeconds(HeaderLine& h)
{
    ztsip_msg* msg = h.msg;
    uint16_t w = 0;
    if (h.id == ZTSIP_HDR_RETRY_AFTER) {
        if (!(w = openSingle(h.cur, { ZC_RA_WHOLE }, 400)))
            return ZTSIP_ERR_HEADER;
        h.whole(w);
    }
    // w stays 0 for Expires, which makes the function return after the number without reading
    // parameters.
    if (int r = h.next(ZTSIP_TOK_SEMI); r != 0)
        return r;
    // At most nine digits are accepted, so 999999999 is the largest value. The status tested below
    // may also come from an earlier header: once the message is marked bad, neither field is
    // stored.
    if (h.len >= 10 || !allDigits(h.token, h.len)) {
        ZTSIP_TRACE1(h.len);
        setStatus(h.cur, 400);
    }
    if (msg->parse_status == 0 && h.id == ZTSIP_HDR_EXPIRES) {
        msg->expires = toNumber(h.token);
        msg->expires_seen = 1;
    } else if (msg->parse_status == 0) {
        msg->retry_after = toNumber(h.token);
    }
    return w ? paramValues(h, w) : ZTSIP_OK;
}

// An authentication header: the scheme, then its items.
HEADER_PARSER int parseAuth(HeaderLine& h, ztsip_comp comp, ztsip_count count)
{
    uint16_t w = openList(h.cur, { comp }, count);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    // The scheme word is read only to get past it; it remains available in the whole-value
    // element.
    if (int r = h.word(); r != 0)
        return r;
    return parseItems(h.cur, w);
}

// Allow, Require, Proxy-Require, Supported, Unsupported, Accept and
// Allow-Events: a list of items.
HEADER_PARSER int parseItemList(HeaderLine& h, ztsip_comp comp, ztsip_count count)
{
    uint16_t w = openList(h.cur, { comp }, count);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    return parseItems(h.cur, w);
}

// User-Agent, Subject, Server, SIP-ETag and SIP-If-Match: the line's text.
HEADER_PARSER int parseText(HeaderLine& h, ztsip_comp comp)
{
    // Unlike openSingle, a repeated header replaces the earlier text without marking the message.
    uint16_t e = ztsip_msg_elem_new(h.msg);
    if (!e)
        return ZTSIP_ERR_HEADER;
    h.msg->comp[comp] = e;
    restOfLine(h.cur, e);
    return ZTSIP_OK;
}

// Subscription-State and Event: a token from a table, then parameters; an
// Event names its subscription's id among them.
HEADER_PARSER int parsePackageToken(HeaderLine& h)
{
    ztsip_msg* msg = h.msg;
    bool ss = h.id == ZTSIP_HDR_SUBSCRIPTION_STATE;
    uint16_t w = ss ? openSingle(h.cur, { ZC_SS_WHOLE, ZC_SS_TOKEN }, 400)
                    : openSingle(h.cur, { ZC_EV_WHOLE, ZC_EV_TOKEN }, 400);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    if (int r = h.next(ZTSIP_TOK_SEMI); r != 0)
        return r;
    setToken(h.cur, msg->comp[ss ? ZC_SS_TOKEN : ZC_EV_TOKEN]);
    const ztsip_table_entry* e = ss ? lookupState(h.token, h.len) : lookupTable(Ztsip_event_hdr_table, h.token, h.len);
    if (ss) {
        // An unknown state gives 400, an unknown event package 489. In both cases the id of the
        // table's closing entry is stored and the parse continues.
        if (!e->length) {
            ZTSIP_TRACE();
            setStatus(h.cur, 400);
        }
        msg->subscr_state_id = e->id;
    } else {
        if (!e->length) {
            ZTSIP_TRACE();
            setStatus(h.cur, 489);
        }
        msg->event_package = e->id;
        msg->event_id = 0;
    }
    // The parameters must be attached before the id is searched for below, as the search runs over
    // the message's elements.
    if (int r = paramValues(h, w); r != 0)
        return r;
    if (!ss) {
        char value[301];
        uint32_t vlen = 0, index = 0;
        ztsip_msg_find_param(msg, 75, 1, "id=", &index, value, &vlen);
        // With no "id=" found the length stays 0, allDigits refuses it and event_id keeps the 0
        // set above. The same goes for an id that is not a plain number.
        if (allDigits(value, vlen))
            msg->event_id = toNumber(value);
    }
    return ZTSIP_OK;
}

HEADER_PARSER int parseReplaces(HeaderLine& h)
{
    uint16_t w = openSingle(h.cur, { ZC_REPLACES }, 481);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    // Everything after the name becomes a parameter, the first one being the call identifier
    // before the first ";". Commas are plain text here, so the line always holds one value.
    if (readParams(h.cur, w, ';', ZTSIP_TOK_SEMI | ZTSIP_TOK_QUOTE) < 0)
        return ZTSIP_ERR_TOO_LONG;
    return ZTSIP_OK;
}

// To, From, Refer-To and Referred-By: one name-addr each, in the
// components from base on.
HEADER_PARSER int parseSingleAddress(HeaderLine& h, ztsip_comp base)
{
    // The components are taken as base, base + 1 and base + 2, so whole value, display name and
    // URI must stay next to each other in the enum.
    uint16_t w = openSingle(h.cur, { base, (ztsip_comp)(base + 1), (ztsip_comp)(base + 2) }, 400);
    if (!w)
        return ZTSIP_ERR_HEADER;
    if (int r = nameAddrValue(h, w, h.msg->comp[base + 1], h.msg->comp[base + 2]); r != 0)
        return r;
    // again is left set, so if text follows the comma, ztsip_msg_parse_header parses it too and
    // openSingle lets it replace the first value.
    if (h.again) {
        // A second value of a single header is a duplicate.
        ZTSIP_TRACE();
        setStatus(h.cur, 400);
    }
    return ZTSIP_OK;
}

// Contact, Route and Record-Route: a list of name-addrs, in the components
// from base on.
HEADER_PARSER int parseAddressList(HeaderLine& h, ztsip_comp base, ztsip_count count)
{
    // Each address on the line is an instance of its own, so "Contact: <sip:a>, <sip:b>" raises
    // the count by two.
    uint16_t w = openList(h.cur, { base, (ztsip_comp)(base + 1), (ztsip_comp)(base + 2) }, count);
    if (!w)
        return ZTSIP_ERR_HEADER;
    return nameAddrValue(h, w, w + 1, w + 2);
}

// Any other header is kept verbatim.
HEADER_PARSER int parseUnknown(HeaderLine& h)
{
    uint16_t w = openList(h.cur, { ZC_UNKNOWN }, ZN_UNKNOWN);
    if (!w)
        return ZTSIP_ERR_HEADER;
    h.whole(w);
    h.cur->offset = (uint16_t)h.cur->line_end;
    return ZTSIP_OK;
}

// The value after the name, by header family: ZTSIP_OK, or the code that
// drops the message.
int parseValue(HeaderLine& h)
{
    switch (h.id) {
    case ZTSIP_HDR_VIA:
        return parseVia(h);
    case ZTSIP_HDR_MAX_FORWARDS:
    case ZTSIP_HDR_RSEQ:
        return parseCounter(h);
    case ZTSIP_HDR_CALL_ID:
        return parseCallId(h);
    case ZTSIP_HDR_CSEQ:
        return parseCSeq(h);
    case ZTSIP_HDR_RACK:
        return parseRAck(h);
    case ZTSIP_HDR_CONTENT_TYPE:
        return parseContentType(h);
    case ZTSIP_HDR_CONTENT_LENGTH:
        return parseContentLength(h);
    case ZTSIP_HDR_EXPIRES:
    case ZTSIP_HDR_RETRY_AFTER:
        return parseSeconds(h);
    case ZTSIP_HDR_WWW_AUTHENTICATE:
        return parseAuth(h, ZC_WWW_AUTH, ZN_WWW_AUTH);
    case ZTSIP_HDR_AUTHORIZATION:
        return parseAuth(h, ZC_AUTHZ, ZN_AUTHZ);
    case ZTSIP_HDR_PROXY_AUTHENTICATE:
        return parseAuth(h, ZC_PROXY_AUTH, ZN_PROXY_AUTH);
    case ZTSIP_HDR_PROXY_AUTHORIZATION:
        return parseAuth(h, ZC_PROXY_AUTHZ, ZN_PROXY_AUTHZ);
    case ZTSIP_HDR_ALLOW:
        return parseItemList(h, ZC_ALLOW, ZN_ALLOW);
    case ZTSIP_HDR_REQUIRE:
        return parseItemList(h, ZC_REQUIRE, ZN_REQUIRE);
    case ZTSIP_HDR_PROXY_REQUIRE:
        return parseItemList(h, ZC_PROXY_REQUIRE, ZN_PROXY_REQUIRE);
    case ZTSIP_HDR_SUPPORTED:
        return parseItemList(h, ZC_SUPPORTED, ZN_SUPPORTED);
    case ZTSIP_HDR_UNSUPPORTED:
        return parseItemList(h, ZC_UNSUPPORTED, ZN_UNSUPPORTED);
    case ZTSIP_HDR_ACCEPT:
        return parseItemList(h, ZC_ACCEPT, ZN_ACCEPT);
    case ZTSIP_HDR_ALLOW_EVENTS:
        return parseItemList(h, ZC_ALLOW_EVENTS, ZN_ALLOW_EVENTS);
    case ZTSIP_HDR_USER_AGENT:
        return parseText(h, ZC_USER_AGENT);
    case ZTSIP_HDR_SUBJECT:
        return parseText(h, ZC_SUBJECT);
    case ZTSIP_HDR_SERVER:
        return parseText(h, ZC_SERVER);
    case ZTSIP_HDR_SIP_ETAG:
        return parseText(h, ZC_ETAG);
    case ZTSIP_HDR_SIP_IF_MATCH:
        return parseText(h, ZC_IF_MATCH);
    case ZTSIP_HDR_SUBSCRIPTION_STATE:
    case ZTSIP_HDR_EVENT:
        return parsePackageToken(h);
    case ZTSIP_HDR_REPLACES:
        return parseReplaces(h);
    case ZTSIP_HDR_TO:
        return parseSingleAddress(h, ZC_TO_WHOLE);
    case ZTSIP_HDR_FROM:
        return parseSingleAddress(h, ZC_FROM_WHOLE);
    case ZTSIP_HDR_REFER_TO:
        return parseSingleAddress(h, ZC_RT_WHOLE);
    case ZTSIP_HDR_REFERRED_BY:
        return parseSingleAddress(h, ZC_RB_WHOLE);
    case ZTSIP_HDR_CONTACT:
        return parseAddressList(h, ZC_CONTACT_WHOLE, ZN_CONTACT);
    case ZTSIP_HDR_ROUTE:
        return parseAddressList(h, ZC_ROUTE_WHOLE, ZN_ROUTE);
    case ZTSIP_HDR_RECORD_ROUTE:
        return parseAddressList(h, ZC_RR_WHOLE, ZN_RR);
    default:
        return parseUnknown(h);
    }
}

#undef HEADER_PARSER

} // namespace

// Handles one value and calls itself for the next one on the same line. pending carries the
// header's table entry over; when it is set, the name is not read again and the value starts at
// offset. It must therefore be null at the start of a new line.
int ztsip_msg_parse_header(ztsip_parse_cursor* cur)
{
    const ztsip_table_entry* entry = cur->pending;
    HeaderLine h(cur, entry ? cur->offset : cur->line_start);
    cur->pending = nullptr;
    if (!entry && !(entry = h.name()))
        return ZTSIP_ERR_HEADER;
    h.id = entry->id;
    if (int r = parseValue(h); r != ZTSIP_OK)
        return r;
    // A "," with nothing after it does not open another value.
    if (h.again && cur->offset < cur->line_end) {
        cur->pending = entry;
        return ztsip_msg_parse_header(cur);
    }
    return ZTSIP_OK;
}

namespace {

void dropMessage(ztsip_parse_cursor* cur)
{
    ztsip_parse_reset(cur);
}

// The message is gone after this call, so pointers to it must not be used. The result may be
// ZTSIP_OK: the input is then dropped quietly, and the caller sees it only by complete being 0.
int failMessage(ztsip_parse_cursor* cur, int result)
{
    ZTSIP_TRACE1(result);
    dropMessage(cur);
    return result;
}

// The body is complete at body_offset: parse a session description in
// place, copy any other body, and hand the message over.
int finishBody(ztsip_parse_cursor* cur, int* complete)
{
    // Expects content_length bytes to be present from body_offset on. The message stays in the
    // cursor when done, and on a stream it must be taken before the next chunk is passed in,
    // because a new message then takes its place.
    ztsip_msg* msg = cur->msg;
    uint32_t cl = msg->content_length;
    const uint8_t* body = data(cur) + cur->body_offset;
    msg->body_received = cl;
    if (cl > 0) {
        if (msg->body_type == ZTSIP_BODY_SDP) {
            // A description that is too long is not parsed, but the message is still completed,
            // with status 413. One that fails to parse drops the message instead.
            if (cl > c_ztsipMaxSdp) {
                ZTSIP_TRACE1(cl);
                msg->parse_status = 413;
            } else {
                msg->sdp = ztsdp_new();
                if (!msg->sdp)
                    return failMessage(cur, ZTSIP_OK);
                // The description text stays inside the chunk, and sdp_owned 0 records that it is
                // no allocation of its own.
                msg->sdp_text = reinterpret_cast<char*>(const_cast<uint8_t*>(body));
                msg->sdp_length = cl;
                msg->sdp_owned = 0;
                int r = ztsdp_parse(msg->sdp_text, cl, msg->sdp);
                if (r != 0) {
                    ZTSIP_TRACE1(r);
                    return failMessage(cur, ZTSIP_ERR_SDP);
                }
            }
        } else {
            msg->body = static_cast<uint8_t*>(ztsip_malloc(cl));
            if (!msg->body)
                return failMessage(cur, ZTSIP_OK);
            std::memcpy(msg->body, body, cl);
        }
    }
    *complete = 1;
    cur->state = ZTSIP_PARSE_NEW;
    return ZTSIP_OK;
}

// Appends a chunk's bytes to the cursor's text; the result is one chunk, so
// a line or a value never straddles two. The 16-bit chunk size bounds what
// a stream may leave incomplete.
bool mergeChunk(ztsip_parse_cursor* cur, ztsip_buf* chunk)
{
    // Takes over the new chunk in every case: it is freed on failure as well as after copying. The
    // old bytes come first in the merged chunk, so all offsets found so far, body_offset included,
    // remain right.
    ztsip_buf* old = cur->msg ? cur->msg->text : cur->chunk;
    uint32_t total = (uint32_t)old->used + chunk->used;
    if (total > 0xFFFF) {
        ZTSIP_TRACE1(total);
        ztsip_buf_free(chunk);
        return false;
    }
    ztsip_buf* merged = ztsip_buf_new((uint16_t)total);
    if (!merged) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        ztsip_buf_free(chunk);
        return false;
    }
    std::memcpy(merged->data(), old->data(), old->used);
    std::memcpy(merged->data() + old->used, chunk->data(), chunk->used);
    merged->used = (uint16_t)total;
    ztsip_buf_free(chunk);
    // Elements of a partial message point into the old chunk: rebase them.
    if (cur->msg) {
        for (ztsip_elem_block* b = cur->msg->blocks; b; b = b->next)
            for (ztsip_value& v : b->elems)
                if (v.chunk == old)
                    v.chunk = merged;
        // Text inside the old chunk would be left dangling once that is freed below.
        if (cur->msg->sdp_text && !cur->msg->sdp_owned)
            cur->msg->sdp_text = nullptr;
        cur->msg->text = merged;
    }
    ztsip_buf_free(old);
    cur->chunk = merged;
    return true;
}

// Works through the whole text from the start line to the body. On a stream, an incomplete line or
// body saves the state and returns ZTSIP_OK with complete 0, to go on with the next chunk. A
// datagram gets nothing more, so being incomplete ends it.
int parseMessage(ztsip_parse_cursor* cur, int* complete, uint32_t* leftover)
{
    bool stream = cur->kind == ZTSIP_PARSE_STREAM;
    ztsip_buf* chunk = cur->chunk;
    uint8_t* d = chunk->data();
    uint32_t pos = 0;
    // Keep-alive line breaks between messages.
    while (pos < chunk->used && (d[pos] == '\r' || d[pos] == '\n'))
        ++pos;
    // Nothing but line breaks is no message; it is dropped without an error.
    if (pos >= chunk->used) {
        dropMessage(cur);
        return ZTSIP_OK;
    }
    cur->offset = (uint16_t)pos;
    if (!ztsip_msg_line_end(cur)) {
        if (stream) {
            cur->state = ZTSIP_PARSE_LINE;
            return ZTSIP_OK;
        }
        return failMessage(cur, ZTSIP_OK);
    }
    int r = ztsip_msg_parse_start_line(cur);
    if (r != ZTSIP_OK)
        return failMessage(cur, r);
    cur->state = ZTSIP_PARSE_HEADERS;
    for (;;) {
        cur->offset = (uint16_t)cur->next_line;
        if (!ztsip_msg_line_end(cur)) {
            if (stream) {
                cur->state = ZTSIP_PARSE_LINE;
                return ZTSIP_OK;
            }
            return failMessage(cur, ZTSIP_OK);
        }
        // The empty line ends the headers, and the body starts right after its break.
        if (cur->next_line - cur->line_start <= 2 && cur->line_end == cur->line_start)
            break;
        cur->pending = nullptr;
        if ((r = ztsip_msg_parse_header(cur)) != ZTSIP_OK)
            return failMessage(cur, r);
    }
    ztsip_msg* msg = cur->msg;
    cur->body_offset = cur->next_line;
    uint32_t avail = chunk->used - cur->body_offset;
    if (stream) {
        // Without a Content-Length a stream gives no way to tell where a body ends, so there is
        // none. In a datagram, further down, the body is what is left of it.
        if (!msg->content_length_seen)
            msg->content_length = 0;
        if (msg->content_length > c_ztsipMaxStreamBody)
            return failMessage(cur, ZTSIP_ERR_HEADER);
        if (avail < msg->content_length) {
            msg->body_received = avail;
            cur->state = ZTSIP_PARSE_BODY;
            return ZTSIP_OK;
        }
    } else {
        if (!msg->content_length_seen)
            msg->content_length = avail;
        if (avail < msg->content_length) {
            // Never read beyond what arrived.
            if (msg->type != ZTSIP_METHOD_RESPONSE)
                return failMessage(cur, ZTSIP_ERR_SHORT_BODY);
            dropMessage(cur);
            return ZTSIP_OK;
        }
    }
    // With 500 bytes used, body_offset 400 and a content length of 60, avail is 100 and surplus
    // 40, so the rest starts at 460. On a stream that is the beginning of the next message; in a
    // datagram it is ignored.
    uint32_t surplus = avail - msg->content_length;
    r = finishBody(cur, complete);
    if (r == ZTSIP_OK && *complete && stream && surplus) {
        *leftover = surplus;
        // The surplus is copied to a chunk of its own, since the present chunk stays with the
        // finished message.
        cur->rest = ztsip_buf_from(d + chunk->used - surplus, (uint16_t)surplus);
    }
    return r;
}

} // namespace

// Takes ownership of the chunk. ZTSIP_OK alone does not mean that a message is ready; complete
// tells that. The rest pointer is cleared on each call, so leftover bytes must be collected before
// the next one.
int ztsip_msg_parse(ztsip_parse_cursor* cur, ztsip_buf* chunk, int* complete, uint32_t* leftover)
{
    *complete = 0;
    *leftover = 0;
    cur->rest = nullptr;
    if (!chunk)
        return ZTSIP_OK;
    // Each datagram stands alone, so whatever the previous one left in the cursor is deleted
    // first.
    if (cur->kind != ZTSIP_PARSE_STREAM)
        ztsip_parse_reset(cur);
    switch (cur->state) {
    // Start line and headers are already parsed and keep their elements; only the body is still
    // growing. A chunk that is not enough leaves the state as it is.
    case ZTSIP_PARSE_BODY: {
        if (!mergeChunk(cur, chunk))
            return failMessage(cur, ZTSIP_ERR_HEADER);
        ztsip_msg* msg = cur->msg;
        uint32_t avail = cur->chunk->used - cur->body_offset;
        if (avail < msg->content_length) {
            msg->body_received = avail;
            return ZTSIP_OK;
        }
        uint32_t surplus = avail - msg->content_length;
        int r = finishBody(cur, complete);
        if (r == ZTSIP_OK && *complete && surplus) {
            *leftover = surplus;
            cur->rest = ztsip_buf_from(cur->chunk->data() + cur->chunk->used - surplus, (uint16_t)surplus);
        }
        return r;
    }
    case ZTSIP_PARSE_LINE: {
        if (!mergeChunk(cur, chunk))
            return failMessage(cur, ZTSIP_ERR_HEADER);
        // Parse again from the start over the whole text.
        ztsip_buf* text = cur->msg->text;
        // The text is detached before the delete so that it outlives the old message; it then goes
        // through the code below like a newly received chunk.
        cur->msg->text = nullptr;
        ZTSIP_MsgDelete(cur->msg);
        cur->msg = nullptr;
        chunk = text;
        break;
    }
    default:
        break;
    }
    cur->state = ZTSIP_PARSE_NEW;
    cur->pending = nullptr;
    cur->msg = ZTSIP_MsgCreate(0);
    if (!cur->msg) {
        ztsip_buf_free(chunk);
        return ZTSIP_OK;
    }
    // From here on the message holds the chunk, and the cursor's pointer is only a second
    // reference to it.
    cur->msg->text = chunk;
    cur->chunk = chunk;
    return parseMessage(cur, complete, leftover);
}

// Parses a copy of the bytes as one datagram, so the caller's buffer is not needed afterwards. The
// caller owns the returned message. Null can come with the result ZTSIP_OK, for example when the
// input holds only line breaks or an allocation failed.
ztsip_msg* ztsip_msg_parse_bytes(const void* bytes, uint32_t length, int* result)
{
    if (result)
        *result = ZTSIP_OK;
    // Chunk sizes and offsets are 16 bits wide, so longer input is refused before the length is
    // narrowed.
    if (length > 0xFFFF) {
        ZTSIP_TRACE1(length);
        if (result)
            *result = ZTSIP_ERR_HEADER;
        return nullptr;
    }
    ztsip_buf* chunk = ztsip_buf_from(bytes, (uint16_t)length);
    if (!chunk)
        return nullptr;
    ztsip_parse_cursor cur;
    ztsip_parse_init(&cur, ZTSIP_PARSE_DATAGRAM);
    int complete = 0;
    uint32_t leftover = 0;
    int r = ztsip_msg_parse(&cur, chunk, &complete, &leftover);
    if (result)
        *result = r;
    // Taking the message must come before the reset, which deletes whatever the cursor still
    // holds, such as a message that was not completed.
    ztsip_msg* msg = complete ? ztsip_parse_take(&cur) : nullptr;
    ztsip_parse_reset(&cur);
    return msg;
}
