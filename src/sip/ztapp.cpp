/*
 * Passes the stack's ring and media events to the installed hook table and repeats each ring by
 * timer. The timer and media handles live in the dialog, so start, stop and end all work on that
 * shared state.
 */
#include "sip/ztapp.h"

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_tmr.h"

#include <atomic>
#include <cstdio>

namespace {

void logPlay(ztsip_dialog* dialog, uint32_t kind, bool)
{
    std::printf("ztapp: %s for dialog %p (no ringer installed)\n", kind ? "ringback" : "ringer", (void*)dialog);
}

void logSilence(ztsip_dialog*) { }

void* logMediaStart(ztsip_dialog* dialog, int index)
{
    std::printf("ztapp: media %d of dialog %p negotiated (no call audio installed)\n", index, (void*)dialog);
    return nullptr;
}

void logMediaStop(void*) { }

const ZtappHooks c_standIn = { logPlay, logSilence, logMediaStart, logMediaStop };
// Installed from the start-up thread, read on the stack's thread.
std::atomic<const ZtappHooks*> s_hooks { &c_standIn };

void ringTimeout(void* context, uint32_t kind, uint32_t period)
{
    auto* dialog = static_cast<ztsip_dialog*>(context);
    // Each expiry starts the next period. The new timer is stored before play runs, so a stop made
    // inside play can still cancel it.
    dialog->ring_timer = ztsip_tmr_start(dialog, kind, period, ringTimeout);
    s_hooks.load()->play(dialog, kind, true);
}

} // namespace

// Only the pointer is kept, so the table must outlive its use.
void ztapp_set_hooks(const ZtappHooks* hooks)
{
    s_hooks = hooks ? hooks : &c_standIn;
}

int ztapp_ringer_start(ztsip_dialog* dialog, uint32_t kind)
{
    ztsip_tmr_cancel(static_cast<ztsip_tmr*>(dialog->ring_timer));
    dialog->ring_timer = ztsip_tmr_start(dialog, kind, c_ztappRingPeriodMs, ringTimeout);
    s_hooks.load()->play(dialog, kind, false);
    return 0;
}

void ztapp_ringer_stop(ztsip_dialog* dialog)
{
    // The timer handle doubles as the ringing flag: a second stop calls no hook.
    if (!dialog->ring_timer)
        return;
    ztsip_tmr_cancel(static_cast<ztsip_tmr*>(dialog->ring_timer));
    dialog->ring_timer = nullptr;
    s_hooks.load()->silence(dialog);
}

void* ztapp_media_start(ztsip_dialog* dialog, int index)
{
    return s_hooks.load()->media_start(dialog, index);
}

void ztapp_media_stop(void* handle)
{
    if (handle)
        s_hooks.load()->media_stop(handle);
}

void ztapp_media_stop_all(ztsip_dialog* dialog)
{
    for (void*& h : dialog->media_handles) {
        void* handle = h;
        // Cleared before the stop, so a nested call cannot stop the same stream twice.
        h = nullptr;
        ztapp_media_stop(handle);
    }
}

void ztapp_dialog_ended(ztsip_dialog* dialog)
{
    ztapp_ringer_stop(dialog);
    ztapp_media_stop_all(dialog);
}
