/*
 * Runs the SIP transactions of each dialog: it matches messages to them, repeats what UDP may lose
 * and ends them by timers. A received message enters at ztsip_tact_receive, which finds or opens
 * its dialog, then goes through matchResponse or matchRequest and mostly on to ztsip_ua_receive.
 * The core's own messages leave through ztsip_tact_send, and due timers come back through
 * ztsip_tact_timeout. Messages may be shared between a transaction and its dialog's stored
 * request, so each deletion first checks the other holders. A call up to the core may delete the
 * dialog, so state is set before it and little is touched after.
 */
#include "sip/ztsip_transaction.h"
#include "sip/ztsip_stats.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_register.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transport.h"
#include "sip/ztsip_ua.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_TRANSACTION

// Counts the live transactions of all dialogs: ztsip_tact_create adds one and ztsip_tact_destroy
// takes one off.
int tact_debug = 0;

namespace {

// Field numbers of parameter lists in the message calls: "tag=" is looked up in the first two,
// "branch=" and the other Via parameters in the third.
constexpr uint32_t c_fromParams = 8;
constexpr uint32_t c_toParams = 15;
constexpr uint32_t c_viaParams = 19;

// Gives the tag's value without "tag=", or an empty string when there is none; callers treat a
// missing tag and an empty one alike.
std::string tagOf(ztsip_msg* m, uint32_t paramsField)
{
    char value[301];
    uint32_t len = 0, index = 0;
    if (ztsip_msg_find_param(m, paramsField, 1, "tag=", &index, value, &len) != ZTSIP_OK || !index)
        return {};
    return std::string(value, len);
}

// Gives the position of the tag among the header's parameters, which ztsip_msg_set needs to
// replace or clear it. 0 means there is no tag, so dropResponse can use the result as its test.
uint32_t tagIndex(ztsip_msg* m, uint32_t paramsField)
{
    char value[301];
    uint32_t len = 0, index = 0;
    ztsip_msg_find_param(m, paramsField, 1, "tag=", &index, value, &len);
    return len ? index : 0;
}

std::string branchOf(ztsip_msg* m)
{
    if (m->counts[ZN_VIA] == 0)
        return {};
    char value[301];
    uint32_t len = 0, index = 0;
    if (ztsip_msg_find_param(m, c_viaParams, 1, "branch=", &index, value, &len) != ZTSIP_OK || !index)
        return {};
    return std::string(value, len);
}

std::string field(ztsip_msg* m, uint32_t f, uint32_t instance = 1)
{
    ztsip_field_text t = ztsip_msg_get(m, f, instance);
    return std::string(t.text, t.length);
}

// Parameters count from 1, so the index after the last one appends: a Via with two parameters gets
// its new one at index 3.
int appendViaParam(ztsip_msg* m, const char* text)
{
    return ztsip_msg_set(m, c_viaParams, 1, ztsip_msg_param_count(m, c_viaParams, 1) + 1, text);
}

void removeViaParam(ztsip_msg* m, const char* name)
{
    char value[301];
    uint32_t len = 0, index = 0;
    if (m->counts[ZN_VIA] && ztsip_msg_find_param(m, c_viaParams, 1, name, &index, value, &len) == ZTSIP_OK && len)
        ztsip_msg_set(m, c_viaParams, 1, index, "");
}

// The copy comes from the counted heap and is given back with ztsip_free when the transaction is
// destroyed. On failure the caller stores null; a client transaction without a branch is then
// matched by CSeq in clientOf.
char* dupText(const std::string& s)
{
    auto* p = static_cast<char*>(ztsip_malloc(s.size() + 1));
    if (!p) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return nullptr;
    }
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

bool udp(const ztsip_dialog* d)
{
    return d->block.kind == ZTSIP_KIND_UDP;
}

// Gives the address of the head pointer, not the head itself, so that create and destroy can
// change the list through it.
ztsip_tact** listOf(ztsip_dialog* d, int list)
{
    return list == ZTSIP_LIST_CLIENT ? &d->clients : &d->servers;
}

// Only the client list is searched; whatever is not in it is taken for a server transaction. The
// transaction must therefore still be in one of its dialog's two lists.
int listHolding(ztsip_dialog* d, ztsip_tact* t)
{
    for (ztsip_tact* c = d->clients; c; c = c->next)
        if (c == t)
            return ZTSIP_LIST_CLIENT;
    return ZTSIP_LIST_SERVER;
}

void destroyTact(ztsip_tact* t)
{
    ztsip_dialog* d = t->dialog;
    ztsip_tact* p = t;
    ztsip_tact_destroy(&p, listHolding(d, t));
}

void startTimerWith(ztsip_tact* t, uint32_t tag, uint32_t duration)
{
    // The tag also picks the slot (tag - 1), so a tag out of range would write outside the array.
    // Timer C is refused as well and so never runs.
    if (tag == ZTSIP_TMR_C || tag < ZTSIP_TMR_A || tag > ZTSIP_TMR_K) {
        ZTSIP_TRACE1(tag);
        return;
    }
    // Each tag has one slot. Without this cancel, the earlier timer would stay in the list with no
    // handle left to stop it, and could fire on a transaction that has since been freed.
    ztsip_tmr_cancel(t->timers[tag - 1]);
    t->timers[tag - 1] = ztsip_tmr_start(t, tag, duration, ztsip_tact_timeout);
}

void stopTimer(ztsip_tact* t, uint32_t tag)
{
    ztsip_tmr_cancel(t->timers[tag - 1]);
    // The cancel has freed the timer, so the handle must go too, or a later cancel would unlink
    // freed memory. Stopping a timer that is not running does nothing.
    t->timers[tag - 1] = nullptr;
}

// The previous sent message goes unless something else still holds it.
void setSent(ztsip_tact* t, ztsip_msg* m)
{
    ztsip_msg* old = t->sent;
    // The same message may also be the ACK or one of the dialog's stored requests, which outlive
    // this transaction's use of it. Setting the message that is already held keeps it, too.
    if (old && old != m && old != t->ack && old != t->dialog->stored && old != t->dialog->stored_refer)
        ZTSIP_MsgDelete(old);
    t->sent = m;
}

void resend(ztsip_tact* t)
{
    // Nothing is held once a provisional answer to an INVITE or a late timer E has let the message
    // go, so there is nothing to repeat.
    if (!t->sent)
        return;
    int r = ztsip_net_send(t->dialog, t->sent);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
}

// The status travels up as if it were a received message, and ztsip_ua_receive takes the message
// over. The core may delete the dialog during this call, which is why the timer handlers ask
// ztsip_dlg_alive before they end anything.
void passLocalStatus(ztsip_dialog* d, uint16_t status, uint32_t method)
{
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    m->type = ZTSIP_METHOD_LOCAL_STATUS;
    m->status_code = status;
    m->cseq_method = method;
    ztsip_ua_receive(d, m);
}

// A response the layer gives by itself, built from the request.
ztsip_msg* autoResponse(ztsip_dialog* d, ztsip_msg* request, uint16_t status, const char* reason)
{
    ztsip_msg* r = ZTSIP_MsgCreate(1);
    if (!r)
        return nullptr;
    r->type = ZTSIP_METHOD_RESPONSE;
    if (ztsip_ua_fill_from_dialog(0, 0, d, d->role == 1 ? 0 : 1, request, r) != ZTSIP_OK) {
        ZTSIP_TRACE();
        ZTSIP_MsgDelete(r);
        return nullptr;
    }
    r->status_code = status;
    ztsip_msg_set(r, 12, 1, 0, reason);
    r->cseq = request->cseq;
    r->cseq_method = request->cseq_method;
    std::memcpy(r->method_name, request->method_name, sizeof r->method_name);
    // No transaction holds this answer, so no timer repeats it, and the mark leaves its release to
    // the send path.
    r->free_after_send = 1;
    return r;
}

// A dialog that only the refusal made waits out the clean-up time; a call's
// own dialog stays as it is.
void answerUnknown(ztsip_dialog* d, ztsip_msg* request, bool exists481, bool cleanUp = true)
{
    ztsip_msg* r = exists481 ? autoResponse(d, request, 481, "Call does not exist")
                             : autoResponse(d, request, 501, "Not Implemented");
    if (!r)
        return;
    if (!exists481)
        r->allow = 1;
    // The clean-up timer starts before the send, so a dialog made only for this refusal still ends
    // when the send fails.
    if (cleanUp)
        ztsip_dlg_start_cleanup(d);
    int rc = ztsip_net_send(d, r);
    if (rc != ZTSIP_OK)
        ZTSIP_TRACE1(rc);
}

// RFC 3261 17.1.1.3: the layer acknowledges a failed INVITE itself.
bool sendFailureAck(ztsip_tact* t, ztsip_msg* response)
{
    ztsip_dialog* d = t->dialog;
    if (t->ack && t->ack != d->stored && t->ack != t->sent)
        ZTSIP_MsgDelete(t->ack);
    t->ack = nullptr;
    ztsip_msg* ack = ZTSIP_MsgCreate(1);
    if (!ack)
        return false;
    ack->type = ZTSIP_METHOD_ACK;
    int r = ztsip_ua_fill_from_dialog(1, 1, d, d->role, d->stored, ack);
    // This ACK belongs to the INVITE's own transaction and carries the same branch, by which the
    // next hop matches it.
    if (r == ZTSIP_OK && t->branch) {
        std::string b = std::string("branch=") + t->branch;
        r = appendViaParam(ack, b.c_str());
    }
    if (r == ZTSIP_OK) {
        removeViaParam(ack, "received=");
        removeViaParam(ack, "maddr=");
        removeViaParam(ack, "rport");
        r = appendViaParam(ack, "rport");
    }
    // The ACK goes to the To of the failed INVITE, with the response's tag.
    if (r == ZTSIP_OK) {
        std::string tag = tagOf(response, c_toParams);
        // A tag that is already there stays: in a re-INVITE the To header names the dialog
        // already, and a second tag would spoil it.
        if (!tag.empty() && tagOf(ack, c_toParams).empty())
            r = ztsip_msg_set(
                ack, c_toParams, 1, ztsip_msg_param_count(ack, c_toParams, 1) + 1, ("tag=" + tag).c_str());
    }
    if (r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        ZTSIP_MsgDelete(ack);
        return false;
    }
    ack->cseq = response->cseq;
    ack->cseq_method = ZTSIP_METHOD_ACK;
    if (ztsip_ua_route_request(d, ack) != ZTSIP_OK)
        ZTSIP_TRACE();
    if (d->remote_target_len)
        ztsip_msg_set(ack, 10, 1, 0, d->remote_target);
    if (!ack->max_forwards && d->service->config)
        ack->max_forwards = d->service->config->max_forwards;
    t->ack = ack;
    r = ztsip_net_send(d, ack);
    if (r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        ZTSIP_MsgDelete(ack);
        t->ack = nullptr;
    }
    return true;
}

void dropResponse(ztsip_dialog* d, ztsip_msg* m)
{
    // followPeerTag may have put this answer's tag into the stored request. A challenge makes no
    // dialog, so the INVITE that is sent again with credentials must go out without that tag, or
    // the peer would look for a call it does not have.
    if ((m->status_code == 401 || m->status_code == 407) && m->cseq_method == ZTSIP_METHOD_INVITE && d->stored) {
        if (uint32_t i = tagIndex(d->stored, c_toParams))
            ztsip_msg_set(d->stored, c_toParams, 1, i, "");
    }
    if (m != d->stored)
        ZTSIP_MsgDelete(m);
}

// Moves a client transaction on by one response and passes the response up, or drops it when it is
// a repeat or does not fit the state. For an INVITE, a 180 stops the repeats, a 200 ends the
// transaction at once, and a 486 is acknowledged here and then waits out timer D. The state is set
// before ztsip_ua_receive, because the core may send again or delete the dialog from inside that
// call; the transaction is not touched after it.
void clientResponse(ztsip_tact* t, ztsip_msg* m)
{
    ztsip_dialog* d = t->dialog;
    uint32_t s = m->status_code;
    bool invite = t->method == ZTSIP_METHOD_INVITE;
    if (s >= 700) {
        ZTSIP_TRACE1(s);
        dropResponse(d, m);
        return;
    }
    switch (t->state) {
    case ZTSIP_TACT_CALLING:
    case ZTSIP_TACT_PROCEEDING:
        if (invite) {
            if (s < 200) {
                stopTimer(t, ZTSIP_TMR_A);
                stopTimer(t, ZTSIP_TMR_B);
                // A provisional answer proves that the INVITE arrived, so it need not be kept for
                // repeats. It is deleted only if neither the ACK slot nor the dialog still holds
                // it.
                if (t->sent && t->sent != t->ack && t->sent != d->stored)
                    ZTSIP_MsgDelete(t->sent);
                t->sent = nullptr;
                t->state = ZTSIP_TACT_PROCEEDING;
            } else if (s < 300) {
                // The transaction is gone from here on; only the dialog and the message may still
                // be used. The core acknowledges a 2xx itself, and a repeated 2xx reaches it
                // through matchResponse.
                destroyTact(t);
            } else {
                stopTimer(t, ZTSIP_TMR_A);
                stopTimer(t, ZTSIP_TMR_B);
                ztsip_tact_start_timer(t, ZTSIP_TMR_D);
                if (!sendFailureAck(t, m)) {
                    dropResponse(d, m);
                    return;
                }
                t->state = ZTSIP_TACT_COMPLETED;
            }
            ztsip_ua_receive(d, m);
            return;
        }
        [[fallthrough]];
    case ZTSIP_TACT_TRYING:
        if (invite) {
            ZTSIP_TRACE1(t->state);
            dropResponse(d, m);
            return;
        }
        if (s < 200) {
            // Timers E and F go on running after a provisional answer; the new state only makes
            // timer E repeat at T2 from its next firing.
            t->state = ZTSIP_TACT_PROCEEDING;
        } else {
            stopTimer(t, ZTSIP_TMR_E);
            stopTimer(t, ZTSIP_TMR_F);
            // A REFER accepted with no provisional answer before it gets no timer K and keeps its
            // state, so the rules of onTimerK, which can delete the whole dialog, do not run for
            // it.
            if (!(t->state == ZTSIP_TACT_TRYING && s < 300 && t->method == ZTSIP_METHOD_REFER)) {
                ztsip_tact_start_timer(t, ZTSIP_TMR_K);
                t->state = ZTSIP_TACT_COMPLETED;
            }
        }
        ztsip_ua_receive(d, m);
        return;
    case ZTSIP_TACT_COMPLETED:
        // A repeated failure answer means that the ACK was lost, so the kept ACK goes out again.
        // The core has had this answer already and does not see the repeat.
        if (invite && s >= 300 && t->ack) {
            int r = ztsip_net_send(d, t->ack);
            if (r != ZTSIP_OK) {
                ZTSIP_TRACE1(r);
                ZTSIP_MsgDelete(t->ack);
                t->ack = nullptr;
            }
        }
        dropResponse(d, m);
        return;
    default:
        ZTSIP_TRACE1(t->state);
        dropResponse(d, m);
        return;
    }
}

// Pass up a request that made a new server transaction; the core's refusal
// (26) ends that transaction.
void passUpNew(ztsip_dialog* d, ztsip_tact* t, ztsip_msg* m)
{
    // Read before the call, as the dialog may no longer exist after it.
    ztsip_serv* service = d->service;
    int r = ztsip_ua_receive(d, m);
    // The core may have deleted the dialog or, by answering from inside the call, ended this
    // transaction. So the dialog is checked first, and then the pointer is only compared with the
    // list's members, without being read, before it is destroyed.
    if (r == 26 && ztsip_dlg_alive(service, d)) {
        for (ztsip_tact* s = d->servers; s; s = s->next)
            if (s == t) {
                ztsip_tact_destroy(&t, ZTSIP_LIST_SERVER);
                break;
            }
    }
}

bool knownMethod(uint32_t kind)
{
    // A range test that relies on the order of the method values: INVITE must stay the first and
    // UPDATE the last of the known ones.
    return kind >= ZTSIP_METHOD_INVITE && kind <= ZTSIP_METHOD_UPDATE;
}

// Handles a request whose transaction is known. With matched set it is a repeat or an ACK, which
// is answered from the held message or absorbed here; otherwise the transaction is fresh and the
// request goes up to the core. isNew says that the dialog was made for this very request, so the
// stored request is filled from it; in an older dialog only the Via headers are taken over.
void serverRequest(ztsip_dialog* d, ztsip_tact* t, bool matched, bool isNew, ztsip_msg* m)
{
    switch (m->type) {
    case ZTSIP_METHOD_INVITE:
        if (matched) {
            // The last answer, a 100, a 180 or a 486 say, goes out again, and the core does not
            // learn of the repeat.
            if (t->state == ZTSIP_TACT_PROCEEDING || t->state == ZTSIP_TACT_COMPLETED)
                resend(t);
            else
                ZTSIP_TRACE1(t->state);
            ZTSIP_MsgDelete(m);
            return;
        }
        if (isNew) {
            d->role = 0;
            if (ztsip_ua_fill_from_dialog(1, 0, d, 1, m, d->stored) != ZTSIP_OK)
                ZTSIP_TRACE();
        } else if (ztsip_msg_copy_via(m, d->stored) != ZTSIP_OK) {
            ZTSIP_TRACE();
        }
        d->stored->type = ZTSIP_METHOD_INVITE;
        d->stored->cseq = m->cseq;
        d->stored->cseq_method = m->cseq_method;
        if (ztsip_ua_update_target(m, d) != ZTSIP_OK) {
            // The received request itself is turned into the local status and handed up, so it
            // must not be deleted here as well.
            m->type = ZTSIP_METHOD_LOCAL_STATUS;
            m->status_code = ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR;
            ztsip_ua_receive(d, m);
            return;
        }
        // The 100 keeps the caller from repeating its INVITE while the core and the user take
        // their time. An INVITE inside a confirmed call gets none from here.
        if (d->state != ZTSIP_DLG_CONFIRMED) {
            ztsip_msg* trying = ZTSIP_MsgCreate(1);
            if (trying) {
                trying->type = ZTSIP_METHOD_RESPONSE;
                if (ztsip_ua_fill_from_dialog(0, 0, d, d->role == 0 ? 1 : 0, d->stored, trying) != ZTSIP_OK)
                    ZTSIP_TRACE();
                trying->status_code = 100;
                ztsip_msg_set(trying, 12, 1, 0, "Trying - ZTSIP");
                trying->cseq = m->cseq;
                trying->cseq_method = ZTSIP_METHOD_INVITE;
                // Held as the last message sent, so that a repeat of the INVITE is answered with
                // this 100 until the core sends something else.
                setSent(t, trying);
                int r = ztsip_net_send(d, trying);
                if (r != ZTSIP_OK)
                    ZTSIP_TRACE1(r);
            }
        }
        // Must come before the core sees the request: it may answer from inside the call, and
        // ztsip_tact_send refuses a response while the transaction is still in its first state.
        t->state = ZTSIP_TACT_PROCEEDING;
        passUpNew(d, t, m);
        return;
    case ZTSIP_METHOD_ACK:
        if (matched && t->method == ZTSIP_METHOD_INVITE && t->state == ZTSIP_TACT_COMPLETED) {
            ztsip_tact_start_timer(t, ZTSIP_TMR_I);
            stopTimer(t, ZTSIP_TMR_G);
            stopTimer(t, ZTSIP_TMR_H);
            t->state = ZTSIP_TACT_CONFIRMED;
        } else {
            ZTSIP_TRACE1(t->state);
        }
        ZTSIP_MsgDelete(m);
        return;
    default:
        break;
    }
    if (knownMethod(m->type)) {
        // PRACK and CANCEL arrive while an INVITE is pending. The stored request must keep the
        // INVITE's kind and CSeq, because matchesServer compares a repeated INVITE with that kind.
        if (m->type != ZTSIP_METHOD_PRACK && m->type != ZTSIP_METHOD_CANCEL) {
            if (isNew) {
                if (ztsip_ua_fill_from_dialog(1, 0, d, 1, m, d->stored) != ZTSIP_OK)
                    ZTSIP_TRACE();
            } else {
                if (ztsip_msg_copy_via(m, d->stored) != ZTSIP_OK)
                    ZTSIP_TRACE();
                ztsip_dialog_renew_request(d);
            }
            d->stored->type = m->type;
            d->stored->cseq = m->cseq;
            d->stored->cseq_method = m->cseq_method;
        }
        switch (t->state) {
        case ZTSIP_TACT_NEW:
            // As for an INVITE, the state moves on before the core is called, so that an answer
            // given at once is accepted.
            t->state = ZTSIP_TACT_TRYING;
            passUpNew(d, t, m);
            return;
        case ZTSIP_TACT_TRYING:
            ZTSIP_MsgDelete(m); // repeated before the answer
            return;
        case ZTSIP_TACT_PROCEEDING:
        case ZTSIP_TACT_COMPLETED:
            resend(t);
            ZTSIP_MsgDelete(m);
            return;
        default:
            ZTSIP_TRACE1(t->state);
            ZTSIP_MsgDelete(m);
            return;
        }
    }
    // A method outside the table.
    if (isNew && ztsip_ua_fill_from_dialog(1, 0, d, 1, m, d->stored) != ZTSIP_OK)
        ZTSIP_TRACE();
    d->stored->cseq = m->cseq;
    answerUnknown(d, m, false, isNew);
    ZTSIP_MsgDelete(m);
}

bool matchesServer(ztsip_dialog* d, ztsip_tact* t, ztsip_msg* m, const std::string& branch, const std::string& ruri,
    const std::string& viaHost)
{
    // An ACK has its own CSeq method, so an INVITE transaction is let through whatever method the
    // message carries; the kind is tested next.
    if (!(t->method == m->cseq_method || t->method == ZTSIP_METHOD_INVITE))
        return false;
    if (!(m->type == ZTSIP_METHOD_ACK || (d->stored && m->type == d->stored->type)))
        return false;
    // A usable branch decides alone: it has to equal the transaction's. When the request has no
    // branch, or "0" meets a transaction without one, the request URI, without regard to case, and
    // the CSeq decide instead.
    if (!branch.empty() && branch != "0") {
        if (!t->branch || branch != t->branch)
            return false;
    } else if (branch.empty() || !t->branch) {
        if (!t->request_uri || strcasecmp(ruri.c_str(), t->request_uri) != 0 || !d->stored
            || d->stored->cseq != m->cseq)
            return false;
    } else {
        return false;
    }
    // The request copy holds the received Via headers from the start, so a
    // repeat that arrives before the answer is found too.
    if (!t->request_copy)
        return false;
    // Two clients could pick the same branch, so the host of the top Via has to agree as well.
    return field(t->request_copy, 18) == viaHost;
}

} // namespace

