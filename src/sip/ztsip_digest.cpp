/*
 * Answers digest challenges to the line's requests and renews the credentials of a stored
 * REGISTER. ztsip_ua_auth_challenge reads the challenge's parameters, checks realm and algorithm,
 * picks the request to repeat, writes the credentials into it and hands it to a sending path;
 * ztsip_ua_auth_once is the gate that keeps this from looping. Both the challenge answer and
 * ztsip_digest_refresh compute HA1 first and the response from it. They share state through the
 * service's learnt realm, the dialog's counter and stored request, and the credentials inside the
 * message, from which a refresh takes realm, nonce and cnonce.
 */
#include "sip/ztsip_digest.h"

#include "kv/kvMd5.h"

#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"
#include "sip/ztsip_uri.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <sys/random.h>
#include <vector>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SECURITY

using namespace ztsip_ua;

namespace {

// MD5 over the parts joined by ":".
void md5Hex(std::initializer_list<const char*> parts, char out[33])
{
    KvMd5Context c;
    kvMd5Init(&c);
    bool first = true;
    for (const char* p : parts) {
        // The colon goes between parts only, and an empty part keeps its own: "100", "pbx" and ""
        // are hashed as "100:pbx:".
        if (!first)
            kvMd5Update(&c, reinterpret_cast<const uint8_t*>(":"), 1);
        first = false;
        kvMd5Update(&c, reinterpret_cast<const uint8_t*>(p), (uint32_t)std::strlen(p));
    }
    kvMd5Final(&c);
    ztsip_digest_hex(c.digest, out);
    // The context held key material.
    std::memset(&c, 0, sizeof c);
}

// The host of a configured URI or host text ("sip:pbx.example:5060;lr").
std::string hostOf(const std::string& t)
{
    std::string s = t;
    if (strncasecmp(s.c_str(), "sips:", 5) == 0)
        s = s.substr(5);
    else if (strncasecmp(s.c_str(), "sip:", 4) == 0)
        s = s.substr(4);
    if (size_t at = s.find('@'); at != std::string::npos)
        s = s.substr(at + 1);
    size_t end = s.find_first_of(":;>?");
    return end == std::string::npos ? s : s.substr(0, end);
}

enum { c_modeNone = 0, c_modeMd5 = 1, c_modeAka = 2 };

// Compares the whole text after "algorithm=" with fixed spellings, so "MD5-sess" gives c_modeNone.
// An absent algorithm does not get here; the caller takes it as MD5.
int algorithmMode(const std::string& value)
{
    for (const char* a : { "\"MD5\"", "MD5", "\"md5\"", "md5" })
        if (value == a)
            return c_modeMd5;
    for (const char* a : { "\"AKAv1-MD5\"", "AKAv1-MD5" })
        if (value == a)
            return c_modeAka;
    return c_modeNone;
}

// The request to send again for the challenged method.
ztsip_msg* challengedRequest(ztsip_dialog* d, uint32_t method, bool* isNew)
{
    *isNew = false;
    if (method == ZTSIP_METHOD_REFER && d->stored_refer)
        return d->stored_refer;
    // Outside a confirmed call the stored request is taken as the one challenged. Inside one only
    // a SUBSCRIBE is; an INVITE there is a re-INVITE and needs a message of its own.
    bool stored = d->state == ZTSIP_DLG_CONFIRMED
        ? method == ZTSIP_METHOD_SUBSCRIBE
        : (method == ZTSIP_METHOD_INVITE || method == ZTSIP_METHOD_REGISTER || method == ZTSIP_METHOD_MESSAGE
            || method == ZTSIP_METHOD_OPTIONS || method == ZTSIP_METHOD_PUBLISH || method == ZTSIP_METHOD_SUBSCRIBE);
    if (stored && d->stored)
        return d->stored;
    // The new message carries only its method. isNew tells the caller to delete it when it gives
    // up before sending.
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (m) {
        m->type = method;
        *isNew = true;
    }
    return m;
}

// The branch names the finished transaction, so a repeat must not carry it. A request inside a
// dialog keeps the To tag that identifies the dialog; one that starts anew must have none.
void stripForResend(ztsip_msg* m, bool keepToTag)
{
    for (const char* p : { "branch=", "received=", "maddr=", "rport" })
        removeParam(m, c_fViaParams, 1, p);
    if (!keepToTag)
        removeParam(m, c_fToParams, 1, "tag=");
}

// A new request of the dialog, filled by the sending path; no body goes
// again.
int resendInDialog(ztsip_dialog* d, ztsip_msg* req)
{
    if (req->type == ZTSIP_METHOD_UPDATE)
        d->oa_state = 0;
    // The sending path gives a PRACK the counter as it stands (raised when
    // the provisional response was taken); sent again with credentials it
    // needs the next number.
    if (req->type == ZTSIP_METHOD_PRACK)
        ++d->local_cseq;
    stripForResend(req, true);
    req->content_length = 0;
    req->body_type = ZTSIP_BODY_NONE;
    return ztsip_ua_send(d->service, d, req) == ZTSIP_OK ? (int)ZTSIP_OK : (int)ZTSIP_ERR_KIND;
}

// A re-INVITE of the call challenged: a new one of the dialog, with the
// credentials and the offer of the one challenged (a hold stays a hold;
// without it the line's own description is offered). The call stays up.
int resendReInvite(ztsip_dialog* d, ztsip_msg* req, uint32_t cseq)
{
    // The CSeq number finds the very INVITE that was challenged among the dialog's client
    // transactions. A failed copy is only traced, and the re-INVITE still goes out.
    for (ztsip_tact* t = d->clients; t; t = t->next) {
        if (t->method == ZTSIP_METHOD_INVITE && t->cseq == cseq && t->sent && t->sent->sdp) {
            if (ztsip_msg_copy_sdp(t->sent, req) != ZTSIP_OK)
                ZTSIP_TRACE();
            break;
        }
    }
    req->body_type = ZTSIP_BODY_SDP;
    req->content_length = 1;
    d->reinvite_state = 1;
    // The refused INVITE's offer is void, so offer/answer is idle again before the new offer is
    // sent.
    d->oa_state = 0;
    return ztsip_ua_send(d->service, d, req) == ZTSIP_OK ? (int)ZTSIP_OK : (int)ZTSIP_ERR_KIND;
}

} // namespace

