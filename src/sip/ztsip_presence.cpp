#include "sip/ztsip_presence.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_ua.h"

#define ZTSIP_THIS_FILE ZTSIP_FILE_UA_RECEIVE

namespace {

// A watcher's grant ran out unrefreshed: its dialog waits out the clean-up
// time and the user agent is told, so that it frees the watcher's line.
void watcherLapsed(void* context, uint32_t, uint32_t)
{
    auto* d = static_cast<ztsip_dialog*>(context);
    d->sub_timer = nullptr;
    ZTSIP_TRACE();
    d->state = ZTSIP_DLG_DONE;
    ztsip_dlg_start_cleanup(d);
    ztsip_msg* m = ZTSIP_MsgCreate(1);
    if (!m)
        return;
    m->type = ZTSIP_METHOD_LOCAL_STATUS;
    m->status_code = ZTSIP_LOCAL_STATUS_WATCHER_LAPSED;
    m->cseq_method = ZTSIP_METHOD_SUBSCRIBE;
    ztsip_ua_receive(d, m);
}

} // namespace

uint32_t ztsip_presence_grant(const ztsip_msg* subscribe)
{
    if (!subscribe->expires_seen)
        return c_ztsipPresenceExpiry;
    return subscribe->expires < c_ztsipPresenceMaxExpiry ? subscribe->expires : c_ztsipPresenceMaxExpiry;
}

bool ztsip_presence_awaits_answer(const ztsip_dialog* dialog)
{
    return dialog && dialog->watcher && dialog->watcher_unanswered;
}

void ztsip_presence_on_answer(ztsip_dialog* d, ztsip_msg* r)
{
    if (!d->watcher || r->type != ZTSIP_METHOD_RESPONSE || r->cseq_method != ZTSIP_METHOD_SUBSCRIBE
        || r->status_code < 200)
        return;
    d->watcher_unanswered = 0;
    ztsip_tmr_cancel(d->sub_timer);
    d->sub_timer = nullptr;
    if (r->status_code >= 300) {
        d->watcher = 0;
        d->state = ZTSIP_DLG_DONE;
        ztsip_dlg_start_cleanup(d);
        return;
    }
    r->expires = d->watcher_grant;
    // The builder leaves out an Expires of 0, which ends the subscription.
    if (!r->expires && ztsip_msg_set(r, 54, 1, 0, "Expires: 0") != ZTSIP_OK)
        ZTSIP_TRACE();
    if (!r->expires) {
        // The watcher left: its dialog waits out the clean-up time.
        d->state = ZTSIP_DLG_DONE;
        ztsip_dlg_start_cleanup(d);
        return;
    }
    // The panel is the notifier here and never refreshes a subscription of
    // its own on this dialog: its refresh timer watches the grant instead.
    ztsip_dlg_stop_cleanup(d);
    d->sub_timer = ztsip_tmr_start(d, 0, ztsip_tmr_seconds(r->expires), watcherLapsed);
}