int ztsip_tact_create(ztsip_dialog* dialog, ztsip_tact** tact, int list)
{
    auto* t = static_cast<ztsip_tact*>(ztsip_calloc(1, sizeof(ztsip_tact)));
    if (!t) {
        *tact = nullptr;
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return ZTSIP_ERR_NO_TACT;
    }
    const ztsip_serv_config* cfg = dialog->service ? dialog->service->config : nullptr;
    t->dialog = dialog;
    t->state = ZTSIP_TACT_NEW;
    // The config's times are used where they are not zero, else the usual SIP values: 500 ms, 4 s
    // and 5 s. The values are copied, so a later change of the config does not touch a running
    // transaction.
    t->interval = cfg && cfg->t1_ms ? cfg->t1_ms : 500;
    t->t2 = cfg && cfg->t2_ms ? cfg->t2_ms : 4000;
    t->t4 = cfg && cfg->t4_ms ? cfg->t4_ms : 5000;
    ztsip_tact** head = listOf(dialog, list);
    // New transactions go in at the head, so a search from the head, such as firstInvite in
    // ztsip_tact_send, finds the newest one first.
    t->next = *head;
    if (*head)
        (*head)->prev = t;
    *head = t;
    ++tact_debug;
    *tact = t;
    return ZTSIP_OK;
}

