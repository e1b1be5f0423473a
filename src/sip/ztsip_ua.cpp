#include "sip/ztsip_ua.h"

#include "sip/ztdns.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_register.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_ua_fields.h"
#include "sip/ztsip_uri.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/random.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA

using namespace ztsip_ua;

namespace {

// Display name, URI and parameters of one name-addr header into another.
int copyNameAddr(ztsip_msg* s, const uint32_t sf[3], ztsip_msg* t, const uint32_t tf[3])
{
    int r = setField(t, tf[0], 1, field(s, sf[0]));
    if (r == ZTSIP_OK)
        r = setField(t, tf[1], 1, field(s, sf[1]));
    if (r != ZTSIP_OK)
        return r;
    uint32_t zero = 0;
    while (ztsip_msg_param_count(t, tf[2], 1))
        ztsip_msg_field(0, t, tf[2], 1, 1, 0, 0, nullptr, &zero, nullptr);
    uint32_t n = ztsip_msg_param_count(s, sf[2], 1);
    for (uint32_t p = 1; p <= n; ++p) {
        std::string v = field(s, sf[2], 1, p);
        if (v.empty())
            continue;
        if ((r = ztsip_msg_set(t, tf[2], 1, ztsip_msg_param_count(t, tf[2], 1) + 1, v.c_str())) != ZTSIP_OK)
            return r;
    }
    return ZTSIP_OK;
}

constexpr uint32_t c_from[3] = { 6, 9, 8 };
constexpr uint32_t c_to[3] = { 13, 16, 15 };

} // namespace

void ztsip_ua_random_text(const char* prefix, char* out, uint32_t size)
{
    uint32_t v[4];
    if (getrandom(v, sizeof v, 0) != (ssize_t)sizeof v)
        for (uint32_t& x : v)
            x = (uint32_t)std::rand();
    std::snprintf(out, size, "%s%x%x%x%x", prefix, v[0], v[1], v[2], v[3]);
}

const char* ztsip_ua_reason_phrase(uint32_t status)
{
    static const struct {
        uint16_t code;
        const char* text;
    } c_phrases[] = { { 100, "Trying" }, { 180, "Ringing" }, { 181, "Call Is Being Forwarded" }, { 182, "Call Queued" },
        { 183, "Proceeding" }, { 200, "OK" }, { 202, "Accepted" }, { 300, "Multiple Choices" },
        { 301, "Moved Permanently" }, { 302, "Moved Temporarily" }, { 305, "Use Proxy" },
        { 380, "Alternative Service" }, { 400, "Bad Request" }, { 401, "Unauthorized" }, { 402, "Payment Required" },
        { 403, "Forbidden" }, { 404, "Not Found" }, { 405, "Method Not Allowed" }, { 406, "Not Acceptable" },
        { 407, "Proxy Authentication Required" }, { 408, "Request Timeout" }, { 409, "Conflict" }, { 410, "Gone" },
        { 411, "Length Required" }, { 413, "Request Entity Too Large" }, { 414, "Request-URI Too Long" },
        { 415, "Unsupported Media Type" }, { 416, "Unsupported URI Scheme" }, { 420, "Bad Extension" },
        { 421, "Extension Required" }, { 422, "Session Timer Interval Too Small" }, { 423, "Interval Too Brief" },
        { 428, "Use Authentication Token" }, { 429, "Provide Referror Identity" }, { 480, "Temporarily Unavailable" },
        { 481, "Call/Transaction Does Not Exist" }, { 482, "Loop Detected" }, { 483, "Too Many Hops" },
        { 484, "Address Incomplete" }, { 485, "Ambiguous" }, { 486, "Busy Here" }, { 487, "Request Terminated" },
        { 488, "Not Acceptable Here" }, { 489, "Bad Event" }, { 491, "Request Pending" }, { 493, "Undecipherable" },
        { 500, "Server Internal Error" }, { 501, "Not Implemented" }, { 502, "Bad Gateway" },
        { 503, "Service Unavailable" }, { 504, "Server Time-out" }, { 505, "Version Not Supported" },
        { 513, "Message Too Large" }, { 600, "Busy Everywhere" }, { 603, "Decline" },
        { 604, "Does Not Exist Anywhere" }, { 606, "Not Acceptable" } };
    for (const auto& p : c_phrases)
        if (p.code == status)
            return p.text;
    return "";
}

