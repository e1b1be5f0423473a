// The sending path of the user-agent core: completes every message from its
// dialog, checks that it fits the dialog's state, moves the dialog and hands
// the message to the transactions.
#include "sip/ztapp.h"
#include "sip/ztsdp.h"
#include "sip/ztsdp_offer.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_presence.h"
#include "sip/ztsip_rel100.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_transport.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Completes outgoing messages and moves the dialog for them. ztsip_ua_send() lets ztsdp_on_send()
// settle the session description, then passes responses to prepareResponse() and requests to
// prepareRequest(). These fill the message from d->stored and move d->state, d->reinvite_state and
// d->oa_state, which the receive path shares. An accepted message goes on to the transactions; a
// refused one is deleted or turned into a local status for the application. A 2xx to an INVITE is
// also copied to d->held_2xx and resent by ztsip_ua_2xx_timeout() until the ACK releases it.
#define ZTSIP_THIS_FILE ZTSIP_FILE_UA_SEND

using namespace ztsip_ua;

namespace {

constexpr uint32_t c_held2xxTag = 14;

// The message was refused: it goes, unless the dialog holds it.
int refuse(ztsip_dialog* d, ztsip_msg* m, int r)
{
    // Clears the dialog's pointers to the message before deleting it, so that neither stored nor
    // stored_refer is left pointing to freed memory.
    ZTSIP_TRACE1(r);
    if (d->stored == m)
        d->stored = nullptr;
    if (d->stored_refer == m)
        d->stored_refer = nullptr;
    ZTSIP_MsgDelete(m);
    return r;
}

// An answer repeats the Record-Route entries in their received order, unlike a route set, which
// the caller reverses. If the message is the stored one, emptying its list would destroy the
// source, so it is left alone.
int copyRecordRoute(ztsip_dialog* d, ztsip_msg* m)
{
    if (!d->stored || d->stored == m)
        return ZTSIP_OK;
    m->counts[ZN_RR] = 0;
    for (uint32_t i = 1; i <= d->stored->counts[ZN_RR]; ++i)
        if (int r = setField(m, c_fRecordRouteUri, i, field(d->stored, c_fRecordRouteUri, i)); r != ZTSIP_OK)
            return r;
    return ZTSIP_OK;
}

// Passes the dialog's role reversed, where inDialog() passes it as it is: an answer belongs to a
// request of the other side, so local and remote party change places.
int identity(ztsip_dialog* d, ztsip_msg* m)
{
    if (!d->stored || d->stored == m)
        return ZTSIP_OK;
    return ztsip_ua_fill_from_dialog(0, 0, d, d->role == 0 ? 1 : 0, d->stored, m);
}

void raiseSessionVersion(ztsip_msg* m)
{
    if (!m || !m->sdp)
        return;
    m->sdp->session_version += m->sdp->media_count;
    m->sdp->session_id = m->sdp->session_version;
}

// A flag of 2 makes 100rel mandatory through Require, another non-zero value only offers it
// through Supported. The message must have its CSeq by now, because rel_cseq is what sendPrack()
// later puts into its RAck.
void add100rel(ztsip_dialog* d, ztsip_msg* m)
{
    const ztsip_serv_config* cfg = d->service->config;
    if (!cfg || !cfg->rel100_flag)
        return;
    uint32_t f = cfg->rel100_flag == 2 ? c_fRequire : c_fSupported;
    ztsip_count n = cfg->rel100_flag == 2 ? ZN_REQUIRE : ZN_SUPPORTED;
    if (!hasOption(m, f, m->counts[n], "100rel"))
        appendParam(m, f, 1, "100rel");
    d->rel_cseq = m->cseq;
}

// A Contact display name and URI of the message replace the stored ones;
// without a Contact URI the message takes the stored Contact.
int takeContact(ztsip_dialog* d, ztsip_msg* m)
{
    std::string uri = field(m, c_fContactUri);
    if (uri.empty())
        return ztsip_msg_copy_contact(d->stored, m);
    std::string disp = field(m, c_fContactDisp);
    if (!disp.empty())
        setField(d->stored, c_fContactDisp, 1, disp);
    setField(d->stored, c_fContactUri, 1, uri);
    if (ztsip_ua_contact_port(m, d) != ZTSIP_OK) {
        ZTSIP_TRACE();
        return ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
    }
    return ZTSIP_OK;
}

// With countUp the request takes the next number of the dialog, and d->stored must be set. Without
// it the caller looks after the CSeq: an ACK or CANCEL has to repeat the INVITE's number and must
// not use up a new one.
int inDialog(ztsip_dialog* d, ztsip_msg* m, bool countUp)
{
    if (countUp) {
        m->cseq = ++d->local_cseq;
        d->stored->type = m->type;
        d->stored->cseq_method = m->type;
    }
    return ztsip_ua_fill_from_dialog(1, 1, d, d->role, d->stored, m);
}

int firstRequest(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    const ztsip_serv_config* cfg = service->config;
    // The first request becomes the dialog's template, from which later messages take their
    // fields. If a step below fails, refuse() clears the pointer again.
    if (!d->stored)
        d->stored = m;
    std::string ruri = field(m, c_fRequestUri), toUri = field(m, c_fToUri);
    if (ruri.empty() && toUri.empty()) {
        ZTSIP_TRACE();
        return 21;
    }
    int r = ZTSIP_OK;
    // Request URI and To may each stand in for the other, so the application needs to give just
    // one; with neither the result is 21.
    if (ruri.empty())
        r = setField(m, c_fRequestUri, 1, toUri);
    else if (toUri.empty())
        r = setField(m, c_fToUri, 1, ruri);
    if (r != ZTSIP_OK)
        return r;
    // The configured outbound route is used only when the stored request has no route of its own.
    // It must be in place before the route set is applied below.
    std::string outbound = cfg ? text(cfg->outbound_route, cfg->len.outbound_route) : std::string();
    if (!outbound.empty() && d->stored->counts[ZN_ROUTE] == 0
        && (r = setField(d->stored, c_fRouteUri, 1, outbound)) != ZTSIP_OK)
        return r;
    if ((r = ztsip_ua_apply_route_set(d, m)) != ZTSIP_OK)
        return r;
    // Remembered for sendCancel(), as a CANCEL must go to the same request URI as its INVITE.
    if (m->type == ZTSIP_METHOD_INVITE)
        setRemoteTarget(d, field(m, c_fRequestUri));
    if (cfg && m->counts[ZN_CONTACT] == 0 && cfg->contact_uri && *cfg->contact_uri) {
        std::string disp = text(cfg->contact_display_name, cfg->len.contact_display_name);
        if (!disp.empty())
            setField(m, c_fContactDisp, 1, disp);
        setField(m, c_fContactUri, 1, text(cfg->contact_uri, cfg->len.contact_uri));
    }
    if (ztsip_ua_contact_port(m, d) != ZTSIP_OK)
        return ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
    if (m->counts[ZN_VIA] == 0 && (r = ztsip_ua_fill_from_dialog(0, 1, d, 1, m, m)) != ZTSIP_OK)
        return r;
    // Configured values only fill gaps; what the application put into the message stays.
    if (cfg) {
        if (field(m, c_fFromDisp).empty() && cfg->display_name && *cfg->display_name)
            setField(m, c_fFromDisp, 1, text(cfg->display_name, cfg->len.display_name));
        if (field(m, c_fFromUri).empty() && cfg->public_uri && *cfg->public_uri)
            setField(m, c_fFromUri, 1, text(cfg->public_uri, cfg->len.public_uri));
        if (field(m, c_fUserAgent).empty() && cfg->user_agent && *cfg->user_agent)
            setField(m, c_fUserAgent, 1, text(cfg->user_agent, cfg->len.user_agent));
    }
    if (!hasTag(m, c_fFromParams) && (r = addTag(m, c_fFromParams)) != ZTSIP_OK)
        return r;
    if (field(m, c_fCallId).empty()) {
        char id[80];
        ztsip_ua_random_text("", id, sizeof id);
        if ((r = setField(m, c_fCallId, 1, id)) != ZTSIP_OK)
            return r;
    }
    // A REGISTER's CSeq comes from the clock and starts the dialog's count.
    if (m->type == ZTSIP_METHOD_REGISTER)
        d->local_cseq = m->cseq;
    else
        m->cseq = ++d->local_cseq;
    // After the number is final, both the CANCEL of this request and add100rel() below can rely on
    // it.
    d->invite_cseq = m->cseq;
    if (m->type == ZTSIP_METHOD_INVITE)
        add100rel(d, m);
    // Role 1 marks a dialog opened by the panel; identity() and inDialog() choose the local and
    // remote side by it.
    d->role = 1;
    if (m->type == ZTSIP_METHOD_INVITE || m->type == ZTSIP_METHOD_SUBSCRIBE)
        d->state = ZTSIP_DLG_CALLING;
    m->allow = 1;
    return ZTSIP_OK;
}

// Keeps a copy, as the answer itself goes to the transactions. The copy is resent until the ACK
// because a 2xx to an INVITE is repeated by the user agent, not by the transaction. An earlier
// copy and its timer are released first; if copying fails, the answer still goes out but is not
// repeated.
void holdTwoHundred(ztsip_dialog* d, ztsip_msg* m)
{
    if (d->held_2xx)
        ZTSIP_MsgDelete(d->held_2xx);
    ztsip_tmr_cancel(d->held_2xx_timer);
    d->held_2xx_timer = nullptr;
    d->held_2xx = ZTSIP_MsgCreate(1);
    if (!d->held_2xx || ztsip_msg_copy(m, d->held_2xx) != ZTSIP_OK) {
        ZTSIP_TRACE();
        if (d->held_2xx)
            ZTSIP_MsgDelete(d->held_2xx);
        d->held_2xx = nullptr;
        return;
    }
    d->held_2xx->cseq = d->invite_cseq;
    // The copy may be sent several times, so sending must not free it; the ACK, the final timeout
    // or a newer 2xx does.
    d->held_2xx->free_after_send = 0;
    const ztsip_serv_config* cfg = d->service->config;
    uint32_t t1 = cfg && cfg->t1_ms ? cfg->t1_ms : 500;
    d->held_2xx_timer = ztsip_tmr_start(d, c_held2xxTag, t1, ztsip_ua_2xx_timeout);
}

// Completes the answer to a request of a call and, for a final answer to an INVITE, moves the
// dialog. The fields are filled first, so a failure there returns before the state has changed.
int callAnswer(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t c = m->status_code, mth = m->cseq_method;
    if (c >= 200)
        m->allow = 1;
    int r = copyRecordRoute(d, m);
    // The tag goes into the stored request before identity() copies from it, so later answers of
    // the dialog carry the same To tag.
    if (r == ZTSIP_OK && !hasTag(d->stored, c_fToParams))
        r = addTag(d->stored, c_fToParams);
    if (r == ZTSIP_OK)
        r = identity(d, m);
    if (r != ZTSIP_OK)
        return r;
    if (mth != ZTSIP_METHOD_PRACK) {
        // The stored request's Contact is the panel's own once it answered.
        const ztsip_serv_config* cfg = d->service->config;
        if (field(m, c_fContactUri).empty()) {
            if (!field(d->stored, c_fContactUri).empty())
                r = ztsip_msg_copy_contact(d->stored, m);
            else if (cfg && cfg->contact_uri && *cfg->contact_uri)
                r = setField(m, c_fContactUri, 1, text(cfg->contact_uri, cfg->len.contact_uri));
        }
        std::string disp = field(m, c_fContactDisp);
        if (r == ZTSIP_OK && !disp.empty())
            r = setField(d->stored, c_fContactDisp, 1, disp);
        if (r == ZTSIP_OK)
            r = setField(d->stored, c_fContactUri, 1, field(m, c_fContactUri));
        if (r == ZTSIP_OK && ztsip_ua_contact_port(m, d) != ZTSIP_OK)
            return ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
        if (r != ZTSIP_OK)
            return r;
    }
    // A 100 is left out, since reliable provisional responses begin at 101.
    if (c > 100 && c < 200 && d->rel100_in_use && mth == ZTSIP_METHOD_INVITE)
        ztsip_rel100_send_provisional(d, m);
    if (mth == ZTSIP_METHOD_INVITE && c >= 200 && c < 300) {
        // Sub-state 1 means that no re-INVITE is open, so this is the first answer of a new call
        // and waits for its ACK in ZTSIP_DLG_ACCEPTING. A re-INVITE leaves the state confirmed and
        // waits in sub-state 5.
        if (d->reinvite_state == 1) {
            d->state = ZTSIP_DLG_ACCEPTING;
            ztapp_ringer_stop(d);
        } else {
            d->reinvite_state = 5;
        }
        holdTwoHundred(d, m);
    } else if (mth == ZTSIP_METHOD_INVITE && c >= 300) {
        if (d->state == ZTSIP_DLG_RINGING) {
            d->state = ZTSIP_DLG_ENDED;
            ztapp_ringer_stop(d);
        }
        // A refused re-INVITE goes idle with 19, a value in which receiveAck() still takes the ACK
        // of the refusal.
        if (d->reinvite_state != 1)
            d->reinvite_state = 19;
        d->oa_state = 0;
    }
    // A final answer ends the reliable provisional exchange. Answers to PRACK and UPDATE are
    // excepted, because these are sent while the INVITE is still open.
    if (d->rel100_in_use && c >= 200 && mth != ZTSIP_METHOD_PRACK && mth != ZTSIP_METHOD_UPDATE)
        ztsip_rel100_end(d);
    return ZTSIP_OK;
}

// The answers to a CANCEL and to the INVITE it cancelled. A cancelled call
// moves the dialog's state, a cancelled re-INVITE only its sub-state.
int cancelAnswer(ztsip_dialog* d, ztsip_msg* m, bool reinvite)
{
    uint32_t c = m->status_code;
    int r = copyRecordRoute(d, m);
    if (r == ZTSIP_OK)
        r = identity(d, m);
    if (r != ZTSIP_OK)
        return r;
    // Another status is sent as it is and changes neither state nor sub-state.
    if (c != 200 && c != 202 && c != 487) {
        ZTSIP_TRACE1(c);
        return ZTSIP_OK;
    }
    if (c == 487) {
        m->cseq_method = ZTSIP_METHOD_INVITE;
        if (!reinvite)
            d->state = ZTSIP_DLG_REJECTED_AFTER_CANCEL;
        else if (d->reinvite_state != 1)
            d->reinvite_state = 19;
    } else if (reinvite) {
        d->reinvite_state = 13;
    } else {
        d->state = ZTSIP_DLG_CANCEL_ANSWERED;
    }
    d->oa_state = 0;
    return ZTSIP_OK;
}

// Chooses by the method being answered and then by the state, and returns 26 where no answer fits.
// A dialog without a stored request cannot answer, as the fields of the answer come from there.
int prepareResponse(ztsip_dialog* d, ztsip_msg* m)
{
    if (field(m, c_fReason).empty())
        ztsip_msg_set(m, c_fReason, 1, 0, ztsip_ua_reason_phrase(m->status_code));
    if (!d->stored) {
        ZTSIP_TRACE();
        return 26;
    }
    uint32_t mth = m->cseq_method, c = m->status_code, s = d->state, u = d->reinvite_state;
    if (mth == ZTSIP_METHOD_UNKNOWN) {
        d->state = ZTSIP_DLG_ENDED;
        d->oa_state = 0;
        ztsip_rel100_end(d);
        return identity(d, m);
    }
    if (mth == ZTSIP_METHOD_INFO) {
        if (s < ZTSIP_DLG_CONFIRMED || s > ZTSIP_DLG_CLOSING_BY_PANEL)
            return 26;
        return identity(d, m);
    }
    if (mth == ZTSIP_METHOD_MESSAGE || mth == ZTSIP_METHOD_OPTIONS || mth == ZTSIP_METHOD_PUBLISH) {
        // Outside a dialog the To tag is still missing, so it is added before identity() copies
        // the stored fields.
        if (s == ZTSIP_DLG_NEW && !hasTag(d->stored, c_fToParams))
            addTag(d->stored, c_fToParams);
        if (s == 0 || (s >= 6 && s <= 9) || s == ZTSIP_DLG_DONE)
            return identity(d, m);
        return 26;
    }
    switch (s) {
    case ZTSIP_DLG_NEW: {
        int r = copyRecordRoute(d, m);
        // A 100 leaves without a To tag, which the answers above it need.
        if (r == ZTSIP_OK && c > 100 && !hasTag(d->stored, c_fToParams))
            r = addTag(d->stored, c_fToParams);
        return r == ZTSIP_OK ? identity(d, m) : r;
    }
    case ZTSIP_DLG_RINGING:
        return callAnswer(d, m);
    case ZTSIP_DLG_CALLING:
        // During the panel's own outgoing call an UPDATE is the one request answered here, since
        // the peer can send it before the call is confirmed.
        if (mth != ZTSIP_METHOD_UPDATE)
            return 26;
        return (u == 10 || u == 13) ? cancelAnswer(d, m, true) : callAnswer(d, m);
    case ZTSIP_DLG_CONFIRMED:
        if (mth == ZTSIP_METHOD_INVITE) {
            // An INVITE can be answered while idle or open and, once cancelled, by cancelAnswer().
            // In other sub-states no INVITE of the peer is waiting.
            if (u == 1 || u == 2)
                return callAnswer(d, m);
            if (u == 10 || u == 13)
                return cancelAnswer(d, m, true);
            return 26;
        }
        return (u == 10 || u == 13) ? cancelAnswer(d, m, true) : callAnswer(d, m);
    case ZTSIP_DLG_CLOSING_BY_PEER:
    case ZTSIP_DLG_CLOSING: {
        int r = copyRecordRoute(d, m);
        if (r == ZTSIP_OK)
            r = identity(d, m);
        if (r == ZTSIP_OK && c >= 200 && c < 300) {
            if (d->subs && d->subs->state != 0) {
                // The subscription outlives the call until its final
                // NOTIFY, or its wait ends.
                d->state = ZTSIP_DLG_CONFIRMED;
                d->kept_for = ZTSIP_METHOD_SUBSCRIBE;
                ztsip_dlg_start_cleanup_in(d, c_ztsipReferKeptMs);
            } else {
                d->state = ZTSIP_DLG_ENDED;
            }
            d->oa_state = 0;
            d->reinvite_state = 1;
        }
        return r;
    }
    case ZTSIP_DLG_CANCELLED:
    case ZTSIP_DLG_CANCEL_ANSWERED:
        return cancelAnswer(d, m, false);
    default:
        ZTSIP_TRACE1(s);
        return 26;
    }
}

bool contains(std::initializer_list<uint32_t> set, uint32_t v)
{
    for (uint32_t x : set)
        if (x == v)
            return true;
    return false;
}

// The dialog's fields (under a new CSeq when countUp), then its route set.
int fillAndRoute(ztsip_dialog* d, ztsip_msg* m, bool countUp)
{
    int r = inDialog(d, m, countUp);
    return r != ZTSIP_OK ? r : ztsip_ua_apply_route_set(d, m);
}

// A new offer inside the dialog (re-INVITE, UPDATE): the message's Contact,
// the dialog's fields and its route set.
int offerInDialog(ztsip_dialog* d, ztsip_msg* m)
{
    int r = takeContact(d, m);
    return r != ZTSIP_OK ? r : fillAndRoute(d, m, false);
}

// Both session descriptions of a new offer get a new version.
void raiseVersions(ztsip_dialog* d, ztsip_msg* m)
{
    // Message and stored request may share one description. Comparing the pointers keeps a shared
    // one from being raised twice, which would skip a version.
    if (d->stored->sdp != m->sdp)
        raiseSessionVersion(d->stored);
    raiseSessionVersion(m);
}

// The request that opens the dialog, which then takes the given state.
int openDialog(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m, uint32_t state)
{
    if (int r = firstRequest(service, d, m); r != ZTSIP_OK)
        return r;
    // Replaces the ZTSIP_DLG_CALLING that firstRequest() may have set, so a REGISTER ends up in
    // ZTSIP_DLG_REGISTERING.
    d->state = state;
    return ZTSIP_OK;
}

// A new call, its INVITE sent again after a challenge, or a re-INVITE of an
// idle confirmed call.
int sendInvite(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state, u = d->reinvite_state;
    if (s == ZTSIP_DLG_NEW)
        return openDialog(service, d, m, ZTSIP_DLG_CALLING);
    // The repeated INVITE is the stored message and already complete, so the state alone goes back
    // to calling.
    if (s == ZTSIP_DLG_ENDED && m == d->stored) {
        d->state = ZTSIP_DLG_CALLING;
        return ZTSIP_OK;
    }
    if (s != ZTSIP_DLG_CONFIRMED || (u != 1 && u != 19))
        return 26;
    // The number is fixed before add100rel() records it, and invite_cseq lets a CANCEL or ACK find
    // it again.
    m->cseq = ++d->local_cseq;
    d->invite_cseq = m->cseq;
    d->stored->type = ZTSIP_METHOD_INVITE;
    d->stored->cseq_method = ZTSIP_METHOD_INVITE;
    if (int r = offerInDialog(d, m); r != ZTSIP_OK)
        return r;
    add100rel(d, m);
    m->allow = 1;
    d->reinvite_state = 3;
    raiseVersions(d, m);
    return ZTSIP_OK;
}

// The ACK of an answer confirms the call (a cancelled one stays cancelling).
int sendAck(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state;
    bool confirmed = s == ZTSIP_DLG_CONFIRMED;
    // Sub-states 1 and 19 are included so that a repeated 2xx can be acknowledged again after the
    // call has gone idle.
    if (!(s == ZTSIP_DLG_ANSWERED || s == ZTSIP_DLG_CANCELLING
            || (confirmed && contains({ 1, 3, 4, 11, 19 }, d->reinvite_state))))
        return 26;
    if (int r = inDialog(d, m, false); r != ZTSIP_OK)
        return r;
    // The ACK of a 2xx is a transaction of its own, so the INVITE's branch is removed with the
    // other Via parameters. sendCancel() keeps the branch.
    for (const char* p : { "branch=", "received=", "maddr=", "rport" })
        removeParam(m, c_fViaParams, 1, p);
    if (int r = ztsip_ua_apply_route_set(d, m); r != ZTSIP_OK)
        return r;
    if (d->reinvite_state != 1)
        d->reinvite_state = 19;
    // A call being cancelled is not confirmed by its ACK, so that the BYE that follows can close
    // it.
    if (s != ZTSIP_DLG_CANCELLING) {
        d->state = ZTSIP_DLG_CONFIRMED;
        d->established = 1;
    }
    ztsip_rel100_stop_timer(d);
    d->oa_state = 0;
    return ZTSIP_OK;
}

// A BYE stops the ringer and the media; 27 when there is no call to end.
int sendBye(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state;
    if (!contains({ 6, 7, 8, 9, 11 }, s))
        return 27;
    // Ringer and media stop before the message is built, so they are off even if a later step
    // fails.
    ztapp_ringer_stop(d);
    ztapp_media_stop_all(d);
    if (int r = fillAndRoute(d, m, true); r != ZTSIP_OK)
        return r;
    // A confirmed call closes by the panel, and sending the BYE again after a challenge leaves
    // that state alone. Other states go to ZTSIP_DLG_CLOSING.
    if (s == ZTSIP_DLG_CONFIRMED)
        d->state = ZTSIP_DLG_CLOSING_BY_PANEL;
    else if (s != ZTSIP_DLG_CLOSING_BY_PANEL)
        d->state = ZTSIP_DLG_CLOSING;
    d->reinvite_state = 1;
    d->oa_state = 0;
    return ZTSIP_OK;
}

// A CANCEL of the call being set up or of a re-INVITE: the INVITE's CSeq,
// without the INVITE's own Via parameters.
int sendCancel(ztsip_dialog* d, ztsip_msg* m)
{
    bool confirmed = d->state == ZTSIP_DLG_CONFIRMED;
    // cancel_allowed comes from generalResponse(): with no provisional response yet, or after the
    // final one, the CANCEL is refused with 26.
    if (!(d->state == ZTSIP_DLG_CALLING || (confirmed && d->reinvite_state == 3)) || !d->cancel_allowed)
        return 26;
    ztapp_ringer_stop(d);
    if (int r = inDialog(d, m, false); r != ZTSIP_OK)
        return r;
    if (d->remote_target_len && setField(m, c_fRequestUri, 1, d->remote_target) != ZTSIP_OK)
        std::printf("send:MsgAccess fail 0\n");
    // The first INVITE had no To tag, so its CANCEL must not carry the one learned from a
    // provisional response. A re-INVITE had the tag and keeps it.
    if (!confirmed)
        removeParam(m, c_fToParams, 1, "tag=");
    for (const char* p : { "received=", "maddr=", "rport" })
        removeParam(m, c_fViaParams, 1, p);
    // Set after inDialog() has filled the fields, so the INVITE's number is the one that goes out.
    // It must match for the peer to find the request to cancel.
    m->cseq = d->invite_cseq;
    if (int r = ztsip_ua_apply_route_set(d, m); r != ZTSIP_OK)
        return r;
    if (confirmed)
        d->reinvite_state = 11;
    else
        d->state = ZTSIP_DLG_CANCELLING;
    return ZTSIP_OK;
}

int sendRegister(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state;
    if (s == ZTSIP_DLG_NEW)
        return openDialog(service, d, m, ZTSIP_DLG_REGISTERING);
    if (s == ZTSIP_DLG_REGISTERED)
        d->state = ZTSIP_DLG_REGISTERING;
    else if (s != ZTSIP_DLG_REGISTERING)
        ZTSIP_TRACE1(s);
    return ZTSIP_OK;
}

// The PRACK of the last reliable provisional response.
int sendPrack(ztsip_dialog* d, ztsip_msg* m)
{
    if (!(d->state == ZTSIP_DLG_CALLING || (d->state == ZTSIP_DLG_CONFIRMED && d->reinvite_state == 3)))
        return 26;
    m->cseq = d->local_cseq;
    if (int r = fillAndRoute(d, m, false); r != ZTSIP_OK)
        return r;
    // RSeq, CSeq and method together name the provisional response being confirmed. The CSeq is
    // the INVITE's, as recorded by add100rel(), and not that of the PRACK.
    m->rack_response = d->rseq;
    m->rack_cseq = d->rel_cseq;
    m->rack_method = ZTSIP_METHOD_INVITE;
    return ZTSIP_OK;
}

int sendInfo(ztsip_dialog* d, ztsip_msg* m)
{
    if (d->state != ZTSIP_DLG_CONFIRMED)
        return 26;
    return fillAndRoute(d, m, true);
}

int sendUpdate(ztsip_dialog* d, ztsip_msg* m)
{
    // No state is checked here; ztsip_ua_send() has already refused the UPDATE if no offer was
    // completed before.
    m->cseq = ++d->local_cseq;
    if (int r = offerInDialog(d, m); r != ZTSIP_OK)
        return r;
    raiseVersions(d, m);
    m->allow = 1;
    return ZTSIP_OK;
}

// OPTIONS, REFER, MESSAGE, PUBLISH, NOTIFY or SUBSCRIBE that opens its
// dialog; a SUBSCRIBE makes the dialog's subscription first.
int sendFirstOfDialog(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    if (m->type == ZTSIP_METHOD_SUBSCRIBE) {
        ztsip_sub* sub = ztsip_sub_new(d);
        if (!sub)
            return 13;
        sub->cseq = m->cseq;
        // 3 is the default package, and values below 3 are taken from the message: package 1 stays
        // 1, while 7 leaves 3.
        sub->event_package = 3;
        sub->state = 2;
        sub->expires = m->expires;
        if (m->event_package < 3)
            sub->event_package = m->event_package;
    }
    if (int r = firstRequest(service, d, m); r != ZTSIP_OK)
        return r;
    // One request is all such a dialog carries. ztsip_ua_receive_response() still processes the
    // answer in ZTSIP_DLG_DONE.
    if (m->type == ZTSIP_METHOD_OPTIONS || m->type == ZTSIP_METHOD_MESSAGE || m->type == ZTSIP_METHOD_PUBLISH)
        d->state = ZTSIP_DLG_DONE;
    if (m->type == ZTSIP_METHOD_REFER)
        d->stored_refer = m;
    return ZTSIP_OK;
}

// A REFER inside a dialog holds the dialog's transfer subscription; the
// dialog keeps the REFER for its answer.
int referSubscription(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_sub* sub = d->subs ? d->subs : ztsip_sub_new(d);
    if (!sub) {
        ZTSIP_TRACE();
        return 13;
    }
    sub->cseq = m->cseq;
    sub->event_package = 3;
    sub->state = 2;
    sub->expires = m->expires;
    // The dialog holds one REFER and deletes the previous one, except when that is also the stored
    // request, which later messages still need.
    if (d->stored_refer != m) {
        if (d->stored_refer && d->stored_refer != d->stored)
            ZTSIP_MsgDelete(d->stored_refer);
        d->stored_refer = m;
    }
    return ZTSIP_OK;
}

// OPTIONS, REFER, MESSAGE, PUBLISH, NOTIFY or SUBSCRIBE inside the dialog
// (one sent again as it is goes unchanged).
int sendInDialog(ztsip_dialog* d, ztsip_msg* m)
{
    // Counting up or refilling would change a request that was already prepared for sending again.
    if (m == d->stored)
        return ZTSIP_OK;
    if (int r = inDialog(d, m, true); r != ZTSIP_OK)
        return r;
    if (int r = ztsip_msg_copy_contact(d->stored, m); r != ZTSIP_OK)
        return r;
    if (m->type == ZTSIP_METHOD_REFER) {
        // Called after inDialog(), so that the subscription records the number the REFER is sent
        // with.
        if (int r = referSubscription(d, m); r != ZTSIP_OK)
            return r;
    }
    // Every request inside the dialog carries its route set: a
    // record-routing proxy refuses one without it (RFC 3261 12.2.1.1).
    if (int r = ztsip_ua_apply_route_set(d, m); r != ZTSIP_OK)
        return r;
    // Expires 0 asks for the end of the subscription. It is marked 3 rather than 0, as the closing
    // NOTIFY is still to come and receiveNotify() takes the final state from it.
    if (m->type == ZTSIP_METHOD_SUBSCRIBE && m->expires == 0 && d->subs)
        d->subs->state = 3;
    return ZTSIP_OK;
}

// The requests of the panel by kind; a non-zero result refuses the message
// unless said otherwise.
int prepareRequest(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    switch (m->type) {
    case ZTSIP_METHOD_INVITE:
        return sendInvite(service, d, m);
    case ZTSIP_METHOD_ACK:
        return sendAck(d, m);
    case ZTSIP_METHOD_BYE:
        return sendBye(d, m);
    case ZTSIP_METHOD_CANCEL:
        return sendCancel(d, m);
    case ZTSIP_METHOD_REGISTER:
        return sendRegister(service, d, m);
    case ZTSIP_METHOD_PRACK:
        return sendPrack(d, m);
    case ZTSIP_METHOD_INFO:
        return sendInfo(d, m);
    case ZTSIP_METHOD_UPDATE:
        return sendUpdate(d, m);
    case ZTSIP_METHOD_OPTIONS:
    case ZTSIP_METHOD_REFER:
    case ZTSIP_METHOD_MESSAGE:
    case ZTSIP_METHOD_PUBLISH:
    case ZTSIP_METHOD_NOTIFY:
    case ZTSIP_METHOD_SUBSCRIBE:
        return d->state == ZTSIP_DLG_NEW ? sendFirstOfDialog(service, d, m) : sendInDialog(d, m);
    default:
        ZTSIP_TRACE1(m->type);
        return ZTSIP_ERR_KIND;
    }
}

} // namespace

