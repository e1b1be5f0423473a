/*
 * Creates and ends dialogs and their subscriptions, and keeps the references they hold on sockets
 * in balance. A dialog lives in its service's list from ztsip_dlg_new to ztsip_dlg_delete, which
 * first ends what still points at it (lookups, timers, transactions) and then frees what it holds.
 * A dialog that is done can linger under a cleanup timer, and the service's cleanup_count limits
 * how many do so at once.
 */
#include "sip/ztsip_dialog.h"
#include "sip/ztsip_stats.h"

#include "sip/ztdns.h"

#include "sip/ztapp.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_trace.h"
#include "sip/ztsip_transaction.h"

#include <cstdlib>

#define ZTSIP_THIS_FILE ZTSIP_FILE_SERVICE

// Raised by ztsip_dlg_new and lowered by ztsip_dlg_delete, for all services together.
int dialog_debug = 0;

ztsip_dialog* ztsip_dlg_new(ztsip_serv* service)
{
    auto* d = static_cast<ztsip_dialog*>(ztsip_calloc(1, sizeof(ztsip_dialog)));
    if (!d) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return nullptr;
    }
    d->service = service;
    d->reinvite_state = 1;
    d->dns_type = service->xport ? service->xport->dns_type : 1;
    d->block = service->block;
    d->block.owner = d;
    // The listener is no connection: a dialog's stream slot is the
    // connection it talks over, taken when it sends or receives.
    d->block.stream = nullptr;
    // The block was copied with its socket pointer, so the dialog needs a reference of its own;
    // ztsip_serv_close_xport_cb or ztsip_dlg_forget_socket gives it back.
    if (d->block.dgram)
        ++d->block.dgram->refs;
    // Appended at the end, so the list runs from the oldest dialog to the newest;
    // ztsip_dlg_start_cleanup_in relies on this when it makes room.
    ztsip_dialog** tail = &service->dialogs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = d;
    ++service->dialog_count;
    ++dialog_debug;
    return d;
}

// Compares pointers and does not read through dialog, so it can be asked about one that has been
// freed.
bool ztsip_dlg_alive(ztsip_serv* service, const ztsip_dialog* dialog)
{
    for (ztsip_dialog* d = service ? service->dialogs : nullptr; d; d = d->next)
        if (d == dialog)
            return true;
    return false;
}

int ztsip_dlg_delete(ztsip_dialog* dialog)
{
    ztsip_serv* service = dialog->service;
    if (!service->dialogs) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_NOT_LISTED;
    }
    ztsip_dialog** p = &service->dialogs;
    while (*p && *p != dialog)
        p = &(*p)->next;
    if (!*p) {
        ZTSIP_TRACE();
        return ZTSIP_ERR_NOT_LISTED;
    }
    // A lookup of its next hop ends with the dialog.
    for (ztdns_query* q = ztdns_queries(); q;)
        q = q->context == dialog ? ztdns_query_delete(q) : q->next;
    // Also lowers cleanup_count, which needs dialog->service and so comes before the dialog is
    // freed.
    ztsip_dlg_stop_cleanup(dialog);
    ztsip_tmr_cancel(dialog->held_2xx_timer);
    ztsip_tmr_cancel(dialog->sub_timer);
    ztsip_tmr_cancel(dialog->prack_timer);
    dialog->held_2xx_timer = dialog->sub_timer = dialog->prack_timer = nullptr;
    ztapp_dialog_ended(dialog);
    ztstun_forget_dialog(dialog);
    while (dialog->clients)
        ztsip_tact_destroy(&dialog->clients, ZTSIP_LIST_CLIENT);
    while (dialog->servers)
        ztsip_tact_destroy(&dialog->servers, ZTSIP_LIST_SERVER);
    *p = dialog->next;
    ztsip_serv_close_xport_cb(&dialog->block);
    // One message may sit in several of these slots; it is deleted only at the first. If stored
    // and held_2xx are equal, the second pass finds it seen.
    ztsip_msg* held[] = { dialog->stored, dialog->held_2xx, dialog->stored_refer };
    for (int i = 0; i < 3; ++i) {
        bool seen = false;
        for (int j = 0; j < i; ++j)
            seen = seen || held[j] == held[i];
        if (held[i] && !seen)
            ZTSIP_MsgDelete(held[i]);
    }
    while (dialog->subs) {
        ztsip_sub* s = dialog->subs;
        dialog->subs = s->next;
        ztsip_free(s);
    }
    ztsip_free(dialog);
    // Goes through the local pointer, as the dialog is already freed.
    --service->dialog_count;
    --dialog_debug;
    return 0;
}

