/*
 * Runs the offer/answer exchange of a dialog. ztsdp_on_send() and ztsdp_on_receive() see its
 * messages and move d->oa_state: 0 is idle, 1 an offer received and not yet answered, 2 an offer
 * sent, 3 an answer exchanged but not yet settled. The dialog's description is kept in d->stored,
 * which takes the offer sent, the answer built or the answer received, and media is restarted from
 * it once an answer has passed. The service's own description is shared by its dialogs, while the
 * RTP ports belong to each dialog.
 */
#include "sip/ztsdp_offer.h"

#include "sip/ztapp.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_osa.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transport.h"
#include "sip/ztsip_ua.h"
#include "sip/ztstun.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/random.h>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SDP

namespace {

// Scratch size for the answer's text. A string that no longer fits becomes an empty reference in
// ztsdp_answer(), so a long answer loses strings but does not overrun.
constexpr uint32_t c_answerBuffer = 2048;

bool carriesSdp(const ztsip_msg* m)
{
    return m->body_type == ZTSIP_BODY_SDP && m->content_length != 0;
}

// The length 1 is only a nonzero mark that makes carriesSdp() true, not the size of the text.
void markSdp(ztsip_msg* m)
{
    m->body_type = ZTSIP_BODY_SDP;
    m->content_length = 1;
}

bool isResponse(const ztsip_msg* m, uint32_t lo, uint32_t hi)
{
    return m->type == ZTSIP_METHOD_RESPONSE && m->status_code >= lo && m->status_code <= hi;
}

bool takesPart(const ztsip_msg* m, bool received)
{
    if (m->type == ZTSIP_METHOD_INVITE || m->type == ZTSIP_METHOD_UPDATE || m->type == ZTSIP_METHOD_ACK
        || m->type == ZTSIP_METHOD_PRACK)
        return true;
    // The range starts at 101 because 100 Trying takes no part in the exchange. A response to
    // PRACK counts only when it is received.
    return isResponse(m, 101, 299)
        && (m->cseq_method == ZTSIP_METHOD_INVITE || m->cseq_method == ZTSIP_METHOD_UPDATE
            || (received && m->cseq_method == ZTSIP_METHOD_PRACK));
}

// The message's (first) description becomes a copy of the given one.
int setDescription(ztsip_msg* target, ztsdp_parms* sdp, char* text, uint32_t length)
{
    // The carrier only lends its pointers for the call. Its second description is null, so the
    // target's second one stays as it is.
    ztsip_msg carrier {};
    carrier.sdp = sdp;
    carrier.sdp_text = text;
    carrier.sdp_length = length;
    return ztsip_msg_copy_sdp(&carrier, target);
}

int copyToStored(ztsip_dialog* d, ztsip_msg* m)
{
    if (!d->stored || d->stored == m || !m->sdp)
        return ZTSIP_OK;
    return setDescription(d->stored, m->sdp, m->sdp_text, m->sdp_length);
}

bool confirmed(const ztsip_dialog* d)
{
    return d->state == ZTSIP_DLG_CONFIRMED;
}

// The media's connection address, else the session's, into an endpoint.
void endpoint(const ztsdp_parms* sdp, const char* text, int i, ztsip_addr* out)
{
    const ztsdp_media* m = sdp->media[i];
    if (!m)
        return;
    const ztsdp_ref& r = m->conn_addr.length ? m->conn_addr : sdp->conn_addr;
    std::string addr = text && r.length ? std::string(text + r.offset, r.length) : std::string();
    ztsip_addr a {};
    // The port is set whatever becomes of the address: one that cannot be used leaves family 0
    // with a valid port beside it.
    out->port = m->port;
    if (ztsip_net_host_type(addr.c_str(), (uint32_t)addr.size()) == 1 && ztsip_osa_str_to_addr(addr.c_str(), &a) == 0) {
        out->family = 1;
        out->ipv4 = a.ipv4;
    } else {
        ZTSIP_TRACE1(i);
        out->family = 0;
    }
}

bool finalOrSettling(const ztsip_dialog* d, const ztsip_msg* m)
{
    return (isResponse(m, 200, 699) && (m->cseq_method == ZTSIP_METHOD_INVITE || m->cseq_method == ZTSIP_METHOD_UPDATE))
        || m->type == ZTSIP_METHOD_ACK || (m->type == ZTSIP_METHOD_PRACK && d->rel100_in_use);
}

// Stops each running media of the stored description and starts it again with the new parameters.
// A media with port 0 stays stopped, and so does a recvonly one once the dialog is confirmed.
// Without a stored description nothing is stopped either.
void restartMedia(ztsip_dialog* d)
{
    ztsdp_parms* sdp = d->stored ? d->stored->sdp : nullptr;
    if (!sdp)
        return;
    for (int i = 0; i < sdp->media_count && i < c_ztsdpMaxMedia; ++i) {
        if (void* h = d->media_handles[i]) {
            d->media_handles[i] = nullptr;
            ztapp_media_stop(h);
        }
        const ztsdp_media* m = sdp->media[i];
        if (!m || m->port == 0 || (confirmed(d) && m->direction == 2))
            continue;
        d->media_handles[i] = ztapp_media_start(d, i);
    }
}

// A new RTP port for media i of the dialog; behind a cone NAT the STUN
// server is asked for its public port too, which the description carries
// (the message waits for the answer in the transport).
uint16_t allocatePort(ztsip_dialog* d, int i)
{
    // The counter belongs to the service, so dialogs that run side by side draw different ports
    // until it starts over.
    uint16_t port = ztsdp_next_rtp_port(&d->service->next_rtp_port);
    ztstun_media_binding(d, i, port);
    return port;
}

// Makes the message an offer: it gets the service's description unless it has one, and the ports
// of this dialog.
void sendOffer(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* s = d->service;
    if (!m->sdp && s->sdp)
        setDescription(m, s->sdp, s->sdp_text, s->sdp_length);
    d->oa_state = 2;
    if (s->sdp && m->sdp) {
        for (int i = 0; i < s->sdp->media_count && i < c_ztsdpMaxMedia; ++i) {
            // A port is drawn once per dialog and media. A later offer finds the slot filled and
            // names the same port again.
            if (!d->media_ports[i]) {
                d->media_ports[i] = allocatePort(d, i);
                if (s->sdp->media[i])
                    s->sdp->media[i]->port = d->media_ports[i];
            }
            if (i < m->sdp->media_count && m->sdp->media[i])
                m->sdp->media[i]->port = d->media_ports[i];
        }
    }
    // This comes after the ports are set, because takeAnswer() reads the local endpoints from the
    // stored copy.
    copyToStored(d, m);
}

// The message is deleted here, so the sender must not touch it after getting ZTSIP_ERR_STATE.
int refuseUpdate(ztsip_msg* m)
{
    ZTSIP_TRACE();
    ZTSIP_MsgDelete(m);
    return ZTSIP_ERR_STATE;
}

void answerGlare(ztsip_dialog* d, ztsip_msg* update, uint16_t status)
{
    ztsip_msg* r = ZTSIP_MsgCreate(1);
    if (!r)
        return;
    r->type = ZTSIP_METHOD_RESPONSE;
    r->status_code = status;
    r->cseq = update->cseq;
    r->cseq_method = update->cseq_method;
    if (status == 500) {
        uint32_t v = 0;
        if (getrandom(&v, sizeof v, 0) != (ssize_t)sizeof v)
            v = (uint32_t)std::rand();
        // 0 seconds means "no Retry-After" to the builder.
        r->retry_after = v % 10 ? v % 10 : 10;
    }
    int rc = ztsip_ua_send(d->service, d, r);
    if (rc != ZTSIP_OK)
        ZTSIP_TRACE1(rc);
}

// Takes the peer's answer to an offer sent earlier: fills in endpoints and payload numbers, stores
// the result and restarts the media.
void takeAnswer(ztsip_dialog* d, ztsip_msg* m)
{
    // A 200 to the INVITE or an ACK ends the exchange with state 0. A 183 that carries the answer
    // gives 3, which a PRACK settles later.
    d->oa_state = finalOrSettling(d, m) && !isResponse(m, 300, 699) ? 0 : 3;
    ztsdp_parms* stored = d->stored ? d->stored->sdp : nullptr;
    ztsdp_parms* got = m->sdp;
    if (stored && got) {
        int n = got->media_count < stored->media_count ? got->media_count : stored->media_count;
        for (int i = 0; i < n && i < c_ztsdpMaxMedia; ++i) {
            // The endpoints are written into the received record, since the copy into d->stored
            // below carries them along. The local ones must be read first, while the stored record
            // is still the offer.
            endpoint(got, m->sdp_text, i, &got->remote[i]);
            if (confirmed(d)) {
                got->local[i] = stored->local[i];
            } else {
                endpoint(stored, d->stored->sdp_text, i, &got->local[i]);
                // The offer may have gone out with the port's public mapping.
                if (d->media_ports[i])
                    got->local[i].port = d->media_ports[i];
            }
            ztsdp_media* gm = got->media[i];
            if (!gm || gm->format_count == 0)
                continue;
            // A static payload number means the same codec on both sides. A dynamic one may
            // differ, so the panel's number is looked up by codec name.
            if (gm->formats[0] < 96) {
                gm->selected_payload = (uint8_t)gm->formats[0];
                gm->peer_payload = (uint8_t)gm->formats[0];
            } else {
                ztsdp_select_payload(d, m, i);
                gm->payload_differs = gm->selected_payload != gm->peer_payload;
            }
        }
    }
    if (got && d->stored) {
        // Read before setDescription() frees the record that stored points to; after that call the
        // pointer serves only as a test for null.
        int64_t own = stored ? stored->session_id : 0;
        setDescription(d->stored, got, m->sdp_text, m->sdp_length);
        if (stored && d->stored->sdp) {
            d->stored->sdp->session_id = own;
            d->stored->sdp->session_version = own;
        }
    }
    restartMedia(d);
}

// Builds the answer to a received offer into d->stored and hands a copy to the message as its
// second description. ztsdp_on_send() puts the stored answer into a later message.
void answerOffer(ztsip_dialog* d, ztsip_msg* m)
{
    ztsip_serv* s = d->service;
    d->oa_state = 1;
    ztsip_msg* st = d->stored;
    if (!st)
        return;
    ztsdp_delete(st->sdp, st->sdp_owned ? st->sdp_text : nullptr);
    st->sdp = ztsdp_new();
    st->sdp_text = nullptr;
    st->sdp_length = 0;
    st->sdp_owned = 1;
    if (!st->sdp || !s->sdp || !m->sdp)
        return;
    // The numbers change before ztsdp_answer() runs, because it copies them into the answer when
    // the service's description has an origin address.
    if (confirmed(d)) {
        ++s->sdp->session_version;
        s->sdp->session_id = s->sdp->session_version;
    }
    char* buffer = static_cast<char*>(std::malloc(c_answerBuffer));
    if (!buffer) {
        ztsip_report_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return;
    }
    uint32_t length = 0;
    int rejected = ztsdp_answer(
        s->sdp, s->sdp_text, m->sdp, m->sdp_text, m->sdp_length, st->sdp, buffer, c_answerBuffer, &length);
    if (rejected)
        ZTSIP_TRACE1(rejected);
    // References are offsets and not pointers, so they stay valid when the text moves from the
    // scratch buffer to a block of its exact size.
    st->sdp_text = static_cast<char*>(std::malloc(length + 1));
    if (st->sdp_text) {
        std::memcpy(st->sdp_text, buffer, length);
        st->sdp_text[length] = 0;
        st->sdp_length = length;
    }
    std::free(buffer);
    ztsdp_parms* a = st->sdp;
    int n = s->sdp->media_count < a->media_count ? s->sdp->media_count : a->media_count;
    for (int i = 0; i < n && i < c_ztsdpMaxMedia; ++i) {
        ztsdp_media* am = a->media[i];
        if (!am)
            continue;
        if (am->format_count && am->formats[0] < 96) {
            am->selected_payload = (uint8_t)am->formats[0];
            am->peer_payload = (uint8_t)am->formats[0];
        } else if (am->format_count) {
            ztsdp_select_payload(d, st, i);
        }
        endpoint(m->sdp, m->sdp_text, i, &a->remote[i]);
        // A rejected media has port 0 in the answer and must keep it, so no RTP port is spent on
        // it.
        if (am->port == 0)
            continue;
        // Each dialog keeps its own ports: the shared local description
        // holds only the latest one given out.
        if (!d->media_ports[i] && !d->established) {
            d->media_ports[i] = allocatePort(d, i);
            if (s->sdp->media[i])
                s->sdp->media[i]->port = d->media_ports[i];
        }
        if (d->media_ports[i]) {
            am->port = d->media_ports[i];
            a->local[i].port = d->media_ports[i];
        }
    }
    ztsdp_delete(m->sdp2, m->sdp2_owned ? m->sdp2_text : nullptr);
    // The pointer is cleared after the free, or the copy below would free the same record again.
    m->sdp2 = nullptr;
    m->sdp2_text = nullptr;
    m->sdp2_owned = 0;
    // The first description of this carrier is null, so the offer in the message stays beside the
    // answer.
    ztsip_msg copy {};
    copy.sdp2 = st->sdp;
    copy.sdp2_text = st->sdp_text;
    copy.sdp2_length = st->sdp_length;
    if (ztsip_msg_copy_sdp(&copy, m) != ZTSIP_OK)
        ZTSIP_TRACE();
}

} // namespace

