// The receive path of the user-agent core: every message the transactions
// pass up (no retransmissions) is checked against its dialog's state,
// answered where the stack answers by itself, and handed to the
// application.
#include "sip/ztapp.h"
#include "sip/ztsdp.h"
#include "sip/ztsdp_offer.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_digest.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_presence.h"
#include "sip/ztsip_register.h"
#include "sip/ztsip_rel100.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_stats.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"
#include "sip/ztsip_uri.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

// Takes incoming messages at ztsip_ua_receive() and splits them into responses, handled by dialog
// state, and requests, handled by method. ztsdp_on_receive() sees the message first; the handlers
// then move d->state, d->reinvite_state and d->oa_state. A handler that returns ZTSIP_OK leaves
// the message to the common end, which sends a due ACK and notifies the application, while another
// result stops the message. Automatic answers leave through ztsip_ua_send(), which reads and moves
// the same state fields, so the order of state change and answer matters. Sending may delete the
// dialog, hence the ztsip_dlg_alive() checks after it.
#define ZTSIP_THIS_FILE ZTSIP_FILE_UA_RECEIVE

using namespace ztsip_ua;

namespace {

// Copies the request's CSeq number and method, which tie the answer to its request; to answer a
// different request the caller overwrites both. Without a reason the sending path fills in a
// phrase for the status. Returns nullptr when no message can be made, which send() accepts.
ztsip_msg* newResponse(ztsip_msg* request, uint16_t status, const char* reason = nullptr)
{
    ztsip_msg* r = ZTSIP_MsgCreate(1);
    if (!r)
        return nullptr;
    r->type = ZTSIP_METHOD_RESPONSE;
    r->status_code = status;
    r->cseq = request->cseq;
    r->cseq_method = request->cseq_method;
    if (reason)
        ztsip_msg_set(r, c_fReason, 1, 0, reason);
    return r;
}

// Gives the message away to ztsip_ua_send(), so the caller must not touch it afterwards. A failure
// is traced but not reported. The send may also delete the dialog, so code that still needs d asks
// ztsip_dlg_alive() first.
void send(ztsip_dialog* d, ztsip_msg* m)
{
    if (!m)
        return;
    int r = ztsip_ua_send(d->service, d, m);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
}

// Call this while d->state still admits the answer, because prepareResponse() chooses its handling
// by that state: a 415 to an INVITE sent after the state became ZTSIP_DLG_ENDED would be refused
// with 26.
void answer(ztsip_dialog* d, ztsip_msg* request, uint16_t status, bool allow = false)
{
    ztsip_msg* r = newResponse(request, status);
    if (r)
        r->allow = allow ? 1 : 0;
    send(d, r);
}

// The non-zero result makes ztsip_ua_receive() return before it notifies the application. No
// answer goes to the peer from here.
int drop(ztsip_msg* m, int r = ZTSIP_ERR_STATE)
{
    ZTSIP_TRACE1(m->type);
    ZTSIP_MsgDelete(m);
    return r;
}

// The CSeq comes from the 2xx, since its ACK repeats the number of the INVITE. The sending path
// does not count up for an ACK.
void sendAck(ztsip_dialog* d, uint32_t cseq)
{
    ztsip_msg* ack = ZTSIP_MsgCreate(1);
    if (!ack)
        return;
    ack->type = ZTSIP_METHOD_ACK;
    ack->cseq = cseq;
    send(d, ack);
}

// No CSeq is set here, because the sending path numbers a BYE from the dialog's own count.
void sendBye(ztsip_dialog* d)
{
    ztsip_msg* bye = ZTSIP_MsgCreate(1);
    if (!bye)
        return;
    bye->type = ZTSIP_METHOD_BYE;
    send(d, bye);
}

// A request without Accept passes, as SDP is then the default for an INVITE. Otherwise one entry
// naming application/sdp is enough; it is compared in lower case, so "Application/SDP" passes,
// while "text/plain" alone leads receiveInvite() to answer 406.
bool acceptsSdp(ztsip_msg* m)
{
    uint32_t n = m->counts[ZN_ACCEPT];
    if (n == 0)
        return true;
    for (uint32_t i = 1; i <= n; ++i) {
        // Index 0 reads the entry through a field of its own and 1 upwards reads its parameters,
        // so an entry with two parameters gives three texts to search.
        for (uint32_t p = 0; p <= ztsip_msg_param_count(m, c_fAccept, i); ++p) {
            std::string v = p ? field(m, c_fAccept, i, p) : field(m, 52, i);
            for (char& c : v)
                c = (char)std::tolower((unsigned char)c);
            if (v.find("application/sdp") != std::string::npos)
                return true;
        }
    }
    return false;
}

// The sipfrag NOTIFY of a transfer's progress to the referring dialog.
void notifyTransferProgress(ztsip_dialog* d, ztsip_msg* response)
{
    // The referring dialog can end before the call it asked for, so it is checked for being alive
    // before its state is read.
    ztsip_dialog* referring = d->referring;
    if (!referring || !ztsip_dlg_alive(d->service, referring) || referring->state != ZTSIP_DLG_CONFIRMED)
        return;
    uint32_t c = response->status_code;
    // A provisional status equal to the last one reported sends nothing: 180, 180, 183 gives two
    // NOTIFYs. From 200 up the status is reported without this check.
    if (c < 200 && d->refer_notified == c)
        return;
    d->refer_notified = static_cast<uint16_t>(c);
    char frag[64];
    switch (c) {
    case 100:
        std::snprintf(frag, sizeof frag, "SIP/2.0 100 Trying\r\n\r\n");
        break;
    case 180:
        std::snprintf(frag, sizeof frag, "SIP/2.0 180 Ringing\r\n\r\n");
        break;
    case 183:
        std::snprintf(frag, sizeof frag, "SIP/2.0 183 Proceeding\r\n\r\n");
        break;
    case 200:
        std::snprintf(frag, sizeof frag, "SIP/2.0 200 OK\r\n\r\n");
        break;
    case 202:
        std::snprintf(frag, sizeof frag, "SIP/2.0 202 Accepted\r\n\r\n");
        break;
    default:
        std::snprintf(frag, sizeof frag, "SIP/2.0 %u\r\n\r\n", c);
        break;
    }
    ztsip_msg* n = ZTSIP_MsgCreate(1);
    if (!n)
        return;
    n->type = ZTSIP_METHOD_NOTIFY;
    n->event_package = 0;
    // Below 200 the subscription stays open (2, "active"); from 200 up this is its closing NOTIFY
    // (0, "terminated"). receiveNotify() reads the same 0 as the end of a subscription.
    n->subscr_state_id = c < 200 ? 2 : 0;
    setField(n, c_fEventToken, 1, "refer");
    setField(n, c_fSubStateToken, 1, c < 200 ? "active" : "terminated");
    size_t len = std::strlen(frag);
    // The body holds the text without a terminating zero, 18 bytes for the 200 line, so its length
    // must travel in content_length. Without memory the NOTIFY is dropped rather than sent empty.
    n->body = static_cast<uint8_t*>(ztsip_malloc(len));
    if (!n->body) {
        ZTSIP_MsgDelete(n);
        return;
    }
    std::memcpy(n->body, frag, len);
    n->content_length = (uint32_t)len;
    n->body_type = ZTSIP_BODY_SIPFRAG;
    send(referring, n);
}

bool challengeCode(uint32_t c)
{
    return c == 401 || c == 407;
}

// Answers a challenge once; the response goes on either way.
void answerChallenge(ztsip_dialog* d, ztsip_msg* m)
{
    // A non-zero result stops here, so a peer that keeps rejecting the credentials does not cause
    // an endless run of retries.
    if (ztsip_ua_auth_once(d, m) != 0)
        return;
    int r = m->status_code == 401 ? ztsip_ua_auth_challenge(d, m, c_fWwwAuth, c_fAuthz)
                                  : ztsip_ua_auth_challenge(d, m, c_fProxyAuth, c_fProxyAuthz);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
}

// Decides by s, the state on entry, although d->state changes on the way. Statuses 101 to 299 and
// 487 go through the route, target and state steps; 100 and the other statuses from 300 up are
// only looked at for a challenge there. Afterwards a refused INVITE ends a new call or puts a
// confirmed one back to idle.
int generalResponse(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t c = m->status_code, mth = m->cseq_method, s = d->state;
    bool provisional = c > 100 && c < 200;
    // sendCancel() depends on this flag, because SIP allows a CANCEL only after a provisional
    // response and before the final one. A 180 in ZTSIP_DLG_CALLING sets it and the 200 to the
    // INVITE clears it.
    d->cancel_allowed = (c >= 100 && c < 200 && (s == ZTSIP_DLG_CALLING || d->reinvite_state == 3))
        || (c >= 200 && c < 300 && mth == ZTSIP_METHOD_PRACK);
    if (c >= 200 && c < 300)
        d->challenge_answered = 0;
    // Set for a challenge, to skip the refusal step below: the request may already be on its way
    // again, so its 401 or 407 must not end the call.
    bool toG = false;
    if (c == 100 || (c >= 300 && c != 487)) {
        if (challengeCode(c)) {
            answerChallenge(d, m);
            toG = true;
        }
    } else {
        if (mth == ZTSIP_METHOD_PRACK)
            d->prack_outstanding = 0;
        if (c >= 200 && c < 300 && mth == ZTSIP_METHOD_SUBSCRIBE) {
            if (int r = ztsip_ua_subscribe_granted(d, m); r != ZTSIP_OK)
                return drop(m, r);
        }
        // The route set comes with the answer that makes the dialog; later
        // answers inside it leave it alone.
        if (s != ZTSIP_DLG_CONFIRMED && d->stored) {
            // The caller's route is the Record-Route list reversed: with n = 3, entry 1 becomes
            // route 3 and entry 3 becomes route 1. Both lists are emptied first, so that nothing
            // remains of a longer list from an earlier response.
            ztsip_msg* st = d->stored;
            uint32_t n = m->counts[ZN_RR];
            st->counts[ZN_ROUTE] = 0;
            st->counts[ZN_RR] = 0;
            for (uint32_t i = 1; i <= n; ++i) {
                std::string v = field(m, c_fRecordRouteUri, i);
                if (setField(st, c_fRouteUri, n - i + 1, v) != ZTSIP_OK || setField(st, c_fRecordRouteUri, i, v))
                    ZTSIP_TRACE();
            }
        }
        // Without a usable target the response becomes a local status. ZTSIP_OK still lets it
        // reach the application, and the early return leaves the dialog's state as it was.
        if (mth == ZTSIP_METHOD_INVITE && ztsip_ua_update_target(m, d) != ZTSIP_OK) {
            m->type = ZTSIP_METHOD_LOCAL_STATUS;
            m->status_code = ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
            return ZTSIP_OK;
        }
        if (s != ZTSIP_DLG_CONFIRMED && d->stored)
            d->stored->cseq = 0;
        if (c >= 200) {
            // A re-INVITE moves from 3 to 4, the value the common end requires before it sends the
            // ACK. One that the panel cancelled moves from 11 to 12 instead.
            if (s == ZTSIP_DLG_CONFIRMED) {
                if (d->reinvite_state == 3)
                    d->reinvite_state = 4;
                else if (d->reinvite_state == 11)
                    d->reinvite_state = 12;
                else if (c == 487) {
                    d->reinvite_state = 19;
                    d->oa_state = 0;
                }
            } else if (mth == ZTSIP_METHOD_INVITE) {
                // A 487 to a new call passes here as well; the refusal step below then replaces
                // ZTSIP_DLG_ANSWERED with ZTSIP_DLG_ENDED.
                d->state = ZTSIP_DLG_ANSWERED;
            } else if (mth == ZTSIP_METHOD_SUBSCRIBE) {
                d->state = ZTSIP_DLG_CONFIRMED;
            }
        }
    }
    if (!toG) {
        if (provisional && mth == ZTSIP_METHOD_INVITE && d->service->config && d->service->config->rel100_flag
            && hasOption(m, c_fRequire, m->counts[ZN_REQUIRE], "100rel")) {
            // A non-zero result from the reliable-provisional step keeps this response from the
            // application and from starting the ringer.
            if (int r = ztsip_rel100_receive_provisional(d, m); r != ZTSIP_OK)
                return r;
        }
        if (c >= 300 && mth == ZTSIP_METHOD_INVITE) {
            // A 404 to a new call ends the dialog, but the same 404 to a re-INVITE changes the
            // sub-state alone, since a refused re-INVITE leaves the running call in place.
            if (s == ZTSIP_DLG_CONFIRMED)
                d->reinvite_state = 19;
            else
                d->state = ZTSIP_DLG_ENDED;
            d->oa_state = 0;
            ztsip_ua_update_target(m, d);
        }
    }
    bool media = false;
    // One set media handle is enough to suppress the local ringing tone, as the caller may then
    // already hear the far end. With ring_timer set, a further 180 does not start the ringer
    // again.
    for (void* h : d->media_handles)
        media = media || h;
    if (c == 180 && !media && !d->ring_timer)
        ztapp_ringer_start(d, 1);
    return ZTSIP_OK;
}

// A watcher's SUBSCRIBE to the panel's presence. A new one is checked and
// passed up unanswered: the application answers it once it has a line for
// the watcher, so that a busy panel refuses it on its own transaction. One
// that ends a subscription the panel never had is refused 481. A refresh is
// answered here; Expires 0 ends the subscription. Either way the message
// passed up carries what was granted.
int acceptPresence(ztsip_dialog* d, ztsip_msg* m, bool isNew)
{
    const uint32_t granted = ztsip_presence_grant(m);
    if (isNew && !granted) {
        // The 481 goes out while the dialog is still new, a state in which prepareResponse() can
        // complete it. Only then is the dialog marked done, if the send has left it alive.
        answer(d, m, 481);
        if (ztsip_dlg_alive(d->service, d)) {
            d->state = ZTSIP_DLG_DONE;
            ztsip_dlg_start_cleanup(d);
        }
        ZTSIP_MsgDelete(m);
        return 34;
    }
    if (isNew) {
        if (ztsip_ua_take_record_route(d, m) != ZTSIP_OK)
            ZTSIP_TRACE();
        if (ztsip_ua_update_target(m, d) != ZTSIP_OK) {
            ZTSIP_TRACE();
            answer(d, m, 400);
            d->state = ZTSIP_DLG_DONE;
            ZTSIP_MsgDelete(m);
            return 34;
        }
        d->state = ZTSIP_DLG_CONFIRMED;
    }
    d->watcher = 1;
    d->watcher_grant = granted;
    m->expires = granted;
    m->expires_seen = 1;
    if (isNew) {
        // Unanswered, it goes after the clean-up time.
        d->watcher_unanswered = 1;
        ztsip_dlg_start_cleanup(d);
        return ZTSIP_OK;
    }
    ztsip_msg* r = newResponse(m, 200);
    if (!r)
        return ZTSIP_OK;
    r->allow = 1;
    send(d, r);
    return ZTSIP_OK;
}

// An INVITE refused before it reaches the application: a new call ends, a
// confirmed one stays as it was.
int refuseInvite(ztsip_dialog* d, ztsip_msg* m, uint32_t state, uint16_t status, int result)
{
    // Status 0 means the answer is already out, as after the 420 of ztsip_ua_check_require(). The
    // answer comes before the state change because prepareResponse() has no case for an ended
    // dialog.
    if (status)
        answer(d, m, status);
    if (state != ZTSIP_DLG_CONFIRMED)
        d->state = ZTSIP_DLG_ENDED;
    ZTSIP_MsgDelete(m);
    return result;
}

// A request outside any dialog is answered once: its dialog is done.
void closeIfNew(ztsip_dialog* d, bool isNew)
{
    // Callers read isNew before they answer and call this afterwards: the answer needs the
    // original state, and sending it may delete the dialog.
    if (isNew && ztsip_dlg_alive(d->service, d))
        d->state = ZTSIP_DLG_DONE;
}

// A Require the panel does not support (answered by the check): the message
// ends here.
int refuseRequire(ztsip_dialog* d, ztsip_msg* m, bool isNew, int r)
{
    if (isNew)
        d->state = ZTSIP_DLG_DONE;
    ZTSIP_MsgDelete(m);
    return r;
}

// A new call, or a re-INVITE inside a confirmed call that is idle.
int receiveInvite(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* service = d->service;
    const ztsip_serv_config* cfg = service->config;
    // Values of reinvite_state along these paths: 1 outside re-INVITEs and 19 idle after one. For
    // a received one, 2 means open, 5 its 2xx sent, 10 cancelled and 13 the CANCEL answered. For a
    // sent one, 3 means open, 4 answered, 11 CANCEL sent and 12 a final answer after that.
    uint32_t s = d->state, u = d->reinvite_state;
    if (!(s == ZTSIP_DLG_NEW || (s == ZTSIP_DLG_CONFIRMED && (u == 1 || u == 19))))
        return drop(m);
    if (m->content_length && m->body_type != ZTSIP_BODY_SDP)
        return refuseInvite(d, m, s, 415, 34);
    if (int r = ztsip_ua_check_require(service, d, m); r != ZTSIP_OK)
        return refuseInvite(d, m, s, 0, r);
    if (!acceptsSdp(m))
        return refuseInvite(d, m, s, 406, 36);
    // Kept because the 487 after a CANCEL and the held 2xx must carry the INVITE's number,
    // whatever message is being handled at that time.
    d->invite_cseq = m->cseq;
    // The route set is fixed when the dialog begins, so the Record-Route of a re-INVITE is not
    // taken.
    if (s != ZTSIP_DLG_CONFIRMED && ztsip_ua_take_record_route(d, m) != ZTSIP_OK)
        ZTSIP_TRACE();
    // The peer's Contact is the target for later requests of the dialog. Without one the stored
    // target stays.
    if (!field(m, c_fContactUri).empty() && d->stored)
        setField(d->stored, c_fRequestUri, 1, field(m, c_fContactUri));
    // Either Require or Supported is enough. Once the flag is set, callAnswer() passes the
    // provisional answers to the INVITE through the reliable path.
    if (cfg && cfg->rel100_flag
        && (hasOption(m, c_fRequire, m->counts[ZN_REQUIRE], "100rel")
            || hasOption(m, c_fSupported, m->counts[ZN_SUPPORTED], "100rel")))
        d->rel100_in_use = 1;
    if (s == ZTSIP_DLG_CONFIRMED) {
        d->reinvite_state = 2;
    } else {
        d->state = ZTSIP_DLG_RINGING;
        if (!d->ring_timer)
            ztapp_ringer_start(d, 0);
    }
    return ZTSIP_OK;
}

// The ACK of a refusal ends the dialog; the ACK of an answer confirms it and
// releases the held 2xx.
int receiveAck(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state, u = d->reinvite_state;
    // A refused or cancelled call waits here for its ACK. ZTSIP_OK passes the ACK up, so the
    // application still sees the end of the exchange.
    if (s == ZTSIP_DLG_ENDED || s == ZTSIP_DLG_REJECTED_AFTER_CANCEL) {
        d->state = ZTSIP_DLG_ENDED;
        d->oa_state = 0;
        d->reinvite_state = 1;
        return ZTSIP_OK;
    }
    // 19 is accepted too: callAnswer() sets it on refusing a re-INVITE, and the ACK of that
    // refusal then arrives in this state.
    if (s == ZTSIP_DLG_ACCEPTING || (s == ZTSIP_DLG_CONFIRMED && (u == 19 || u == 5 || u == 14))) {
        if (s == ZTSIP_DLG_CONFIRMED)
            d->reinvite_state = 19;
        // The timer goes before the message, because its callback resends d->held_2xx. Clearing
        // both pointers leaves nothing for a later holdTwoHundred() to free twice.
        ztsip_tmr_cancel(d->held_2xx_timer);
        d->held_2xx_timer = nullptr;
        if (d->held_2xx)
            ZTSIP_MsgDelete(d->held_2xx);
        d->held_2xx = nullptr;
        d->state = ZTSIP_DLG_CONFIRMED;
        ztsip_rel100_stop_timer(d);
        d->oa_state = 0;
        d->established = 1;
        return ZTSIP_OK;
    }
    return drop(m);
}

int receiveBye(ztsip_dialog* d, ztsip_msg* m)
{
    // The state moves before the 200 is sent, since prepareResponse() treats an answer in a
    // closing state as the one to a BYE and ends the dialog, or keeps it for an open subscription.
    // When both sides hang up at once, ZTSIP_DLG_CLOSING_BY_PANEL becomes ZTSIP_DLG_CLOSING. In
    // other states the BYE is dropped.
    uint32_t s = d->state;
    if (s == ZTSIP_DLG_CONFIRMED)
        d->state = ZTSIP_DLG_CLOSING_BY_PEER;
    else if (s == ZTSIP_DLG_CLOSING_BY_PANEL)
        d->state = ZTSIP_DLG_CLOSING;
    else
        return drop(m);
    ztapp_media_stop_all(d);
    d->reinvite_state = 1;
    d->oa_state = 0;
    answer(d, m, 200);
    return ZTSIP_OK;
}

// A CANCEL of a ringing call or of a re-INVITE: 200 to the CANCEL, 487 to
// the INVITE.
int receiveCancel(ztsip_dialog* d, ztsip_msg* m)
{
    // The state set here leads both answers through cancelAnswer(). For a ringing call it goes
    // from CANCELLED to CANCEL_ANSWERED with the 200, then to REJECTED_AFTER_CANCEL with the 487,
    // and the ACK ends it. For a re-INVITE the sub-state goes 10, 13, 19 and the call stays
    // confirmed.
    uint32_t s = d->state, u = d->reinvite_state;
    if (s == ZTSIP_DLG_RINGING) {
        d->state = ZTSIP_DLG_CANCELLED;
        ztapp_ringer_stop(d);
    } else if (s == ZTSIP_DLG_CONFIRMED && (u == 19 || u == 2)) {
        d->reinvite_state = 10;
    } else {
        return drop(m);
    }
    send(d, newResponse(m, 200, "Cancelling"));
    ztsip_msg* terminated = newResponse(m, 487);
    // newResponse() has copied the CANCEL's CSeq; without the INVITE's number and method the
    // caller could not match the 487 to its INVITE.
    if (terminated) {
        terminated->cseq = d->invite_cseq;
        terminated->cseq_method = ZTSIP_METHOD_INVITE;
        send(d, terminated);
    }
    if (ztsip_dlg_alive(d->service, d) && d->rel100_in_use)
        ztsip_rel100_end(d);
    return ZTSIP_OK;
}

// OPTIONS is answered with the methods and the service's session
// description.
int receiveOptions(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* service = d->service;
    bool isNew = d->state == ZTSIP_DLG_NEW;
    if (int r = ztsip_ua_check_require(service, d, m); r != ZTSIP_OK)
        return refuseRequire(d, m, isNew, r);
    ztsip_msg* r = newResponse(m, 200);
    if (r) {
        r->allow = 1;
        if (service->sdp) {
            // A temporary message on the stack that borrows the service's description as the
            // source of the copy. It owns nothing and is not deleted.
            ztsip_msg carrier {};
            carrier.sdp = service->sdp;
            carrier.sdp_text = service->sdp_text;
            carrier.sdp_length = service->sdp_length;
            if (ztsip_msg_copy_sdp(&carrier, r) == ZTSIP_OK) {
                r->body_type = ZTSIP_BODY_SDP;
                r->content_length = 1;
            }
        }
        send(d, r);
    }
    closeIfNew(d, isNew);
    return ZTSIP_OK;
}

int receiveInfo(ztsip_dialog* d, ztsip_msg* m)
{
    // While the panel's own BYE is unanswered the peer may still send an INFO, so that state is
    // accepted beside the confirmed one.
    if (d->state != ZTSIP_DLG_CONFIRMED && d->state != ZTSIP_DLG_CLOSING_BY_PANEL)
        return drop(m);
    answer(d, m, 200);
    return ZTSIP_OK;
}

int receiveRefer(ztsip_dialog* d, ztsip_msg* m)
{
    if (field(m, c_fReferToUri).empty()) {
        answer(d, m, 400);
        ZTSIP_MsgDelete(m);
        return 34;
    }
    // The REFER goes up unanswered. Confirming the dialog lets the transfer's NOTIFYs out later,
    // as notifyTransferProgress() requires that state.
    if (d->state == ZTSIP_DLG_NEW)
        d->state = ZTSIP_DLG_CONFIRMED;
    return ZTSIP_OK;
}

int receiveNotify(ztsip_dialog* d, ztsip_msg* m)
{
    // Must be read before the next line overwrites the state, or an unsolicited NOTIFY could no
    // longer be told from one inside a dialog.
    bool isNew = d->state == ZTSIP_DLG_NEW;
    d->state = ZTSIP_DLG_CONFIRMED;
    // The subscription keeps the package it was made for, so that its
    // refresh names a valid Event.
    if (d->subs)
        d->subs->state = m->subscr_state_id;
    d->refer_sub_state = m->subscr_state_id;
    answer(d, m, 200, true);
    if (!ztsip_dlg_alive(d->service, d))
        return ZTSIP_OK;
    if (m->subscr_state_id == 0) {
        // Inside a call only the transfer's subscription ends: the call
        // stays, so that its BYE can still go out. A dialog kept for the
        // subscription alone ends with it.
        if (!d->established || d->kept_for == ZTSIP_METHOD_SUBSCRIBE) {
            d->state = ZTSIP_DLG_ENDED;
            d->reinvite_state = 1;
        }
    } else if (isNew && !d->subs) {
        // Nobody subscribed (an unsolicited message-waiting NOTIFY): the
        // dialog waits out the clean-up time instead of staying for good,
        // so such NOTIFYs cannot use up the service's dialogs.
        ztsip_dlg_start_cleanup(d);
    }
    return ZTSIP_OK;
}

int receiveSubscribe(ztsip_dialog* d, ztsip_msg* m)
{
    bool isNew = d->state == ZTSIP_DLG_NEW;
    if (m->event_package == 1 && (isNew || d->state == ZTSIP_DLG_CONFIRMED))
        return acceptPresence(d, m, isNew);
    // Any other package is refused here: the user agent only serves
    // presence watchers.
    answer(d, m, 405, true);
    closeIfNew(d, isNew);
    ZTSIP_MsgDelete(m);
    return 34;
}

int receivePublish(ztsip_dialog* d, ztsip_msg* m)
{
    bool isNew = d->state == ZTSIP_DLG_NEW;
    // Unlike a refused SUBSCRIBE, the message still goes up to the application after its 405.
    answer(d, m, 405, true);
    closeIfNew(d, isNew);
    return ZTSIP_OK;
}

int receiveMessage(ztsip_dialog* d, ztsip_msg* m)
{
    bool isNew = d->state == ZTSIP_DLG_NEW;
    if (int r = ztsip_ua_check_require(d->service, d, m); r != ZTSIP_OK)
        return refuseRequire(d, m, isNew, r);
    answer(d, m, 200, true);
    closeIfNew(d, isNew);
    return ZTSIP_OK;
}

// An UPDATE inside an early or confirmed dialog: a new target, and the
// stored session description in answer to an offer.
int receiveUpdate(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t s = d->state;
    if (s != 2 && s != 3 && s != 5 && s != 6 && s != 9)
        return drop(m);
    if (ztsip_ua_update_target(m, d) != ZTSIP_OK) {
        m->type = ZTSIP_METHOD_LOCAL_STATUS;
        m->status_code = ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
        return ZTSIP_OK;
    }
    ztsip_msg* r = newResponse(m, 200);
    // The description is added only when the UPDATE carried SDP itself; one without a body, which
    // merely changes the target, gets a plain 200.
    if (r && m->body_type == ZTSIP_BODY_SDP && m->content_length && d->stored && d->stored->sdp) {
        if (ztsip_msg_copy_sdp(d->stored, r) == ZTSIP_OK) {
            r->body_type = ZTSIP_BODY_SDP;
            r->content_length = 1;
        }
    }
    send(d, r);
    return ZTSIP_OK;
}

// Requests by kind; a non-zero result ends the message here.
int receiveRequest(ztsip_dialog* d, ztsip_msg* m)
{
    switch (m->type) {
    case ZTSIP_METHOD_INVITE:
        return receiveInvite(d, m);
    case ZTSIP_METHOD_ACK:
        return receiveAck(d, m);
    case ZTSIP_METHOD_BYE:
        return receiveBye(d, m);
    case ZTSIP_METHOD_CANCEL:
        return receiveCancel(d, m);
    case ZTSIP_METHOD_OPTIONS:
        return receiveOptions(d, m);
    case ZTSIP_METHOD_PRACK:
        ztsip_rel100_receive_prack(d, m);
        return ZTSIP_OK;
    case ZTSIP_METHOD_INFO:
        return receiveInfo(d, m);
    case ZTSIP_METHOD_REFER:
        return receiveRefer(d, m);
    case ZTSIP_METHOD_NOTIFY:
        return receiveNotify(d, m);
    case ZTSIP_METHOD_SUBSCRIBE:
        return receiveSubscribe(d, m);
    case ZTSIP_METHOD_PUBLISH:
        return receivePublish(d, m);
    case ZTSIP_METHOD_MESSAGE:
        return receiveMessage(d, m);
    case ZTSIP_METHOD_UPDATE:
        return receiveUpdate(d, m);
    default:
        ZTSIP_TRACE1(m->type);
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_KIND;
    }
}

// The checks every request passes first: 0, or the status to answer.
uint16_t requestStatus(ztsip_msg* m)
{
    // A later check can replace an earlier result: an overlong request URI gives 414 even after a
    // 400, whereas an unsupported scheme gives 416 only when no other status is set.
    uint16_t status = 0;
    if (field(m, c_fFromUri).empty() || field(m, c_fToUri).empty() || field(m, c_fCallId).empty()) {
        ZTSIP_TRACE();
        status = 400;
    }
    if (m->type != m->cseq_method) {
        ZTSIP_TRACE2(m->type, m->cseq_method);
        // Corrected because newResponse() copies cseq_method into the 400, which then names the
        // method that was received.
        m->cseq_method = m->type;
        status = 400;
    }
    std::string ruri = field(m, c_fRequestUri);
    ztsip_uri uri {};
    uri.text = ruri.c_str();
    uri.text_len = (uint16_t)ruri.size();
    ztsip_field_text whole = ztsip_msg_get(m, c_fRequestUri);
    int r = whole.length >= c_ztsipUriMax ? ZTSIP_ERR_URI_LONG : ztsip_uri_parse(&uri);
    if (r == ZTSIP_ERR_URI_LONG)
        return 414;
    std::string scheme(uri.scheme ? uri.scheme : "", uri.scheme_len);
    if (r != ZTSIP_OK
        || !(strcasecmp(scheme.c_str(), "sip") == 0 || strcasecmp(scheme.c_str(), "sips") == 0
            || strcasecmp(scheme.c_str(), "tel") == 0))
        return status ? status : 416;
    return status;
}

} // namespace

