// The SDP offer/answer exchange of each dialog (RFC 3264): which message
// carries an offer or an answer, the answer the panel builds from its local
// description, the endpoints and payload each media uses, the panel's RTP
// ports, and the restart of the call's media streams when a negotiation
// settles. Runs on the stack's thread.
#pragma once

#include <cstdint>

struct ztsip_dialog;
struct ztsip_msg;
struct ztsdp_parms;

constexpr uint16_t c_ztsdpFirstRtpPort = 50000;
constexpr uint16_t c_ztsdpLastRtpPort = 50002;

// 0, or 26 when the message must not be sent (it is freed).
int ztsdp_on_send(ztsip_dialog* dialog, ztsip_msg* message);
// 0, or 50 when the message was refused with 491 or 500 (it is freed).
int ztsdp_on_receive(ztsip_dialog* dialog, ztsip_msg* message);
// Builds the answer to offer o from the local description l into a (a
// zeroed record) and out (size bytes); *length gets the text's length.
// Returns the number of media lines rejected.
int ztsdp_answer(const ztsdp_parms* l, const char* lText, const ztsdp_parms* o, const char* oText, uint32_t oLength,
    ztsdp_parms* a, char* out, uint32_t size, uint32_t* length);
// Whether offer o shares a format other than telephone-event with a media of
// the local description l of the same type and transport: an INVITE whose
// offer shares none (no voice both ends can code) is answered 488.
bool ztsdp_offer_usable(const ztsdp_parms* l, const char* lText, const ztsdp_parms* o, const char* oText);
void ztsdp_select_payload(ztsip_dialog* dialog, ztsip_msg* message, int media);
// Adds the events of a list such as "0-15,16" to the 256-bit set.
void ztsdp_event_list(const char* text, uint32_t length, uint8_t set[32]);
// The next RTP port of the service's counter (50002 and 50000 in turn).
uint16_t ztsdp_next_rtp_port(uint16_t* counter);
