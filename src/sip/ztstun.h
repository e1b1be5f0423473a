// The STUN client of the SIP stack: the classic RFC 3489 discovery (tests
// I, II and III) that a service runs from its own SIP datagram socket before
// it starts sending, to learn what kind of NAT lies between the panel and
// its STUN server. Cone NATs keep STUN on and the service's outgoing
// messages then carry the mapped address; an open network or a firewall
// switch it off; a symmetric NAT or no answer at all switch it off and tell
// the application (local status 35).
//
// An answer counts only when it carries the transaction id of the request
// outstanding (random, from the kernel) and comes from the server's address
// or its alternative address (the one it named in CHANGED-ADDRESS), so no
// other host can plant a mapped address.
//
// Behind a cone NAT each RTP port the panel offers is mapped too: a Binding
// Request from a socket of its own bound to that port (state 7), with the
// discovery's retransmissions. Like the discovery it runs inside the poll
// passes and holds the service's sends meanwhile, so the INVITE or answer
// that offers the port leaves after it with the public port; no answer ends
// STUN as a silent server at the start does (NAT type 7, local status 35).
#pragma once

#include "sip/ztsip_addr.h"
#include "sip/ztsip_transport.h"

#include <cstdint>

struct ztsip_serv;
struct ztsip_tmr;
struct ztsip_msg;
struct ztsip_dialog;

enum : int {
    ZTSTUN_STATE_TEST1 = 1,
    ZTSTUN_STATE_TEST2_OPEN = 2,
    ZTSTUN_STATE_TEST2_NAT = 3,
    ZTSTUN_STATE_TEST1_ALT = 4,
    ZTSTUN_STATE_TEST3 = 5,
    ZTSTUN_STATE_DONE = 6,
    ZTSTUN_STATE_MAPPING = 7,
};

// RFC 3489 classes.
enum : int {
    ZTSTUN_NAT_OPEN = 1,
    ZTSTUN_NAT_FIREWALL = 2,
    ZTSTUN_NAT_FULL_CONE = 3,
    ZTSTUN_NAT_RESTRICTED = 4,
    ZTSTUN_NAT_PORT_RESTRICTED = 5,
    ZTSTUN_NAT_SYMMETRIC = 6,
    ZTSTUN_NAT_BLOCKED = 7,
};

constexpr uint16_t c_ztstunPort = 3478;
constexpr uint32_t c_ztstunTimerTag = 16;
constexpr uint16_t c_ztsipLocalStatusStun = 35;
enum : int { ZTSTUN_ERR_NO_ATTRIBUTE = 43, ZTSTUN_ERR_NO_DIALOG = 45 };

// An RTP port to map: the medium of the dialog that offers it.
struct ztstun_binding {
    ztsip_dialog* dialog;
    int medium;
    uint16_t port;
};

// Mappings asked while another runs or the discovery has not ended wait
// their turn (every medium of two calls' offers).
constexpr int c_ztstunWaiting = 8;

struct ztstun_block {
    ztsip_addr server;
    ztsip_addr alternative;
    ztsip_addr target;
    ztsip_addr mapped;
    uint8_t request[28];
    uint32_t request_length;
    int retransmissions;
    int state;
    int nat_type;
    ztsip_tmr* timer;
    // The mapping running in state 7 and its own transport block, whose
    // datagram slot is open while it runs; those waiting, oldest first.
    ztstun_binding binding;
    ztsip_xport_block binding_block;
    ztstun_binding waiting[c_ztstunWaiting];
    int waiting_count;
};

// Starts the discovery; the service's sends wait until it ends.
int ztstun_start(ztsip_serv* service);
// A STUN datagram received on the service's SIP socket from the address.
void ztstun_receive(ztsip_serv* service, const uint8_t* message, uint32_t length, const ztsip_addr* from);
// 0, or 43 when the attribute is missing or the message is too short.
int ztstun_get_address(const uint8_t* message, uint32_t length, uint16_t type, ztsip_addr* address);
// Puts the mapped address into the Contact, Via and session description of
// an outgoing message of a service behind a cone NAT, and the public ports of
// its dialog's RTP ports into the description's media.
int ztstun_rewrite_msg(ztsip_xport_block* block, ztsip_msg* message);
// Asks the STUN server for the public port of the RTP port that the medium of
// the dialog takes, from a socket of its own bound to the service's address
// and that port (a cone NAT keeps the mapping for the RTP stream that binds it
// next). Returns at once: the answer becomes the dialog's public port of the
// medium (0 until then, and when STUN is off or no answer came).
void ztstun_media_binding(ztsip_dialog* dialog, int medium, uint16_t port);
// The socket of the mapping running, whose every datagram is its answer.
const ztsip_soc* ztstun_binding_slot(const ztsip_serv* service);
// The dialog ends: its mappings no longer name it.
void ztstun_forget_dialog(ztsip_dialog* dialog);
// Cancels the discovery's timer and closes a mapping's socket (service
// deletion).
void ztstun_stop(ztsip_serv* service);
