/*
 * Turns the settings into the SIP texts that configure the stack, and turns call events into
 * command strings, channel changes and panel events. ReadConfig gathers the DNS server, the local
 * address and the settings; BuildConfig writes them into fixed-size fields. The getters hand out
 * pointers to those fields, so a new BuildConfig changes the texts under whoever holds them.
 * Reports leave through virtual methods such as send and postCallEvent, so a subclass can replace
 * the delivery without touching the formatting.
 */
#include "sip/SipUserAgentManager.h"

#include "base/Logger.h"
#include "base/nStringVariant.h"
#include "command/CommandParser.h"
#include "core/App.h"
#include "core/IRtpStreamManager.h"
#include "core/IntercomInterface.h"
#include "event/CallEvent.h"
#include "event/ChannelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/net/kvIpConfig.h"
#include "kv/net/kvNetDns.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "settings/LocalInfo.h"
#include "settings/LocalRecord.h"
#include "sip/SipPanelHost.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// A digit is written into the caller's buffer, which needs two bytes and must live as long as the
// result is used. Events 10 to 16 index the table, so 11 gives c_names[1], POUND. Null means that
// the event has no name.
const char* dtmfName(int event, char* digit)
{
    static const char* const c_names[] = { "ASTERISK", "POUND", "A", "B", "C", "D", "FLASH" };
    if (event >= 0 && event <= 9) {
        digit[0] = static_cast<char>('0' + event);
        digit[1] = 0;
        return digit;
    }
    return event >= 10 && event <= 16 ? c_names[event - 10] : nullptr;
}

} // namespace

SipUserAgentManager::SipUserAgentManager(const SipServices& services)
    : m_services(services)
{
    // During construction these calls reach this class's own setChannel and panelCommand, never a
    // subclass's override.
    RegistrationState(0);
    ShowStatus("");
}

template <std::size_t N> void SipUserAgentManager::put(char (&field)[N], const char* text)
{
    // A long text is cut to N - 1 characters and still ended, and null becomes empty: m_userName
    // keeps at most 49 characters.
    std::snprintf(field, N, "%s", text ? text : "");
}

int SipUserAgentManager::ReadConfig()
{
    DnsConfig dns {};
    const char* dnsServer = "";
    // The stack resolves over IPv4 only: an IPv6 server listed first would
    // fail the whole service, so the first IPv4 one is taken.
    if (kvDnsConfigGet(&dns) == 0) {
        const char* servers[] = { dns.dns1, dns.dns2, dns.dns3 };
        // Ends at the first server that fits; with none the text stays empty and the configuration
        // is built all the same.
        for (int i = 0; i < dns.count && i < 3 && !*dnsServer; ++i)
            if (servers[i][0] && !std::strchr(servers[i], ':'))
                dnsServer = servers[i];
    }
    // The dns record and the temporary address text live until BuildConfig returns, and it copies
    // the texts it keeps.
    return BuildConfig(LocalInfo::getInstance()->snapshot(), fetchLocalAddress().c_str(), dnsServer);
}

std::string SipUserAgentManager::fetchLocalAddress()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    const char* name = phal ? phal->getActiveInterfaceName() : "eth0";
    char address[20] {};
    in_addr ip {};
    // A failure is only logged here; an address left empty makes BuildConfig return 0.
    if (GetIPAddr(&ip, address, name) != 0)
        log()->Log(LogCat::Sip, LogLevel::Warn,
            "SipUserAgentManager::ReadConfig Failed to get local IP address (interface=%s)", name ? name : "");
    return address;
}

// Returns 0 at the first missing value, but what was written before stays. The SIP switch is
// stored ahead of the checks, so sipEnabled() is current even after a 0, and ConfigUpdate relies
// on that.
int SipUserAgentManager::BuildConfig(const LocalRecord& settings, const char* localAddress, const char* dnsServer)
{
    put(m_scheme, "sip:");
    put(m_dnsServer, dnsServer);
    put(m_localAddress, localAddress);
    m_sipEnabled = settings.sipEnabled;
    // The shortest dotted IPv4 text, four single digits and three dots, has 7 characters.
    if (std::strlen(m_localAddress) < 7)
        return 0;
    // Only 1 means SIP through a proxy. For other values the user and the route are emptied, and
    // the Contact is the scheme with the local address. InitializeConfig derives its register flag
    // from the route, so the empty route also turns registration off.
    if (settings.sipEnabled != 1) {
        put(m_sipDomain, m_localAddress);
        put(m_proxyAddress, "");
        put(m_stunServer, "");
        put(m_routeUri, "");
        put(m_userName, "");
        put(m_password, "");
        std::snprintf(m_contactUri, sizeof m_contactUri, "%s%s", m_scheme, m_localAddress);
        put(m_addressOfRecord, m_contactUri);
        return 1;
    }
    if (settings.sipProxyAddress.empty()) {
        ShowStatus("Proxy address is not valid");
        return 0;
    }
    put(m_proxyAddress, settings.sipProxyAddress.c_str());
    m_sipPort = settings.sipPortNumber;
    put(m_sipDomain, settings.sipLocalDomain.c_str());
    put(m_userName, settings.sipUserName.c_str());
    put(m_password, settings.sipPassword.c_str());
    put(m_stunServer, settings.sipSTUNAddress.c_str());
    // The panel listens on 5060 whatever the proxy's port: its Contact names
    // where requests reach it, so it never carries the proxy's port.
    std::snprintf(m_contactUri, sizeof m_contactUri, "%s%s@%s", m_scheme, m_userName, m_localAddress);
    // 5060 is SIP's default port and is left out: a proxy named pbx gives "sip:pbx;lr" on 5060 and
    // "sip:pbx:5070;lr" on 5070. The lr parameter marks a loose router.
    if (m_sipPort == 5060)
        std::snprintf(m_routeUri, sizeof m_routeUri, "%s%s;lr", m_scheme, m_proxyAddress);
    else
        std::snprintf(m_routeUri, sizeof m_routeUri, "%s%s:%d;lr", m_scheme, m_proxyAddress, m_sipPort);
    std::snprintf(m_addressOfRecord, sizeof m_addressOfRecord, "%s%s@%s", m_scheme, m_userName, m_proxyAddress);
    return 1;
}

