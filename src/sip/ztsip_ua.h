// The user-agent core's entries that the transaction layer and the
// application use: filling a message from its dialog, passing a received
// message up, and sending one down (ZTSIP_MsgSend).
//
// This is the core's plain form: a received message goes to the service's
// callback as it is, and a sent one gets only what every message needs (its
// dialog's identity, a Via of the panel's own, tags, Call-ID, CSeq) before
// it goes to the transactions. The dialog state machine, route sets,
// registration and offer/answer build on these same entries.
#pragma once

#include <cstdint>

struct ztsip_serv;
struct ztsip_dialog;
struct ztsip_msg;

// Four random 32-bit values as "%x%x%x%x" after the prefix ("tag=",
// "branch=z9hG4bK" or nothing); drawn from the kernel's generator, so tags,
// Call-IDs and branches cannot be guessed from the time of day.
void ztsip_ua_random_text(const char* prefix, char* text, uint32_t size);

const char* ztsip_ua_reason_phrase(uint32_t status);

int ztsip_ua_fill_from_dialog(
    int with_uri, int new_via, ztsip_dialog* dialog, int keep_sides, ztsip_msg* source, ztsip_msg* target);
int ztsip_ua_receive(ztsip_dialog* dialog, ztsip_msg* message);
int ztsip_ua_update_target(ztsip_msg* message, ztsip_dialog* dialog);
int ztsip_ua_apply_route_set(ztsip_dialog* dialog, ztsip_msg* request);
int ztsip_ua_send(ztsip_serv* service, ztsip_dialog* dialog, ztsip_msg* message);

// The stack's public send entry, from any thread. *dialog c_ztsipNewDialog
// opens a new dialog and returns it there; otherwise it must name a dialog
// of the service (18 when it does not). The message belongs to the stack.
int ZTSIP_MsgSend(ztsip_serv* service, ztsip_msg* message, ztsip_dialog** dialog);