void ztsip_digest_hex(const uint8_t digest[16], char out[33])
{
    static const char c_hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = c_hex[digest[i] >> 4];
        out[2 * i + 1] = c_hex[digest[i] & 0xF];
    }
    out[32] = 0;
}

// The algorithm, nonce and cnonce are unnamed because plain MD5 does not use them here; only the
// session variant hashes them into HA1.
void ztsip_digest_ha1(const char* /*algorithm*/, const char* user, const char* realm, const char* password,
    const char* /*nonce*/, const char* /*cnonce*/, char out[33])
{
    md5Hex({ user, realm, password }, out);
}

// HA2 covers method and URI; the entity would count only for "auth-int". With a qop the nonce
// count and cnonce enter the hash, so they must be exactly the texts written into the credentials.
void ztsip_digest_response(const char* ha1, const char* nonce, const char* nc, const char* cnonce, const char* qop,
    const char* method, const char* uri, const char* /*entity*/, char out[33])
{
    char ha2[33];
    md5Hex({ method, uri }, ha2);
    if (qop && *qop)
        md5Hex({ ha1, nonce, nc, cnonce, qop, ha2 }, out);
    else
        md5Hex({ ha1, nonce, ha2 }, out);
}

bool ztsip_digest_realm_trusted(const ztsip_serv_config* cfg, const char* realm, const char* learnt)
{
    if (!cfg || !realm)
        return false;
    std::string r = unquote(realm);
    if (r.empty())
        return false;
    // The learnt realm must match letter for letter, while the configured hosts are compared
    // without regard to case.
    if (learnt && *learnt && r == learnt)
        return true;
    for (const std::string& t :
        { text(cfg->registrar, cfg->len.registrar), text(cfg->outbound_route, cfg->len.outbound_route) }) {
        std::string host = hostOf(t);
        if (!host.empty() && strcasecmp(host.c_str(), r.c_str()) == 0)
            return true;
    }
    return false;
}

