/*
 * Reads a session description in one forward pass and fills a record whose text fields are
 * references (offset and length) into the caller's text, so that text has to stay in place as long
 * as they are used. ztsdp_parse takes one line at a time: splitLine cuts it into tokens and moves
 * the position on, then parseLine checks its place against the last one recorded and stores its
 * values. mediaLine adds a media record, and the lines after it fill the newest one. The first
 * nonzero code ends the pass and is returned.
 */
#include "sip/ztsdp.h"

#include "sip/ztsip_msg.h"
#include "sip/ztsip_trace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SDP

namespace {

// A line with more tokens is not refused: splitLine drops the further ones but still finds the
// line's end.
constexpr int c_maxTokens = 32;
// splitLine refuses a longer token, which lets the number readers copy any token into a buffer of
// c_maxToken + 1 bytes without a check.
constexpr uint32_t c_maxToken = 129;

// Position of each line type in the order of RFC 4566.
enum Pos { P_NONE, P_V, P_O, P_S, P_I, P_U, P_E, P_P, P_C, P_T, P_R, P_Z, P_K, P_A, P_M, P_MI, P_MC, P_MB, P_MK, P_MA };

// One line cut into tokens, held as offsets into the text. Entries from count on are
// uninitialised, so count has to be checked before a token is read.
struct Line {
    char type;
    uint32_t start; // first byte after "x="
    uint32_t end; // the line break
    int count;
    uint32_t tokStart[c_maxTokens];
    uint32_t tokLen[c_maxTokens];
};

struct Parser {
    const char* text;
    uint32_t length;
    ztsdp_parms* sdp;
    // The current m= line's payload types past the sixteen a media holds:
    // the offset of the first one and the end of the line (0 when none).
    uint32_t passedStart = 0;
    uint32_t passedEnd = 0;

