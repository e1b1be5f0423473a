// The dialog record: every message the stack exchanges travels inside one,
// also a REGISTER or an out-of-dialog OPTIONS. It holds the dialog's
// transactions, its copy of the transport block, and the stored request
// from which every further request of the dialog is filled. Dialogs live in
// their service's list until deleted; deleting one ends its transactions,
// timers, queued texts and subscriptions.
#pragma once

#include "sip/ztsip_tmr.h"
#include "sip/ztsip_transport.h"

#include <cstdint>

struct ztsip_serv;
struct ztsip_msg;
struct ztsip_tact;

// Dialog states.
enum ztsip_dlg_state : uint32_t {
    ZTSIP_DLG_NEW = 0,
    ZTSIP_DLG_ENDED = 1,
    ZTSIP_DLG_RINGING = 2,
    ZTSIP_DLG_CALLING = 3,
    ZTSIP_DLG_ANSWERED = 4,
    ZTSIP_DLG_ACCEPTING = 5,
    ZTSIP_DLG_CONFIRMED = 6,
    ZTSIP_DLG_CLOSING_BY_PEER = 7,
    ZTSIP_DLG_CLOSING = 8,
    ZTSIP_DLG_CLOSING_BY_PANEL = 9,
    ZTSIP_DLG_CANCELLED = 10,
    ZTSIP_DLG_CANCELLING = 11,
    ZTSIP_DLG_CANCEL_ANSWERED = 13,
    ZTSIP_DLG_REJECTED_AFTER_CANCEL = 14,
    ZTSIP_DLG_REGISTERING = 15,
    ZTSIP_DLG_REGISTERING_AUTH = 16,
    ZTSIP_DLG_REGISTERED = 17,
    ZTSIP_DLG_DONE = 18,
};

// How long a transfer's subscription outlives its call ended by the far
// end's BYE (RFC 5057: the BYE ends only the call's use of the dialog): its
// final NOTIFY is awaited this long, the dialog kept for it.
constexpr uint32_t c_ztsipReferKeptMs = 60000;

struct ztsip_sub {
    ztsip_sub* next;
    uint32_t cseq;
    uint32_t event_package; // 0 refer, 1 presence, 2 message-summary, 3 none yet
    uint32_t state;
    uint32_t expires;
};

struct ztsip_dialog {
    uint32_t state;
    uint32_t reinvite_state;
    uint32_t dns_type;
    ztsip_serv* service;
    ztsip_xport_block block;
    ztsip_tact* clients;
    ztsip_tact* servers;
    void* app_context;
    uint32_t local_cseq;
    uint32_t invite_cseq;
    uint32_t kept_for;
    ztsip_msg* stored;
    uint16_t contact_port;
    uint8_t role; // 1: the panel sent the first request
    ztsip_msg* held_2xx;
    ztsip_tmr* held_2xx_timer;
    ztsip_msg* stored_refer;
    uint16_t loop_status;
    ztsip_tmr* cleanup_timer;
    char maddr[64];
    char remote_target[301];
    uint16_t remote_target_len;
    // Offer/answer: 0 idle, 1 the panel owes the answer, 2 the panel offered,
    // 3 answered in a message that was not final.
    uint32_t oa_state;
    uint16_t media_ports[4];
    // Their public ports behind a cone NAT (STUN), 0 when not mapped.
    uint16_t media_public[4];
    void* media_handles[4];
    // Reliable provisional responses (RFC 3262), both roles.
    uint8_t rel100_in_use;
    uint8_t prack_outstanding;
    uint8_t rel_outstanding;
    uint8_t rseq_known;
    uint16_t rel_status;
    uint32_t rel_cseq;
    uint32_t rseq;
    ztsip_tmr* prack_timer;
    uint8_t cancel_allowed;
    uint8_t established;
    uint8_t update_allowed;
    uint8_t challenge_answered;
    ztsip_sub* subs;
    uint32_t refer_sub_state;
    ztsip_tmr* sub_timer;
    // A watcher of the panel's presence: what its last SUBSCRIBE was
    // granted, and whether its first still waits for the application's
    // answer (ztsip_presence.h).
    uint8_t watcher;
    uint8_t watcher_unanswered;
    uint32_t watcher_grant;
    // The dialog whose REFER caused this dialog's INVITE (its progress
    // NOTIFYs go there); checked alive before each use.
    ztsip_dialog* referring;
    // The provisional status last told to the referring dialog: a repeated
    // one (a retransmitted INVITE answered again) is not told twice.
    uint16_t refer_notified;
    void* ring_timer;
    ztsip_dialog* next;
};

// The number of dialogs alive in the process (diagnostics).
extern int dialog_debug;

ztsip_dialog* ztsip_dlg_new(ztsip_serv* service);
int ztsip_dlg_delete(ztsip_dialog* dialog);
ztsip_sub* ztsip_sub_new(ztsip_dialog* dialog);
int ztsip_sub_delete(ztsip_sub* sub);
void ztsip_dlg_forget_socket(ztsip_soc* slot);
void ztsip_serv_close_xport_cb(ztsip_xport_block* block);
// Whether the dialog is still in its service's list (a callback may have
// deleted it).
bool ztsip_dlg_alive(ztsip_serv* service, const ztsip_dialog* dialog);
// Starts (or restarts) the clean-up timer of a dialog that the stack
// answered by itself; past the cap the oldest waiting dialog goes at once.
void ztsip_dlg_start_cleanup(ztsip_dialog* dialog);
// The same for the given time (ms).
void ztsip_dlg_start_cleanup_in(ztsip_dialog* dialog, uint32_t ms);
// Stops a pending clean-up timer: the dialog lives on.
void ztsip_dlg_stop_cleanup(ztsip_dialog* dialog);
