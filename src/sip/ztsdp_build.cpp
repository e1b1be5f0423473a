/*
 * Turns a description record into SDP text in a buffer of the caller. One Writer holds the write
 * position, and the helpers for connection, bandwidth and media lines all append through it in the
 * order SDP prescribes. Each helper returns 0 or the code of the line that failed, and
 * ztsdp_build() stops at the first such code. The text is then emptied, so a caller sees a whole
 * description or an empty string.
 */
#include "sip/ztsdp.h"

#include "sip/ztsip_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SDP

namespace {

// Encoding names of the static payload types (RFC 3551 tables 4 and 5).
const char* staticName(uint32_t pt)
{
    // A number without an entry gives nullptr, and media() then writes the rtpmap line with the
    // number alone, as in "a=rtpmap:96".
    switch (pt) {
    case 0:
        return "PCMU/8000";
    case 3:
        return "GSM/8000";
    case 4:
        return "G723/8000";
    case 5:
        return "DVI4/8000";
    case 6:
        return "DVI4/16000";
    case 7:
        return "LPC/8000";
    case 8:
        return "PCMA/8000";
    case 9:
        return "G722/8000";
    case 10:
        return "L16/44100/2";
    case 11:
        return "L16/44100";
    case 12:
        return "QCELP/8000";
    case 13:
        return "CN/8000";
    case 14:
        return "MPA/90000";
    case 15:
        return "G728/8000";
    case 16:
        return "DVI4/11025";
    case 17:
        return "DVI4/22050";
    case 18:
        return "G729/8000";
    case 25:
        return "CelB/90000";
    case 26:
        return "JPEG/90000";
    case 28:
        return "nv/90000";
    case 31:
        return "H261/90000";
    case 32:
        return "MPV/90000";
    case 33:
        return "MP2T/90000";
    case 34:
        return "H263/90000";
    default:
        return nullptr;
    }
}

// used stays below size, so there is room for the closing NUL after every append; size - used
// would wrap if that were broken. ztsdp_build() refuses a size of 0 for this reason.
struct Writer {
    const char* text;
    char* out;
    uint32_t size;
    uint32_t used;

