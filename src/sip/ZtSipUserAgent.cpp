// The agent itself: construction, the settings turned into the stack's
// records, the service's creation and restart, the registration state and
// the poll thread.
#include "sip/ZtSipUserAgent.h"

#include "base/Logger.h"
#include "core/IRtpStreamManager.h"
#include "core/IntercomInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "sip/ztsdp.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_tmr.h"
#include "sip/ztsip_ua.h"
#include "sip/ztsip_uri.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Shared by restart and PollOnce, so that restartWaitsForCall counts both as the same wait and
// tells it once.
constexpr const char* c_restart = "SIP restart";

uint16_t len(const char* text)
{
    // The stack's records keep 16-bit lengths. The texts measured here come from fields of a few
    // hundred bytes at most, so nothing is lost; null is not allowed.
    return static_cast<uint16_t>(std::strlen(text));
}

} // namespace

ZtSipUserAgent::AgentLock::AgentLock(ZtSipUserAgent& agent)
    : m_agent(agent)
{
    // The stack's lock comes first and is released last. Code that needs both must keep this
    // order, or two threads can each hold one and wait for the other.
    ztsip_stack_lock("ZtSipUserAgent");
    m_agent.m_mutex.lock();
}

ZtSipUserAgent::AgentLock::~AgentLock()
{
    m_agent.m_mutex.unlock();
    ztsip_stack_unlock();
}

namespace {

std::atomic<ZtSipUserAgent*> g_instance { nullptr };

} // namespace

ZtSipUserAgent* ZtSipUserAgent::Instance(const SipServices& services)
{
    static ZtSipUserAgent* s_instance = [&services] {
        auto* made = new ZtSipUserAgent(services);
        // The constructor has already started the poll thread, so its first passes may run while
        // g_instance is still null.
        g_instance.store(made);
        return made;
    }();
    return s_instance;
}

ZtSipUserAgent* ZtSipUserAgent::Instance()
{
    return g_instance.load();
}

ZtSipUserAgent::ZtSipUserAgent(const SipServices& services)
    : SipUserAgentManager(services)
{
    for (SipLine& l : m_lines)
        l.reset(voipPort());
    m_config.unused = 1;
    rebuildSdp();
    ztsip_module_init();
    // Started last, because the thread's first pass already uses the lines and the configuration
    // set up above.
    m_thread = NamedThread("ZtSipUserAgent", LogCat::Sip, [this] { pollThread(); });
    if (!m_thread.started())
        log()->Log(LogCat::Sip, LogLevel::Error, "ZtSipUserAgent the thread ZtSipUserAgent could not start");
}

ZtSipUserAgent::~ZtSipUserAgent()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "ZtSipUserAgent destructor");
    // The poll thread must be gone before the frees below, since it can rebuild both the
    // description and the host text.
    shutdown();
    ztsdp_delete(m_sdp, m_sdpText);
    // The host is the one transport text that InitializeConfig allocates; the others point into
    // the base class's fields and must not be freed.
    std::free(const_cast<char*>(m_xport.next_hop_host));
}

void ZtSipUserAgent::shutdown()
{
    m_stop = true;
    m_thread.join();
    // Taken only after the join: PollOnce takes the same lock, so joining while holding it could
    // wait forever.
    AgentLock lock(*this);
    deleteService();
}

void ZtSipUserAgent::reportFatal(uint32_t errorId)
{
    log()->Log(LogCat::Sip, LogLevel::Error, "!!!FATAL ERR: ");
    log()->Log(LogCat::Sip, LogLevel::Error, "file:%s line:%u", __FILE__, static_cast<unsigned>(errorId & 0xFFFF));
}

