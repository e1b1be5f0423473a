// Digest access authentication (RFC 2617 with MD5, RFC 1321): the hashes,
// the answer to a registrar's or proxy's challenge, and the recomputation of
// the stored credentials that a registration refresh sends again.
//
// Only a challenge from the configured registrar or outbound proxy is
// answered: the registration's own challenge (its request went to them)
// teaches the line its realm, and any later challenge must name that realm
// or the registrar's or the proxy's host, so a callee or any other peer
// cannot collect a digest of the line's password.
#pragma once

#include <cstdint>

// Results of this part besides the message model's.
enum : int {
    // The challenge's realm is not the configured registrar's or proxy's.
    ZTSIP_ERR_REALM = 56,
    // The challenge asks for an algorithm other than MD5 (md5-sess...).
    ZTSIP_ERR_ALGORITHM = 57,
};

struct ztsip_dialog;
struct ztsip_msg;
struct ztsip_serv_config;

// 32 lower-case hex digits and a NUL.
void ztsip_digest_hex(const uint8_t digest[16], char out[33]);
// HA1 = MD5(user ":" realm ":" password); only "MD5" is offered.
void ztsip_digest_ha1(const char* algorithm, const char* user, const char* realm, const char* password,
    const char* nonce, const char* cnonce, char out[33]);
// The request digest; an empty qop gives MD5(HA1 ":" nonce ":" HA2).
void ztsip_digest_response(const char* ha1, const char* nonce, const char* nc, const char* cnonce, const char* qop,
    const char* method, const char* uri, const char* entity, char out[33]);

// Whether a challenge's realm (as received, quotes or not) names the
// configured registrar's or outbound proxy's host, or equals the realm
// learnt from the registration (may be null).
bool ztsip_digest_realm_trusted(const ztsip_serv_config* config, const char* realm, const char* learnt = nullptr);

// Answers a 401 (challenge field 23, credentials 25) or 407 (27, 29) by
// sending the challenged request again with credentials. The response
// stays the caller's. 0 when sent (or, for a REGISTER, the send's result).
int ztsip_ua_auth_challenge(ztsip_dialog* dialog, ztsip_msg* response, uint32_t challenge, uint32_t credentials);
// One answer per challenge in a row: 0 when this one may be answered.
int ztsip_ua_auth_once(ztsip_dialog* dialog, ztsip_msg* response);
// The stored REGISTER's credentials for a refresh: nc + 1, new response.
int ztsip_digest_refresh(ztsip_serv_config* config, ztsip_msg* reg);
