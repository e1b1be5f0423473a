#include "sip/ztsip_ua.h"

#include "sip/ztdns.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_uri.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/random.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA

namespace {

std::string field(ztsip_msg* m, uint32_t f, uint32_t instance = 1, uint32_t param = 0)
{
    ztsip_field_text t = ztsip_msg_get(m, f, instance, param);
    return std::string(t.text, t.length);
}

int setField(ztsip_msg* m, uint32_t f, uint32_t instance, const std::string& v)
{
    uint32_t len = (uint32_t)v.size();
    return ztsip_msg_field(0, m, f, instance, 0, 0, 0, const_cast<char*>(v.c_str()), &len, nullptr);
}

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

bool hasTag(ztsip_msg* m, uint32_t params)
{
    char value[301];
    uint32_t len = 0, index = 0;
    ztsip_msg_find_param(m, params, 1, "tag=", &index, value, &len);
    return len != 0;
}

int addTag(ztsip_msg* m, uint32_t params)
{
    char tag[80];
    ztsip_ua_random_text("tag=", tag, sizeof tag);
    return ztsip_msg_set(m, params, 1, ztsip_msg_param_count(m, params, 1) + 1, tag);
}

std::string text(const char* p, uint16_t len)
{
    return p ? std::string(p, len ? len : std::strlen(p)) : std::string();
}

// The first request of a dialog: what every such request needs.
int firstRequest(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    const ztsip_serv_config* cfg = service->config;
    if (!d->stored)
        d->stored = m;
    std::string ruri = field(m, 10), toUri = field(m, 16);
    if (ruri.empty() && toUri.empty()) {
        ZTSIP_TRACE();
        return 21;
    }
    int r = ZTSIP_OK;
    if (ruri.empty())
        r = setField(m, 10, 1, toUri);
    else if (toUri.empty())
        r = setField(m, 16, 1, ruri);
    if (r != ZTSIP_OK)
        return r;
    if (ztsip_ua_apply_route_set(d, m) != ZTSIP_OK) {
        ZTSIP_TRACE();
        return 8;
    }
    if (m->type == ZTSIP_METHOD_INVITE) {
        std::string target = field(m, 10);
        std::snprintf(d->remote_target, sizeof d->remote_target, "%s", target.c_str());
        d->remote_target_len = (uint16_t)std::strlen(d->remote_target);
    }
    if (cfg && m->counts[ZN_CONTACT] == 0 && cfg->contact_uri && *cfg->contact_uri) {
        if (cfg->contact_display_name && *cfg->contact_display_name)
            setField(m, 2, 1, text(cfg->contact_display_name, cfg->len.contact_display_name));
        setField(m, 5, 1, text(cfg->contact_uri, cfg->len.contact_uri));
    }
    if (m->counts[ZN_VIA] == 0 && (r = ztsip_ua_fill_from_dialog(0, 1, d, 1, m, m)) != ZTSIP_OK)
        return r;
    if (cfg) {
        if (field(m, 6).empty() && cfg->display_name && *cfg->display_name)
            setField(m, 6, 1, text(cfg->display_name, cfg->len.display_name));
        if (field(m, 9).empty() && cfg->public_uri && *cfg->public_uri)
            setField(m, 9, 1, text(cfg->public_uri, cfg->len.public_uri));
        if (field(m, 34).empty() && cfg->user_agent && *cfg->user_agent)
            setField(m, 34, 1, text(cfg->user_agent, cfg->len.user_agent));
    }
    if (!hasTag(m, 8) && (r = addTag(m, 8)) != ZTSIP_OK)
        return r;
    if (field(m, 1).empty()) {
        char id[80];
        ztsip_ua_random_text("", id, sizeof id);
        if ((r = setField(m, 1, 1, id)) != ZTSIP_OK)
            return r;
    }
    m->cseq = ++d->local_cseq;
    d->invite_cseq = m->cseq;
    d->role = 1;
    if (m->type == ZTSIP_METHOD_INVITE || m->type == ZTSIP_METHOD_SUBSCRIBE)
        d->state = ZTSIP_DLG_CALLING;
    else if (m->type == ZTSIP_METHOD_OPTIONS || m->type == ZTSIP_METHOD_MESSAGE || m->type == ZTSIP_METHOD_PUBLISH)
        d->state = ZTSIP_DLG_DONE;
    m->allow = 1;
    return ZTSIP_OK;
}

int inDialogRequest(ztsip_dialog* d, ztsip_msg* m)
{
    // An ACK and a CANCEL belong to the INVITE: its CSeq number.
    bool ofInvite = m->type == ZTSIP_METHOD_ACK || m->type == ZTSIP_METHOD_CANCEL;
    if (!ofInvite) {
        m->cseq = ++d->local_cseq;
        d->stored->type = m->type;
        d->stored->cseq_method = m->type;
    } else {
        m->cseq = d->invite_cseq;
    }
    int r = ztsip_ua_fill_from_dialog(1, 1, d, d->role, d->stored, m);
    if (r != ZTSIP_OK)
        return r;
    // A CANCEL names the INVITE's To as it was sent (RFC 3261 9.1).
    if (m->type == ZTSIP_METHOD_CANCEL && d->state != ZTSIP_DLG_CONFIRMED) {
        char value[301];
        uint32_t len = 0, index = 0;
        ztsip_msg_find_param(m, 15, 1, "tag=", &index, value, &len);
        if (len)
            ztsip_msg_set(m, 15, 1, index, "");
    }
    if (d->remote_target_len)
        setField(m, 10, 1, d->remote_target);
    if (m->type == ZTSIP_METHOD_ACK)
        d->state = ZTSIP_DLG_CONFIRMED;
    return ztsip_ua_apply_route_set(d, m);
}

int prepareResponse(ztsip_dialog* d, ztsip_msg* m)
{
    if (field(m, 12).empty())
        ztsip_msg_set(m, 12, 1, 0, ztsip_ua_reason_phrase(m->status_code));
    if (!d->stored) {
        ZTSIP_TRACE();
        return 26;
    }
    // The panel's tag goes on every answer but "100 Trying".
    uint32_t own = d->role == 0 ? 15 : 8;
    if (m->status_code > 100 && !hasTag(d->stored, own)) {
        int r = addTag(d->stored, own);
        if (r != ZTSIP_OK)
            return r;
    }
    int r = ztsip_ua_fill_from_dialog(0, 0, d, d->role == 0 ? 1 : 0, d->stored, m);
    if (r != ZTSIP_OK)
        return r;
    if (!m->cseq_method)
        m->cseq_method = d->stored->cseq_method;
    if (!m->cseq)
        m->cseq = d->stored->cseq;
    if (m->status_code >= 200 && m->cseq_method == ZTSIP_METHOD_INVITE)
        d->state = m->status_code < 300 ? ZTSIP_DLG_ACCEPTING : ZTSIP_DLG_ENDED;
    return ZTSIP_OK;
}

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

int ztsip_ua_receive(ztsip_dialog* dialog, ztsip_msg* message)
{
    if (!dialog->service) {
        ZTSIP_MsgDelete(message);
        return 19;
    }
    ztsip_serv_notify(dialog->service, message, dialog);
    return ZTSIP_OK;
}

int ztsip_ua_update_target(ztsip_msg* message, ztsip_dialog* dialog)
{
    std::string contact = field(message, 5);
    if (contact.empty())
        return ZTSIP_OK;
    if (contact.size() >= sizeof dialog->remote_target) {
        ZTSIP_TRACE1(contact.size());
        return ZTSIP_ERR_URI_LONG;
    }
    std::memcpy(dialog->remote_target, contact.c_str(), contact.size() + 1);
    dialog->remote_target_len = (uint16_t)contact.size();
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
// finds it and the request waits in the transport's queue meanwhile.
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
    if (r != 0)
        ZTSIP_TRACE1(r);
    return ZTSIP_OK;
}

} // namespace