void ZtSipUserAgent::rebuildSdp()
{
    // createService comes here while PollOnce holds the agent's lock, so m_mutex must let the same
    // thread lock it again.
    std::lock_guard lock(m_mutex);
    ztsdp_delete(m_sdp, m_sdpText);
    // Emptied right after the free, so that a failed allocation below leaves null instead of
    // pointers to freed memory.
    m_sdp = nullptr;
    m_sdpText = nullptr;
    m_sdpLength = 0;
    // The constructor builds a description before any ReadConfig, when the local address is still
    // empty; the placeholder keeps the lines well formed.
    const char* address = localAddress()[0] ? localAddress() : "0.0.0.0";
    static std::mt19937_64 s_random { std::random_device {}() };
    // The shift leaves 63 bits, so the session id also fits a signed 64-bit number and has at most
    // 19 digits.
    const unsigned long long id = s_random() >> 1;
    char text[1024];
    // The fixed text, two ids of up to 19 digits and two addresses of up to 19 characters stay
    // well below 1024 bytes, so n is the length really written. The copy below relies on that. A
    // further codec needs its number in the m= line as well as an rtpmap line.
    const int n = std::snprintf(text, sizeof text,
        "v=0\r\no=- %llu %llu IN IP4 %s\r\ns=-\r\nc=IN IP4 %s\r\nt=0 0\r\nm=audio 0 RTP/AVP 0 101\r\n"
        "a=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n",
        id, id, address, address);
    m_sdp = ztsdp_new();
    m_sdpText = static_cast<char*>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (!m_sdp || !m_sdpText) {
        log()->Log(LogCat::Sip, LogLevel::Error, "No mem for SDP 1");
        ztsdp_delete(m_sdp, m_sdpText);
        m_sdp = nullptr;
        m_sdpText = nullptr;
        return;
    }
    std::memcpy(m_sdpText, text, static_cast<std::size_t>(n) + 1);
    m_sdpLength = static_cast<uint32_t>(n);
    if (ztsdp_parse(m_sdpText, m_sdpLength, m_sdp) != 0)
        log()->Log(LogCat::Sip, LogLevel::Error, "ZtSipUserAgent: the local session description does not parse");
}

void ZtSipUserAgent::InitializeConfig()
{
    std::lock_guard lock(m_mutex);
    const char* firmware = "";
    if (PHAL* phal = PHALKeeper::getInstance()->phal())
        firmware = phal->getFirmwareVersion();
    std::snprintf(m_userAgentText, sizeof m_userAgentText, "%s %s", "QEL SIP Stack (www.qel-panels.example)",
        firmware ? firmware : "");
    std::snprintf(m_displayName, sizeof m_displayName, "\"TP %d\"", LocalInfo::getInstance()->getDeviceNumber());
    // The record takes pointers into this object's fields, not copies, and the lengths are counted
    // now. After BuildConfig has changed the texts they must be taken again, which createService
    // does by calling this first.
    ztsip_serv_config& c = m_config;
    c.t1_ms = 500;
    c.t2_ms = 4000;
    c.t4_ms = 5000;
    c.local_port = "5060";
    c.len.local_port = 4;
    c.scheme = scheme();
    c.len.scheme = len(scheme());
    // The configured domain wins; without one the proxy itself is the registrar.
    c.registrar = sipDomain()[0] ? sipDomain() : proxyAddress();
    c.len.registrar = len(c.registrar);
    c.display_name = m_displayName;
    c.len.display_name = len(m_displayName);
    c.public_uri = addressOfRecord();
    c.len.public_uri = len(addressOfRecord());
    c.local_ip = localAddress();
    c.local_ip_len = len(localAddress());
    c.stun_server = stunServer();
    c.contact_display_name = "";
    c.len.contact_display_name = 0;
    c.contact_uri = contactUri();
    c.len.contact_uri = len(contactUri());
    c.user_agent = m_userAgentText;
    c.len.user_agent = len(m_userAgentText);
    c.outbound_route = routeUri();
    c.len.outbound_route = len(routeUri());
    // BuildConfig leaves the route empty when SIP runs without a proxy, and then there is nobody
    // to register with.
    c.register_flag = routeUri()[0] ? 1 : 0;
    c.auth_user = userName();
    c.len.auth_user = len(userName());
    c.auth_password = password();
    c.len.auth_password = len(password());
    c.register_expires = 3600;
    c.rel100_flag = 1;
    c.max_forwards = 70;

    ztsip_xport& x = m_xport;
    // Must come before the record is overwritten, or the only pointer to the old host text is
    // lost.
    std::free(const_cast<char*>(x.next_hop_host));
    x = ztsip_xport {};
    x.protocol = 1;
    x.socket_use = 3;
    x.local_port = 5060;
    x.next_hop_port = sipPort();
    x.dns_server = dnsServer();
    x.dns_server_len = len(dnsServer());
    x.local_host = localAddress();
    x.local_host_len = len(localAddress());
    x.stun_server = stunServer();
    ztsip_uri route {};
    route.text = routeUri();
    route.text_len = len(routeUri());
    // One zero byte serves as an empty host when the route is empty or does not parse, so the
    // pointer is null only when memory runs out.
    char* host = static_cast<char*>(std::calloc(1, 1));
    if (route.text_len && ztsip_uri_parse(&route) == 0 && route.host) {
        std::free(host);
        // The parsed host is given by pointer and length; the extra zeroed byte ends the copy,
        // which len() below needs.
        host = static_cast<char*>(std::calloc(route.host_len + 1u, 1));
        if (host)
            std::memcpy(host, route.host, route.host_len);
    }
    x.next_hop_host = host;
    x.next_hop_host_len = host ? len(host) : 0;
}