// Frees the transaction with its timers, texts and the messages that nobody else holds, and sets
// the caller's pointer to null. The list argument has to name the list that holds it, since the
// head is corrected there. Null is ignored.
void ztsip_tact_destroy(ztsip_tact** tact, int list)
{
    ztsip_tact* t = *tact;
    if (!t)
        return;
    ztsip_dialog* d = t->dialog;
    // Timers go first: each carries this transaction as its context and would otherwise fire on
    // freed memory.
    ztsip_tact_stop_timers(t);
    ztsip_free(t->branch);
    ztsip_free(t->request_uri);
    if (t->request_copy)
        ZTSIP_MsgDelete(t->request_copy);
    // When the ACK and the sent message are the same, it is skipped here and freed once, by the
    // next check.
    if (t->ack && t->ack != t->sent && t->ack != d->stored)
        ZTSIP_MsgDelete(t->ack);
    if (t->sent && t->sent != d->stored && t->sent != d->stored_refer)
        ZTSIP_MsgDelete(t->sent);
    ztsip_tact** head = listOf(d, list);
    if (t->prev)
        t->prev->next = t->next;
    else if (*head == t)
        *head = t->next;
    if (t->next)
        t->next->prev = t->prev;
    // The caller's pointer may be the list head, which now names the next.
    if (*tact == t)
        *tact = nullptr;
    ztsip_free(t);
    --tact_debug;
}

