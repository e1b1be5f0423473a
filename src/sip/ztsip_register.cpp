#include "sip/ztsip_register.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_digest.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"
#include "sip/ztsip_uri.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA

using namespace ztsip_ua;

namespace {

int fail(ztsip_msg* m, int r)
{
    ZTSIP_TRACE1(r);
    ZTSIP_MsgDelete(m);
    return r;
}

bool startsWithSips(const std::string& t)
{
    return t.size() >= 4 && strncasecmp(t.c_str(), "sips", 4) == 0;
}

// The expiry a 2xx grants to the panel's Contact.
uint32_t grantedExpiry(ztsip_serv* s, ztsip_msg* r)
{
    uint32_t n = r->counts[ZN_CONTACT];
    int chosen = 0;
    if (n == 1 || s->stun.nat_type == 6) {
        chosen = n ? 1 : 0;
    } else if (n > 1 && s->config) {
        std::string own = text(s->config->contact_uri, s->config->len.contact_uri);
        ztsip_uri mine {};
        mine.text = own.c_str();
        mine.text_len = (uint16_t)own.size();
        if (ztsip_uri_parse(&mine) == ZTSIP_OK) {
            std::string user(mine.user ? mine.user : "", mine.user_len);
            std::string host(mine.host ? mine.host : "", mine.host_len);
            if (s->stun_enabled && s->stun.mapped.family == 1) {
                char mapped[INET_ADDRSTRLEN] = {};
                uint32_t a = s->stun.mapped.ipv4;
                if (inet_ntop(AF_INET, &a, mapped, sizeof mapped))
                    host = mapped;
            }
            for (uint32_t i = 1; i <= n && !chosen; ++i) {
                std::string t = field(r, c_fContactUri, i);
                ztsip_uri u {};
                u.text = t.c_str();
                u.text_len = (uint16_t)t.size();
                if (ztsip_uri_parse(&u) != ZTSIP_OK)
                    continue;
                if (std::string(u.user ? u.user : "", u.user_len) == user
                    && std::string(u.host ? u.host : "", u.host_len) == host)
                    chosen = (int)i;
            }
        }
    }
    if (chosen) {
        uint32_t at = 0;
        std::string v = param(r, c_fContactParams, (uint32_t)chosen, "expires=", &at);
        if (at)
            return (uint32_t)std::strtoul(v.c_str(), nullptr, 10);
    }
    return r->expires;
}

} // namespace

uint32_t ztsip_register_refresh_time(uint32_t expiry)
{
    if (expiry > c_ztsipMaxExpiry)
        return c_ztsipMaxExpiry - c_ztsipRegisterMargin;
    return expiry > c_ztsipRegisterMargin ? expiry - c_ztsipRegisterMargin : expiry;
}

int ztsip_ua_register(ztsip_serv* s)
{
    ztsip_serv_config* cfg = s->config;
    if (!cfg)
        return ZTSIP_ERR_NO_SERVICE;
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return ZTSIP_ERR_TOO_LONG;
    m->type = ZTSIP_METHOD_REGISTER;
    std::string scheme = text(cfg->scheme, cfg->len.scheme);
    std::string route = text(cfg->outbound_route, cfg->len.outbound_route);
    // The stack has no TLS transport: a "sips" line cannot be served, and
    // saying so beats queueing REGISTERs that never leave.
    if (startsWithSips(scheme) || startsWithSips(route)) {
        ZTSIP_TRACE();
        std::printf("ztsip: a sips registrar needs TLS, which this stack does not offer\n");
        ZTSIP_MsgDelete(m);
        ztsip_serv_local_status(s, ZTSIP_LOCAL_STATUS_TRANSPORT);
        return ZTSIP_ERR_DGRAM_OPEN;
    }
    int r = setField(m, c_fRequestUri, 1, scheme + text(cfg->registrar, cfg->len.registrar));
    if (s->xport->protocol != 1 && s->xport->protocol != 2)
        s->xport->protocol = 1;
    const char* transport = s->xport->protocol == 2 ? "TCP" : "UDP";
    if (r == ZTSIP_OK)
        r = setField(m, 21, 1, transport);
    std::string ip = text(cfg->local_ip, cfg->local_ip_len);
    if (r == ZTSIP_OK && !ip.empty())
        r = setField(m, 18, 1, ip);
    std::string port = text(cfg->local_port, cfg->len.local_port);
    if (r == ZTSIP_OK && !port.empty())
        r = setField(m, 20, 1, port);
    m->counts[ZN_VIA] = 1;
    std::string display = text(cfg->display_name, cfg->len.display_name);
    std::string aor = text(cfg->public_uri, cfg->len.public_uri);
    for (uint32_t f : { c_fFromDisp, c_fToDisp })
        if (r == ZTSIP_OK && !display.empty())
            r = setField(m, f, 1, display);
    for (uint32_t f : { c_fFromUri, c_fToUri })
        if (r == ZTSIP_OK && !aor.empty())
            r = setField(m, f, 1, aor);
    if (r == ZTSIP_OK)
        r = addTag(m, c_fFromParams);
    char id[80];
    ztsip_ua_random_text("", id, sizeof id);
    if (r == ZTSIP_OK)
        r = setField(m, c_fCallId, 1, id);
    uint32_t t = (uint32_t)((uint64_t)std::time(nullptr) * 1000u);
    m->cseq = t >= 10000 ? t / 1000 : (t ? t : 1);
    m->cseq_method = ZTSIP_METHOD_REGISTER;
    std::string cdisp = text(cfg->contact_display_name, cfg->len.contact_display_name);
    std::string curi = text(cfg->contact_uri, cfg->len.contact_uri);
    if (r == ZTSIP_OK && !cdisp.empty())
        r = setField(m, c_fContactDisp, 1, cdisp);
    if (r == ZTSIP_OK && !curi.empty()) {
        r = setField(m, c_fContactUri, 1, curi);
        if (r == ZTSIP_OK)
            r = appendParam(m, c_fContactParams, 1, "expires=" + std::to_string((long)cfg->register_expires));
    }
    if (r != ZTSIP_OK)
        return fail(m, r);
    m->expires = cfg->register_expires;
    s->reg_dialog = c_ztsipNewDialog;
    return ZTSIP_MsgSend(s, m, &s->reg_dialog);
}