int ztsip_ua_fill_from_dialog(
    int with_uri, int new_via, ztsip_dialog* d, int keep_sides, ztsip_msg* source, ztsip_msg* target)
{
    int r = ZTSIP_OK;
    if (source != target) {
        if (with_uri) {
            std::string uri = field(source, 10);
            if (!uri.empty() && (r = setField(target, 10, 1, uri)) != ZTSIP_OK)
                return r;
        }
        if ((r = copyNameAddr(source, c_from, target, keep_sides ? c_from : c_to)) != ZTSIP_OK
            || (r = copyNameAddr(source, c_to, target, keep_sides ? c_to : c_from)) != ZTSIP_OK)
            return r;
        if ((r = setField(target, 1, 1, field(source, 1))) != ZTSIP_OK)
            return r;
    }
    if (!new_via)
        return source == target ? ZTSIP_OK : ztsip_msg_copy_via(source, target);
    const ztsip_serv_config* cfg = d->service ? d->service->config : nullptr;
    const char* transport = "UDP";
    if (d->block.kind == ZTSIP_KIND_TCP)
        transport = "TCP";
    else if (d->block.kind != ZTSIP_KIND_UDP) {
        ZTSIP_TRACE1(d->block.kind);
        transport = "UNK";
    }
    if ((r = setField(target, 21, 1, transport)) != ZTSIP_OK)
        return r;
    if (cfg && cfg->local_ip && *cfg->local_ip && (r = setField(target, 18, 1, text(cfg->local_ip, cfg->local_ip_len))))
        return r;
    std::string port;
    if (d->contact_port) {
        port = std::to_string(d->contact_port);
    } else if (cfg && cfg->local_port) {
        port = text(cfg->local_port, cfg->len.local_port);
        d->contact_port = (uint16_t)std::strtoul(port.c_str(), nullptr, 10);
    }
    if (!port.empty() && (r = setField(target, 20, 1, port)) != ZTSIP_OK)
        return r;
    if (target->counts[ZN_VIA] == 0)
        target->counts[ZN_VIA] = 1;
    return ZTSIP_OK;
}

namespace {

// A dialog's next hop from the resolver: what waits for it leaves; a lookup
// that failed drops it and tells the application.
void nextHopResolved(void* context, ztdns_query* query, const ztdns_entry* list, int count, int error)
{
    auto* dialog = static_cast<ztsip_dialog*>(context);
    if (error != 0 || count < 1 || !list) {
        ZTSIP_TRACE1(error);
        ztdns_query_delete(query);
        ztsip_net_drop_block(&dialog->block);
        ztsip_msg* m = ZTSIP_MsgCreate(1);
        if (m) {
            m->type = ZTSIP_METHOD_SERVICE_FAILURE;
            m->status_code = 1;
            m->error_code = (uint32_t)error;
            ztsip_serv_notify(dialog->service, m, nullptr);
        }
        return;
    }
    dialog->block.next_hop = list[0].addr;
    dialog->block.flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    ztdns_query_delete(query);
    ztsip_snd_msg();
}

bool lookupRunning(ztsip_dialog* dialog)
{
    for (ztdns_query* q = ztdns_queries(); q; q = q->next)
        if (q->context == dialog)
            return true;
    return false;
}

// A Request-URI host given as a name, with no next hop known: the resolver
// finds it and the request waits in the transport's queue meanwhile; 8 when
// the query cannot start.
int resolveNextHop(ztsip_dialog* dialog, const std::string& host, uint16_t port)
{
    ztsip_serv* s = dialog->service;
    if ((dialog->block.flags & ZTSIP_BLOCK_NEXT_HOP_KNOWN) || lookupRunning(dialog))
        return ZTSIP_OK;
    if (!s || !s->dns_slot)
        return ZTSIP_OK;
    dialog->block.next_hop.family = 1;
    dialog->block.next_hop.port = port;
    int r = dialog->dns_type == 33
        ? ztdns_query_srv(dialog, s->dns_slot, host.c_str(), (uint32_t)host.size(), &dialog->block.next_hop, port,
            dialog->block.kind == 2 ? 2 : 1, 0, nextHopResolved, nullptr)
        : ztdns_query_host(dialog, s->dns_slot, host.c_str(), (uint32_t)host.size(), &dialog->block.next_hop,
            dialog->block.kind, 0, ZTDNS_STATE_ADDR, nextHopResolved, nullptr);
    if (r != 0) {
        // A query that cannot start (a name no query can carry, no memory):
        // no next hop will come, and the request must not wait for one.
        ZTSIP_TRACE1(r);
        dialog->block.flags &= ~ZTSIP_BLOCK_NEXT_HOP_KNOWN;
        return ZTSIP_ERR_NEXT_HOP_FAILED;
    }
    return ZTSIP_OK;
}

} // namespace