// With T1 at 500 ms, A, E and G start at 500 ms, while B, F and H come to 64 * 500 = 32,000 ms.
// The waits for repeats (D, I, J, K) are 0 on transports other than UDP, which do not lose
// messages; such a timer is still started, so the transaction ends in a timer pass and not inside
// the caller. As the clock moves in whole seconds, a 500 ms timer started at 10,000 fires at
// 11,000.
uint32_t ztsip_tact_timer_duration(const ztsip_tact* t, uint32_t tag)
{
    bool u = udp(t->dialog);
    switch (tag) {
    case ZTSIP_TMR_A:
    case ZTSIP_TMR_E:
    case ZTSIP_TMR_G:
        return t->interval;
    case ZTSIP_TMR_B:
    case ZTSIP_TMR_F:
    case ZTSIP_TMR_H:
        return 64 * t->interval;
    case ZTSIP_TMR_D:
        return u ? 33000 : 0;
    case ZTSIP_TMR_I:
    case ZTSIP_TMR_K:
        return u ? t->t4 : 0;
    case ZTSIP_TMR_J:
        return u ? 64 * t->interval : 0;
    default:
        return 0;
    }
}

void ztsip_tact_start_timer(ztsip_tact* tact, uint32_t tag)
{
    startTimerWith(tact, tag, ztsip_tact_timer_duration(tact, tag));
}

void ztsip_tact_stop_timers(ztsip_tact* tact)
{
    for (ztsip_tmr*& h : tact->timers) {
        ztsip_tmr_cancel(h);
        h = nullptr;
    }
}