int ztsip_ua_register_refresh(ztsip_serv* s, uint32_t expiry)
{
    ztsip_dialog* d = s->reg_dialog;
    if (!d || d == c_ztsipNewDialog || !ztsip_dlg_alive(s, d) || !d->stored) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_NOT_LISTED;
    }
    ztsip_msg* reg = d->stored;
    reg->cseq = ++d->local_cseq;
    for (const char* p : { "branch=", "received=", "maddr=", "rport" })
        removeParam(reg, c_fViaParams, 1, p);
    removeParam(reg, c_fToParams, 1, "tag=");
    if (reg->counts[ZN_CONTACT]) {
        removeParam(reg, c_fContactParams, 1, "expires=");
        int r = appendParam(reg, c_fContactParams, 1, "expires=" + std::to_string(expiry));
        if (r != ZTSIP_OK) {
            ZTSIP_TRACE1(r);
            return r;
        }
    }
    reg->expires = expiry;
    if (int r = ztsip_digest_refresh(s->config, reg); r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        return r;
    }
    ztsip_dialog_renew_request(d);
    ztsip_dialog* handle = d;
    return ZTSIP_MsgSend(s, d->stored, &handle);
}

void ztsip_ua_register_timeout(void* context, uint32_t, uint32_t)
{
    auto* s = static_cast<ztsip_serv*>(context);
    s->reg_timer = nullptr;
    int r = ztsip_ua_register_refresh(s, s->config ? s->config->register_expires : 3600);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
}

int ztsip_ua_register_response(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* s = d->service;
    uint32_t c = m->status_code;
    if (c < 200)
        return ZTSIP_OK;
    if (c < 300) {
        d->challenge_answered = 0;
        std::printf("\n*******  STUN NAT type=%d  *******\n\n", s->stun.nat_type);
        uint32_t expiry = grantedExpiry(s, m);
        ztsip_tmr_cancel(s->reg_timer);
        s->reg_timer = nullptr;
        if (expiry == 0 || d->state == ZTSIP_DLG_DONE) {
            d->state = ZTSIP_DLG_DONE;
            return ZTSIP_OK;
        }
        d->state = ZTSIP_DLG_REGISTERED;
        s->reg_timer
            = ztsip_tmr_start(s, 0, ztsip_tmr_seconds(ztsip_register_refresh_time(expiry)), ztsip_ua_register_timeout);
        return ZTSIP_OK;
    }
    if ((c == 401 || c == 407) && d->state == ZTSIP_DLG_REGISTERING) {
        int r = c == 401 ? ztsip_ua_auth_challenge(d, m, c_fWwwAuth, c_fAuthz)
                         : ztsip_ua_auth_challenge(d, m, c_fProxyAuth, c_fProxyAuthz);
        if (r == ZTSIP_OK) {
            if (ztsip_dlg_alive(s, d))
                d->state = ZTSIP_DLG_REGISTERING_AUTH;
            ZTSIP_MsgDelete(m);
            return 1;
        }
        // Not answered (a foreign realm, an unknown algorithm): the user
        // agent learns the registration failed.
        ZTSIP_TRACE1(r);
    }
    m->status_code = (uint16_t)(c + 10000 > 0xFFFF ? 0xFFFF : c + 10000);
    return ZTSIP_OK;
}

int ztsip_ua_subscribe_granted(ztsip_dialog* d, ztsip_msg* m)
{
    if (!d->subs) {
        ZTSIP_TRACE();
        return 48;
    }
    uint32_t expiry = m->expires > c_ztsipMaxExpiry ? c_ztsipMaxExpiry : m->expires;
    d->subs->expires = expiry;
    uint32_t refresh = expiry > c_ztsipSubscribeMargin ? expiry - c_ztsipSubscribeMargin : expiry;
    ztsip_tmr_cancel(d->sub_timer);
    d->sub_timer = nullptr;
    if (refresh)
        d->sub_timer = ztsip_tmr_start(d, 0, ztsip_tmr_seconds(refresh), ztsip_ua_subscribe_timeout);
    return ZTSIP_OK;
}

void ztsip_ua_subscribe_timeout(void* context, uint32_t, uint32_t)
{
    auto* d = static_cast<ztsip_dialog*>(context);
    d->sub_timer = nullptr;
    if (!d->subs)
        return;
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    m->type = ZTSIP_METHOD_SUBSCRIBE;
    m->expires = d->subs->expires;
    uint32_t package = d->subs->event_package;
    m->event_package = package;
    const char* names[] = { "refer", "presence", "message-summary", "unrecognized" };
    const char* name = package < 4 ? names[package] : "NOT IN TABLE";
    const char* accept = package == 2 ? "Accept: application/simple-message-summary" : "Accept: application/pidf+xml";
    if (setField(m, c_fEventToken, 1, name) != ZTSIP_OK || setField(m, c_fUnknown, 1, accept) != ZTSIP_OK) {
        ZTSIP_TRACE();
        ZTSIP_MsgDelete(m);
        return;
    }
    int r = ztsip_ua_send(d->service, d, m);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
}