uint16_t ztsdp_next_rtp_port(uint16_t* counter)
{
    // The step of 2 leaves the port after each RTP port for RTCP. A sum above 65535 wraps to a
    // small number, as 65534 + 2 gives 0, which is why the lower bound is tested as well.
    uint16_t port = (uint16_t)(*counter + 2);
    if (port > c_ztsdpLastRtpPort || port < c_ztsdpFirstRtpPort)
        port = c_ztsdpFirstRtpPort;
    *counter = port;
    return port;
}

// Finds the panel's payload number for the first format of media i, by name, parameters and clock
// rate. If the peer calls a codec 101 and the panel lists it as 96, selected_payload becomes 96
// and peer_payload 101. Without a match selected_payload keeps its value.
void ztsdp_select_payload(ztsip_dialog* d, ztsip_msg* m, int i)
{
    ztsdp_parms* sdp = m->sdp;
    ztsdp_parms* local = d->service ? d->service->sdp : nullptr;
    if (!sdp || !local || i >= sdp->media_count || i >= local->media_count)
        return;
    ztsdp_media* mm = sdp->media[i];
    const ztsdp_media* lm = local->media[i];
    if (!mm || !lm || mm->port == 0 || mm->format_count == 0 || lm->format_count == 0)
        return;
    const char* text = m->sdp_text;
    const char* lText = d->service->sdp_text;
    auto s = [](const char* t, const ztsdp_ref& r) {
        return t && r.length ? std::string(t + r.offset, r.length) : std::string();
    };
    std::string name = s(text, mm->enc_name[0]), params = s(text, mm->enc_params[0]);
    // The loop goes on after a match, so the last of several equal local formats gives the number.
    for (int g = 0; g < lm->format_count && g < c_ztsdpMaxFormats; ++g) {
        std::string ln = s(lText, lm->enc_name[g]);
        if (ln.size() != name.size() || strcasecmp(ln.c_str(), name.c_str()) != 0)
            continue;
        // A format without parameters matches a local one with any.
        if (!params.empty() && strcasecmp(params.c_str(), s(lText, lm->enc_params[g]).c_str()) != 0)
            continue;
        if (lm->clock_rate[g] != mm->clock_rate[0])
            continue;
        mm->selected_payload = (uint8_t)lm->formats[g];
    }
    mm->peer_payload = (uint8_t)mm->formats[0];
}