    // Appends formatted text; false when it does not fit.
    bool put(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(out + used, size - used, fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the whole text needs without its NUL, so an equal count
        // already means a cut. With 5 bytes left, the 5 characters of "v=0\r\n" fail; with 6 they
        // fit. used does not move on a failure.
        if (n < 0 || (uint32_t)n >= size - used)
            return false;
        used += (uint32_t)n;
        return true;
    }
    // The referenced bytes as they are (a NUL among them included).
    bool ref(const ztsdp_ref& r)
    {
        // An equal length is refused too, because the NUL written below needs one more byte.
        if (r.length >= size - used)
            return false;
        std::memcpy(out + used, text + r.offset, r.length);
        used += r.length;
        out[used] = 0;
        return true;
    }
    // "x=<ref>\r\n" when the reference is not empty.
    bool line(char type, const ztsdp_ref& r)
    {
        if (!r.length)
            return true;
        // A line that fits only in part is taken back by returning to this mark.
        uint32_t mark = used;
        if (put("%c=", type) && ref(r) && put("\r\n"))
            return true;
        used = mark;
        return false;
    }
};

int conn(Writer& w, uint32_t type, const ztsdp_ref& addr, int typeErr, int fitErr)
{
    // The type matters only when there is an address, so a record without one passes whatever its
    // type says.
    if (!addr.length)
        return 0;
    if (type > 1)
        return typeErr;
    if (!w.put("c=IN%s", type == 1 ? " IP6 " : " IP4 ") || !w.ref(addr) || !w.put("\r\n"))
        return fitErr;
    return 0;
}

int bandwidth(Writer& w, const ztsdp_ref& mod, uint32_t value, int fitErr)
{
    if (!mod.length)
        return 0;
    if (!w.put("b=") || !w.ref(mod) || !w.put(":%lu\r\n", (unsigned long)value))
        return fitErr;
    return 0;
}

// Writes one media section: the m= line first, then i=, c=, b=, k= and the attributes.
int media(Writer& w, const ztsdp_media* m)
{
    static const char* const types[] = { "audio", "video" };
    static const char* const transports[] = { "RTP/AVP", "RTP/SAVP", "udp" };
    // Type and transport index the tables above, so the "other" values 5 and 3 are refused here
    // before they could read past the end.
    if (m->type > 1)
        return 2075;
    if (m->transport > 2)
        return 2078;
    // More formats than the record holds is refused, never cut short.
    if (m->format_count > c_ztsdpMaxFormats)
        return 2081;
    if (!w.put("m=%s %u", types[m->type], m->port))
        return 2076;
    // Port 5004, a count of 2 and formats 0 and 8 give "m=audio 5004/2 RTP/AVP 0 8"; with a count
    // of 0 the "/2" is left out.
    if (m->port_count && !w.put("/%u", m->port_count))
        return 2077;
    if (!w.put(" %s", transports[m->transport]))
        return 2079;
    for (int f = 0; f < m->format_count; ++f)
        if (!w.put(" %u", m->formats[f]))
            return 2081;
    if (!w.put("\r\n"))
        return 2081;
    if (!w.line('i', m->info))
        return 2082;
    if (int r = conn(w, m->conn_type, m->conn_addr, 2086, 2084))
        return r;
    if (int r = bandwidth(w, m->bw_modifier, m->bw_value, 2088))
        return r;
    if (!w.line('k', m->key))
        return 2090;
    // Direction 0 writes no line, which a reader takes as sendrecv. Value 1 and any value above 4
    // are written as sendrecv.
    if (m->direction) {
        const char* d = m->direction == 2 ? "recvonly"
            : m->direction == 3           ? "sendonly"
            : m->direction == 4           ? "inactive"
                                          : "sendrecv";
        if (!w.put("a=%s\r\n", d))
            return 2091;
    }
    // The record's own name goes before the static table. Format 96 with name "opus", rate 48000
    // and parameters "2" gives "a=rtpmap:96 opus/48000/2"; format 8 without a name gives
    // "a=rtpmap:8 PCMA/8000".
    for (int f = 0; f < m->format_count; ++f) {
        if (!w.put("a=rtpmap:%u", m->formats[f]))
            return 2092;
        if (m->enc_name[f].length) {
            if (!w.put(" ") || !w.ref(m->enc_name[f]))
                return 2093;
            // Parameters need the clock rate before them, even a zero one,
            // or they would read back as the clock rate.
            if ((m->clock_rate[f] || m->enc_params[f].length) && !w.put("/%lu", (unsigned long)m->clock_rate[f]))
                return 2094;
            if (m->enc_params[f].length && (!w.put("/") || !w.ref(m->enc_params[f])))
                return 2095;
        } else if (const char* name = staticName(m->formats[f])) {
            if (!w.put(" %s", name))
                return 2093;
        }
        if (!w.put("\r\n"))
            return 2096;
    }
    for (int f = 0; f < m->format_count; ++f) {
        if (!m->fmtp[f].length)
            continue;
        if (!w.put("a=fmtp:%u ", m->formats[f]) || !w.ref(m->fmtp[f]))
            return 2097;
        if (!w.put("\r\n"))
            return 2098;
    }
    // Every packet time is written as 20 ms.
    if (m->ptime && !w.put("a=ptime:20\r\n"))
        return 2099;
    // An attribute count above the array size is cut to it, unlike the format count, which is
    // refused.
    for (int a = 0; a < m->attr_count && a < c_ztsdpMaxAttrs; ++a)
        if (!w.line('a', m->attrs[a]))
            return 2101;
    return 0;
}

} // namespace

int ztsdp_build(const ztsdp_parms* sdp, const char* text, char* out, uint32_t* length, uint32_t size)
{
    // *length is written only on success, so a caller must look at the return code before using
    // it.
    if (!sdp || !out || size == 0) {
        ZTSIP_TRACE();
        return 2176;
    }
    Writer w { text ? text : "", out, size, 0 };
    out[0] = 0;
    int r = 0;
    // Empties the output, so that no half-written description is left for a caller that overlooks
    // the code.
    auto fail = [&](int code) {
        ZTSIP_TRACE1(code);
        out[0] = 0;
        return code;
    };
    if (!w.put("v=0\r\n"))
        return fail(2048);
    // An empty user name is written "-" (RFC 4566), else the line would
    // lose a field and no parser would take it back.
    if (!w.put("o=") || (sdp->origin_user.length ? !w.ref(sdp->origin_user) : !w.put("-")) ||
        // The low 32 bits, unsigned: a negative id is no valid origin.
        !w.put(" %lu %lu ", (unsigned long)(uint32_t)sdp->session_id, (unsigned long)(uint32_t)sdp->session_version)
        || !w.put("IN") || !w.put(sdp->origin_type == 1 ? " IP6 " : " IP4 ") || !w.ref(sdp->origin_addr)
        || !w.put("\r\n"))
        return fail(2049);
    if (!w.line('s', sdp->session_name))
        return fail(2055);
    if (!w.line('i', sdp->session_info))
        return fail(2056);
    if (!w.line('u', sdp->uri))
        return fail(2057);
    for (int e = 0; e < sdp->email_count && e < 2; ++e)
        if (!w.line('e', sdp->emails[e]))
            return fail(2059);
    for (int p = 0; p < sdp->phone_count && p < 2; ++p)
        if (!w.line('p', sdp->phones[p]))
            return fail(2061);
    if ((r = conn(w, sdp->conn_type, sdp->conn_addr, 2065, 2063)))
        return fail(r);
    if ((r = bandwidth(w, sdp->bw_modifier, sdp->bw_value, 2067)))
        return fail(r);
    // The times are fixed: "0 0" stands for a session without start or end, and the record's
    // time_start and time_stop are not written.
    if (!w.put("t=0 0\r\n"))
        return fail(2069);
    if (!w.line('r', sdp->repeat))
        return fail(2070);
    if (!w.line('z', sdp->zone))
        return fail(2071);
    if (!w.line('k', sdp->key))
        return fail(2072);
    for (int a = 0; a < sdp->attr_count && a < c_ztsdpMaxAttrs; ++a)
        if (!w.line('a', sdp->attrs[a]))
            return fail(2074);
    if (sdp->media_count > c_ztsdpMaxMedia)
        return fail(2076);
    for (int m = 0; m < sdp->media_count; ++m) {
        // A gap within the count is an error and not a skip: offer and answer match their media by
        // position, so a dropped line would shift those after it.
        if (!sdp->media[m])
            return fail(2075);
        if ((r = media(w, sdp->media[m])))
            return fail(r);
    }
    *length = w.used;
    return 0;
}