// The caller gives the message away here and must not use it afterwards, whatever the result. The
// dialog may be gone as well: a BYE without a call and a failed next hop both delete it.
int ztsip_ua_send(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    if (d->state > 19) {
        ZTSIP_TRACE1(d->state);
        ZTSIP_MsgDelete(m);
        return 0;
    }
    if (m->type == ZTSIP_METHOD_UPDATE && !d->update_allowed)
        return refuse(d, m, 26);
    if (m->type == ZTSIP_METHOD_RESPONSE) {
        // An answer whose method was not set takes that of the stored request, because
        // prepareResponse() selects by it.
        if (m->cseq_method == 0 && d->stored)
            m->cseq_method = d->stored->cseq_method;
    } else if (m->cseq_method != ZTSIP_METHOD_UNKNOWN) {
        m->cseq_method = m->type;
    }
    // Stored before the session description step, so that step already finds the new call's
    // request in the dialog.
    if (m->type == ZTSIP_METHOD_INVITE && d->state == ZTSIP_DLG_NEW && !d->stored)
        d->stored = m;
    uint32_t oaBefore = d->oa_state;
    // A failure returns at once without changing the state; the stored pointer is cleared so that
    // the dialog does not keep a message it no longer holds.
    if (int r = ztsdp_on_send(d, m); r != ZTSIP_OK) {
        if (d->stored == m)
            d->stored = nullptr;
        return r;
    }
    int r = ZTSIP_OK;
    if (m->type == ZTSIP_METHOD_RESPONSE) {
        r = prepareResponse(d, m);
    } else {
        r = prepareRequest(service, d, m);
        if (r == 27) {
            // A BYE on a dialog without a call: the dialog is cleared.
            ztsip_rel100_stop_timer(d);
            // The message now goes to the receive path, so the dialog must let go of it before it
            // is deleted.
            if (d->stored == m)
                d->stored = nullptr;
            m->type = ZTSIP_METHOD_LOCAL_STATUS;
            m->status_code = 32;
            ZTSIP_TRACE();
            // Passes through ztsip_ua_receive() so that the application hears of the cleared
            // dialog before it is deleted here.
            ztsip_ua_receive(d, m);
            if (ztsip_dlg_alive(service, d))
                ztsip_dlg_delete(d);
            return 27;
        }
        if (r == ZTSIP_ERR_NEXT_HOP_FAILED)
            return r; // the route-set step handed the message on and deleted the dialog
        if (r == ZTSIP_OK && !m->max_forwards && service->config)
            m->max_forwards = service->config->max_forwards;
    }
    if (r == ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR) {
        // Released first, because the message leaves for the application as a local status and
        // must not stay the dialog's template.
        if (d->stored == m)
            d->stored = nullptr;
        m->type = ZTSIP_METHOD_LOCAL_STATUS;
        m->status_code = ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
        ztsip_ua_receive(d, m);
        return r;
    }
    if (r != ZTSIP_OK)
        return refuse(d, m, r);
    // The same rule as on receipt: completing an offer, here by what the panel sends, allows
    // UPDATE from now on.
    if ((oaBefore == 1 || oaBefore == 2) && (d->oa_state == 0 || d->oa_state == 3))
        d->update_allowed = 1;
    ztsip_presence_on_answer(d, m);
    return ztsip_tact_send(d, m);
}

