// The user agent's settings-derived texts and its reports: the "^PHN-"
// strings to the master, the registration channel and status text of the
// setup pages. The second base of ZtSipUserAgent.
#pragma once

#include "sip/SipServices.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct LocalRecord;

class SipUserAgentManager {
public:
    // Port 0 carries the setup pages' channels and texts.
    static constexpr uint16_t c_setupPort = 0;
    static constexpr uint16_t c_registrationChannel = 417;
    static constexpr uint16_t c_statusAddress = 426;
    // The call id of a direct media call made without SIP.
    static constexpr const char* SipUserAgentID = "SipUserAgentManager::StartStream::Intercom";

    explicit SipUserAgentManager(const SipServices& services);
    virtual ~SipUserAgentManager() = default;

    // 1 when the texts are usable; the settings and the local address are
    // passed in so that the rules can be checked without a machine.
    int ReadConfig();
    int BuildConfig(const LocalRecord& settings, const char* localAddress, const char* dnsServer);
    // The IPv4 address text of the interface in use; empty when it has none.
    // Touches none of the texts the live service points to.
    static std::string fetchLocalAddress();

    void RegistrationState(int state);
    int registrationState() const { return m_registrationState; }

    void IncomingCall(int connectionId, const char* displayName, const char* fromUri);
    void CallProgress(uint32_t port, int connectionId, const char* word);
    void EndAllCallsNotify(const int* connectionIds, int count);
    // The outcome of the master's TRANSFER once the far end told it:
    // "^PHN-TRANSFERRED," and the other line, or "^PHN-CALL,ERROR".
    void TransferReport(uint32_t port, int target, bool done);
    void LineStateReport(const char* text);
    void MessageWaitingReport(bool waiting, int newCount, int oldCount, int urgentNew, int urgentOld);
    void DtmfReport(int event, uint32_t timestamp);
    void ShowStatus(const char* text);
    // A media call without signalling; refused addresses and modes do nothing.
    void StartStream(const char* address, int a, int b, uint16_t mode);

    // The text after the URI's first ":" up to its first "@".
    static std::string userPart(const char* uri);
    // A field of a "^PHN-" string: commas, control characters and "%" are
    // written as "%XX", so no text splits or ends the fields.
    static std::string escapeField(const std::string& text);
    // The project's port of the telephone strings (1 without a panel).
    static uint32_t voipPort();

    const char* scheme() const { return m_scheme; }
    const char* dnsServer() const { return m_dnsServer; }
    const char* localAddress() const { return m_localAddress; }
    const char* proxyAddress() const { return m_proxyAddress; }
    uint16_t sipPort() const { return m_sipPort; }
    const char* stunServer() const { return m_stunServer; }
    const char* sipDomain() const { return m_sipDomain; }
    const char* userName() const { return m_userName; }
    const char* password() const { return m_password; }
    const char* contactUri() const { return m_contactUri; }
    const char* routeUri() const { return m_routeUri; }
    const char* addressOfRecord() const { return m_addressOfRecord; }
    int lastIncoming() const { return m_lastIncoming; }
    uint16_t sipEnabled() const { return m_sipEnabled; }

protected:
    const SipServices& services() const { return m_services; }

    // The text goes to the master on the port as a command string.
    virtual void send(uint32_t port, const std::string& text);
    virtual void setChannel(uint16_t port, uint16_t channel, bool on);
    virtual void panelCommand(uint16_t port, const std::string& text);
    virtual void wakePanel();
    // A CallEvent for the panel's own screens (the setup pages follow a
    // headset call through it).
    virtual void postCallEvent(uint32_t state, const char* text, int connectionId);

private:
    template <std::size_t N> static void put(char (&field)[N], const char* text);

    SipServices m_services;

    char m_scheme[8] {};
    char m_dnsServer[20] {};
    char m_localAddress[20] {};
    char m_proxyAddress[129] {};
    uint16_t m_sipPort = 5060;
    char m_stunServer[128] {};
    char m_sipDomain[128] {};
    char m_userName[50] {};
    char m_password[50] {};
    char m_contactUri[300] {};
    char m_routeUri[300] {};
    char m_addressOfRecord[300] {};
    int m_registrationState = 0;
    uint32_t m_lastTimestamp = 0;
    int m_lastEvent = -1;
    int m_lastIncoming = 0;
    uint16_t m_sipEnabled = 0;
};