// Called with a message about to be sent; it may add, replace or remove the description. A result
// other than ZTSIP_OK means that the message was refused and deleted.
int ztsdp_on_send(ztsip_dialog* d, ztsip_msg* m)
{
    if (!takesPart(m, false))
        return ZTSIP_OK;
    bool ringing = d->state == ZTSIP_DLG_RINGING || d->reinvite_state == 2;
    bool answerToInvite = isResponse(m, 101, 299) && m->cseq_method == ZTSIP_METHOD_INVITE;
    switch (d->oa_state) {
    case 0:
    case 3:
        // An INVITE that came without an offer is offered to in the answer.
        if (answerToInvite && ringing && (d->oa_state == 3 || isResponse(m, 200, 299))) {
            if (!m->sdp && d->oa_state == 3 && d->stored && d->stored->sdp)
                setDescription(m, d->stored->sdp, d->stored->sdp_text, d->stored->sdp_length);
            // The mark is set even when there is no description yet: sendOffer() then fills in the
            // service's own.
            markSdp(m);
        }
        if (carriesSdp(m))
            sendOffer(d, m);
        return ZTSIP_OK;
    case 1: {
        // An offer of the panel's would cross the peer's, which still waits for its answer.
        if (m->type == ZTSIP_METHOD_UPDATE && carriesSdp(m))
            return refuseUpdate(m);
        // The state stays 1 here, so the answer waits for a later message.
        if (isResponse(m, 101, 199)) {
            // The panel answers only in a final or reliable message.
            m->content_length = 0;
            m->body_type = ZTSIP_BODY_NONE;
            return ZTSIP_OK;
        }
        if (!m->sdp && d->stored && d->stored->sdp)
            setDescription(m, d->stored->sdp, d->stored->sdp_text, d->stored->sdp_length);
        markSdp(m);
        d->oa_state = finalOrSettling(d, m) ? 0 : 3;
        // The local endpoints are taken from the description as it goes out, and before
        // restartMedia() starts the media of this dialog.
        ztsdp_parms* st = d->stored ? d->stored->sdp : nullptr;
        if (st && m->sdp) {
            for (int i = 0; i < m->sdp->media_count && i < st->media_count && i < c_ztsdpMaxMedia; ++i)
                endpoint(m->sdp, m->sdp_text, i, &st->local[i]);
        }
        restartMedia(d);
        return ZTSIP_OK;
    }
    case 2:
        if (m->type == ZTSIP_METHOD_UPDATE && carriesSdp(m))
            return refuseUpdate(m);
        // The offer is still open, so a further response to the INVITE repeats it from the stored
        // copy and the state stays 2.
        if (answerToInvite && ringing && d->stored && d->stored->sdp) {
            if (!m->sdp)
                setDescription(m, d->stored->sdp, d->stored->sdp_text, d->stored->sdp_length);
            markSdp(m);
        }
        return ZTSIP_OK;
    default:
        return ZTSIP_OK;
    }
}