ztsip_sub* ztsip_sub_new(ztsip_dialog* dialog)
{
    auto* s = static_cast<ztsip_sub*>(ztsip_calloc(1, sizeof(ztsip_sub)));
    if (!s) {
        ztsip_serv_fatal(ztsip_err_id(ZTSIP_THIS_FILE, __LINE__));
        return nullptr;
    }
    s->event_package = 3;
    ztsip_sub** tail = &dialog->subs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = s;
    return s;
}

// A subscription does not lead back to its dialog here, so every service's dialogs are searched;
// an unknown pointer is only compared, not read.
int ztsip_sub_delete(ztsip_sub* sub)
{
    // The subscription's dialog: the one whose list holds it.
    for (ztsip_serv* service = ztsip_serv_first(); service; service = service->next)
        for (ztsip_dialog* d = service->dialogs; d; d = d->next)
            for (ztsip_sub** p = &d->subs; *p; p = &(*p)->next)
                if (*p == sub) {
                    ztsip_tmr_cancel(d->sub_timer);
                    d->sub_timer = nullptr;
                    *p = sub->next;
                    ztsip_free(sub);
                    return 0;
                }
    ZTSIP_TRACE();
    return ZTSIP_ERR_NOT_LISTED;
}

void ztsip_dlg_forget_socket(ztsip_soc* slot)
{
    ztsip_serv* service = slot->owner;
    // A closed or failed connection wakes the poll no more; a text still
    // queued for it fails on its own and is reported.
    ztsip_osa_set_events(slot, 0, 0, 0);
    for (ztsip_dialog* d = service ? service->dialogs : nullptr; d; d = d->next) {
        if (d->block.stream == slot) {
            // Cleared before the release, so the dialog no longer names a slot it holds no
            // reference on.
            d->block.stream = nullptr;
            ztsip_net_release(slot);
        }
        if (d->block.dgram == slot) {
            d->block.dgram = nullptr;
            ztsip_net_release(slot);
        }
    }
    // The connection's own reference, once.
    if (slot->callback && (slot->flags & ZTSIP_SOC_OWN_REF)) {
        // With the flag gone, a second call for the same slot does not release this reference
        // again.
        slot->flags &= (uint8_t)~ZTSIP_SOC_OWN_REF;
        ztsip_net_release(slot);
    }
}

void ztsip_serv_close_xport_cb(ztsip_xport_block* block)
{
    ZtsipStackLocker lock(__func__);
    // A final answer may still wait for room on its connection when its
    // transaction ends the dialog: it leaves all the same.
    ztsip_net_detach_block(block);
    if (block->dgram)
        ztsip_net_release(block->dgram);
    if (block->stream)
        ztsip_net_release(block->stream);
    block->dgram = block->stream = nullptr;
}

void ztsip_dlg_start_cleanup(ztsip_dialog* dialog)
{
    ztsip_dlg_start_cleanup_in(dialog, c_ztsipCleanupMs);
}

void ztsip_dlg_start_cleanup_in(ztsip_dialog* dialog, uint32_t ms)
{
    ztsip_serv* service = dialog->service;
    // A running timer means the dialog is already counted, so it is only restarted with the new
    // time.
    if (dialog->cleanup_timer) {
        ztsip_tmr_cancel(dialog->cleanup_timer);
    } else {
        // At the limit the oldest other dialog waiting for cleanup is deleted early. That lowers
        // the count by one and the increment below raises it again, so it stays at the limit.
        if (service->cleanup_count >= c_ztsipMaxCleanupDialogs) {
            for (ztsip_dialog* d = service->dialogs; d; d = d->next) {
                if (d != dialog && d->cleanup_timer) {
                    ztsip_dlg_delete(d);
                    break;
                }
            }
        }
        ++service->cleanup_count;
    }
    dialog->cleanup_timer = ztsip_tmr_start(dialog, ZTSIP_TMR_CLEANUP, ms, ztsip_tact_timeout);
}

void ztsip_dlg_stop_cleanup(ztsip_dialog* dialog)
{
    // The timer pointer doubles as the mark that the dialog is counted, so a repeated call does
    // not lower the count twice.
    if (!dialog->cleanup_timer)
        return;
    ztsip_tmr_cancel(dialog->cleanup_timer);
    dialog->cleanup_timer = nullptr;
    --dialog->service->cleanup_count;
}