// Sends a request or a response of the core. It takes the message over: a transaction holds it, it
// is marked free_after_send, or it is deleted on refusal, so the caller must not use it afterwards
// unless it is the dialog's own stored request. A request other than ACK opens a client
// transaction; a response goes out through the server transaction of the request it answers.
int ztsip_tact_send(ztsip_dialog* dialog, ztsip_msg* m)
{
    ztsip_dialog* d = dialog;
    if (m->type != ZTSIP_METHOD_RESPONSE) {
        if (m->type > ZTSIP_METHOD_UPDATE) {
            ZTSIP_TRACE1(m->type);
            ZTSIP_MsgDelete(m);
            return ZTSIP_ERR_KIND;
        }
        uint32_t n = ztsip_msg_param_count(m, c_viaParams, 1);
        ztsip_tact* t = nullptr;
        ztsip_tact* invite = nullptr;
        bool newBranch = false;
        int r = ZTSIP_OK;
        auto firstInvite = [&] {
            for (ztsip_tact* c = d->clients; c; c = c->next)
                if (c->method == ZTSIP_METHOD_INVITE)
                    return c;
            return static_cast<ztsip_tact*>(nullptr);
        };
        if (m->type == ZTSIP_METHOD_CANCEL) {
            invite = firstInvite();
            // A CANCEL must carry the branch of the INVITE it stops, as the next hop finds that
            // INVITE by it. It still gets a transaction of its own, because it is answered on its
            // own.
            std::string branch = invite && invite->branch ? invite->branch : "";
            ztsip_tact_create(d, &t, ZTSIP_LIST_CLIENT);
            if (!t) {
                ZTSIP_MsgDelete(m);
                return ZTSIP_ERR_NO_TACT;
            }
            t->method = ZTSIP_METHOD_CANCEL;
            t->cseq = m->cseq;
            if (!branch.empty()) {
                t->branch = dupText(branch);
                r = ztsip_msg_set(m, c_viaParams, 1, ++n, ("branch=" + branch).c_str());
            }
            invite = nullptr;
        } else if (m->type == ZTSIP_METHOD_ACK) {
            // An ACK opens no transaction, as nothing answers it. If the INVITE's transaction is
            // still there it holds the ACK as its sent message; otherwise the ACK is freed after
            // the send.
            invite = firstInvite();
            newBranch = d->state == ZTSIP_DLG_CONFIRMED && (d->reinvite_state == 1 || d->reinvite_state == 19);
        } else {
            ztsip_tact_create(d, &t, ZTSIP_LIST_CLIENT);
            if (!t) {
                ZTSIP_MsgDelete(m);
                return ZTSIP_ERR_NO_TACT;
            }
            t->method = m->type;
            t->cseq = m->cseq;
            newBranch = true;
        }
        if (r == ZTSIP_OK && newBranch) {
            char text[80];
            ztsip_ua_random_text("branch=z9hG4bK", text, sizeof text);
            r = ztsip_msg_set(m, c_viaParams, 1, ++n, text);
            // Skips the 7 characters of "branch=", so the value alone is kept, in the form
            // branchOf gives for the response.
            if (r == ZTSIP_OK && t)
                t->branch = dupText(text + 7);
        }
        // Parameters are appended in turn by raising n: with one already there, the branch gets
        // index 2 and rport index 3. An empty rport asks the peer to answer to the port the
        // request really came from.
        if (r == ZTSIP_OK)
            r = ztsip_msg_set(m, c_viaParams, 1, ++n, "rport");
        if (r != ZTSIP_OK) {
            ZTSIP_TRACE1(r);
            if (t)
                ztsip_tact_destroy(&t, ZTSIP_LIST_CLIENT);
            if (m != d->stored)
                ZTSIP_MsgDelete(m);
            return r;
        }
        // Repeats by timer A or E are needed on UDP only; the limit on the whole wait, B or F,
        // applies to every transport.
        if (t && t->method == ZTSIP_METHOD_INVITE) {
            t->state = ZTSIP_TACT_CALLING;
            if (udp(d))
                ztsip_tact_start_timer(t, ZTSIP_TMR_A);
            ztsip_tact_start_timer(t, ZTSIP_TMR_B);
        } else if (t) {
            t->state = ZTSIP_TACT_TRYING;
            if (udp(d))
                ztsip_tact_start_timer(t, ZTSIP_TMR_E);
            ztsip_tact_start_timer(t, ZTSIP_TMR_F);
        }
        // The message is handed to its holder before the send. A failed send does not end the
        // transaction: on UDP the next timer A or E tries again, and B or F ends the wait.
        ztsip_tact* owner = t ? t : invite;
        if (owner)
            setSent(owner, m);
        else
            m->free_after_send = 1;
        r = ztsip_net_send(d, m);
        if (r != ZTSIP_OK)
            ZTSIP_TRACE1(r);
        return r;
    }

    // A response: its server transaction.
    ztsip_tact* t = nullptr;
    for (ztsip_tact* s = d->servers; s; s = s->next) {
        // A 487 may also go to an INVITE's transaction when it carries another method, since it is
        // the INVITE that ends with it.
        if (s->method == m->cseq_method || (m->status_code == 487 && s->method == ZTSIP_METHOD_INVITE)) {
            t = s;
            break;
        }
    }
    if (!t) {
        ZTSIP_TRACE1(m->cseq_method);
        ZTSIP_MsgDelete(m);
        // A dialog still in its first state has nothing else to end it, so it goes too; the
        // caller's dialog pointer is then void.
        if (d->state == ZTSIP_DLG_NEW)
            ztsip_dlg_delete(d);
        return ZTSIP_ERR_NO_TACT;
    }
    // CSeq and Via come from the request being answered, not from the dialog's stored request,
    // which a later request may have overwritten since.
    m->cseq = t->cseq;
    if (t->request_copy && ztsip_msg_copy_via(t->request_copy, m) != ZTSIP_OK)
        ZTSIP_TRACE();
    uint32_t s = m->status_code;
    switch (t->state) {
    case ZTSIP_TACT_CALLING:
    case ZTSIP_TACT_TRYING:
    case ZTSIP_TACT_PROCEEDING:
        if (s < 200) {
            t->state = ZTSIP_TACT_PROCEEDING;
        } else if (s < 300) {
            if (t->method == ZTSIP_METHOD_INVITE) {
                // The core repeats a 2xx to INVITE itself.
                ztsip_tact_destroy(&t, ZTSIP_LIST_SERVER);
                // The destroy has set t to null, so no transaction takes the message below, and it
                // is marked to be freed after the send instead.
                m->free_after_send = 1;
            } else {
                t->state = ZTSIP_TACT_COMPLETED;
                ztsip_tact_start_timer(t, ZTSIP_TMR_J);
            }
        } else if (s < 700) {
            if (t->method == ZTSIP_METHOD_INVITE) {
                // A failure answer is repeated by G until the ACK comes, and H limits that wait.
                // For other methods nothing acknowledges the answer, so J only keeps it ready for
                // repeats of the request.
                if (udp(d))
                    ztsip_tact_start_timer(t, ZTSIP_TMR_G);
                ztsip_tact_start_timer(t, ZTSIP_TMR_H);
            } else {
                ztsip_tact_start_timer(t, ZTSIP_TMR_J);
            }
            t->state = ZTSIP_TACT_COMPLETED;
        } else {
            ZTSIP_TRACE1(s);
            ZTSIP_MsgDelete(m);
            return ZTSIP_ERR_NO_TACT;
        }
        break;
    case ZTSIP_TACT_COMPLETED:
        // A further response in this state is sent and replaces the held one, but starts no timer.
        break;
    default:
        ZTSIP_TRACE1(t->state);
        ZTSIP_MsgDelete(m);
        return ZTSIP_ERR_NO_TACT;
    }
    if (t)
        setSent(t, m);
    int r = ztsip_net_send(d, m);
    if (r != ZTSIP_OK)
        ZTSIP_TRACE1(r);
    return r;
}