namespace {

// The value of a ";name" parameter inside a URI text ("maddr=", "lr"):
// after a ";" and optional blanks, any case. npos when absent.
size_t uriParam(const std::string& t, const char* name)
{
    size_t n = std::strlen(name);
    for (size_t i = t.find(';'); i != std::string::npos; i = t.find(';', i + 1)) {
        size_t j = i + 1;
        while (j < t.size() && (t[j] == ' ' || t[j] == '\t'))
            ++j;
        if (strncasecmp(t.c_str() + j, name, n) == 0) {
            if (name[n - 1] == '=' || j + n == t.size() || t[j + n] == ';' || t[j + n] == '>' || t[j + n] == '=')
                return j + n;
        }
    }
    return std::string::npos;
}

} // namespace

namespace {

int nextHop(ztsip_msg* request, ztsip_dialog* d, bool strict);

} // namespace

int ztsip_ua_next_hop(ztsip_msg* request, ztsip_dialog* d)
{
    return nextHop(request, d, false);
}

namespace {

// A strict router stands in the Request-URI: it is the next hop, whatever
// the Route values behind it say.
int nextHop(ztsip_msg* request, ztsip_dialog* d, bool strict)
{
    d->maddr[0] = 0;
    std::string use, maddr;
    std::string route = request->counts[ZN_ROUTE] && !strict ? field(request, c_fRouteUri, 1) : std::string();
    auto takeMaddr = [&](const std::string& t) {
        size_t at = t.size() >= 14 ? uriParam(t, "maddr=") : std::string::npos;
        if (at == std::string::npos)
            return false;
        size_t end = t.find_first_of(";>", at);
        maddr = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
        return true;
    };
    if (takeMaddr(route))
        use = route;
    else if (route.size() >= 4 && uriParam(route, "lr") != std::string::npos)
        use = route;
    else {
        use = field(request, c_fRequestUri);
        takeMaddr(use);
    }
    if (!maddr.empty())
        std::snprintf(d->maddr, sizeof d->maddr, "%s", maddr.c_str());
    ztsip_uri uri {};
    uri.text = use.c_str();
    uri.text_len = (uint16_t)use.size();
    if (int r = ztsip_uri_parse(&uri); r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        return r;
    }
    std::string host = maddr.empty() ? std::string(uri.host ? uri.host : "", uri.host_len) : maddr;
    bool tls = uri.transport == ZTSIP_URI_TLS;
    if (uri.transport == ZTSIP_URI_TCP)
        d->block.kind = ZTSIP_KIND_TCP;
    else if (uri.transport == ZTSIP_URI_UDP)
        d->block.kind = ZTSIP_KIND_UDP;
    else if (tls)
        d->block.kind = ZTSIP_KIND_TLS;
    uint16_t port = uri.port ? uri.port : (tls ? 5061 : 5060);
    switch (ztsip_net_host_type(host.c_str(), (uint32_t)host.size())) {
    case 1: {
        ztsip_addr addr {};
        if (ztsip_osa_str_to_addr(host.c_str(), &addr) != 0) {
            ZTSIP_TRACE();
            d->block.flags &= ~ZTSIP_BLOCK_NEXT_HOP_KNOWN;
            return ZTSIP_ERR_NEXT_HOP_FAILED;
        }
        d->block.next_hop.family = 1;
        d->block.next_hop.ipv4 = addr.ipv4;
        d->block.next_hop.port = port;
        break;
    }
    case 3:
        if (d->block.flags & ZTSIP_BLOCK_NEXT_HOP_KNOWN)
            return ZTSIP_OK;
        if (!d->service || !d->service->dns_slot) {
            ZTSIP_TRACE();
            return ZTSIP_ERR_NEXT_HOP_FAILED;
        }
        // The request waits in the transport's queue for the answer.
        return resolveNextHop(d, host, uri.port ? uri.port : (d->dns_type == 33 ? 0 : port));
    case 2:
        ZTSIP_TRACE();
        d->block.flags &= ~ZTSIP_BLOCK_NEXT_HOP_KNOWN;
        return ZTSIP_ERR_NEXT_HOP_FAILED;
    default:
        return ZTSIP_OK;
    }
    d->block.flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    return ZTSIP_OK;
}

} // namespace

