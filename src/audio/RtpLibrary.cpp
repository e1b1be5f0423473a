// oRTP's calls (see RtpLibrary.h).
#include "audio/RtpLibrary.h"

#include "base/LazyCalls.h"
#include "base/Logger.h"

// An entry gives a call's name, its result, its parameters and the arguments to pass on. The table
// of bound calls and the forwarding definitions are both expanded from it. The types have to agree
// with oRTP's own declarations, because the expansion defines functions under those very names.
#define ZEV_RTP_CALLS(X)                                                                                               \
    X(rtp_profile_new, RtpProfile*, (const char* a0), (a0))                                                            \
    X(rtp_profile_set_payload, void, (RtpProfile * a0, int a1, PayloadType* a2), (a0, a1, a2))                         \
    X(rtp_profile_destroy, void, (RtpProfile * a0), (a0))                                                              \
    X(rtp_session_new, RtpSession*, (int a0), (a0))                                                                    \
    X(rtp_session_destroy, void, (RtpSession * a0), (a0))                                                              \
    X(rtp_session_set_profile, void, (RtpSession * a0, RtpProfile * a1), (a0, a1))                                     \
    X(rtp_session_set_payload_type, int, (RtpSession * a0, int a1), (a0, a1))                                          \
    X(rtp_session_set_blocking_mode, void, (RtpSession * a0, int a1), (a0, a1))                                        \
    X(rtp_session_set_scheduling_mode, void, (RtpSession * a0, int a1), (a0, a1))                                      \
    X(rtp_session_enable_jitter_buffer, void, (RtpSession * a0, bool_t a1), (a0, a1))                                  \
    X(rtp_session_set_symmetric_rtp, void, (RtpSession * a0, bool_t a1), (a0, a1))                                     \
    X(rtp_session_set_ssrc_changed_threshold, void, (RtpSession * a0, int a1), (a0, a1))                               \
    X(rtp_session_set_local_addr, int, (RtpSession * a0, const char* a1, int a2, int a3), (a0, a1, a2, a3))            \
    X(rtp_session_get_transports, void, (const RtpSession* a0, RtpTransport** a1, RtpTransport** a2), (a0, a1, a2))    \
    X(meta_rtp_transport_append_modifier, void, (RtpTransport * a0, RtpTransportModifier * a1), (a0, a1))              \
    X(rtp_session_signal_connect, int, (RtpSession * a0, const char* a1, RtpCallback a2, void* a3), (a0, a1, a2, a3))  \
    X(rtp_session_get_rtp_socket, ortp_socket_t, (const RtpSession* a0), (a0))                                         \
    X(rtp_session_set_dscp, int, (RtpSession * a0, int a1), (a0, a1))                                                  \
    X(rtp_session_set_multicast_ttl, int, (RtpSession * a0, int a1), (a0, a1))                                         \
    X(rtp_session_set_multicast_loopback, int, (RtpSession * a0, int a1), (a0, a1))                                    \
    X(rtp_session_set_remote_addr_full, int, (RtpSession * a0, const char* a1, int a2, const char* a3, int a4),        \
        (a0, a1, a2, a3, a4))                                                                                          \
    X(rtp_session_set_ssrc, void, (RtpSession * a0, uint32_t a1), (a0, a1))                                            \
    X(rtp_session_set_seq_number, void, (RtpSession * a0, uint16_t a1), (a0, a1))                                      \
    X(rtp_session_create_packet, mblk_t*, (RtpSession * a0, size_t a1, const uint8_t* a2, size_t a3),                  \
        (a0, a1, a2, a3))                                                                                              \
    X(rtp_session_sendm_with_ts, int, (RtpSession * a0, mblk_t * a1, uint32_t a2), (a0, a1, a2))                       \
    X(rtp_session_recvm_with_ts, mblk_t*, (RtpSession * a0, uint32_t a1), (a0, a1))                                    \
    X(rtp_get_payload, int, (mblk_t * a0, unsigned char** a1), (a0, a1))                                               \
    X(freemsg, void, (mblk_t * a0), (a0))                                                                              \
    X(msgdsize, size_t, (const mblk_t* a0), (a0))

namespace {

// RtpLibrary::get names the same library file again. The two must change together, or the calls
// and the payload types would come from different libraries.
ZEV_LAZY_LIBRARY(Rtp, ZEV_RTP_CALLS, "RtpLibrary::get", LogCat::Sip, "libortp.so.16")

bool bindAll(LazyLibrary& library, RtpLibrary& found)
{
    // These two are called only below, during loading, so they are bound to local pointers rather
    // than joining the list.
    decltype(&ortp_init) init = nullptr;
    decltype(&bctbx_set_log_level_mask) setLogLevelMask = nullptr;
    // The chain stops at the first name that is missing. RtpBound() covers the whole call list, so
    // a non-null RtpLibrary means that every listed call was found. The three payload types are
    // data objects of the library, not functions: found keeps pointers to them, which
    // RtpCallSession::create puts into each call's profile.
    const bool bound = library.bind("ortp_init", init) && library.bind("bctbx_set_log_level_mask", setLogLevelMask)
        && RtpBound() != nullptr && library.bind("payload_type_pcmu8000", found.pcmu)
        && library.bind("payload_type_pcma8000", found.pcma)
        && library.bind("payload_type_telephone_event", found.telephoneEvent);
    if (!bound)
        return false; // kept open: nothing of it is called
    // oRTP has to be initialised before its sessions are used. Doing it here, after all names are
    // bound and before get() returns, puts it ahead of the first rtp_profile_new, and a library
    // with a name missing is never started.
    init();
    // Only errors and fatal messages of oRTP's log domain stay enabled.
    setLogLevelMask(ORTP_LOG_DOMAIN, ORTP_ERROR | ORTP_FATAL);
    return true;
}

} // namespace

const RtpLibrary* RtpLibrary::get()
{
    // The static is initialised once, and threads that arrive meanwhile wait for it, so bindAll
    // does not run twice. A failure is kept as well: after a null result each later
    // RtpCallSession::create answers "no RTP stack" without another attempt to load.
    static const RtpLibrary* const found
        = LazyLibrary::load<RtpLibrary>("RtpLibrary::get", LogCat::Sip, "libortp.so.16", &bindAll);
    return found;
}

extern "C" {

#define ZEV_RTP(...) ZEV_LAZY_FORWARD(RtpCalls, __VA_ARGS__)
// Expands the list into one C function per entry, each passing its arguments to the bound call of
// the same name. This is what lets RtpCallSession.cpp call oRTP in the ordinary way.
ZEV_RTP_CALLS(ZEV_RTP)

} // extern "C"