// A result of 22 means the 420 has been sent, so the caller ends the message without answering
// again. The reply is made first to collect the unsupported names and deleted unsent if there are
// none. With rel100 on, "Require: 100rel, timer" yields "Unsupported: timer"; with it off both are
// listed.
int ztsip_ua_check_require(ztsip_serv* service, ztsip_dialog* d, ztsip_msg* m)
{
    const ztsip_serv_config* cfg = service->config;
    bool rel100 = cfg && cfg->rel100_flag;
    ztsip_msg* r = newResponse(m, 420);
    if (!r) {
        return ZTSIP_ERR_TOO_LONG;
    }
    uint32_t listed = 0;
    // Blank entries are passed over and surrounding blanks removed. The exception for 100rel is
    // used for Require alone, so in Proxy-Require it counts as unsupported even with the flag on.
    auto list = [&](uint32_t f, ztsip_count n, bool skip100rel) {
        for (uint32_t i = 1; i <= m->counts[n]; ++i)
            for (uint32_t p = 1; p <= ztsip_msg_param_count(m, f, i); ++p) {
                std::string v = field(m, f, i, p);
                size_t a = v.find_first_not_of(" \t"), b = v.find_last_not_of(" \t");
                if (a == std::string::npos)
                    continue;
                v = v.substr(a, b - a + 1);
                if (skip100rel && strcasecmp(v.c_str(), "100rel") == 0)
                    continue;
                if (appendParam(r, c_fUnsupported, 1, v) == ZTSIP_OK)
                    ++listed;
            }
    };
    list(c_fRequire, ZN_REQUIRE, rel100);
    list(c_fProxyRequire, ZN_PROXY_REQUIRE, false);
    if (!listed) {
        ZTSIP_MsgDelete(r);
        return ZTSIP_OK;
    }
    ZTSIP_TRACE1(listed);
    send(d, r);
    return 22;
}

