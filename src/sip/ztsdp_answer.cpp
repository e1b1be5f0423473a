// The answer to a session offer (RFC 3264 section 6), built from the
// panel's local description: the offer's media that the panel has, each
// with the formats both sides share, in the offer's order and numbering.
#include "sip/ztsdp.h"
#include "sip/ztsdp_offer.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SDP

namespace {

struct Text {
    char* out;
    uint32_t size;
    uint32_t used;

    // A copy of the bytes at the end of the text, as a reference; an empty
    // one when it does not fit.
    ztsdp_ref add(const char* bytes, uint32_t length)
    {
        if (!length || length > 255 || used + length > size || used > 0xFFFF) {
            if (length)
                ZTSIP_TRACE1(length);
            return {};
        }
        std::memcpy(out + used, bytes, length);
        ztsdp_ref r { (uint8_t)length, (uint16_t)used };
        used += length;
        return r;
    }
    ztsdp_ref add(const char* text, const ztsdp_ref& r) { return add(text + r.offset, r.length); }
};

std::string str(const char* text, const ztsdp_ref& r)
{
    return text && r.length ? std::string(text + r.offset, r.length) : std::string();
}

bool sameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string attrName(const std::string& a)
{
    size_t colon = a.find(':');
    return colon == std::string::npos ? a : a.substr(0, colon);
}

// Copies into the answer the attributes of the offer of which the local
// side has one of the same name (the name being the text before ":");
// returns how many.
uint8_t keptAttrs(Text& t, const char* oText, uint8_t oCount, const ztsdp_ref* oAttrs, const char* lText,
    uint8_t lCount, const ztsdp_ref* lAttrs, ztsdp_ref* kept)
{
    uint8_t n = 0;
    for (uint8_t i = 0; i < oCount && i < c_ztsdpMaxAttrs; ++i) {
        std::string a = str(oText, oAttrs[i]);
        if (a.size() > 128) {
            ZTSIP_TRACE1(a.size());
            continue;
        }
        bool known = false;
        for (uint8_t j = 0; j < lCount && j < c_ztsdpMaxAttrs && !known; ++j)
            known = attrName(str(lText, lAttrs[j])) == attrName(a);
        if (!known)
            continue;
        const ztsdp_ref r = t.add(a.data(), (uint32_t)a.size());
        if (r.length)
            kept[n++] = r;
    }
    return n;
}

// Whether format f of offered media o is format g of local media l: a static
// payload type by its number, a dynamic one by its encoding name and clock rate.
bool sameFormat(const ztsdp_media* o, const char* oText, int f, const ztsdp_media* l, const char* lText, int g)
{
    if (o->formats[f] < 96)
        return l->formats[g] == o->formats[f];
    return sameName(str(oText, o->enc_name[f]), str(lText, l->enc_name[g])) && o->clock_rate[f] == l->clock_rate[g];
}

std::string eventRanges(const uint8_t set[32])
{
    std::string s;
    for (int n = 0; n < 256;) {
        if (!(set[n / 8] & (1 << (n % 8)))) {
            ++n;
            continue;
        }
        int end = n;
        while (end + 1 < 256 && (set[(end + 1) / 8] & (1 << ((end + 1) % 8))))
            ++end;
        char part[32];
        if (end > n)
            std::snprintf(part, sizeof part, "%d-%d", n, end);
        else
            std::snprintf(part, sizeof part, "%d", n);
        if (!s.empty())
            s += ",";
        s += part;
        n = end + 1;
    }
    return s;
}

uint32_t flipDirection(uint32_t d)
{
    if (d == 0 || d == 1)
        return 1;
    if (d == 3)
        return 2;
    if (d == 2)
        return 3;
    return d;
}

} // namespace