namespace {

// The tags of a received message and what dialog matching made of them.
struct Received {
    ztsip_msg* m;
    bool response;
    std::string msgTo;
    std::string msgFrom;
    // Set once openDialog has made a dialog for this message. Such a dialog may be refused or
    // deleted as a whole, while an older one has to survive a stray message.
    bool isNew = false;
};

// The dialog a message belongs to, by Call-ID and tags; *markTag is set for
// an INVITE without a To tag inside a dialog that has one (it takes the
// dialog's tag, *ownTag).
ztsip_dialog* findDialog(ztsip_serv* service, const Received& in, bool* markTag, std::string* ownTag)
{
    ztsip_msg* m = in.m;
    std::string callId = field(m, 1);
    for (ztsip_dialog* c = service->dialogs; c; c = c->next) {
        if (!c->stored || field(c->stored, 1) != callId)
            continue;
        // own is the tag expected in the message's To, peer the one expected in its From. For a
        // request to a dialog with role 0, own is the stored To tag; with role 1 it is the stored
        // From tag. A response keeps the headers of the request it answers, so the role is turned
        // round: with role 1 it becomes 0, and own is the stored To tag.
        uint32_t role = in.response ? (c->role > 1 ? 0 : 1u - c->role) : c->role;
        std::string own = tagOf(c->stored, role == 0 ? c_toParams : c_fromParams);
        std::string peer = tagOf(c->stored, role == 0 ? c_fromParams : c_toParams);
        bool mark = false;
        // The To tag is not compared while the dialog is still calling, as answers may then bring
        // different tags, nor for a CANCEL or a 487. The From tag has to match in every case.
        if (!(c->state == ZTSIP_DLG_CALLING || m->cseq_method == ZTSIP_METHOD_CANCEL
                || (in.response && m->status_code == 487))
            && !own.empty()) {
            if (!in.msgTo.empty() && in.msgTo != own)
                continue;
            mark = in.msgTo.empty() && m->type == ZTSIP_METHOD_INVITE;
        }
        if (in.msgFrom != peer)
            continue;
        *markTag = mark;
        *ownTag = own;
        return c;
    }
    return nullptr;
}

// A dialog for an unknown Call-ID, or nullptr (the message is deleted).
ztsip_dialog* openDialog(ztsip_serv* service, ztsip_soc* slot, ztsip_msg* m)
{
    // Unknown Call-IDs make dialogs; past the bound they are dropped so
    // that a flood cannot grow the stack's memory.
    if (service->dialog_count >= c_ztsipMaxDialogs) {
        ZTSIP_TRACE1(service->dialog_count);
        ZTSIP_MsgDelete(m);
        return nullptr;
    }
    ztsip_dialog* d = ztsip_dlg_new(service);
    if (!d) {
        ZTSIP_MsgDelete(m);
        return nullptr;
    }
    d->stored = ZTSIP_MsgCreate(1);
    if (!d->stored) {
        ztsip_dlg_delete(d);
        ZTSIP_MsgDelete(m);
        return nullptr;
    }
    d->block.local.port = slot->local.port;
    return d;
}

// The dialog answers over the socket the message came in on.
bool bindSocket(ztsip_dialog* d, ztsip_soc* slot)
{
    ztsip_soc** held = nullptr;
    if (slot->kind == ZTSIP_SOC_DGRAM) {
        d->block.kind = ZTSIP_KIND_UDP;
        held = &d->block.dgram;
    } else if (slot->kind == ZTSIP_SOC_STREAM) {
        d->block.kind = ZTSIP_KIND_TCP;
        held = &d->block.stream;
    } else {
        return false;
    }
    // The dialog counts as one user of the socket. The old one is released and the new one counted
    // only on a change, so further messages over the same socket add no references.
    if (*held != slot) {
        ztsip_net_release(*held);
        *held = slot;
        ++slot->refs;
    }
    return true;
}

// The client transaction a response answers: same method, and its branch
// (or, without one, the dialog's last CSeq).
ztsip_tact* clientOf(ztsip_dialog* d, ztsip_msg* m)
{
    std::string branch = branchOf(m);
    if (branch.empty())
        return nullptr;
    for (ztsip_tact* c = d->clients; c; c = c->next) {
        // A CANCEL shares its INVITE's branch, so only the method tells the 200 for the CANCEL
        // from an answer to the INVITE.
        if (c->method != m->cseq_method)
            continue;
        // The CSeq stands in only for a transaction that has no branch saved; a response without a
        // branch has already been turned away above.
        if ((c->branch && branch == c->branch) || (!c->branch && d->local_cseq == m->cseq))
            return c;
    }
    return nullptr;
}

// Until the dialog is confirmed it follows the peer's tag of the answer to
// its last request; false when the tag cannot be stored (the message is
// deleted).
bool followPeerTag(ztsip_dialog* d, ztsip_msg* m, const std::string& msgTo)
{
    if (!(m->cseq == d->local_cseq && d->state != ZTSIP_DLG_CONFIRMED && d->state != ZTSIP_DLG_CLOSING
            && d->state != ZTSIP_DLG_CLOSING_BY_PANEL && m->cseq_method != ZTSIP_METHOD_UPDATE && !msgTo.empty()))
        return true;
    std::string stored = tagOf(d->stored, c_toParams);
    std::string tag = "tag=" + msgTo;
    int r = ZTSIP_OK;
    // If a 180 brought tag a and the 200 comes from another phone with tag b, the stored tag a is
    // replaced, so later requests go to the one that answered.
    if (stored.empty())
        r = ztsip_msg_set(d->stored, c_toParams, 1, ztsip_msg_param_count(d->stored, c_toParams, 1) + 1, tag.c_str());
    else if (stored != msgTo)
        r = ztsip_msg_set(d->stored, c_toParams, 1, tagIndex(d->stored, c_toParams), tag.c_str());
    if (r != ZTSIP_OK) {
        ZTSIP_TRACE1(r);
        ZTSIP_MsgDelete(m);
        return false;
    }
    if (stored != msgTo)
        ztsip_dialog_renew_request(d);
    return true;
}

// A response goes to its client transaction; a repeated 2xx to an INVITE of
// a confirmed call goes to the core, which acknowledges it.
void matchResponse(ztsip_dialog* d, const Received& in)
{
    ztsip_msg* m = in.m;
    ztsip_tact* t = clientOf(d, m);
    if (!t) {
        // The first 2xx has destroyed the INVITE's transaction, so a repeat finds none; it means
        // that the ACK was lost.
        if (d->state == ZTSIP_DLG_CONFIRMED && m->status_code >= 200 && m->status_code < 300
            && m->cseq_method == ZTSIP_METHOD_INVITE) {
            ztsip_ua_receive(d, m);
            return;
        }
        ZTSIP_TRACE1(m->status_code);
        if (m != d->stored)
            ZTSIP_MsgDelete(m);
        // The dialog was opened for this unmatched response alone and would otherwise stay in the
        // service's list.
        if (in.isNew)
            ztsip_dlg_delete(d);
        return;
    }
    if (followPeerTag(d, m, in.msgTo))
        clientResponse(t, m);
}

// A request that needs a dialog but names none the panel has: an ACK waits
// out the clean-up time (it is never answered, RFC 3261 17), any other is
// answered 481 (a method of a dialog) or 501. True when the request was
// taken here.
bool refuseOutsideDialog(ztsip_dialog* d, ztsip_msg* m)
{
    uint32_t k = m->type;
    // A SUBSCRIBE opens a dialog too: a watcher of the panel's presence.
    if (k == ZTSIP_METHOD_INVITE || k == ZTSIP_METHOD_MESSAGE || k == ZTSIP_METHOD_OPTIONS || k == ZTSIP_METHOD_PUBLISH
        || k == ZTSIP_METHOD_REFER || k == ZTSIP_METHOD_NOTIFY || k == ZTSIP_METHOD_SUBSCRIBE)
        return false;
    if (k == ZTSIP_METHOD_ACK) {
        ztsip_dlg_start_cleanup(d);
    } else {
        // A BYE is answered 481, as it names a call that does not exist here; a REGISTER falls
        // through to 501.
        bool exists = k == ZTSIP_METHOD_BYE || k == ZTSIP_METHOD_CANCEL || k == ZTSIP_METHOD_PRACK
            || k == ZTSIP_METHOD_INFO || k == ZTSIP_METHOD_UPDATE;
        answerUnknown(d, m, exists);
    }
    ZTSIP_MsgDelete(m);
    return true;
}

// RFC 3261 8.2.2.2: a merged or looped copy of the INVITE is answered 482.
bool refuseLoop(ztsip_dialog* d, const Received& in)
{
    ztsip_msg* m = in.m;
    // The request matched no server transaction, yet has the CSeq of the stored request: the same
    // INVITE came by a second path. An INVITE that took the dialog's own tag in ztsip_tact_receive
    // has msgTo filled by now and does not count as a loop.
    if (in.isNew || m->cseq_method != ZTSIP_METHOD_INVITE || d->stored->cseq != m->cseq || !in.msgTo.empty())
        return false;
    if (ztsip_msg* r = autoResponse(d, m, 482, "Loop Detected")) {
        r->allow = 1;
        d->loop_status = 482;
        int rc = ztsip_net_send(d, r);
        if (rc != ZTSIP_OK)
            ZTSIP_TRACE1(rc);
    }
    ZTSIP_MsgDelete(m);
    return true;
}

// A request: a retransmission goes to its server transaction; a new one
// opens a server transaction, but an ACK goes straight to the core.
void matchRequest(ztsip_dialog* d, const Received& in)
{
    ztsip_msg* m = in.m;
    std::string branch = branchOf(m);
    std::string ruri = field(m, 10);
    std::string viaHost = field(m, 18);
    ztsip_tact* t = nullptr;
    for (ztsip_tact* c = d->servers; c; c = c->next) {
        if (matchesServer(d, c, m, branch, ruri, viaHost)) {
            t = c;
            break;
        }
    }
    if (t) {
        serverRequest(d, t, true, in.isNew, m);
        return;
    }
    if ((in.isNew && refuseOutsideDialog(d, m)) || refuseLoop(d, in))
        return;
    uint32_t k = m->type;
    // The ACK for a 2xx finds no transaction, since sending the 2xx has destroyed it.
    if (k == ZTSIP_METHOD_ACK) {
        d->stored->type = ZTSIP_METHOD_ACK;
        d->stored->cseq = m->cseq;
        d->stored->cseq_method = m->cseq_method;
        ztsip_ua_receive(d, m);
        return;
    }
    ztsip_tact_create(d, &t, ZTSIP_LIST_SERVER);
    if (!t) {
        ZTSIP_MsgDelete(m);
        return;
    }
    t->method = k;
    t->cseq = m->cseq;
    if (!ruri.empty())
        t->request_uri = dupText(ruri);
    if (branch.size() > 7)
        t->branch = dupText(branch);
    // Holds the Via headers only. matchesServer needs them to know a repeat, and ztsip_tact_send
    // copies them into each answer; without the copy no repeat would match.
    t->request_copy = ZTSIP_MsgCreate(1);
    if (t->request_copy && ztsip_msg_copy_via(m, t->request_copy) != ZTSIP_OK)
        ZTSIP_TRACE();
    serverRequest(d, t, false, in.isNew, m);
}

} // namespace

