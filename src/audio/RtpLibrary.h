// oRTP, opened (LazyLibrary) and initialised when the first call or
// intercom session is made. The library and what it loads (bctoolbox, mbed
// TLS and decaf, whose random generator seeds itself while the library
// loads) would cost every start milliseconds before main; most starts never
// make a call.
#pragma once

#include <ortp/ortp.h>

struct RtpLibrary {
    // The calls and payload types; null, logged, when one is missing.
    static const RtpLibrary* get();

    decltype(&::rtp_profile_new) rtp_profile_new = nullptr;
    decltype(&::rtp_profile_set_payload) rtp_profile_set_payload = nullptr;
    decltype(&::rtp_profile_destroy) rtp_profile_destroy = nullptr;
    decltype(&::rtp_session_new) rtp_session_new = nullptr;
    decltype(&::rtp_session_destroy) rtp_session_destroy = nullptr;
    decltype(&::rtp_session_set_profile) rtp_session_set_profile = nullptr;
    decltype(&::rtp_session_set_payload_type) rtp_session_set_payload_type = nullptr;
    decltype(&::rtp_session_set_blocking_mode) rtp_session_set_blocking_mode = nullptr;
    decltype(&::rtp_session_set_scheduling_mode) rtp_session_set_scheduling_mode = nullptr;
    decltype(&::rtp_session_enable_jitter_buffer) rtp_session_enable_jitter_buffer = nullptr;
    decltype(&::rtp_session_set_symmetric_rtp) rtp_session_set_symmetric_rtp = nullptr;
    decltype(&::rtp_session_set_ssrc_changed_threshold) rtp_session_set_ssrc_changed_threshold = nullptr;
    decltype(&::rtp_session_set_local_addr) rtp_session_set_local_addr = nullptr;
    decltype(&::rtp_session_get_transports) rtp_session_get_transports = nullptr;
    decltype(&::meta_rtp_transport_append_modifier) meta_rtp_transport_append_modifier = nullptr;
    decltype(&::rtp_session_signal_connect) rtp_session_signal_connect = nullptr;
    decltype(&::rtp_session_get_rtp_socket) rtp_session_get_rtp_socket = nullptr;
    decltype(&::rtp_session_set_dscp) rtp_session_set_dscp = nullptr;
    decltype(&::rtp_session_set_multicast_ttl) rtp_session_set_multicast_ttl = nullptr;
    decltype(&::rtp_session_set_multicast_loopback) rtp_session_set_multicast_loopback = nullptr;
    decltype(&::rtp_session_set_remote_addr_full) rtp_session_set_remote_addr_full = nullptr;
    decltype(&::rtp_session_set_ssrc) rtp_session_set_ssrc = nullptr;
    decltype(&::rtp_session_set_seq_number) rtp_session_set_seq_number = nullptr;
    decltype(&::rtp_session_create_packet) rtp_session_create_packet = nullptr;
    decltype(&::rtp_session_sendm_with_ts) rtp_session_sendm_with_ts = nullptr;
    decltype(&::rtp_session_recvm_with_ts) rtp_session_recvm_with_ts = nullptr;
    decltype(&::rtp_get_payload) rtp_get_payload = nullptr;
    decltype(&::freemsg) freemsg = nullptr;
    decltype(&::msgdsize) msgdsize = nullptr;
    PayloadType* pcmu = nullptr;
    PayloadType* pcma = nullptr;
    PayloadType* telephoneEvent = nullptr;
};