// The first challenge sets the flag and may be answered. Another one while the flag is set means
// that the credentials sent were refused, and answering again could go on without end.
int ztsip_ua_auth_once(ztsip_dialog* d, ztsip_msg* response)
{
    if (!d->challenge_answered) {
        d->challenge_answered = 1;
        return 0;
    }
    if (response->cseq_method == ZTSIP_METHOD_SUBSCRIBE) {
        // A SUBSCRIBE refused again has its response turned into a local status with code 32, and
        // its dialog is left to the clean-up timer.
        response->type = ZTSIP_METHOD_LOCAL_STATUS;
        response->status_code = 32;
        ztsip_dlg_start_cleanup(d);
    }
    return 1;
}

// Realm, algorithm and method are settled before the request's credentials are touched.
// ZTSIP_ERR_NO_TACT means that there is no configuration or that the response carries no challenge
// of the kind asked for.
int ztsip_ua_auth_challenge(ztsip_dialog* d, ztsip_msg* response, uint32_t challenge, uint32_t credentials)
{
    ztsip_serv* service = d->service;
    ztsip_serv_config* cfg = service ? service->config : nullptr;
    ztsip_count count = challenge == c_fWwwAuth ? ZN_WWW_AUTH : ZN_PROXY_AUTH;
    if (!cfg || response->counts[count] == 0) {
        ZTSIP_TRACE1(response->status_code);
        return ZTSIP_ERR_NO_TACT;
    }
    std::string realm, nonce, algorithm, qop, opaque;
    // Only the first challenge header is read. realm, nonce and opaque keep their whole
    // "name=value" text, so that they go back as received, quotes included; algorithm keeps what
    // follows its 10 characters. A repeated parameter replaces the earlier one.
    for (uint32_t p = 1; p <= ztsip_msg_param_count(response, challenge, 1); ++p) {
        std::string v = field(response, challenge, 1, p);
        size_t s = v.find_first_not_of(" \t");
        if (s == std::string::npos)
            continue;
        v = v.substr(s);
        auto is = [&](const char* name) { return strncasecmp(v.c_str(), name, std::strlen(name)) == 0; };
        if (is("realm="))
            realm = v;
        else if (is("nonce="))
            nonce = v;
        else if (is("algorithm="))
            algorithm = v.substr(10);
        else if (is("qop="))
            qop = v;
        else if (is("opaque="))
            opaque = v;
    }
    // "realm=" is 6 characters long. A missing realm gives an empty value, which the check below
    // refuses unless this is the registration.
    std::string realmValue = unquote(realm.size() > 6 ? realm.substr(6) : std::string());
    bool registration = d == service->reg_dialog && response->cseq_method == ZTSIP_METHOD_REGISTER;
    // A realm that does not fit is not stored, since a cut one would not equal the realm of a
    // later challenge.
    if (registration && !realmValue.empty() && realmValue.size() < sizeof service->auth_realm)
        std::snprintf(service->auth_realm, sizeof service->auth_realm, "%s", realmValue.c_str());
    if (!registration && !ztsip_digest_realm_trusted(cfg, realmValue.c_str(), service->auth_realm)) {
        // Not the line's registrar or proxy: its challenge goes unanswered.
        std::printf("ztsip: challenge for realm \"%s\" not answered: not the configured registrar or proxy\n",
            realmValue.c_str());
        return ZTSIP_ERR_REALM;
    }
    int mode = algorithm.empty() ? c_modeMd5 : algorithmMode(algorithm);
    if (mode == c_modeNone) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_ALGORITHM;
    }
    if (mode == c_modeAka)
        ZTSIP_TRACE();

    bool isNew = false;
    uint32_t method = response->cseq_method;
    ztsip_msg* req = challengedRequest(d, method, &isNew);
    if (!req)
        return ZTSIP_ERR_TOO_LONG;
    // An ACK or CANCEL cannot be repeated under a new CSeq number, so its challenge ends here. A
    // message made just now is deleted; a stored one stays the dialog's.
    if (method == ZTSIP_METHOD_ACK || method == ZTSIP_METHOD_CANCEL || method == ZTSIP_METHOD_NOTIFY
        || method > ZTSIP_METHOD_UPDATE) {
        ZTSIP_TRACE1(method);
        if (isNew)
            ZTSIP_MsgDelete(req);
        return ZTSIP_ERR_KIND;
    }

    std::string user = text(cfg->auth_user, cfg->len.auth_user);
    std::string uri = field(req, c_fRequestUri);
    // A message made just now has no request-URI yet, so the stored request's is hashed and named
    // in uri=.
    if (uri.empty() && d->stored)
        uri = field(d->stored, c_fRequestUri);
    std::string cnonce;
    std::vector<std::string> params = { "username=\"" + user + "\"", realm, nonce, "uri=\"" + uri + "\"",
        algorithm.empty() ? std::string("algorithm=MD5") : "algorithm=" + algorithm };
    // cnonce and nc go only with a qop; without one the older digest form is used. The count is 1
    // because this is the first use of the nonce just received.
    if (!qop.empty()) {
        uint32_t r[2];
        if (getrandom(r, sizeof r, 0) != (ssize_t)sizeof r)
            r[0] = (uint32_t)std::rand(), r[1] = (uint32_t)std::rand();
        char c[24];
        std::snprintf(c, sizeof c, "%x%x", r[0], r[1]);
        cnonce = c;
        params.push_back("qop=auth");
        params.push_back("cnonce=\"" + cnonce + "\"");
        params.push_back("nc=00000001");
    }
    if (!opaque.empty())
        params.push_back(opaque);

    char ha1[33], digest[33];
    std::string password = text(cfg->auth_password, cfg->len.auth_password);
    std::string nonceValue = unquote(nonce.size() > 6 ? nonce.substr(6) : std::string());
    const char* methodName = ztsip_method_name(req->type);
    ztsip_digest_ha1(
        "MD5", user.c_str(), realmValue.c_str(), password.c_str(), nonceValue.c_str(), cnonce.c_str(), ha1);
    ztsip_digest_response(ha1, nonceValue.c_str(), "00000001", cnonce.c_str(), qop.empty() ? "" : "auth", methodName,
        uri.c_str(), "", digest);
    std::memset(ha1, 0, sizeof ha1);
    std::fill(password.begin(), password.end(), '\0');
    params.push_back(std::string("response=\"") + digest + "\"");

    // Earlier credentials are replaced whole, so no stale parameter of a
    // longer earlier set stays behind.
    uint32_t zero = 0;
    // Setting parameter 1 to length 0 unlinks it, and the next one becomes number 1.
    while (ztsip_msg_param_count(req, credentials, 1))
        ztsip_msg_field(0, req, credentials, 1, 1, 0, 0, nullptr, &zero, nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
        int r = ztsip_msg_set(req, credentials, 1, (uint32_t)i + 1, params[i].c_str());
        if (r != ZTSIP_OK) {
            ZTSIP_TRACE1(r);
            if (isNew)
                ZTSIP_MsgDelete(req);
            return r;
        }
    }

    switch (req->type) {
    case ZTSIP_METHOD_REGISTER: {
        stripForResend(req, false);
        // The repeat needs a higher CSeq number than the refused request, and the dialog's counter
        // moves with it so that later requests go on from there.
        req->cseq = ++d->local_cseq;
        ztsip_dialog_renew_request(d);
        ztsip_dialog* handle = d;
        return ZTSIP_MsgSend(service, d->stored, &handle);
    }
    case ZTSIP_METHOD_INVITE:
        if (isNew)
            return resendReInvite(d, req, response->cseq);
        [[fallthrough]];
    case ZTSIP_METHOD_OPTIONS:
    case ZTSIP_METHOD_SUBSCRIBE:
    case ZTSIP_METHOD_MESSAGE:
    case ZTSIP_METHOD_PUBLISH:
        // Inside a call these are new requests of the dialog, as below.
        if (isNew)
            return resendInDialog(d, req);
        stripForResend(req, false);
        req->cseq = ++d->local_cseq;
        if (req->type == ZTSIP_METHOD_INVITE) {
            d->state = ZTSIP_DLG_ENDED;
            d->invite_cseq = req->cseq;
            d->reinvite_state = 1;
            d->oa_state = 0;
        }
        ztsip_dialog_renew_request(d);
        return ztsip_ua_send(service, d, d->stored) == ZTSIP_OK ? (int)ZTSIP_OK : (int)ZTSIP_ERR_KIND;
    default:
        // BYE, PRACK, INFO, REFER, UPDATE.
        return resendInDialog(d, req);
    }
}

