// The frame of the SIP stack: the module record that holds the stack's shared
// state, the services (one per SIP line) that the user agent opens and
// closes, the way messages and failures reach the application through a
// service's callback, and the one stack lock.
//
// Layers, from the bottom: the socket layer and poll pass (ztsip_osa.h) and
// the timer list (ztsip_tmr.h); the transport (ztsip_transport.h); the
// transactions (ztsip_transaction.h); the dialog records (ztsip_dialog.h);
// the user-agent core above them (ztsip_ua.h), which the application enters
// through ZTSIP_MsgSend.
//
// Threads and the lock: the SIP poll thread runs ZTSIP_StackPoll in a loop,
// and every socket callback, timer callback and application callback runs
// inside it. The application also enters the stack from other threads
// (ZTSIP_MsgSend, service creation and deletion). One recursive stack lock
// serialises all of them: ZTSIP_StackPoll holds it for the whole pass, the
// public entries take it, and the transport's queue and sender run under it.
// It is recursive, so an application callback that sends from inside the
// pass, or a send path that closes a transport, does not block itself. The
// lock is the only lock of the stack; nothing in the stack waits on another
// lock while holding it.
#pragma once

#include "sip/ztsip_osa.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_transport.h"
#include "sip/ztstun.h"

#include <cstdint>

struct ztsip_msg;
struct ztsip_dialog;
struct ztsdp_parms;

// Results of this layer.
enum : int {
    ZTSIP_ERR_LISTEN = 11,
    ZTSIP_ERR_NO_SERVICE = 15,
    ZTSIP_ERR_SOCKET_USE = 16,
    ZTSIP_ERR_NOT_LISTED = 18,
    ZTSIP_ERR_LOCAL_HOST = 38,
    ZTSIP_ERR_NEXT_HOP = 39,
    ZTSIP_ERR_DNS_SERVER = 40,
    ZTSIP_ERR_STUN_SERVER = 41,
    ZTSIP_ERR_DGRAM_OPEN = 54,
};

// Local statuses handed to the application (kind 98, status-code field).
enum : uint16_t {
    ZTSIP_LOCAL_STATUS_TIMER_B = 2,
    ZTSIP_LOCAL_STATUS_TIMER_F = 6,
    ZTSIP_LOCAL_STATUS_CLEAR_STUCK_DIALOG = 32,
    ZTSIP_LOCAL_STATUS_PORT_CONFIG_ERR = 33,
    ZTSIP_LOCAL_STATUS_TIMER_2XX = 34,
    ZTSIP_LOCAL_STATUS_NO_NEXT_HOP = 42,
    // A watcher's presence subscription ran out without a refresh.
    ZTSIP_LOCAL_STATUS_WATCHER_LAPSED = 43,
    ZTSIP_LOCAL_STATUS_TRANSPORT = 40,
};

// Filled by the user agent; texts are pointers with their lengths.
struct ztsip_serv_config {
    uint16_t t1_ms;
    uint16_t t2_ms;
    uint16_t t4_ms;
    const char* scheme;
    const char* registrar;
    const char* display_name;
    const char* public_uri;
    const char* local_port;
    const char* local_ip;
    uint16_t local_ip_len;
    const char* stun_server;
    const char* contact_display_name;
    const char* contact_uri;
    const char* user_agent;
    const char* outbound_route;
    const char* auth_user;
    const char* auth_password;
    uint32_t register_expires;
    struct {
        uint16_t scheme;
        uint16_t registrar;
        uint16_t display_name;
        uint16_t public_uri;
        uint16_t local_port;
        uint16_t contact_display_name;
        uint16_t contact_uri;
        uint16_t outbound_route;
        uint16_t auth_user;
        uint16_t auth_password;
        uint16_t user_agent;
    } len;
    uint8_t register_flag;
    uint32_t rel100_flag;
    uint8_t max_forwards;
    uint32_t unused;
};

// The transport record, filled by the user agent.
struct ztsip_xport {
    uint32_t protocol; // 1 UDP, 2 TCP, 4 TLS
    uint32_t socket_use; // 1 no datagram socket, 2 and 3 one
    uint16_t local_port;
    uint16_t next_hop_port;
    const char* dns_server;
    uint16_t dns_server_len;
    const char* local_host;
    uint16_t local_host_len;
    const char* next_hop_host;
    uint16_t next_hop_host_len;
    uint32_t dns_type; // 33 SIP SRV, else an address record
    const char* stun_server;
};

