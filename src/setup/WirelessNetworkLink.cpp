// The Wi-Fi link check of the network page: the link fields of the wireless
// page (network name, bars, channel, access point), the roaming choice sent
// to the radio, the WEP transmit key re-applied in WEP mode, the restart of a
// link that stays without an access point, and the restart after standby.
#include "setup/WirelessNetworkSetup.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/net/kvNetDhcp.h"
#include "kv/net/kvNetWireless.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "settings/LocalInfo.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupHost.h"
#include "setup/SetupMasterLink.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

constexpr const char* c_check = "updateConsolidatedWiFiLinkQualityAndStatus";
constexpr const char* c_notConnected = "Not Connected";
constexpr const char* c_noAccessPoint = "00:00:00:00:00:00";
// A link that stays without an access point is restarted every 70 checks,
// at most four times until the settings are applied again.
constexpr int c_restartEvery = 70;
constexpr int c_maxRestarts = 3;
constexpr unsigned c_wepRefreshEvery = 8;

// The current link as the platform reports it.
struct WirelessInfoRecord {
    char mac[64];
    int32_t channel;
    int32_t level;
    char essid[131];
};

// An access point's MAC: six pairs of hexadecimal digits joined by ':'.
bool isMac(const char* text)
{
    if (std::strlen(text) != 17)
        return false;
    for (int i = 0; i < 17; ++i) {
        const char c = text[i];
        if (i % 3 == 2 ? c != ':' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

WirelessInfoRecord readLink(const char* name)
{
    WirelessInfoRecord record {};
    WiFiStatus status {};
    if (kvGetWirelessStatus(name, &status) == 0) {
        std::snprintf(record.mac, sizeof record.mac, "%s", status.accessPoint);
        std::snprintf(record.essid, sizeof record.essid, "%s", status.essid);
        record.channel = std::atoi(status.channel);
    }
    int quality = 0;
    int level = 0;
    // Newer drivers report the level in dBm, the scale's value minus 256.
    if (kvWirelessQualityGet(name, &quality, &level) == 0)
        record.level = level < 0 ? level + 256 : level;
    return record;
}

} // namespace

int WirelessNetworkSetup::signalBars(int level)
{
    if (level < 166)
        return 1;
    if (level < 176)
        return 2;
    if (level < 186)
        return 3;
    if (level < 196)
        return 4;
    return level <= 205 ? 5 : 6;
}

void WirelessNetworkSetup::updateConsolidatedWiFiLinkQualityAndStatus()
{
    PHAL* phal = m_page.platform();
    const char* name = phal ? phal->getWirelessInterfaceName() : "";
    if (m_page.transportRestartMask() & SetupMasterLink::c_wirelessTransport) {
        m_page.setControlText(270, "");
        m_page.host().sendLevel(81, 0);
        m_page.setControlText(307, "");
        m_page.setControlText(281, "");
        m_page.setControlText(282, c_notConnected);
        return;
    }
    // The survey and the security popups own the page meanwhile.
    const bool covered = m_page.host().currentPageName() == "__siteSurvey"
        || m_page.host().hasPopup("__wirelessSecuritySimple") || m_page.host().hasPopup("__wirelessSecurityEnterprise");
    if (!covered) {
        NetworkInterface* interface = m_page.getInterfaceByName(name);
        WirelessInfoRecord record {};
        if (!interface || !interface->isPresent())
            log()->Print(">>>> wireless eth not found...");
        else
            record = readLink(name);
        const bool up = isMac(record.mac) && std::strcmp(record.mac, c_noAccessPoint) != 0;
        if (!up && interface && interface->isPresent())
            log()->Print(">>>> kvGetWirelessInfo FAILED; downInterfaceCounter: %d, restartInterfaceCounter: %d",
                m_downInterfaceCounter.load(), m_restartInterfaceCounter.load());
        m_page.setControlText(307, "");
        m_page.host().sendLevel(81, static_cast<uint8_t>(signalBars(record.level)));
        m_wifiLinkUp = up;
        if (m_security)
            m_security->showMode();
        m_page.setControlText(270, record.essid);
        if (up) {
            m_page.setControlText(281, std::to_string(record.channel).c_str());
            m_page.setControlText(282, record.mac);
        } else {
            m_page.host().sendLevel(81, 0);
            m_page.setControlText(307, "");
            m_page.setControlText(281, "");
            m_page.setControlText(282, c_notConnected);
        }
        if (std::strcmp(record.mac, c_noAccessPoint) == 0 || m_downInterfaceCounter != -1) {
            const int down = ++m_downInterfaceCounter;
            if (down % c_restartEvery == 0 && ++m_restartInterfaceCounter <= c_maxRestarts) {
                ++m_wifiRestartCount;
                log()->Print(">>>> sendWirelessRestartLink...");
                KvSystemCallProxyInterface* proxy = KvSystemCallProxyInterface::getInstance();
                proxy->wirelessRestartLink();
                proxy->ifUp(name);
            }
        }
    }
    if (m_roamModeChanged.exchange(false)) {
        log()->Print(">>>> Updating roam mode...");
        KvSystemCallProxyInterface* proxy = KvSystemCallProxyInterface::getInstance();
        switch (m_page.localInfo().get(&LocalRecord::roamingSelect)) {
        case 2:
            if (proxy->roamingOnA(name) == -1)
                log()->Log(LogCat::Network, LogLevel::Warn, "%s: ERROR turning on Roaming (802.11a)!!", c_check);
            else
                log()->Log(LogCat::Network, LogLevel::Diag, "%s: Wireless Roaming enabled (802.11a).", c_check);
            break;
        case 1:
            if (proxy->roamingOnBG(name) == -1)
                log()->Log(LogCat::Network, LogLevel::Warn, "%s: ERROR turning on Roaming (802.11b/g)!!", c_check);
            else
                log()->Log(LogCat::Network, LogLevel::Diag, "%s: Wireless Roaming enabled (802.11b/g).", c_check);
            break;
        default:
            if (proxy->roamingOff(name) == -1)
                log()->Log(LogCat::Network, LogLevel::Warn, "%s: ERROR turning off Roaming!!", c_check);
            else
                log()->Log(LogCat::Network, LogLevel::Diag, "%s: Wireless Roaming disabled.", c_check);
            break;
        }
    }
    if (phal && phal->supportsSharedWEP() && m_security && m_security->getMode() == WirelessSecurity::StaticWep) {
        if (m_wepRefreshCounter++ % c_wepRefreshEvery == 0) {
            const std::string line
                = "/sbin/iwconfig wlan0 key [" + std::to_string(m_security->getWepKeyIndex() + 1) + "]";
            KvSystemCallProxyInterface::getInstance()->systemCall(line.c_str(), true, 30);
        }
    }
}

void WirelessNetworkSetup::restartWiFi()
{
    log()->Print("SetupWiFi::restartWiFi after emerging from hibernate - bringing up interface");
    KvSystemCallProxyInterface::getInstance()->systemCall("modprobe sdp300;sleep 4;ifup wlan0", false, 30);
    if (isWirelessDhcp())
        kvDhcpRenew("wlan0");
}
