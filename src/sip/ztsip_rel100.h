// Reliable provisional responses (RFC 3262, "100rel" with PRACK) in both
// roles: as server the panel repeats a reliable provisional answer until it
// is PRACKed (T1 doubling; 504 after 32 x T1), as client it PRACKs each
// reliable provisional response in RSeq order and drops the others.
#pragma once

#include <cstdint>

struct ztsip_dialog;
struct ztsip_msg;

constexpr uint32_t c_ztsipPrackTimerTag = 15;

// Server: a provisional response about to leave on a 100rel dialog.
int ztsip_rel100_send_provisional(ztsip_dialog* dialog, ztsip_msg* response);
// Server: a received PRACK, answered 200 or 481 here. The PRACK goes on.
void ztsip_rel100_receive_prack(ztsip_dialog* dialog, ztsip_msg* prack);
void ztsip_ua_prack_timeout(void* dialog, uint32_t tag, uint32_t period);
// Client: a provisional response to the panel's INVITE. 0 lets it go on;
// 52 dropped (freed) as out of order.
int ztsip_rel100_receive_provisional(ztsip_dialog* dialog, ztsip_msg* response);
// The dialog leaves 100rel: no more waiting for a PRACK.
void ztsip_rel100_end(ztsip_dialog* dialog);
void ztsip_rel100_stop_timer(ztsip_dialog* dialog);