// callback(application context, message, third): the message belongs to the
// application from then on; third is the dialog, or 2 with no message (a
// registration that timed out), or an error id with the fatal marker. It runs
// inside the poll pass under the stack lock: it may send, but it must not
// delete its own service (the user agent restarts a line from its own
// thread).
using ztsip_serv_callback = void (*)(void* app_context, ztsip_msg* message, void* third);
// The message pointer of a fatal report.
inline ztsip_msg* const c_ztsipFatalMarker = reinterpret_cast<ztsip_msg*>(1);
// A dialog handle that asks ZTSIP_MsgSend for a new dialog.
inline ztsip_dialog* const c_ztsipNewDialog = reinterpret_cast<ztsip_dialog*>(1);

enum ztsip_serv_state : int {
    ZTSIP_SERV_CREATED = 0,
    ZTSIP_SERV_DNS = 1,
    ZTSIP_SERV_STARTING = 2,
    ZTSIP_SERV_RUNNING = 3
};

struct ztsip_serv {
    void* app_context;
    int mode;
    ztsip_xport* xport;
    ztsip_serv_config* config;
    int host_type;
    ztsip_soc* dns_slot;
    ztsip_serv_callback callback;
    ztsip_xport_block block;
    int state;
    ztsip_dialog* reg_dialog;
    ztsip_tmr* reg_timer;
    ztsip_soc* udp_slot;
    ztsip_soc* tcp_slot;
    ztsdp_parms* sdp;
    char* sdp_text;
    uint32_t sdp_length;
    uint16_t next_rtp_port;
    uint8_t stun_enabled;
    uint8_t stun_pending;
    // The realm the line's registrar challenged with: a challenge inside a
    // call is answered only for it (or for the registrar's or proxy's host).
    char auth_realm[128];
    ztstun_block stun;
    ztsip_dialog* dialogs;
    // Dialogs now in the list, and those of them that only wait for their
    // clean-up timer after an automatic 481 or 501.
    int dialog_count;
    int cleanup_count;
    ztsip_serv* next;
};

// At most this many dialogs live per service; a request with an unknown
// Call-ID beyond it is dropped, so a flood cannot grow memory without bound.
constexpr int c_ztsipMaxDialogs = 256;
// At most this many answered-and-forgotten dialogs wait out their clean-up
// time; the oldest goes early when another comes.
constexpr int c_ztsipMaxCleanupDialogs = 32;

int ztsip_module_init();
int ztsip_module_group();
// The module's trace level of the transport (NET_SEND lines from 2).
uint8_t ztsip_module_trace_level();
void ztsip_module_set_trace_level(uint8_t level);

// The stack lock (see above).
void ztsip_stack_lock(const char* function);
void ztsip_stack_unlock();
class ZtsipStackLocker {
public:
    explicit ZtsipStackLocker(const char* function) { ztsip_stack_lock(function); }
    ~ZtsipStackLocker() { ztsip_stack_unlock(); }
    ZtsipStackLocker(const ZtsipStackLocker&) = delete;
    ZtsipStackLocker& operator=(const ZtsipStackLocker&) = delete;
};

int ZTSIP_ServiceCreate(void* app_context, ztsip_serv** service, int mode, ztsip_serv_config* config,
    ztsip_xport* xport, ztsip_serv_callback callback, ztsdp_parms* sdp, char* sdp_text, uint32_t sdp_length);
int ZTSIP_ServiceDelete(ztsip_serv* service);
// One pass of the SIP poll thread: the socket poll, then the due timers,
// under the stack lock. Returns the poll result.
int ZTSIP_StackPoll();
// What the stack holds between passes: its live heap blocks, dialogs and
// transactions, read under the stack lock.
struct ZtsipStackStats {
    long memory;
    int dialogs;
    int transactions;
};
ZtsipStackStats ZTSIP_StackStats();

ztsip_serv* ztsip_serv_first();
void ztsip_serv_notify(ztsip_serv* service, ztsip_msg* message, void* third);
// A local status (kind 98) to the service's callback without a dialog.
void ztsip_serv_local_status(ztsip_serv* service, uint16_t status);
void ztsip_serv_fatal(uint32_t error_id);
// Opens the service's datagram transport and sends what waits: the part of
// the start that needs no registration layer.
int ztsip_serv_start(ztsip_serv* service);