// Entry for each parsed message of a socket; it takes the message over. The order matters: the
// dialog is found or opened, then tied to the socket so that any answer goes back the same way,
// and only then is the message matched, since matching may already send.
void ztsip_tact_receive(ztsip_soc* slot, ztsip_msg* m)
{
    ztsip_serv* service = slot->owner;
    if (!service) {
        ZTSIP_MsgDelete(m);
        return;
    }
    Received in { m, m->type == ZTSIP_METHOD_RESPONSE, tagOf(m, c_toParams), tagOf(m, c_fromParams) };
    bool markTag = false;
    std::string ownTag;
    ztsip_dialog* d = findDialog(service, in, &markTag, &ownTag);
    if (d && markTag) {
        std::string tag = "tag=" + ownTag;
        if (ztsip_msg_set(m, c_toParams, 1, ztsip_msg_param_count(m, c_toParams, 1) + 1, tag.c_str()) != ZTSIP_OK) {
            ZTSIP_TRACE();
            ZTSIP_MsgDelete(m);
            return;
        }
        // Keeps the record in step with the changed message, so that refuseLoop sees an INVITE
        // inside the dialog.
        in.msgTo = ownTag;
    }
    if (!d) {
        if (!(d = openDialog(service, slot, m)))
            return;
        in.isNew = true;
    }
    if (!bindSocket(d, slot)) {
        ZTSIP_MsgDelete(m);
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return;
    }
    if (in.response)
        matchResponse(d, in);
    else
        matchRequest(d, in);
}

namespace {

// A timer that fires in another state than its own only traces.
bool firesIn(ztsip_tact* t, uint32_t tag, uint32_t state)
{
    if (t->state == state)
        return true;
    ZTSIP_TRACE2(tag, t->state);
    return false;
}

// A timer's end of the transaction: the whole dialog when only the
// transaction kept it (endDialog), else the transaction alone.
void endTactOrDialog(ztsip_tact* t, bool endDialog)
{
    if (endDialog)
        ztsip_dlg_delete(t->dialog);
    else
        destroyTact(t);
}

// A: the INVITE again, at twice the interval.
void onTimerA(ztsip_tact* t, uint32_t duration)
{
    if (!firesIn(t, ZTSIP_TMR_A, ZTSIP_TACT_CALLING))
        return;
    // The duration is the one that has just run out, so the waits go 500, 1000, 2000 ms and on.
    // They have no upper bound of their own; timer B ends them.
    startTimerWith(t, ZTSIP_TMR_A, duration * 2);
    resend(t);
}

// B: the INVITE got no answer; the application hears it.
void onTimerB(ztsip_tact* t)
{
    ztsip_dialog* d = t->dialog;
    if (t->state != ZTSIP_TACT_CALLING)
        ZTSIP_TRACE1(t->state);
    passLocalStatus(d, ZTSIP_LOCAL_STATUS_TIMER_B, t->method);
    if (!ztsip_dlg_alive(d->service, d))
        return;
    endTactOrDialog(t, d->reinvite_state == 1);
}

// D: the wait for repeated failure answers is over.
void onTimerD(ztsip_tact* t)
{
    ztsip_dialog* d = t->dialog;
    if (!firesIn(t, ZTSIP_TMR_D, ZTSIP_TACT_COMPLETED))
        return;
    // A failed INVITE inside a call must not end the call, and an answered challenge means that
    // the dialog goes on with another INVITE. In other cases the failed INVITE was all the dialog
    // was for.
    endTactOrDialog(t,
        !(d->state == ZTSIP_DLG_CONFIRMED || d->state == ZTSIP_DLG_CLOSING || d->state == ZTSIP_DLG_CLOSING_BY_PANEL
            || d->challenge_answered));
}

// E: a non-INVITE request again, its interval doubling up to T2 (at T2 once
// a provisional answer came); once completed the request is let go.
void onTimerE(ztsip_tact* t, uint32_t duration)
{
    ztsip_dialog* d = t->dialog;
    if (d->state == ZTSIP_DLG_ENDED && t->method == ZTSIP_METHOD_BYE)
        return;
    switch (t->state) {
    case ZTSIP_TACT_TRYING:
        // With T1 at 500 ms and T2 at 4 s the waits are 500, 1000, 2000, 4000 and then 4000 ms
        // each time.
        startTimerWith(t, ZTSIP_TMR_E, std::min(duration * 2, t->t2));
        resend(t);
        return;
    case ZTSIP_TACT_PROCEEDING:
        startTimerWith(t, ZTSIP_TMR_E, t->t2);
        resend(t);
        return;
    case ZTSIP_TACT_COMPLETED:
        if (t->sent && t->sent != t->ack && t->sent != d->stored)
            ZTSIP_MsgDelete(t->sent);
        t->sent = nullptr;
        return;
    default:
        ZTSIP_TRACE1(t->state);
        return;
    }
}

bool outOfDialogMethod(uint32_t method)
{
    return method == ZTSIP_METHOD_MESSAGE || method == ZTSIP_METHOD_OPTIONS || method == ZTSIP_METHOD_PUBLISH;
}

// F: a non-INVITE request got no answer: the service hears of a
// registration, the application of any other request.
void onTimerF(ztsip_tact* t)
{
    ztsip_dialog* d = t->dialog;
    // The service and the method are copied because the callback below may delete the dialog and
    // this transaction with it.
    ztsip_serv* service = d->service;
    if (t->state != ZTSIP_TACT_TRYING && t->state != ZTSIP_TACT_PROCEEDING) {
        ZTSIP_TRACE1(t->state);
        return;
    }
    uint32_t method = t->method;
    if (d->stored && d->stored->type == ZTSIP_METHOD_REGISTER)
        ztsip_serv_notify(service, nullptr, reinterpret_cast<void*>(2));
    else if (d->app_context)
        passLocalStatus(d, ZTSIP_LOCAL_STATUS_TIMER_F, method);
    if (!ztsip_dlg_alive(service, d))
        return;
    endTactOrDialog(t,
        method == ZTSIP_METHOD_BYE || method == ZTSIP_METHOD_SUBSCRIBE
            || (outOfDialogMethod(method) && d->state == ZTSIP_DLG_DONE));
    // A registration that got no answer is sent again at once.
    if (method == ZTSIP_METHOD_REGISTER && service->reg_dialog == d && ztsip_dlg_alive(service, d))
        ztsip_ua_register_refresh(service, service->config ? service->config->register_expires : 3600);
}

// G: the failure answer to an INVITE again, its interval doubling up to T2.
void onTimerG(ztsip_tact* t, uint32_t duration)
{
    if (!firesIn(t, ZTSIP_TMR_G, ZTSIP_TACT_COMPLETED))
        return;
    // The same doubling as for timer E, for an answer this time; it goes on until the ACK comes or
    // timer H gives up.
    startTimerWith(t, ZTSIP_TMR_G, std::min(duration * 2, t->t2));
    resend(t);
}

// H: the failure answer to an INVITE was never acknowledged.
void onTimerH(ztsip_tact* t)
{
    if (!firesIn(t, ZTSIP_TMR_H, ZTSIP_TACT_COMPLETED))
        return;
    endTactOrDialog(t, t->dialog->reinvite_state == 1);
}

// I: the wait for repeated ACKs is over.
void onTimerI(ztsip_tact* t)
{
    if (!firesIn(t, ZTSIP_TMR_I, ZTSIP_TACT_CONFIRMED))
        return;
    ztsip_dialog* d = t->dialog;
    endTactOrDialog(t, d->state == ZTSIP_DLG_ENDED || d->state == 14);
}

// J: the wait for repeated non-INVITE requests is over.
void onTimerJ(ztsip_tact* t)
{
    if (!firesIn(t, ZTSIP_TMR_J, ZTSIP_TACT_COMPLETED))
        return;
    ztsip_dialog* d = t->dialog;
    uint32_t m = t->method;
    // A dialog made only for the request goes with it: an OPTIONS in a new dialog deletes the
    // dialog, while an INFO inside a call ends its transaction alone.
    endTactOrDialog(t,
        d->state == ZTSIP_DLG_ENDED || m == ZTSIP_METHOD_REGISTER
            || ((outOfDialogMethod(m) || m == ZTSIP_METHOD_NOTIFY)
                && (d->state == ZTSIP_DLG_NEW || d->state == ZTSIP_DLG_DONE)));
}

// The dialog ends and the application hears it as a request without an
// answer.
void endWithStatus(ztsip_dialog* d, uint32_t method)
{
    passLocalStatus(d, ZTSIP_LOCAL_STATUS_TIMER_F, method);
    if (ztsip_dlg_alive(d->service, d))
        ztsip_dlg_delete(d);
}

// K: the wait for repeated answers to a non-INVITE request is over; what
// ends with it follows the dialog's state and its subscription's.
void onTimerK(ztsip_tact* t)
{
    if (!firesIn(t, ZTSIP_TMR_K, ZTSIP_TACT_COMPLETED))
        return;
    ztsip_dialog* d = t->dialog;
    uint32_t s = d->state;
    uint32_t m = t->method;
    bool confirmedLike = s == ZTSIP_DLG_CONFIRMED || s == ZTSIP_DLG_CLOSING || s == ZTSIP_DLG_CLOSING_BY_PANEL;
    // -1 stands for a dialog without a subscription, so one number covers both cases below.
    int u = d->subs ? (int)d->subs->state : -1;
    // An INFO inside a confirmed call gives false here, and without a subscription only its
    // transaction goes. A SUBSCRIBE whose dialog was never confirmed gives true, and the
    // application then hears the timer F status before the dialog is deleted.
    bool ended = s == ZTSIP_DLG_ENDED || (m == ZTSIP_METHOD_BYE && d->remote_target_len)
        || (outOfDialogMethod(m) && s == ZTSIP_DLG_DONE) || (m == ZTSIP_METHOD_SUBSCRIBE && !confirmedLike);
    // testU lets subscription state 3 count as a request without an answer. The later call with
    // false happens only when ended is false, which rules out the SUBSCRIBE case too, so it comes
    // down to a plain delete.
    auto endDialog = [&](bool testU) {
        if ((testU && u == 3) || (m == ZTSIP_METHOD_SUBSCRIBE && !confirmedLike))
            endWithStatus(d, m);
        else
            ztsip_dlg_delete(d);
    };
    if (ended)
        endDialog(true);
    else if (u == -1 || u == 1 || u == 2)
        destroyTact(t);
    else if (u == 3)
        endWithStatus(d, m);
    else if (u == 0)
        endDialog(false);
    else
        destroyTact(t);
}

} // namespace