int ztsip_ua_apply_route_set(ztsip_dialog* dialog, ztsip_msg* request)
{
    // Without an outbound proxy a request goes to its Request-URI's host when
    // that is an IPv4 address; any other next hop stays the service's.
    const ztsip_serv_config* cfg = dialog->service ? dialog->service->config : nullptr;
    if (cfg && cfg->outbound_route && *cfg->outbound_route)
        return ZTSIP_OK;
    std::string ruri = field(request, 10);
    if (ruri.empty())
        return ZTSIP_OK;
    ztsip_uri uri {};
    uri.text = ruri.c_str();
    uri.text_len = (uint16_t)ruri.size();
    if (ztsip_uri_parse(&uri) != ZTSIP_OK)
        return ZTSIP_OK;
    std::string host(uri.host ? uri.host : "", uri.host_len);
    ztsip_addr addr {};
    int type = ztsip_net_host_type(host.c_str(), (uint32_t)host.size());
    if (type == 3)
        return resolveNextHop(dialog, host, uri.port ? uri.port : (dialog->dns_type == 33 ? 0 : 5060));
    if (type != 1 || ztsip_osa_str_to_addr(host.c_str(), &addr))
        return ZTSIP_OK;
    dialog->block.next_hop.family = 1;
    dialog->block.next_hop.ipv4 = addr.ipv4;
    dialog->block.next_hop.port = uri.port ? uri.port : 5060;
    dialog->block.flags |= ZTSIP_BLOCK_NEXT_HOP_KNOWN;
    return ZTSIP_OK;
}

int ztsip_ua_send(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    int r = ZTSIP_OK;
    if (m->type == ZTSIP_METHOD_RESPONSE) {
        r = prepareResponse(d, m);
    } else if (m->type > ZTSIP_METHOD_UPDATE) {
        ZTSIP_TRACE1(m->type);
        r = ZTSIP_ERR_KIND;
    } else {
        if (m->cseq_method != ZTSIP_METHOD_UNKNOWN)
            m->cseq_method = m->type;
        r = (d->state == ZTSIP_DLG_NEW && (!d->stored || d->stored == m)) ? firstRequest(service, d, m)
                                                                          : inDialogRequest(d, m);
        if (r == ZTSIP_OK && !m->max_forwards && service->config)
            m->max_forwards = service->config->max_forwards;
    }
    if (r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        if (d->stored == m)
            d->stored = nullptr;
        ZTSIP_MsgDelete(m);
        return r;
    }
    return ztsip_tact_send(d, m);
}

int ZTSIP_MsgSend(ztsip_serv* service, ztsip_msg* message, ztsip_dialog** dialog)
{
    ZtsipStackLocker lock(__func__);
    if (message->type == ZTSIP_METHOD_UNREGISTER) {
        // No registration layer in this stack: nothing is registered.
        ZTSIP_TRACE();
        ZTSIP_MsgDelete(message);
        return ZTSIP_ERR_KIND;
    }
    ztsip_dialog* d = *dialog;
    if (d == c_ztsipNewDialog) {
        d = ztsip_dlg_new(service);
        if (!d) {
            ZTSIP_MsgDelete(message);
            return ZTSIP_ERR_NOT_LISTED;
        }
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
