#include "audio/RtpLibrary.h"

#include "base/LazyLibrary.h"
#include "base/Logger.h"

namespace {

bool bindAll(LazyLibrary& library, RtpLibrary& calls)
{
    decltype(&ortp_init) init = nullptr;
    decltype(&bctbx_set_log_level_mask) setLogLevelMask = nullptr;
#define ZEV_BIND(call) library.bind(#call, calls.call)
    const bool bound = library.bind("ortp_init", init) && library.bind("bctbx_set_log_level_mask", setLogLevelMask)
        && ZEV_BIND(rtp_profile_new) && ZEV_BIND(rtp_profile_set_payload) && ZEV_BIND(rtp_profile_destroy)
        && ZEV_BIND(rtp_session_new) && ZEV_BIND(rtp_session_destroy) && ZEV_BIND(rtp_session_set_profile)
        && ZEV_BIND(rtp_session_set_payload_type) && ZEV_BIND(rtp_session_set_blocking_mode)
        && ZEV_BIND(rtp_session_set_scheduling_mode) && ZEV_BIND(rtp_session_enable_jitter_buffer)
        && ZEV_BIND(rtp_session_set_symmetric_rtp) && ZEV_BIND(rtp_session_set_ssrc_changed_threshold)
        && ZEV_BIND(rtp_session_set_local_addr) && ZEV_BIND(rtp_session_get_transports)
        && ZEV_BIND(meta_rtp_transport_append_modifier) && ZEV_BIND(rtp_session_signal_connect)
        && ZEV_BIND(rtp_session_get_rtp_socket) && ZEV_BIND(rtp_session_set_dscp)
        && ZEV_BIND(rtp_session_set_multicast_ttl) && ZEV_BIND(rtp_session_set_multicast_loopback)
        && ZEV_BIND(rtp_session_set_remote_addr_full) && ZEV_BIND(rtp_session_set_ssrc)
        && ZEV_BIND(rtp_session_set_seq_number) && ZEV_BIND(rtp_session_create_packet)
        && ZEV_BIND(rtp_session_sendm_with_ts) && ZEV_BIND(rtp_session_recvm_with_ts) && ZEV_BIND(rtp_get_payload)
        && ZEV_BIND(freemsg) && ZEV_BIND(msgdsize) && library.bind("payload_type_pcmu8000", calls.pcmu)
        && library.bind("payload_type_pcma8000", calls.pcma)
        && library.bind("payload_type_telephone_event", calls.telephoneEvent);
#undef ZEV_BIND
    if (!bound)
        return false; // kept open: nothing of it is called
    init();
    setLogLevelMask(ORTP_LOG_DOMAIN, ORTP_ERROR | ORTP_FATAL);
    return true;
}

} // namespace

const RtpLibrary* RtpLibrary::get()
{
    static const RtpLibrary* const calls
        = LazyLibrary::load<RtpLibrary>("RtpLibrary::get", LogCat::Sip, "libortp.so.16", &bindAll);
    return calls;
}
