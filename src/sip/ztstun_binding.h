// The STUN client's RTP port mappings (ztstun.h) as its state machine drives
// them: the one running, its own socket, and those waiting their turn.
#pragma once

#include <cstdint>

struct ztsip_serv;

// Sends test 1, 2 or 3 of the discovery or a mapping, with its timer.
void ztstun_send_request(int test, ztsip_serv* service);
// Starts the oldest waiting mapping whose dialog lives: its socket open, state
// 7, test I sent through it. False when none could start.
bool ztstun_binding_next(ztsip_serv* service);
// The running mapping's answer: the public port for its dialog's medium.
void ztstun_binding_answered(ztsip_serv* service, uint16_t public_port);
// Closes the running mapping's socket, if one is open.
void ztstun_binding_close(ztsip_serv* service);