int ztsip_ua_route_request(ztsip_dialog* d, ztsip_msg* request)
{
    ztsip_msg* st = d->stored;
    uint32_t n = st ? st->counts[ZN_ROUTE] : 0;
    bool strict = false;
    if (st && st != request && n) {
        std::string first = field(st, c_fRouteUri, 1);
        int r = ZTSIP_OK;
        request->counts[ZN_ROUTE] = 0;
        if (uriParam(first, "lr") != std::string::npos) {
            for (uint32_t i = 1; i <= n && r == ZTSIP_OK; ++i)
                r = setField(request, c_fRouteUri, i, field(st, c_fRouteUri, i));
        } else {
            // A strict router: it takes the place of the Request-URI.
            strict = true;
            r = setField(request, c_fRequestUri, 1, first);
            for (uint32_t i = 2; i <= n && r == ZTSIP_OK; ++i)
                r = setField(request, c_fRouteUri, i - 1, field(st, c_fRouteUri, i));
            if (r == ZTSIP_OK)
                r = setField(request, c_fRouteUri, n, field(st, c_fRequestUri));
        }
        if (r != ZTSIP_OK) {
            ZTSIP_TRACE1(r);
            return r;
        }
    }
    return nextHop(request, d, strict);
}

int ztsip_ua_apply_route_set(ztsip_dialog* d, ztsip_msg* request)
{
    int r = ztsip_ua_route_request(d, request);
    if (r == ZTSIP_OK)
        return ZTSIP_OK;
    // No next hop: the application learns it and the dialog goes.
    ztsip_msg* status = nullptr;
    if (request->type == ZTSIP_METHOD_INVITE && (d->state == ZTSIP_DLG_NEW || request == d->stored)) {
        status = ZTSIP_MsgCreate(1);
        if (status) {
            status->type = ZTSIP_METHOD_LOCAL_STATUS;
            status->status_code = ZTSIP_LOCAL_STATUS_NO_NEXT_HOP;
            status->cseq_method = ZTSIP_METHOD_INVITE;
        }
    } else {
        if (d->stored == request)
            d->stored = nullptr;
        if (d->stored_refer == request)
            d->stored_refer = nullptr;
        status = request;
        status->type = ZTSIP_METHOD_LOCAL_STATUS;
        status->status_code = ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
    }
    if (status)
        ztsip_ua_receive(d, status);
    ZTSIP_TRACE1(r);
    if (ztsip_dlg_alive(d->service, d))
        ztsip_dlg_delete(d);
    return ZTSIP_ERR_NEXT_HOP_FAILED;
}