// The agent uses 0 for no registration, 1 for registered and 2 while a removal is under way. Only
// 1 switches the channel on and clears the status text; the other values leave the last text
// standing.
void SipUserAgentManager::RegistrationState(int state)
{
    m_registrationState = state;
    log()->Log(LogCat::Sip, LogLevel::Info,
        "SipUserAgentManager::RegistrationState Setting SIP registration state to %d", state);
    setChannel(c_setupPort, c_registrationChannel, state == 1);
    if (state == 1)
        ShowStatus("");
}

// "sip:1001@pbx" loses the scheme first and then everything from the "@", which leaves "1001". A
// missing separator skips its cut, so "sip:pbx" gives "pbx"; null gives an empty text.
std::string SipUserAgentManager::userPart(const char* uri)
{
    std::string text = uri ? uri : "";
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos)
        text.erase(0, colon + 1);
    const std::size_t at = text.find('@');
    if (at != std::string::npos)
        text.erase(at);
    return text;
}

std::string SipUserAgentManager::escapeField(const std::string& text)
{
    std::string out;
    // Read as unsigned: a UTF-8 byte above 0x7F would be negative as a signed char, pass the test
    // for control characters and be escaped by mistake.
    for (unsigned char c : text) {
        if (c == ',' || c == '%' || c < 0x20 || c == 0x7F) {
            // Room for the percent sign, two hex digits and the ending zero; a comma becomes
            // "%2C".
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

uint32_t SipUserAgentManager::voipPort()
{
    return SipPanelHost::get()->voipCommandPort();
}

void SipUserAgentManager::IncomingCall(int connectionId, const char* displayName, const char* fromUri)
{
    const std::string user = userPart(fromUri);
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char tail[80];
    // tm_mon counts from 0 and tm_year from 1900, so the values 2 and 100 are written as 3 and
    // 2000.
    std::snprintf(tail, sizeof tail, ",%d,%d/%d/%d %02d:%02d:%02d", connectionId, local.tm_mon + 1, local.tm_mday,
        local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    // Only the name and the user are escaped, as they come from the caller; the commas in the tail
    // are separators and must stay.
    const std::string text
        = "^PHN-INCOMING," + escapeField(displayName ? displayName : "") + "," + escapeField(user) + tail;
    wakePanel();
    send(voipPort(), text);
    // The panel's event takes the name unescaped, because its fields are passed separately and
    // need no separators.
    postCallEvent(CallEvent::c_incomingCall, displayName ? displayName : "", connectionId);
    m_lastIncoming = connectionId;
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgentManager::IncomingCall Incoming Call from %s / %s on connid %d",
        escapeField(displayName ? displayName : "").c_str(), escapeField(user).c_str(), connectionId);
}

void SipUserAgentManager::CallProgress(uint32_t port, int connectionId, const char* word)
{
    // The word must not be null, since a std::string is built from it without a check.
    const std::string text = "^PHN-CALL," + std::string(word) + "," + std::to_string(connectionId);
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgentManager::CallProgress sending %s on port %d", text.c_str(),
        static_cast<int>(port));
    send(port, text);
    postCallEvent(CallEvent::c_callProgress, word, connectionId);
}

void SipUserAgentManager::TransferReport(uint32_t port, int target, bool done)
{
    // The target counts only on success; the error string names no line.
    const std::string text = done ? "^PHN-TRANSFERRED," + std::to_string(target) : std::string("^PHN-CALL,ERROR");
    log()->Log(LogCat::Sip, done ? LogLevel::Info : LogLevel::Warn,
        "SipUserAgentManager::TransferReport sending %s on port %d", text.c_str(), static_cast<int>(port));
    send(port, text);
}

void SipUserAgentManager::EndAllCallsNotify(const int* connectionIds, int count)
{
    log()->Log(LogCat::Sip, LogLevel::Info,
        "Entering SipUserAgentManager::EndAllCallsNotify, numActiveConnections=[%d]", count);
    // Each connection gets its own string, and all go out on the project's port rather than on a
    // port kept with the call.
    for (int i = 0; i < count; ++i) {
        const std::string text = "^PHN-HANGUP," + std::to_string(connectionIds[i]);
        log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgentManager::EndAllCallsNotify Sending [%s]", text.c_str());
        send(voipPort(), text);
    }
}

void SipUserAgentManager::LineStateReport(const char* text)
{
    send(voipPort(), std::string("^PHN-LINESTATE,") + text);
}

void SipUserAgentManager::MessageWaitingReport(bool waiting, int newCount, int oldCount, int urgentNew, int urgentOld)
{
    // The order is new, old, urgent new, urgent old: 2 new and 5 old messages with none urgent end
    // up as "1,2,5,0,0" behind the prefix.
    char counts[64];
    std::snprintf(counts, sizeof counts, "%d,%d,%d,%d", newCount, oldCount, urgentNew, urgentOld);
    send(voipPort(), std::string("^PHN-MSGWAITING,") + (waiting ? "1," : "0,") + counts);
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgentManager::MessageWaiting Messages waiting: %s %d/%d %d/%d",
        waiting ? "yes" : "no", newCount, oldCount, urgentNew, urgentOld);
}

void SipUserAgentManager::DtmfReport(int event, uint32_t timestamp)
{
    // One key press travels in several packets with one timestamp.
    if (timestamp == m_lastTimestamp && event == m_lastEvent)
        return;
    // Kept before the name is looked up, so an unrecognized event that repeats with one timestamp
    // is warned about once. A second press of the same key has a new timestamp and is reported.
    m_lastTimestamp = timestamp;
    m_lastEvent = event;
    char digit[2];
    const char* name = dtmfName(event, digit);
    if (!name) {
        log()->Log(LogCat::Sip, LogLevel::Warn, "SipUserAgentManager::DtmfReceive Unrecognized DTMF event: %d", event);
        return;
    }
    send(voipPort(), std::string("^PHN-DTMF,") + name);
    log()->Log(LogCat::Sip, LogLevel::Info, "SipUserAgentManager::DtmfReceive DTMF Event %d", event);
}

void SipUserAgentManager::ShowStatus(const char* text)
{
    // An empty text is sent as well, as "^TXT-426,0,", which is how an old status is taken away.
    // The text must not be null.
    panelCommand(c_setupPort, "^TXT-" + std::to_string(c_statusAddress) + ",0," + text);
}

void SipUserAgentManager::StartStream(const char* address, int a, int b, uint16_t mode)
{
    in_addr ip {};
    // Checked before the event is posted, so a refused call does not show up on the panel.
    if (!address || inet_aton(address, &ip) == 0 || mode > 2)
        return;
    App::getInstance()->postEvent(new CallEvent(CallEvent::c_audioStarted, GfString(), 0));
    PHAL* platform = PHALKeeper::getInstance()->phal();
    // The platform decides the path: with SIP support the stream manager takes the address in
    // network byte order, as inet_aton left it, otherwise the intercom takes the text. The
    // intercom is not tried when a SIP platform has no stream manager.
    if (platform && platform->supportsSip()) {
        if (IRtpStreamManager* media = m_services.callAudio.get())
            media->startStream(ip.s_addr, a, b, mode, 0, SipUserAgentID);
    } else if (IntercomInterface* intercom = m_services.intercom.get()) {
        intercom->startCall(address, a, b, mode);
    }
}

void SipUserAgentManager::send(uint32_t port, const std::string& text)
{
    nStringVariant value(1);
    value = text.c_str();
    // The port is narrowed to 16 bits here, so only the low half of a larger value would reach the
    // dispatcher.
    StringCommandDispatcher::getInstance()->sendCommand(static_cast<uint16_t>(port), &value);
}

void SipUserAgentManager::setChannel(uint16_t port, uint16_t channel, bool on)
{
    ChannelDispatcher::getInstance()->setChannel(port, channel, on ? 1 : 0, nullptr);
}

void SipUserAgentManager::panelCommand(uint16_t port, const std::string& text)
{
    CommandParser::getInstance()->command(port, GfString(text.c_str()));
}

void SipUserAgentManager::postCallEvent(uint32_t state, const char* text, int connectionId)
{
    App::getInstance()->postEvent(new CallEvent(state, GfString(text), static_cast<uint32_t>(connectionId)));
}

void SipUserAgentManager::wakePanel()
{
    SipPanelHost::get()->noteUserActivity();
}
