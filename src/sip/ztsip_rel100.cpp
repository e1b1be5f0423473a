#include "sip/ztsip_rel100.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_ua_fields.h"

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA

using namespace ztsip_ua;

namespace {

uint32_t t1Of(ztsip_dialog* d)
{
    const ztsip_serv_config* cfg = d->service ? d->service->config : nullptr;
    return cfg && cfg->t1_ms ? cfg->t1_ms : 500;
}

ztsip_msg* response(ztsip_dialog* d, uint16_t status, uint32_t method)
{
    ztsip_msg* r = ZTSIP_MsgCreate(1);
    if (!r)
        return nullptr;
    r->type = ZTSIP_METHOD_RESPONSE;
    r->status_code = status;
    r->cseq = d->rel_cseq;
    r->cseq_method = method;
    return r;
}

} // namespace

void ztsip_rel100_stop_timer(ztsip_dialog* d)
{
    ztsip_tmr_cancel(d->prack_timer);
    d->prack_timer = nullptr;
}

void ztsip_rel100_end(ztsip_dialog* d)
{
    ztsip_rel100_stop_timer(d);
    d->rel100_in_use = 0;
    d->rel_outstanding = 0;
}

int ztsip_rel100_send_provisional(ztsip_dialog* d, ztsip_msg* m)
{
    if (!hasOption(m, c_fRequire, m->counts[ZN_REQUIRE], "100rel"))
        appendParam(m, c_fRequire, 1, "100rel");
    if (d->rel_outstanding == 0) {
        ++d->rseq;
        ztsip_rel100_stop_timer(d);
        d->prack_timer = ztsip_tmr_start(d, c_ztsipPrackTimerTag, t1Of(d), ztsip_ua_prack_timeout);
        ++d->rel_outstanding;
    }
    m->rseq = d->rseq;
    d->rel_status = m->status_code;
    d->rel_cseq = d->invite_cseq;
    return ZTSIP_OK;
}

void ztsip_ua_prack_timeout(void* context, uint32_t, uint32_t period)
{
    auto* d = static_cast<ztsip_dialog*>(context);
    d->prack_timer = nullptr;
    if (period >= 32 * t1Of(d)) {
        // Never PRACKed: the call attempt ends.
        ZTSIP_TRACE1(d->rel_status);
        ztsip_rel100_end(d);
        if (ztsip_msg* r = response(d, 504, ZTSIP_METHOD_INVITE)) {
            int rc = ztsip_ua_send(d->service, d, r);
            if (rc != ZTSIP_OK)
                ZTSIP_TRACE1(rc);
        }
        return;
    }
    d->prack_timer = ztsip_tmr_start(d, c_ztsipPrackTimerTag, 2 * period, ztsip_ua_prack_timeout);
    ztsip_msg* r = response(d, d->rel_status, ZTSIP_METHOD_INVITE);
    if (!r)
        return;
    // The repeat carries the same RSeq: it is the same response again.
    uint8_t outstanding = d->rel_outstanding;
    d->rel_outstanding = 1;
    int rc = ztsip_ua_send(d->service, d, r);
    d->rel_outstanding = outstanding;
    if (rc != ZTSIP_OK)
        ZTSIP_TRACE1(rc);
}

void ztsip_rel100_receive_prack(ztsip_dialog* d, ztsip_msg* prack)
{
    bool matches = d->rel100_in_use && prack->rack_response <= d->rseq && prack->rack_cseq == d->rel_cseq
        && prack->rack_method == ZTSIP_METHOD_INVITE;
    uint16_t status = 481;
    if (matches) {
        if (d->rel_outstanding)
            --d->rel_outstanding;
        if (d->rel_outstanding == 0)
            ztsip_rel100_stop_timer(d);
        status = 200;
    } else {
        d->rel_outstanding = 0;
        ztsip_rel100_stop_timer(d);
    }
    ztsip_msg* r = ZTSIP_MsgCreate(1);
    if (!r)
        return;
    r->type = ZTSIP_METHOD_RESPONSE;
    r->status_code = status;
    r->cseq = prack->cseq;
    r->cseq_method = ZTSIP_METHOD_PRACK;
    // An ended dialog still answers its PRACK.
    bool ended = d->state == ZTSIP_DLG_ENDED;
    if (ended)
        d->state = ZTSIP_DLG_RINGING;
    int rc = ztsip_ua_send(d->service, d, r);
    if (rc != ZTSIP_OK)
        ZTSIP_TRACE1(rc);
    if (ended && ztsip_dlg_alive(d->service, d))
        d->state = ZTSIP_DLG_ENDED;
}

int ztsip_rel100_receive_provisional(ztsip_dialog* d, ztsip_msg* m)
{
    if (!d->rseq_known) {
        d->rseq = m->rseq ? m->rseq - 1 : 0;
        d->rseq_known = 1;
    }
    if (m->rseq != d->rseq + 1 || d->prack_outstanding) {
        ZTSIP_TRACE2(m->rseq, d->rseq);
        ZTSIP_MsgDelete(m);
        return 52;
    }
    d->rseq = m->rseq;
    d->rel_cseq = m->cseq;
    ++d->local_cseq;
    ztsip_msg* prack = ZTSIP_MsgCreate(1);
    if (!prack)
        return ZTSIP_OK;
    prack->type = ZTSIP_METHOD_PRACK;
    d->prack_outstanding = 1;
    int rc = ztsip_ua_send(d->service, d, prack);
    if (rc != ZTSIP_OK) {
        ZTSIP_TRACE1(rc);
        d->prack_outstanding = 0;
    }
    return ZTSIP_OK;
}