    // The length is cut to 8 bits and the start to 16, so callers keep a reference within 255
    // bytes and ztsdp_parse refuses a text over 65535.
    ztsdp_ref ref(uint32_t start, uint32_t len) const { return ztsdp_ref { (uint8_t)len, (uint16_t)start }; }
    // Compares leading characters only: "RTP/AVPF" matches "RTP/AVP". Where the exact word counts,
    // the caller checks the length too, as the o= line does.
    bool eq(const Line& l, int t, const char* s, uint32_t n) const
    {
        return l.tokLen[t] >= n && std::strncmp(text + l.tokStart[t], s, n) == 0;
    }
    // The token is copied so that it ends in a zero, since strtoul takes no length.
    uint32_t num(const Line& l, int t) const
    {
        char buf[c_maxToken + 1];
        std::memcpy(buf, text + l.tokStart[t], l.tokLen[t]);
        buf[l.tokLen[t]] = 0;
        return (uint32_t)std::strtoul(buf, nullptr, 10);
    }
    long snum(const Line& l, int t) const
    {
        char buf[c_maxToken + 1];
        std::memcpy(buf, text + l.tokStart[t], l.tokLen[t]);
        buf[l.tokLen[t]] = 0;
        return std::strtol(buf, nullptr, 10);
    }
};

// Splits the line at spaces; 0 or an error code.
int splitLine(const Parser& p, uint32_t& pos, Line& line)
{
    line.type = p.text[pos];
    line.start = pos + 2;
    line.count = 0;
    uint32_t i = line.start;
    uint32_t tokStart = i;
    auto push = [&](uint32_t end) {
        uint32_t len = end - tokStart;
        if (len > c_maxToken)
            return false;
        if (line.count < c_maxTokens) {
            line.tokStart[line.count] = tokStart;
            line.tokLen[line.count] = len;
            ++line.count;
        }
        return true;
    };
    for (;; ++i) {
        // A line has to end in CR or LF before the text does: "v=0" with nothing after it gives 2.
        if (i >= p.length)
            return 2;
        char ch = p.text[i];
        if (ch == ' ') {
            // A run of spaces separates two tokens.
            if (i > tokStart && !push(i))
                return 10;
            tokStart = i + 1;
        } else if (ch == '\r' || ch == '\n') {
            // Unlike at a space, an empty token is pushed too, so count is at least 1: "s=" gives
            // one empty token, and a trailing space adds an empty last one.
            if (!push(i))
                return 10;
            break;
        }
    }
    line.end = i;
    while (i < p.length && (p.text[i] == '\r' || p.text[i] == '\n'))
        ++i;
    // The line break and any blank lines after it are skipped, so pos stands at the next line's
    // type.
    pos = i;
    return 0;
}

// The whole value: from the first token to the line end.
int whole(const Parser& p, const Line& l, ztsdp_ref& out)
{
    uint32_t len = l.end - l.start;
    if (len > 255)
        return 10;
    out = p.ref(l.start, len);
    return 0;
}

// Decides by the third character alone: "IP4" gives 0, "IP6" gives 1. The caller passes the error
// codes, since the session's and a media's c= lines report different ones.
int addrType(const Parser& p, const Line& l, int t, uint32_t& type, int lenErr, int kindErr)
{
    if (l.tokLen[t] != 3)
        return lenErr;
    char v = p.text[l.tokStart[t] + 2];
    if (v == '4')
        type = 0;
    else if (v == '6')
        type = 1;
    else
        return kindErr;
    return 0;
}

// "AS:64" gives the modifier "AS" and the value 64. Both outputs are written only after the
// checks, so a line refused or passed over leaves them as they were.
int bandwidth(const Parser& p, const Line& l, ztsdp_ref& mod, uint32_t& value, int countErr, int colonErr)
{
    if (l.count != 1)
        return countErr;
    const char* t = p.text + l.tokStart[0];
    const char* colon = static_cast<const char*>(std::memchr(t, ':', l.tokLen[0]));
    if (!colon)
        return colonErr;
    uint32_t n = l.tokLen[0] - (uint32_t)(colon - t) - 1;
    // A value without digits is no bandwidth: the line is passed over, as
    // its written form ("mod:0") could be longer than any token read back.
    if (!n || colon[1] < '0' || colon[1] > '9') {
        ZTSIP_TRACE1(n);
        return 0;
    }
    mod = p.ref(l.tokStart[0], (uint32_t)(colon - t));
    char buf[c_maxToken + 1];
    std::memcpy(buf, colon + 1, n);
    buf[n] = 0;
    value = (uint32_t)std::strtoul(buf, nullptr, 10);
    return 0;
}

// The clock rate's leading digits, held at the largest value the field
// takes: written back it is never longer than what was read (strtoul would
// turn "-1" into ten digits).
uint32_t clockRate(const char* at, const char* end)
{
    // Before each step n is at most 4294967295, so ten times it plus a digit fits 64 bits until
    // std::min caps it. "8000/1" gives 8000, "-1" gives 0.
    uint64_t n = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        n = std::min<uint64_t>(n * 10 + (uint64_t)(*at - '0'), UINT32_MAX);
    return (uint32_t)n;
}

int formatIndex(const ztsdp_media* m, uint32_t pt)
{
    for (int i = 0; i < m->format_count; ++i)
        if (m->formats[i] == pt)
            return i;
    return -1;
}

// Whether the payload type is one the m= line lists past the sixteen kept:
// its rtpmap and fmtp lines are passed over, not refused.
bool passedOver(const Parser& p, uint32_t pt)
{
    uint32_t at = p.passedStart;
    while (at < p.passedEnd) {
        // digits tells a written 0 from a token without digits, and the number has to fill its
        // token: "96x" does not match 96.
        uint32_t n = 0, digits = 0;
        for (; at < p.passedEnd && p.text[at] >= '0' && p.text[at] <= '9'; ++at, ++digits)
            n = n < 100000 ? n * 10 + (uint32_t)(p.text[at] - '0') : n;
        if (digits && n == pt && (at == p.passedEnd || p.text[at] == ' '))
            return true;
        while (at < p.passedEnd && p.text[at] != ' ')
            ++at;
        while (at < p.passedEnd && p.text[at] == ' ')
            ++at;
    }
    return false;
}

// rtpmap and fmtp values are filed at the index their payload type has in formats, so the m= line
// has to list it: otherwise they are refused with 54 or 55. Attributes not recognised here are
// kept as whole text.
int mediaAttribute(const Parser& p, const Line& l, ztsdp_media* m)
{
    const char* t = p.text + l.start;
    uint32_t len = l.end - l.start;
    if (len >= 7 && std::strncmp(t, "rtpmap:", 7) == 0) {
        uint32_t pt = (uint32_t)std::strtoul(t + 7, nullptr, 10);
        int f = formatIndex(m, pt);
        if (f < 0)
            return passedOver(p, pt) ? 0 : 54;
        // A repeated line replaces the whole mapping: a clock rate kept from
        // an earlier line beside a later name could make a token longer
        // than any the parser reads back.
        m->enc_name[f] = ztsdp_ref {};
        m->clock_rate[f] = 0;
        m->enc_params[f] = ztsdp_ref {};
        // "a=rtpmap:96" alone, as the writer puts a payload without a name.
        if (l.count < 2 || !l.tokLen[1])
            return 0;
        const char* enc = p.text + l.tokStart[1];
        uint32_t encLen = l.tokLen[1];
        // For "PCMU/8000/2" the name is "PCMU", restLen is 6, the clock rate 8000 and the
        // parameters "2".
        const char* slash = static_cast<const char*>(std::memchr(enc, '/', encLen));
        uint32_t nameLen = slash ? (uint32_t)(slash - enc) : encLen;
        m->enc_name[f] = p.ref(l.tokStart[1], nameLen);
        uint32_t restLen = slash ? encLen - nameLen - 1 : 0;
        // "name//parameters": parameters without the clock rate they follow
        // are dropped and the name kept. Written back, they would gain a "0"
        // clock rate, and a longest token would then not read back.
        if (restLen && slash[1] == '/') {
            ZTSIP_TRACE1(pt);
            return 0;
        }
        if (slash) {
            const char* rate = slash + 1;
            const char* restEnd = rate + restLen;
            m->clock_rate[f] = clockRate(rate, restEnd);
            if (const char* s2 = static_cast<const char*>(std::memchr(rate, '/', restLen)))
                m->enc_params[f] = p.ref((uint32_t)(s2 + 1 - p.text), (uint32_t)(restEnd - s2 - 1));
        }
        return 0;
    }
    if (len >= 5 && std::strncmp(t, "fmtp:", 5) == 0) {
        uint32_t pt = (uint32_t)std::strtoul(t + 5, nullptr, 10);
        int f = formatIndex(m, pt);
        if (f < 0)
            return passedOver(p, pt) ? 0 : 55;
        if (l.count < 2) {
            m->fmtp[f] = ztsdp_ref {};
            return 0;
        }
        // Measured to the line's end, not the token's, so spaces inside the value are kept, as is
        // text beyond the last token stored.
        uint32_t n = l.end - l.tokStart[1];
        if (n > 255)
            return 55;
        m->fmtp[f] = p.ref(l.tokStart[1], n);
        return 0;
    }
    if (len >= 6 && std::strncmp(t, "ptime:", 6) == 0) {
        m->ptime = (uint16_t)std::strtoul(t + 6, nullptr, 10);
        return 0;
    }
    // The index plus one is stored: "sendonly" gives 3. A media without such a line keeps the 0 of
    // its zeroed record; with several, the last one counts.
    static const char* const dirs[] = { "sendrecv", "recvonly", "sendonly", "inactive" };
    for (int d = 0; d < 4; ++d)
        if (len >= 8 && std::strncmp(t, dirs[d], 8) == 0) {
            m->direction = (uint32_t)d + 1;
            return 0;
        }
    if (m->attr_count >= c_ztsdpMaxAttrs)
        return 53;
    ztsdp_ref a {};
    if (int r = whole(p, l, a))
        return r;
    m->attrs[m->attr_count++] = a;
    return 0;
}

int mediaLine(Parser& p, const Line& l, ztsdp_parms* sdp)
{
    if (l.count < 3)
        return 39;
    if (sdp->media_count >= c_ztsdpMaxMedia)
        return 1;
    auto* m = static_cast<ztsdp_media*>(std::calloc(1, sizeof(ztsdp_media)));
    if (!m) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return 1;
    }
    // From here the record belongs to sdp; an error further on does not free it.
    sdp->media[sdp->media_count++] = m;
    m->type = p.eq(l, 0, "audio", 5) ? 0 : p.eq(l, 0, "video", 5) ? 1 : 5;
    char buf[c_maxToken + 1];
    std::memcpy(buf, p.text + l.tokStart[1], l.tokLen[1]);
    buf[l.tokLen[1]] = 0;
    char* after = nullptr;
    // "50000/2" gives port 50000 and port_count 2; without a slash port_count stays 0.
    m->port = (uint16_t)std::strtoul(buf, &after, 10);
    if (after && *after == '/')
        m->port_count = (uint16_t)std::strtoul(after + 1, nullptr, 10);
    // Known by the leading characters: a profile that extends one (the
    // feedback profiles) counts as the one it extends.
    m->transport = p.eq(l, 2, "RTP/AVP", 7) ? 0 : p.eq(l, 2, "RTP/SAVP", 8) ? 1 : p.eq(l, 2, "udp", 3) ? 2 : 3;
    // A phone offering many codecs is not turned away: the first sixteen
    // are kept, the rest passed over.
    p.passedStart = p.passedEnd = 0;
    for (int i = 3; i < l.count; ++i) {
        // The empty token a trailing space leaves is no payload type; num would read it as 0.
        if (!l.tokLen[i])
            continue;
        if (m->format_count == c_ztsdpMaxFormats) {
            ZTSIP_TRACE1(l.count - i);
            p.passedStart = l.tokStart[i];
            p.passedEnd = l.end;
            break;
        }
        m->formats[m->format_count++] = (uint16_t)p.num(l, i);
    }
    return 0;
}