int ztsip_ua_receive_response(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t c = m->status_code, mth = m->cseq_method, s = d->state, u = d->reinvite_state;
    // Runs ahead of the state checks, so the referring party hears of a status even if this dialog
    // then drops the response.
    if (mth == ZTSIP_METHOD_INVITE)
        notifyTransferProgress(d, m);
    if (mth == ZTSIP_METHOD_INFO || mth == ZTSIP_METHOD_UPDATE) {
        // Answers to INFO and UPDATE do not move the dialog here; apart from challenges they are
        // just passed up, unless the dialog has already ended.
        if (s == ZTSIP_DLG_ENDED)
            return drop(m);
        if (challengeCode(c))
            answerChallenge(d, m);
        else if (c >= 200 && c < 300)
            d->challenge_answered = 0;
        else if (c >= 300)
            ZTSIP_TRACE1(c);
        return ZTSIP_OK;
    }
    bool inDialogMethod = mth == ZTSIP_METHOD_OPTIONS || mth == ZTSIP_METHOD_MESSAGE || mth == ZTSIP_METHOD_PUBLISH
        || mth == ZTSIP_METHOD_SUBSCRIBE || mth == ZTSIP_METHOD_REFER;
    switch (s) {
    case ZTSIP_DLG_CALLING:
    case ZTSIP_DLG_DONE:
        return generalResponse(d, m);
    case ZTSIP_DLG_CONFIRMED:
        if (inDialogMethod || u == 3 || u == 11 || u == 12)
            return generalResponse(d, m);
        // The answer to a CANCEL can arrive after the re-INVITE it was meant for has finished,
        // when the sub-state is idle again.
        if ((u == 1 || u == 19) && mth == ZTSIP_METHOD_CANCEL && c >= 200)
            return generalResponse(d, m);
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_STATE;
    case ZTSIP_DLG_CLOSING:
    case ZTSIP_DLG_CLOSING_BY_PANEL:
        // The answer to the BYE decides how closing ends. Other responses still go up, but leave
        // the state alone.
        if (mth != ZTSIP_METHOD_BYE)
            return ZTSIP_OK;
        if (challengeCode(c)) {
            answerChallenge(d, m);
            return ZTSIP_OK;
        }
        if (c < 200)
            return ZTSIP_OK;
        d->oa_state = 0;
        // An open transfer subscription keeps the dialog confirmed after the call is over.
        // kept_for lets receiveNotify() end it with the closing NOTIFY.
        if (d->refer_sub_state != 0 && d->subs) {
            d->state = ZTSIP_DLG_CONFIRMED;
            d->kept_for = ZTSIP_METHOD_SUBSCRIBE;
        } else {
            d->state = ZTSIP_DLG_ENDED;
        }
        return ZTSIP_OK;
    case ZTSIP_DLG_CANCELLING:
        if (c == 487) {
            d->state = ZTSIP_DLG_ENDED;
            d->oa_state = 0;
            ztapp_ringer_stop(d);
            ztapp_media_stop_all(d);
        } else if (c >= 200 && c < 300 && mth == ZTSIP_METHOD_INVITE) {
            // Answered before the CANCEL arrived: acknowledged, then ended.
            sendAck(d, m->cseq);
            if (ztsip_dlg_alive(d->service, d))
                sendBye(d);
            // The application gets a local status in place of the 2xx, so a call that was being
            // cancelled is not reported to it as connected.
            m->type = ZTSIP_METHOD_LOCAL_STATUS;
            m->status_code = ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG;
        }
        return ZTSIP_OK;
    case ZTSIP_DLG_REGISTERING:
    case ZTSIP_DLG_REGISTERING_AUTH:
        return ztsip_ua_register_response(d, m);
    default:
        if (mth != ZTSIP_METHOD_CANCEL)
            ZTSIP_TRACE2(s, c);
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_STATE;
    }
}