void ztsdp_event_list(const char* text, uint32_t length, uint8_t set[32])
{
    std::string t(text ? text : "", text ? length : 0);
    const char* p = t.c_str();
    for (int items = 0; items < 256 && *p; ++items) {
        char* end = nullptr;
        unsigned long first = std::strtoul(p, &end, 10);
        if (end == p)
            return;
        unsigned long last = first;
        p = end;
        if (*p == '-') {
            const char* q = p + 1;
            last = std::strtoul(q, &end, 10);
            if (end == q)
                return;
            p = end;
        }
        for (unsigned long e = first; e <= last && e < 256; ++e)
            set[e / 8] = (uint8_t)(set[e / 8] | (1u << (e % 8)));
        if (*p != ',')
            return;
        ++p;
    }
}

bool ztsdp_offer_usable(const ztsdp_parms* l, const char* lText, const ztsdp_parms* o, const char* oText)
{
    for (int k = 0; k < o->media_count && k < c_ztsdpMaxMedia; ++k) {
        const ztsdp_media* om = o->media[k];
        for (int j = 0; om && j < l->media_count && j < c_ztsdpMaxMedia; ++j) {
            const ztsdp_media* lm = l->media[j];
            if (!lm || lm->type != om->type || lm->transport != om->transport)
                continue;
            for (int f = 0; f < om->format_count && f < c_ztsdpMaxFormats; ++f)
                for (int g = 0; g < lm->format_count && g < c_ztsdpMaxFormats; ++g)
                    if (!sameName(str(lText, lm->enc_name[g]), "telephone-event")
                        && sameFormat(om, oText, f, lm, lText, g))
                        return true;
        }
    }
    return false;
}