void ztsip_tact_timeout(void* context, uint32_t tag, uint32_t duration)
{
    // The context depends on the tag: the clean-up timer carries a dialog, all others a
    // transaction, so this test has to come before the cast below.
    if (tag == ZTSIP_TMR_CLEANUP) {
        auto* d = static_cast<ztsip_dialog*>(context);
        // The timer was freed before this call, so the handle is cleared first; the delete must
        // not find it and cancel it again.
        d->cleanup_timer = nullptr;
        --d->service->cleanup_count;
        ztsip_dlg_delete(d);
        return;
    }
    auto* t = static_cast<ztsip_tact*>(context);
    if (tag < ZTSIP_TMR_A || tag > ZTSIP_TMR_K) {
        ZTSIP_TRACE1(tag);
        return;
    }
    // Cleared before the handler runs: the handler may start the same timer anew or destroy the
    // transaction, and both cancel whatever this slot holds.
    t->timers[tag - 1] = nullptr;
    switch (tag) {
    case ZTSIP_TMR_A:
        return onTimerA(t, duration);
    case ZTSIP_TMR_B:
        return onTimerB(t);
    case ZTSIP_TMR_C:
        ZTSIP_TRACE();
        return;
    case ZTSIP_TMR_D:
        return onTimerD(t);
    case ZTSIP_TMR_E:
        return onTimerE(t, duration);
    case ZTSIP_TMR_F:
        return onTimerF(t);
    case ZTSIP_TMR_G:
        return onTimerG(t, duration);
    case ZTSIP_TMR_H:
        return onTimerH(t);
    case ZTSIP_TMR_I:
        return onTimerI(t);
    case ZTSIP_TMR_J:
        return onTimerJ(t);
    case ZTSIP_TMR_K:
        return onTimerK(t);
    default:
        return;
    }
}

// Replaces the dialog's stored request with a full copy and deletes the old one. If the copy fails
// the old request stays in use, so the dialog is not left without one. Callers must read d->stored
// again afterwards, as an earlier pointer to it is void.
void ztsip_dialog_renew_request(ztsip_dialog* d)
{
    ztsip_msg* old = d->stored;
    if (!old)
        return;
    ztsip_msg* copy = ZTSIP_MsgCreate(1);
    if (!copy || ztsip_msg_copy(old, copy) != ZTSIP_OK) {
        ZTSIP_TRACE();
        if (copy)
            ZTSIP_MsgDelete(copy);
        return;
    }
    // Transactions may hold the stored request as their sent message or ACK. They have to move to
    // the copy: a timer would otherwise resend freed memory, and the checks against d->stored that
    // prevent a double delete would no longer match.
    for (ztsip_tact* lists[] = { d->clients, d->servers }; ztsip_tact * l : lists)
        for (ztsip_tact* t = l; t; t = t->next) {
            if (t->sent == old)
                t->sent = copy;
            if (t->ack == old)
                t->ack = copy;
        }
    if (d->held_2xx == old)
        d->held_2xx = copy;
    d->stored = copy;
    ZTSIP_MsgDelete(old);
}