int ztsip_ua_receive(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* service = d->service;
    if (!service) {
        ZTSIP_TRACE();
        ZTSIP_MsgDelete(m);
        return 19;
    }
    // Taken before the handlers run, so that the common end can tell whether the state changed and
    // whether an offer was completed.
    uint32_t s0 = d->state, oaBefore = d->oa_state;
    bool ack2xx = false;
    if (m->type == ZTSIP_METHOD_RESPONSE) {
        bool ok = m->status_code >= 200 && m->status_code < 300;
        // The peer repeats its 2xx until an ACK reaches it. In sub-state 3 a 2xx is the first
        // answer to the panel's re-INVITE and must take the normal path.
        if (d->state == ZTSIP_DLG_CONFIRMED && d->reinvite_state != 3 && ok && m->cseq_method == ZTSIP_METHOD_INVITE) {
            // A repeated answer: acknowledged again, nothing new for the
            // application.
            sendAck(d, m->cseq);
            ZTSIP_MsgDelete(m);
            return ZTSIP_OK;
        }
        ack2xx = ok;
        if (int r = ztsdp_on_receive(d, m); r != ZTSIP_OK)
            return r;
        if (int r = ztsip_ua_receive_response(d, m); r != ZTSIP_OK)
            return r;
    } else if (m->type >= ZTSIP_METHOD_INVITE && m->type <= ZTSIP_METHOD_UPDATE) {
        uint16_t status = m->parse_status ? m->parse_status : requestStatus(m);
        // A call without usable media is refused with 488 before the dialog or the ringer is
        // touched. The test needs media in the offer and a description in the service, so an
        // INVITE without SDP passes.
        if (!status && m->type == ZTSIP_METHOD_INVITE && m->sdp && m->sdp->media_count && service->sdp
            && !ztsdp_offer_usable(service->sdp, service->sdp_text, m->sdp, m->sdp_text)) {
            ZTSIP_TRACE1(m->sdp->media_count);
            status = 488;
        }
        if (status && m->type == ZTSIP_METHOD_ACK)
            return drop(m); // an ACK is never answered
        if (status) {
            // The answer goes out before the state is set, while prepareResponse() still accepts
            // it. A confirmed call outlives the refusal of its re-INVITE.
            answer(d, m, status);
            if (m->type == ZTSIP_METHOD_INVITE && ztsip_dlg_alive(service, d) && d->state != ZTSIP_DLG_CONFIRMED)
                d->state = ZTSIP_DLG_ENDED;
            ZTSIP_MsgDelete(m);
            return 34;
        }
        if (int r = ztsdp_on_receive(d, m); r != ZTSIP_OK)
            return r;
        if (int r = receiveRequest(d, m); r != ZTSIP_OK)
            return r;
    } else if (m->type != ZTSIP_METHOD_LOCAL_STATUS && m->type != ZTSIP_METHOD_SERVICE_FAILURE) {
        ZTSIP_TRACE1(m->type);
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_KIND;
    }

    // The common end.
    void* context = d->app_context;
    // With the dialog gone, the application gets a null dialog and finds its context in the
    // message.
    if (!ztsip_dlg_alive(service, d)) {
        m->app_context = context;
        ztsip_serv_notify(service, m, nullptr);
        return ZTSIP_OK;
    }
    // The ACK waits until the handler has moved the state, since the sending path refuses it
    // otherwise. For a new call the 200 sets ANSWERED, this ACK sets CONFIRMED, and the
    // application is notified afterwards.
    if (ack2xx && m->cseq_method == ZTSIP_METHOD_INVITE
        && (d->state == ZTSIP_DLG_ANSWERED || d->state == ZTSIP_DLG_CANCELLING
            || (d->state == ZTSIP_DLG_CONFIRMED && d->reinvite_state == 4))) {
        // Read before the ACK goes out, because the send may delete the dialog and its context
        // would be out of reach.
        context = d->app_context;
        sendAck(d, m->cseq);
        if (!ztsip_dlg_alive(service, d)) {
            m->app_context = context;
            ztsip_serv_notify(service, m, nullptr);
            return ZTSIP_OK;
        }
    }
    // Leaving 1 or 2 for 0 or 3 during this message allows UPDATE from now on; until then
    // ztsip_ua_send() refuses it with 26.
    if ((oaBefore == 1 || oaBefore == 2) && (d->oa_state == 0 || d->oa_state == 3))
        d->update_allowed = 1;
    if (d->state != s0 && (d->state == ZTSIP_DLG_CONFIRMED || d->state == ZTSIP_DLG_ENDED) && d->ring_timer)
        ztapp_ringer_stop(d);
    ztsip_serv_notify(service, m, d);
    return ZTSIP_OK;
}