// Called with a received message. A result of 50 means that an UPDATE was answered with an error
// and deleted, so the caller must not use it any more.
int ztsdp_on_receive(ztsip_dialog* d, ztsip_msg* m)
{
    // This stands before the early return because a PRACK or its response settles the exchange
    // even when it has no body.
    if ((m->cseq_method == ZTSIP_METHOD_PRACK || m->type == ZTSIP_METHOD_PRACK) && d->oa_state == 3)
        d->oa_state = 0;
    if (!takesPart(m, true) || !carriesSdp(m) || !m->sdp)
        return ZTSIP_OK;
    bool offerKind = m->type == ZTSIP_METHOD_INVITE || m->type == ZTSIP_METHOD_UPDATE;
    switch (d->oa_state) {
    case 1:
        if (m->type == ZTSIP_METHOD_UPDATE) {
            // The peer's earlier offer is still unanswered, so a second one gets 500 with a time
            // to retry.
            answerGlare(d, m, 500);
            ZTSIP_TRACE();
            ZTSIP_MsgDelete(m);
            return 50;
        }
        return ZTSIP_OK;
    case 2:
        if (m->type == ZTSIP_METHOD_UPDATE) {
            // Both sides have an offer open, which is the case for 491 (Request Pending).
            answerGlare(d, m, 491);
            ZTSIP_TRACE();
            ZTSIP_MsgDelete(m);
            return 50;
        }
        takeAnswer(d, m);
        return ZTSIP_OK;
    case 3:
        // Until the answer is settled, only an UPDATE can open a new exchange; a description in
        // another message is ignored.
        if (m->type == ZTSIP_METHOD_UPDATE)
            answerOffer(d, m);
        return ZTSIP_OK;
    default:
        if (offerKind)
            answerOffer(d, m);
        return ZTSIP_OK;
    }
}
