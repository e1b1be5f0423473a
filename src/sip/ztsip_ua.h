// The user-agent core: the dialog layer above the transactions. Its receive
// path (ztsip_ua_receive) checks each received message against its dialog's
// state, gives the automatic answers (415, 420, 406, CANCEL and BYE answers,
// OPTIONS, NOTIFY...), keeps route sets and remote targets, runs the
// offer/answer step and hands what goes on to the application through the
// service's callback. Its sending path (ztsip_ua_send, reached through
// ZTSIP_MsgSend) completes every message from its dialog, moves the dialog's
// state machine and hands the message to the transactions.
//
// Everything here runs under the stack lock (ztsip_service.h), on the poll
// thread or on a thread that entered through ZTSIP_MsgSend.
#pragma once

#include <cstdint>

struct ztsip_serv;
struct ztsip_dialog;
struct ztsip_msg;

enum : int {
    // The next hop of a request cannot be used; the dialog is gone.
    ZTSIP_ERR_NEXT_HOP_FAILED = 8,
    // The request does not fit the dialog's state (dropped).
    ZTSIP_ERR_STATE = 26,
};

// Four random 32-bit values as "%x%x%x%x" after the prefix ("tag=",
// "branch=z9hG4bK" or nothing); drawn from the kernel's generator, so tags,
// Call-IDs and branches cannot be guessed from the time of day.
void ztsip_ua_random_text(const char* prefix, char* text, uint32_t size);

const char* ztsip_ua_reason_phrase(uint32_t status);

int ztsip_ua_fill_from_dialog(
    int with_uri, int new_via, ztsip_dialog* dialog, int keep_sides, ztsip_msg* source, ztsip_msg* target);

// The receive path; the message belongs to it.
int ztsip_ua_receive(ztsip_dialog* dialog, ztsip_msg* message);
int ztsip_ua_receive_response(ztsip_dialog* dialog, ztsip_msg* response);
int ztsip_ua_check_require(ztsip_serv* service, ztsip_dialog* dialog, ztsip_msg* request);
int ztsip_ua_take_record_route(ztsip_dialog* dialog, ztsip_msg* request);
int ztsip_ua_update_target(ztsip_msg* message, ztsip_dialog* dialog);
int ztsip_ua_contact_port(ztsip_msg* message, ztsip_dialog* dialog);
int ztsip_ua_next_hop(ztsip_msg* request, ztsip_dialog* dialog);
// The route set into a request and its next hop; on failure the
// application gets a local status and the dialog is deleted (result 8).
int ztsip_ua_apply_route_set(ztsip_dialog* dialog, ztsip_msg* request);
// The same without the failure's consequences (the transactions' own ACK).
int ztsip_ua_route_request(ztsip_dialog* dialog, ztsip_msg* request);
void ztsip_ua_2xx_timeout(void* dialog, uint32_t tag, uint32_t duration);

int ztsip_ua_send(ztsip_serv* service, ztsip_dialog* dialog, ztsip_msg* message);

// The stack's public send entry, from any thread. *dialog c_ztsipNewDialog
// opens a new dialog and returns it there; otherwise it must name a dialog
// of the service (18 when it does not). A message of kind 96 removes the
// registration. The message belongs to the stack.
int ZTSIP_MsgSend(ztsip_serv* service, ztsip_msg* message, ztsip_dialog** dialog);