void ZtSipUserAgent::deleteService()
{
    if (!m_service)
        return;
    const int r = ZTSIP_ServiceDelete(m_service);
    if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "ZTSIP_ServiceDelete error");
        log()->Log(LogCat::Sip, LogLevel::Error, "x%lx", static_cast<unsigned long>(r));
    }
    // Cleared even after an error, so a service whose deletion failed is not deleted again and a
    // new one can take its place.
    m_service = nullptr;
}

int ZtSipUserAgent::createService()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "SipEnabled. Initializing");
    // ReadConfig must have run before this, since the configuration and the description are both
    // made from its texts.
    InitializeConfig();
    m_config.unused = 1;
    rebuildSdp();
    const int r = ZTSIP_ServiceCreate(
        this, &m_service, 2, &m_config, &m_xport, SipStackCallback, m_sdp, m_sdpText, m_sdpLength);
    if (r == ZTSIP_ERR_NEXT_HOP) {
        // A proxy by a name that does not resolve: a condition of the site,
        // told once, not a fault of the program.
        m_registrationReport.tell(SipRegistrationReport::Outcome::Unresolved, registrarName());
        deleteService();
        // Set before the flag, because PollOnce looks at the flag first and then compares the
        // clock with this time.
        m_retryAt = ztsip_tmr_clock() + c_unresolvedRetryMs;
        m_failedRestart = true;
    } else if (r != 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "ZTSIP_ServiceCreate error");
        log()->Log(LogCat::Sip, LogLevel::Error, "x%lx", static_cast<unsigned long>(r));
        log()->Log(LogCat::Sip, LogLevel::Error, "Failed to create service: result: %d", r);
        reportFatal(__LINE__);
        deleteService();
    }
    return r;
}

std::string ZtSipUserAgent::registrarName() const
{
    return std::string(proxyAddress()) + ":" + std::to_string(sipPort());
}

void ZtSipUserAgent::resetLinesInUse()
{
    for (int i = 0; i < c_lines; ++i)
        if (m_lines[i].inUse)
            ClearDialogContext(i);
}

void ZtSipUserAgent::ClearDialogContext(int connectionId)
{
    log()->Log(LogCat::Sip, LogLevel::Diag, "CLEAR_DIALOG_CONTEXT");
    // The index is not checked, so it must be a valid one. The port is asked for anew, so a line
    // picks up a changed project port when it is cleared.
    m_lines[connectionId].reset(voipPort());
}

// Goes only as far as the present state allows. A call in progress puts the restart off, a
// registered agent first asks the registrar for its removal, and only without a registration is
// the service replaced at once. The put-off cases return 0 like a finished restart; 53 means that
// the settings are unusable.
int ZtSipUserAgent::restart()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "SendMessage: ZTSIP_METHOD_RESTART ***********************");
    log()->Log(LogCat::Sip, LogLevel::Info, "Registration State %d, restart %d", registrationState(),
        m_restartRequest.load() ? 1 : 0);
    // The poll thread makes it once no call is up.
    if (restartWaitsForCall(c_restart)) {
        m_deferredRestart = true;
        return 0;
    }
    // PollOnce builds a new service after a confirmed removal only when this is set. Disconnect
    // sends the same removal without setting it.
    m_restartPending = true;
    if (registrationState() == 1 && m_service) {
        ztsip_msg* m = ZTSIP_MsgCreate(1);
        if (m) {
            m->type = ZTSIP_METHOD_UNREGISTER;
            ZTSIP_MsgSend(m_service, m, nullptr);
        }
        // State 2 marks the removal as under way; PollOnce takes over from here once
        // m_rebuildRequest is set.
        RegistrationState(2);
        return 0;
    }
    // The rebuild that follows the removal reads the settings again, so a second request in the
    // meantime needs no work of its own.
    if (registrationState() == 2)
        return 0;
    // The old service goes first, then the lines that refer to its dialogs, and only then does
    // ReadConfig rewrite the texts that m_config and m_xport point to.
    deleteService();
    resetLinesInUse();
    if (ReadConfig() == 0) {
        log()->Log(LogCat::Sip, LogLevel::Error, "SipUserAgent: the SIP settings are not usable");
        return 53;
    }
    if (sipEnabled() != 0)
        createService();
    return 0;
}

