// Registration of a service's line with its registrar: the first REGISTER,
// the answers to it, the refresh before the granted expiry, the removal,
// and the refresh of the subscriptions the user agent opened. All of it
// runs on the stack's thread under the stack lock.
#pragma once

#include <cstdint>

struct ztsip_serv;
struct ztsip_dialog;
struct ztsip_msg;

// The refresh margins: a registration is renewed 300 s before it lapses, a
// subscription 120 s before; grants above a year are held to a year.
constexpr uint32_t c_ztsipRegisterMargin = 300;
constexpr uint32_t c_ztsipSubscribeMargin = 120;
constexpr uint32_t c_ztsipMaxExpiry = 31622400;

int ztsip_ua_register(ztsip_serv* service);
int ztsip_ua_register_refresh(ztsip_serv* service, uint32_t expiry);
void ztsip_ua_register_timeout(void* service, uint32_t tag, uint32_t duration);
// A REGISTER response on the registration dialog (state 15 or 16): 0 lets
// it go on to the application; anything else ends it there (freed).
int ztsip_ua_register_response(ztsip_dialog* dialog, ztsip_msg* response);
// The refresh time of a granted registration expiry.
uint32_t ztsip_register_refresh_time(uint32_t expiry);

// A 2xx to SUBSCRIBE: keeps the grant and schedules the refresh.
int ztsip_ua_subscribe_granted(ztsip_dialog* dialog, ztsip_msg* response);
void ztsip_ua_subscribe_timeout(void* dialog, uint32_t tag, uint32_t duration);