// Resends the held 2xx and doubles the wait. With t1 at 500 ms the timer runs for 500, 1000, 2000,
// 4000 and 8000 ms with a resend after each; the following 16000 ms reaches 32 * t1 and ends the
// attempt, 31.5 s after the answer.
void ztsip_ua_2xx_timeout(void* context, uint32_t, uint32_t duration)
{
    auto* d = static_cast<ztsip_dialog*>(context);
    // The timer has fired, so its handle is dropped at once and cannot be cancelled later by an
    // ACK or a new answer.
    d->held_2xx_timer = nullptr;
    const ztsip_serv_config* cfg = d->service->config;
    uint32_t t1 = cfg && cfg->t1_ms ? cfg->t1_ms : 500;
    if (d->held_2xx && duration < 32 * t1) {
        if (ztsip_net_send(d, d->held_2xx) == ZTSIP_OK)
            d->held_2xx_timer = ztsip_tmr_start(d, c_held2xxTag, 2 * duration, ztsip_ua_2xx_timeout);
        return;
    }
    // Never acknowledged: the application ends the call.
    ZTSIP_TRACE();
    // Confirmed although no ACK came, because from this state the application can send its BYE and
    // sendBye() closes the call in the normal way.
    d->state = ZTSIP_DLG_CONFIRMED;
    ztsip_rel100_stop_timer(d);
    d->established = 1;
    if (d->held_2xx)
        ZTSIP_MsgDelete(d->held_2xx);
    d->held_2xx = nullptr;
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    // A local status skips the request and response handlers of ztsip_ua_receive() and goes
    // straight to its common end.
    m->type = ZTSIP_METHOD_LOCAL_STATUS;
    m->status_code = ZTSIP_LOCAL_STATUS_TIMER_2XX;
    m->cseq_method = ZTSIP_METHOD_INVITE;
    ztsip_ua_receive(d, m);
}
