// A SIP stack service on 127.0.0.1 for the runtime tests, with a driven or
// real clock, a record of everything the stack hands to the application,
// and SIPp runs as the peer.
#pragma once

#include "sip/ztsip_dialog.h"
#include "sip/ztsip_msg.h"
#include "sip/ztsip_service.h"
#include "sip/ztsip_ua.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the application saw: one row per callback.
struct SipEvent {
    uint32_t type;
    uint16_t status;
    uint32_t cseq_method;
    ztsip_dialog* dialog;
    uint32_t clock;
};

class SipStack {
public:
    // protocol 1 UDP, 2 TCP; next hop "" for none.
    // A STUN server makes the service discover its NAT first.
    explicit SipStack(uint32_t protocol = 1, const std::string& nextHop = "", uint16_t nextHopPort = 0,
        const std::string& stunServer = "", const std::string& dnsServer = "");
    ~SipStack();
    SipStack(const SipStack&) = delete;
    SipStack& operator=(const SipStack&) = delete;

    bool ok() const { return m_service && m_result == 0; }
    int result() const { return m_result; }
    ztsip_serv* service() const { return m_service; }
    uint16_t port() const { return m_port; }

    // Runs poll passes for the given real time.
    void pump(int ms);
    // Runs passes until the predicate holds or the time is up.
    bool pumpUntil(const std::function<bool()>& done, int ms);

    // Every message handed up; the application's own answer when set.
    std::vector<SipEvent> events;
    std::function<void(ztsip_msg*, ztsip_dialog*)> onMessage;
    // A watcher's first SUBSCRIBE waits for the application's answer: the
    // fixture grants it before onMessage, as the user agent does once it has
    // a line for the watcher.
    bool grantWatchers = true;
    int count(uint32_t type, uint16_t status = 0) const;

    // The driven clock (ms); off until drive() is called.
    static void drive(uint32_t startMs);
    static void advance(uint32_t ms);
    static void realClock();
    static uint32_t now();

    // A request of the panel's own, sent through ZTSIP_MsgSend on a new
    // dialog to the URI (fill sets fields of its own first); returns the
    // send result.
    int sendRequest(uint32_t method, const std::string& uri, ztsip_dialog** dialog = nullptr,
        const std::function<void(ztsip_msg*)>& fill = {});
    // A response to the dialog's request.
    int respond(ztsip_dialog* dialog, uint16_t status);

private:
    static void callback(void* context, ztsip_msg* message, void* third);

    ztsip_serv_config m_config {};
    ztsip_xport m_xport {};
    ztsip_serv* m_service = nullptr;
    int m_result = -1;
    uint16_t m_port = 0;
    std::string m_portText;
    std::string m_nextHop;
    std::string m_stunServer;
    std::string m_dnsServer;
};

// Whether a socket of the type (SOCK_DGRAM, SOCK_STREAM) binds the port on
// 127.0.0.1 just now.
bool bindable(int type, uint16_t port);
// A free port on 127.0.0.1 for both UDP and TCP just now.
uint16_t freeSipPort();

// SIPp run to its end with a deadline, in a directory of its own; its
// message trace is kept there.
class SippRun {
public:
    SippRun(const std::string& scenario, std::vector<std::string> args);
    ~SippRun();
    SippRun(const SippRun&) = delete;
    SippRun& operator=(const SippRun&) = delete;

    bool running() const { return m_pid > 0 && !m_reaped; }
    // The exit code once ended (0: every call passed), -1 while running.
    int poll();
    // Waits while pumping the stack; the exit code or -1 at the deadline.
    int wait(SipStack& stack, int ms);
    void stop();
    uint16_t port() const { return m_port; }
    std::string messages() const;
    std::string output() const;
    // Received messages whose start line begins with the text.
    int received(const std::string& startLine) const;

private:
    void waitListening(bool tcp);

    std::string m_dir;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
};