int ztsdp_answer(const ztsdp_parms* l, const char* lText, const ztsdp_parms* o, const char* oText, uint32_t,
    ztsdp_parms* a, char* out, uint32_t size, uint32_t* length)
{
    // The answer speaks for the panel: its text holds the panel's own
    // strings and only those of the offer that it keeps (the attributes both
    // sides know), each copied in whole, so that the panel's parser takes
    // back every answer whatever bytes the offer carried.
    Text t { out, size, 0 };
    *a = {};
    // The panel's origin and connection where it has them, else the offer's.
    const bool ownOrigin = l->origin_addr.length != 0;
    const ztsdp_parms* origin = ownOrigin ? l : o;
    const char* originText = ownOrigin ? lText : oText;
    a->origin_user = t.add(originText, origin->origin_user);
    a->origin_type = origin->origin_type;
    a->origin_addr = t.add(originText, origin->origin_addr);
    a->session_id = origin->session_id;
    a->session_version = origin->session_version;
    a->session_name = l->session_name.length ? t.add(lText, l->session_name) : t.add(oText, o->session_name);
    a->time_start = o->time_start;
    a->time_stop = o->time_stop;
    const bool ownConn = l->conn_addr.length != 0;
    a->conn_type = ownConn ? l->conn_type : o->conn_type;
    a->conn_addr = ownConn ? t.add(lText, l->conn_addr) : t.add(oText, o->conn_addr);
    a->attr_count = keptAttrs(t, oText, o->attr_count, o->attrs, lText, l->attr_count, l->attrs, a->attrs);

    int rejected = 0;
    int produced = 0;
    for (int k = 0; k < o->media_count && k < c_ztsdpMaxMedia; ++k) {
        const ztsdp_media* om = o->media[k];
        if (!om)
            continue;
        bool any = false;
        for (int j = 0; j < l->media_count && j < c_ztsdpMaxMedia && produced < c_ztsdpMaxMedia; ++j) {
            const ztsdp_media* lm = l->media[j];
            if (!lm || lm->type != om->type || lm->transport != om->transport)
                continue;
            any = true;
            auto* am = static_cast<ztsdp_media*>(std::calloc(1, sizeof(ztsdp_media)));
            if (!am) {
                ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
                break;
            }
            am->type = om->type;
            am->transport = om->transport;
            am->ptime = om->ptime;
            bool matched[c_ztsdpMaxFormats] = {};
            for (int f = 0; f < om->format_count && f < c_ztsdpMaxFormats; ++f) {
                const uint16_t opt = om->formats[f];
                // One format per payload type: a number the offer repeats
                // would give the answer two rtpmap lines for it.
                bool listed = false;
                for (int n = 0; n < am->format_count && !listed; ++n)
                    listed = am->formats[n] == opt;
                if (listed)
                    continue;
                for (int g = 0; g < lm->format_count && g < c_ztsdpMaxFormats; ++g) {
                    if (matched[g] || !sameFormat(om, oText, f, lm, lText, g))
                        continue;
                    matched[g] = true;
                    int n = am->format_count++;
                    am->formats[n] = opt;
                    am->local_formats[n] = lm->formats[g];
                    // The panel's own name, rate and parameters of the codec:
                    // the offer's spelling of them stays with the offer.
                    am->enc_name[n] = t.add(lText, lm->enc_name[g]);
                    am->clock_rate[n] = lm->clock_rate[g];
                    std::string op = str(oText, om->enc_params[f]), lp = str(lText, lm->enc_params[g]);
                    am->enc_params[n]
                        = !op.empty() && sameName(op, lp) ? t.add(lText, lm->enc_params[g]) : ztsdp_ref {};
                    am->fmtp[n] = t.add(lText, lm->fmtp[g]);
                    if (n == 0)
                        am->selected_payload = (uint8_t)opt;
                    if (sameName(str(lText, lm->enc_name[g]), "telephone-event")) {
                        uint8_t os[32] = {}, ls[32] = {};
                        ztsdp_event_list(oText + om->fmtp[f].offset, om->fmtp[f].length, os);
                        ztsdp_event_list(lText + lm->fmtp[g].offset, lm->fmtp[g].length, ls);
                        for (int b = 0; b < 32; ++b)
                            os[b] &= ls[b];
                        std::string ranges = eventRanges(os);
                        am->fmtp[n] = t.add(ranges.c_str(), (uint32_t)ranges.size());
                    }
                    if (opt == 18) {
                        std::string of = str(oText, om->fmtp[f]), lf = str(lText, lm->fmtp[g]);
                        bool no = (!of.empty() && std::strncmp(of.c_str(), "annexb=no", of.size()) == 0)
                            || (!lf.empty() && std::strncmp(lf.c_str(), "annexb=no", lf.size()) == 0);
                        const char* v = no ? "annexb=no" : "annexb=yes";
                        am->fmtp[n] = t.add(v, (uint32_t)std::strlen(v));
                    }
                    break;
                }
            }
            am->port = lm->port;
            am->port_count = lm->port_count;
            am->direction = flipDirection(om->direction);
            am->conn_type = lm->conn_type;
            am->conn_addr = lm->conn_addr.length ? t.add(lText, lm->conn_addr) : ztsdp_ref {};
            if (am->format_count)
                am->attr_count
                    = keptAttrs(t, oText, om->attr_count, om->attrs, lText, lm->attr_count, lm->attrs, am->attrs);
            a->media[produced++] = am;
        }
        if (!any && produced < c_ztsdpMaxMedia) {
            // Rejected: the offer's media line with port 0 and its payload
            // numbers, nothing else of it.
            auto* am = static_cast<ztsdp_media*>(std::calloc(1, sizeof(ztsdp_media)));
            if (!am) {
                ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
                break;
            }
            am->type = om->type;
            am->transport = om->transport;
            am->direction = om->direction;
            for (int f = 0; f < om->format_count && f < c_ztsdpMaxFormats; ++f) {
                bool listed = false;
                for (int n = 0; n < am->format_count && !listed; ++n)
                    listed = am->formats[n] == om->formats[f];
                if (!listed)
                    am->formats[am->format_count++] = om->formats[f];
            }
            a->media[produced++] = am;
            ++rejected;
        }
    }
    a->media_count = (uint8_t)produced;
    *length = t.used;
    return rejected;
}
