// The transaction layer (RFC 3261 section 17): the client and server
// transactions of every dialog, their states and timers A to K, the matching
// of a received message to its dialog and transaction, retransmissions, and
// the answers the layer gives by itself ("100 Trying", 481, 482, 501, the
// ACK of a failed INVITE). It sits between the user-agent core, which hands
// it every message it sends and receives every message that is not a
// retransmission, and the transport, which hands it every parsed message.
//
// Timers run on the stack's whole-second clock: with T1 = 500 ms each
// retransmission falls on the next whole second.
#pragma once

#include "sip/ztsip_tmr.h"

#include <cstdint>

struct ztsip_dialog;
struct ztsip_msg;
struct ztsip_soc;

enum ztsip_tact_state : uint32_t {
    ZTSIP_TACT_NEW = 0,
    ZTSIP_TACT_CALLING = 1,
    ZTSIP_TACT_TRYING = 2,
    ZTSIP_TACT_PROCEEDING = 3,
    ZTSIP_TACT_COMPLETED = 4,
    ZTSIP_TACT_CONFIRMED = 5,
};

// Timer tags: A to K are 1 to 11, the dialog clean-up timer 12.
enum : uint32_t {
    ZTSIP_TMR_A = 1,
    ZTSIP_TMR_B,
    ZTSIP_TMR_C,
    ZTSIP_TMR_D,
    ZTSIP_TMR_E,
    ZTSIP_TMR_F,
    ZTSIP_TMR_G,
    ZTSIP_TMR_H,
    ZTSIP_TMR_I,
    ZTSIP_TMR_J,
    ZTSIP_TMR_K,
    ZTSIP_TMR_CLEANUP,
};
constexpr uint32_t c_ztsipCleanupMs = 10000;

// Results of this layer.
enum : int { ZTSIP_ERR_NO_TACT = 10, ZTSIP_ERR_KIND = 20 };

enum ztsip_tact_list : int { ZTSIP_LIST_CLIENT = 0, ZTSIP_LIST_SERVER = 1 };

struct ztsip_tact {
    ztsip_tact* next;
    ztsip_tact* prev;
    ztsip_dialog* dialog;
    uint32_t method;
    uint32_t cseq;
    uint32_t state;
    uint32_t interval;
    uint32_t t2;
    uint32_t t4;
    ztsip_msg* sent;
    ztsip_msg* ack;
    ztsip_msg* request_copy;
    char* branch;
    char* request_uri;
    ztsip_tmr* timers[11];
};

// Transactions alive in the process (diagnostics).
extern int tact_debug;

int ztsip_tact_create(ztsip_dialog* dialog, ztsip_tact** tact, int list);
void ztsip_tact_destroy(ztsip_tact** tact, int list);
void ztsip_tact_start_timer(ztsip_tact* tact, uint32_t tag);
void ztsip_tact_stop_timers(ztsip_tact* tact);
void ztsip_tact_timeout(void* context, uint32_t tag, uint32_t duration);
int ztsip_tact_send(ztsip_dialog* dialog, ztsip_msg* message);
void ztsip_tact_receive(ztsip_soc* slot, ztsip_msg* message);
void ztsip_dialog_renew_request(ztsip_dialog* dialog);
// The duration of a timer as started now (tests).
uint32_t ztsip_tact_timer_duration(const ztsip_tact* tact, uint32_t tag);