void ZtSipUserAgent::ConfigUpdate()
{
    AgentLock lock(*this);
    // The result is not needed here: the SIP switch is up to date even after a 0, and restart()
    // reads the settings again and logs when they are unusable.
    ReadConfig();
    if (sipEnabled() != 0)
        SendMessage(0, ZTSIP_METHOD_RESTART, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

void ZtSipUserAgent::Disconnect()
{
    AgentLock lock(*this);
    if (registrationState() != 0)
        SendMessage(0, ZTSIP_METHOD_UNREGISTER, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

// Does at most one piece of restart work in a pass and then returns; the stack is polled in a pass
// where none is due. Work that has to wait for a call falls through to the poll, so the call keeps
// its signalling. Each flag is cleared before its work starts, so a request raised meanwhile is
// kept for a later pass.
void ZtSipUserAgent::PollOnce()
{
    // The registrar confirmed the removal: the old service goes, and a
    // restart under way gets its new one. A call placed while the removal
    // was under way lives in the old service, which keeps its signalling
    // until the call is over.
    if (m_rebuildRequest && !restartWaitsForCall("rebuild after the removal")) {
        m_rebuildRequest = false;
        AgentLock lock(*this);
        deleteService();
        RegistrationState(0);
        resetLinesInUse();
        if (m_restartPending && ReadConfig() != 0 && sipEnabled() != 0) {
            createService();
            log()->Log(LogCat::Sip, LogLevel::Info, "Config initialization complete");
        }
        return;
    }
    if (m_deferredRestart && !restartWaitsForCall(c_restart)) {
        m_deferredRestart = false;
        ConfigUpdate();
        return;
    }
    // A refused registration is tried again after five seconds of the
    // stack's clock, one whose registrar did not resolve after half a
    // minute; the stack goes on meanwhile, so that a call keeps its
    // signalling.
    if (m_failedRestart && static_cast<int32_t>(ztsip_tmr_clock() - m_retryAt) >= 0
        && !restartWaitsForCall("retry of the refused registration")) {
        // The signed difference in the condition survives the wrap of a 32-bit clock: clock 5
        // against a retry time of 4294967290 gives 11, so the retry is due.
        m_failedRestart = false;
        AgentLock lock(*this);
        deleteService();
        ReadConfig();
        SendMessage(0, ZTSIP_METHOD_RESTART, 0, 0, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    if (m_restartRequest && !restartWaitsForCall("restart after the unanswered registration")) {
        m_restartRequest = false;
        log()->Log(LogCat::Sip, LogLevel::Info, "SipPollThread - Restart");
        {
            AgentLock lock(*this);
            // No answer to the REGISTER: the old service cannot be removed
            // by the registrar, so it goes at once.
            deleteService();
            // Needed before ConfigUpdate: in state 2 restart() would return at once and wait for a
            // confirmation that the deleted service can no longer bring.
            RegistrationState(0);
        }
        // Runs after the block has released the lock, as ConfigUpdate takes it for itself.
        ConfigUpdate();
        return;
    }
    ZTSIP_StackPoll();
    // The stack's holdings after each pass that changed them: a count that
    // keeps rising while the line is quiet is the stack leaking.
    const ZtsipStackStats stats = ZTSIP_StackStats();
    if (stats.memory != m_statsMemory) {
        m_statsMemory = stats.memory;
        log()->Log(LogCat::Sip, LogLevel::Diag, "SIP stats: memory %ld, dialog %d tact %d", stats.memory, stats.dialogs,
            stats.transactions);
    }
    expireTransfers();
}

bool ZtSipUserAgent::restartWaitsForCall(const char* what)
{
    std::lock_guard lock(m_mutex);
    // A line holds a restart back only when it is in use and has a call dialog or a call request;
    // one in use without either does not.
    bool up = false;
    for (int i = 0; i < c_callLines; ++i)
        up = up || (m_lines[i].inUse && (m_lines[i].callDialog || m_lines[i].callRequest));
    // A restart deletes the service and every dialog in it: a call in
    // progress would be dropped unheard. It happens once the lines are free.
    if (!up)
        m_waitsTold.clear();
    else if (std::find(m_waitsTold.begin(), m_waitsTold.end(), what) == m_waitsTold.end()) {
        // PollOnce asks in each pass, so each reason is told once and then remembered until a
        // check finds no call up.
        m_waitsTold.push_back(what);
        log()->Log(
            LogCat::Sip, LogLevel::Info, "ZtSipUserAgent::restartWaitsForCall the %s waits until no call is up", what);
    }
    return up;
}

void ZtSipUserAgent::pollThread()
{
    while (!m_stop) {
        // The stop flag is read between passes, so shutdown waits for at most the current pass and
        // one sleep.
        PollOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(c_pollPeriodMs));
    }
}

bool ZtSipUserAgent::IsCallActive()
{
    // The media path knows: a held call carries no stream, a direct media
    // call has no line.
    IRtpStreamManager* media = services().callAudio.get();
    return media && media->isCallActive();
}

bool ZtSipUserAgent::AllLinesIdle()
{
    std::lock_guard lock(m_mutex);
    // Stricter than restartWaitsForCall: any use, a local hold or a call request on either line
    // counts as busy. SipUserAgent::EndCall waits for this before it updates the configuration.
    for (int i = 0; i < 2; ++i)
        if (m_lines[i].inUse || m_lines[i].localHold || m_lines[i].callRequest)
            return false;
    return true;
}

bool ZtSipUserAgent::IsMicMuted()
{
    if (IsSipSupported())
        log()->Log(LogCat::Sip, LogLevel::Diag, "Is mic muted?");
    // The answer is false on every platform; the check above only decides whether the question is
    // logged.
    return false;
}

bool ZtSipUserAgent::IsSipSupported()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal && phal->supportsSip();
}

void ZtSipUserAgent::MessageWaiting()
{
    // m_counts must be filled in the order the report writes: new, old, urgent new, urgent old.
    MessageWaitingReport(m_messageWaiting, m_counts[0], m_counts[1], m_counts[2], m_counts[3]);
}

void ZtSipUserAgent::LineState()
{
    std::string text;
    {
        std::lock_guard lock(m_mutex);
        for (int i = 0; i < c_callLines; ++i) {
            const SipLine& l = m_lines[i];
            text += std::to_string(i) + (!l.inUse ? ",IDLE," : l.localHold ? ",HOLD," : ",CONNECTED,");
        }
    }
    // Four characters of "SIP,", at most ten of the user name and the ending zero make exactly 15.
    char user[15];
    std::snprintf(user, sizeof user, "SIP,%.10s", userName());
    // Sent after the block has released m_mutex, so the delivery to the master does not run under
    // it.
    LineStateReport((text + user).c_str());
}

void ZtSipUserAgent::DtmfReceive(bool, int event, uint32_t timestamp, int, int)
{
    // The end mark, volume and duration are dropped; DtmfReport filters repeated packets by event
    // and timestamp alone.
    DtmfReport(event, timestamp);
}

// Returns 0 whether or not a tone went out, so the result does not tell the caller. Without an
// active stream, as during a hold, nothing is sent.
int ZtSipUserAgent::SendDtmf(int event, int volume, int duration)
{
    if (!IsCallActive())
        return 0;
    IRtpStreamManager* media = services().callAudio.get();
    if (!media) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "ZtSipUserAgent::SendDtmf event %d: no call media path", event);
        return 0;
    }
    media->DtmfSend(event, volume, duration);
    return 0;
}

void ZtSipUserAgent::ModifyStream(const char* command, int a, int b, int c, int d, int e)
{
    if (IRtpStreamManager* media = services().callAudio.get())
        media->modifyCommand(command, a, b, c, d, e);
}

void ZtSipUserAgent::EndIntercomCall()
{
    // An intercom call occupies no SipLine, so there is no line to clear here; without an intercom
    // nothing happens.
    if (IntercomInterface* intercom = services().intercom.get())
        intercom->endCall();
}