// order passes while last is not beyond the given limit. A limit at the line's own place lets it
// repeat, as with r= and a=; a limit before it makes it single, as with s= and t=. After v=, o=,
// s= and t= last is P_T, so a c= line, whose limit is P_P, gives 21.
int parseLine(Parser& p, const Line& l, int& last)
{
    ztsdp_parms* sdp = p.sdp;
    auto order = [&](int maxLast, int err) { return last <= maxLast ? 0 : err; };
    // Relies on the media positions following P_M in Pos. A further m= line sets last back to P_M,
    // so each media starts its own order.
    bool inMedia = last >= P_M;
    int r = 0;
    if (last == P_NONE && l.type != 'v')
        return l.type == 'm' ? 38 : 3;
    if (inMedia && l.type != 'm') {
        ztsdp_media* m = sdp->media[sdp->media_count - 1];
        switch (l.type) {
        case 'i':
            if ((r = order(P_M, 41)) || (r = whole(p, l, m->info)))
                return r;
            last = P_MI;
            return 0;
        case 'c':
            if ((r = order(P_MI, 43)))
                return r;
            if (l.count != 3)
                return 44;
            if ((r = addrType(p, l, 1, m->conn_type, 45, 42)))
                return r;
            m->conn_addr = p.ref(l.tokStart[2], l.tokLen[2]);
            last = P_MC;
            return 0;
        case 'b':
            if ((r = order(P_MC, 46)) || (r = bandwidth(p, l, m->bw_modifier, m->bw_value, 47, 48)))
                return r;
            last = P_MB;
            return 0;
        case 'k':
            if ((r = order(P_MK, 49)))
                return r;
            if (l.count != 1)
                return 50;
            m->key = p.ref(l.tokStart[0], l.tokLen[0]);
            last = P_MK;
            return 0;
        case 'a':
            if (l.count < 1)
                return 53;
            if ((r = mediaAttribute(p, l, m)))
                return r;
            last = P_MA;
            return 0;
        default:
            // Once a media is open, session lines such as t= end up here and are passed over like
            // unknown letters, without moving last.
            ZTSIP_TRACE1(l.type);
            return 0;
        }
    }
    switch (l.type) {
    case 'v':
        if (last != P_NONE)
            return 3;
        if (l.count != 1)
            return 4;
        if (!p.eq(l, 0, "0", 1))
            return 5;
        last = P_V;
        return 0;
    case 'o':
        if (last != P_V)
            return 6;
        if (l.count != 6)
            return 7;
        if (l.tokLen[4] != 3 || (!p.eq(l, 4, "IP4", 3) && !p.eq(l, 4, "IP6", 3)))
            return 8;
        sdp->origin_user = p.ref(l.tokStart[0], l.tokLen[0]);
        sdp->session_id = (int32_t)p.snum(l, 1);
        sdp->session_version = (int32_t)p.snum(l, 2);
        sdp->origin_type = p.eq(l, 4, "IP4", 3) ? 0 : 1;
        sdp->origin_addr = p.ref(l.tokStart[5], l.tokLen[5]);
        last = P_O;
        return 0;
    case 's':
        if ((r = order(P_O, 9)) || (r = whole(p, l, sdp->session_name)))
            return r;
        last = P_S;
        return 0;
    case 'i':
        if ((r = order(P_S, 11)) || (r = whole(p, l, sdp->session_info)))
            return r;
        last = P_I;
        return 0;
    case 'u':
        if ((r = order(P_I, 13)))
            return r;
        if (l.count != 1)
            return 14;
        sdp->uri = p.ref(l.tokStart[0], l.tokLen[0]);
        last = P_U;
        return 0;
    case 'e':
    case 'p': {
        bool e = l.type == 'e';
        if ((r = order(e ? P_E : P_P, e ? 15 : 18)))
            return r;
        if (l.count != 1)
            return e ? 16 : 19;
        // The counter is taken by reference, so one piece of code serves both line types; a third
        // line of either is refused.
        uint8_t& n = e ? sdp->email_count : sdp->phone_count;
        if (n >= 2)
            return e ? 17 : 20;
        (e ? sdp->emails : sdp->phones)[n++] = p.ref(l.tokStart[0], l.tokLen[0]);
        last = e ? P_E : P_P;
        return 0;
    }
    case 'c':
        if ((r = order(P_P, 21)))
            return r;
        if (l.count != 3)
            return 22;
        if ((r = addrType(p, l, 1, sdp->conn_type, 23, 30)))
            return r;
        sdp->conn_addr = p.ref(l.tokStart[2], l.tokLen[2]);
        last = P_C;
        return 0;
    case 'b':
        return order(P_C, 24) ? 24 : bandwidth(p, l, sdp->bw_modifier, sdp->bw_value, 25, 26);
    case 't':
        if ((r = order(P_C, 27)))
            return r;
        if (l.count != 2)
            return 28;
        sdp->time_start = p.num(l, 0);
        sdp->time_stop = p.num(l, 1);
        last = P_T;
        return 0;
    case 'r':
        if ((r = order(P_R, 29)) || (r = whole(p, l, sdp->repeat)))
            return r;
        last = P_R;
        return 0;
    case 'z':
        if ((r = order(P_Z, 31)) || (r = whole(p, l, sdp->zone)))
            return r;
        last = P_Z;
        return 0;
    case 'k':
        if ((r = order(P_K, 33)))
            return r;
        if (l.count != 1)
            return 34;
        sdp->key = p.ref(l.tokStart[0], l.tokLen[0]);
        last = P_K;
        return 0;
    case 'a':
        if ((r = order(P_A, 35)))
            return r;
        if (sdp->attr_count >= c_ztsdpMaxAttrs)
            return 37;
        // Written into the next free entry and counted only afterwards, so a refused line leaves
        // the count alone.
        if ((r = whole(p, l, sdp->attrs[sdp->attr_count])))
            return r;
        ++sdp->attr_count;
        last = P_A;
        return 0;
    case 'm':
        // No order test: an m= line may follow any line once v= has been read.
        if ((r = mediaLine(p, l, sdp)))
            return r;
        last = P_M;
        return 0;
    default:
        ZTSIP_TRACE1(l.type);
        return 0;
    }
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// The record has to come in zeroed, as its counts are only raised here and index its arrays. A
// text whose second character is not "=" gives 0 and an untouched record, so 0 alone does not mean
// that a description was read.
int ztsdp_parse(const char* text, uint32_t length, ztsdp_parms* sdp)
{
    if (!text || length < 2 || text[1] != '=')
        return 0;
    if (length > 0xFFFF) {
        ZTSIP_TRACE1(length);
        return 10;
    }
    Parser p { text, length, sdp };
    uint32_t pos = 0;
    int last = P_NONE;
    // The first place without a letter and "=" ends the pass without an error, and what follows is
    // ignored.
    while (pos + 1 < length && isLetter(text[pos]) && text[pos + 1] == '=') {
        Line line;
        int r = splitLine(p, pos, line);
        if (r == 0)
            r = parseLine(p, line, last);
        if (r) {
            ZTSIP_TRACE1(r);
            return r;
        }
    }
    return 0;
}