int ztsip_ua_update_target(ztsip_msg* message, ztsip_dialog* d)
{
    std::string contact = field(message, c_fContactUri);
    if (contact.empty() || !d->stored)
        return ZTSIP_OK;
    if (contact.size() >= c_ztsipUriMax) {
        ZTSIP_TRACE1(contact.size());
        return ZTSIP_ERR_URI_LONG;
    }
    if (contact == field(d->stored, c_fRequestUri))
        return ZTSIP_OK;
    if (int r = setField(d->stored, c_fRequestUri, 1, contact); r != ZTSIP_OK)
        return r;
    const ztsip_serv_config* cfg = d->service ? d->service->config : nullptr;
    if (!cfg || !cfg->outbound_route || !*cfg->outbound_route)
        d->block.flags &= ~ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    return ZTSIP_OK;
}

int ztsip_ua_contact_port(ztsip_msg* message, ztsip_dialog* d)
{
    uint16_t own = d->service ? d->service->block.local.port : 0;
    std::string contact = message->counts[ZN_CONTACT] ? field(message, c_fContactUri, 1) : std::string();
    ztsip_uri uri {};
    uri.text = contact.c_str();
    uri.text_len = (uint16_t)contact.size();
    if (contact.empty() || ztsip_uri_parse(&uri) != ZTSIP_OK || !uri.port) {
        d->contact_port = own;
        d->block.local.port = own;
        return ZTSIP_OK;
    }
    if (message->type != ZTSIP_METHOD_RESPONSE) {
        if (uri.transport == ZTSIP_URI_TCP)
            d->block.kind = ZTSIP_KIND_TCP;
        else if (uri.transport == ZTSIP_URI_UDP)
            d->block.kind = ZTSIP_KIND_UDP;
    }
    d->contact_port = uri.port;
    if (uri.port != own && uri.port != d->block.local.port)
        d->block.local.port = uri.port;
    return ZTSIP_OK;
}

int ztsip_ua_take_record_route(ztsip_dialog* d, ztsip_msg* request)
{
    ztsip_msg* st = d->stored;
    if (!st || st == request)
        return ZTSIP_OK;
    st->counts[ZN_ROUTE] = 0;
    st->counts[ZN_RR] = 0;
    for (uint32_t i = 1; i <= request->counts[ZN_RR]; ++i) {
        std::string v = field(request, c_fRecordRouteUri, i);
        if (int r = setField(st, c_fRouteUri, i, v); r != ZTSIP_OK)
            return r;
        if (int r = setField(st, c_fRecordRouteUri, i, v); r != ZTSIP_OK)
            return r;
    }
    return ZTSIP_OK;
}

int ZTSIP_MsgSend(ztsip_serv* service, ztsip_msg* message, ztsip_dialog** dialog)
{
    ZtsipStackLocker lock(__func__);
    if (message->type == ZTSIP_METHOD_UNREGISTER) {
        ZTSIP_MsgDelete(message);
        ztsip_tmr_cancel(service->reg_timer);
        service->reg_timer = nullptr;
        return ztsip_ua_register_refresh(service, 0);
    }
    ztsip_dialog* d = *dialog;
    if (d == c_ztsipNewDialog) {
        d = ztsip_dlg_new(service);
        if (!d) {
            ZTSIP_MsgDelete(message);
            return ZTSIP_ERR_NOT_LISTED;
        }
        auto* referring = static_cast<ztsip_dialog*>(message->referring_dialog);
        if (referring && ztsip_dlg_alive(service, referring))
            d->referring = referring;
        *dialog = d;
    } else if (!d || !ztsip_dlg_alive(service, d)) {
        ZTSIP_TRACE();
        ZTSIP_MsgDelete(message);
        return ZTSIP_ERR_NOT_LISTED;
    }
    if (!d->app_context)
        d->app_context = message->app_context;
    return ztsip_ua_send(service, d, message);
}