// A REGISTER without stored credentials stays as it is, and that counts as success. The nonce is
// used again, so with a qop the count has to rise at each refresh.
int ztsip_digest_refresh(ztsip_serv_config* cfg, ztsip_msg* reg)
{
    uint32_t f = reg->counts[ZN_AUTHZ] ? (uint32_t)c_fAuthz
        : reg->counts[ZN_PROXY_AUTHZ]  ? (uint32_t)c_fProxyAuthz
                                       : 0u;
    if (!f || !cfg)
        return ZTSIP_OK;
    uint32_t qopAt = 0, ncAt = 0, responseAt = 0;
    param(reg, f, 1, "qop=", &qopAt);
    std::string nc = "00000001";
    if (qopAt) {
        std::string old = param(reg, f, 1, "nc=", &ncAt);
        char text[16];
        // The count is hexadecimal: "0000000f" becomes "00000010". Credentials with a qop but no
        // nc start at 1.
        std::snprintf(text, sizeof text, "%08lx", ncAt ? std::strtoul(old.c_str(), nullptr, 16) + 1 : 1ul);
        nc = text;
        int r = ncAt ? ztsip_msg_set(reg, f, 1, ncAt, ("nc=" + nc).c_str()) : appendParam(reg, f, 1, "nc=" + nc);
        if (r != ZTSIP_OK)
            return r;
    }
    std::string realm = unquote(param(reg, f, 1, "realm="));
    std::string nonce = unquote(param(reg, f, 1, "nonce="));
    std::string cnonce = unquote(param(reg, f, 1, "cnonce="));
    // The digest covers the request-URI as it stands, while the uri= parameter is left alone; both
    // must name the same URI.
    std::string uri = field(reg, c_fRequestUri);
    std::string user = text(cfg->auth_user, cfg->len.auth_user);
    std::string password = text(cfg->auth_password, cfg->len.auth_password);
    char ha1[33], digest[33];
    ztsip_digest_ha1("MD5", user.c_str(), realm.c_str(), password.c_str(), nonce.c_str(), cnonce.c_str(), ha1);
    ztsip_digest_response(
        ha1, nonce.c_str(), nc.c_str(), cnonce.c_str(), qopAt ? "auth" : "", "REGISTER", uri.c_str(), "", digest);
    std::memset(ha1, 0, sizeof ha1);
    std::fill(password.begin(), password.end(), '\0');
    param(reg, f, 1, "response=", &responseAt);
    std::string value = std::string("response=\"") + digest + "\"";
    return responseAt ? ztsip_msg_set(reg, f, 1, responseAt, value.c_str()) : appendParam(reg, f, 1, value);
}
