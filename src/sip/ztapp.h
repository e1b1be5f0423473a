// The application's hooks inside the SIP stack: ringing, ringback and the
// call's audio stream. The stack calls them by name at the dialog
// transitions that start and end a ring or a stream; what they do belongs to
// the user agent, which installs its implementation with ztapp_set_hooks.
// Until one is installed the stand-in only logs, so a call is signalled in
// full without audio.
//
// Every hook runs on the stack's thread under the stack lock; an
// implementation must not wait for a thread that waits for that lock.
#pragma once

#include <cstdint>

struct ztsip_dialog;

struct ZtappHooks {
    // kind 0: an incoming call starts ringing; 1: the panel's own call
    // rings at the far end (ringback). Called when the ring starts and then
    // once per ring period (replay set).
    void (*play)(ztsip_dialog* dialog, uint32_t kind, bool replay);
    // Stops whatever ring or ringback the dialog plays.
    void (*silence)(ztsip_dialog* dialog);
    // Starts media index of the dialog's current description; the handle
    // the stack keeps for it, or nullptr when nothing started.
    void* (*media_start)(ztsip_dialog* dialog, int index);
    void (*media_stop)(void* handle);
};

// nullptr restores the logging stand-in.
void ztapp_set_hooks(const ZtappHooks* hooks);

constexpr uint32_t c_ztappRingPeriodMs = 3000;

// Starts the dialog's ring timer (replaying every 3000 ms) and plays once.
int ztapp_ringer_start(ztsip_dialog* dialog, uint32_t kind);
void ztapp_ringer_stop(ztsip_dialog* dialog);
void ztapp_media_stop(void* handle);
void* ztapp_media_start(ztsip_dialog* dialog, int index);
// Stops every running stream of the dialog and clears its handles.
void ztapp_media_stop_all(ztsip_dialog* dialog);
// The dialog goes: its ring and streams end with it.
void ztapp_dialog_ended(ztsip_dialog* dialog);
