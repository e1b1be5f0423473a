// The network page's wireless interface: the record its interface file holds
// (network name, WEP keys and authentication, security mode), built from the
// Wi-Fi security settings and the WEP entries and written by the apply; the
// security popups, the site survey, the page's fields and entries; and the
// link check (link fields, roaming, WEP key refresh, the restart of a link
// that stays without an access point, the restart after standby).
//
// Only a platform with Wi-Fi has the security settings (read from the
// supplicant's file at once); without them their channels are ignored. The
// interface's addressing is the wired part's; the records here are under the
// page's lock.
#pragma once

#include "base/GfString.h"
#include "kv/net/kvNetWirelessOpts.h"
#include "setup/WirelessSecurity.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class NetworkInterface;
class NetworkPageContext;
class SiteSurvey;
class WiredNetworkSetup;

class WirelessNetworkSetup {
public:
    using WirelessConfig = WirelessOpts;
    static constexpr const char* c_wepGenerator = "/usr/bin/nwepgen";

    WirelessNetworkSetup(
        NetworkPageContext& page, WiredNetworkSetup& addressing, std::unique_ptr<WirelessSecurity> security);
    ~WirelessNetworkSetup();
    WirelessNetworkSetup(const WirelessNetworkSetup&) = delete;
    WirelessNetworkSetup& operator=(const WirelessNetworkSetup&) = delete;

    // The security popups', the site survey's and the wireless page's
    // channels; false for a channel that is not theirs.
    bool checkChannelInput(uint16_t channel, bool press);

    // The wireless interface's address, mask, gateway and network name, each
    // followed by ",", read afresh; false without a present Wi-Fi interface.
    bool getWifiInformation(GfString& out);
    uint32_t getWirelessRestartCount() const { return m_wifiRestartCount.load(); }

    // The Wi-Fi security popups (WirelessNetworkSecurity.cpp).
    void callbackPsk(const char* text);
    void callbackIdentity(const char* text);
    void callbackAnonymousIdentity(const char* text);
    void callbackPassword(const char* text);
    void callbackCaCert(const char* text);
    void callbackClientCert(const char* text);
    void callbackPrivateKey(const char* text);
    void callbackPrivateKeyPasswd(const char* text);
    void callbackPacFile(const char* text);
    WirelessSecurity* wirelessSecurity() { return m_security.get(); }
    bool wirelessDirty() const { return m_wirelessDirty.load(); }
    void clearWirelessDirty() { m_wirelessDirty = false; }
    // The access point picked in the survey fills the security popup of its
    // kind: its name, and the simple mode its security needs; the popup's
    // save stores them.
    void useSelectedNetwork();
    SiteSurvey* siteSurvey() { return m_siteSurvey.get(); }
    // Ends the survey's scanning.
    void closeSiteSurvey();

    // WEP keys (WirelessNetworkWep.cpp): a typed key of hexadecimal digits
    // (its colons dropped) padded or cut to the key length, or four keys from
    // a pass phrase by the key generator.
    void setWiFiWEP(int index, const char* text);
    bool setWiFiWEPPass(const char* passPhrase);
    // The generator's shell line, writing its keys to output, and the four
    // keys read from such a file.
    static std::string wepGeneratorLine(const char* passPhrase, int bytes, const std::string& output);
    void readGeneratedKeys(const std::string& path);
    void callbackWepPassphrase(const char* text);
    void callbackWepKey1(const char* text);
    void callbackWepKey2(const char* text);
    void callbackWepKey3(const char* text);
    void callbackWepKey4(const char* text);

    // The interface's record, its fields and entries.
    void setWepSharedAuth(bool shared);
    void setWepEnabled(bool enabled);
    void setWepKeyIndex(int index);
    void buildWirelessConfig();
    // Digits in pairs joined by ':'; empty text or text with a ':' unchanged.
    static std::string formatWepKey(const std::string& text);
    WirelessConfig wirelessConfig();
    WirelessConfig appliedWirelessConfig();
    void updateWirelessEthSettings();
    int updateWirelessConnection(int channel, NetworkInterface& interface);
    void showWirelessWriteError();
    bool isWirelessDhcp();
    void callbackWirelessIp(const char* text);
    void callbackWirelessGateway(const char* text);
    void callbackWirelessSubnet(const char* text);

    // The link check (WirelessNetworkLink.cpp). Bars 1 to 6 from a link level
    // of 0 to 255.
    static int signalBars(int level);
    void restartWiFi();
    void updateConsolidatedWiFiLinkQualityAndStatus();
    // The pass-through of the periodic check: the renewal of an automatic
    // PAC file.
    void periodicCheck();
    bool roamModeChanged() const { return m_roamModeChanged.load(); }

private:
    // The handlers of the channel tables (WirelessNetworkSetup.cpp,
    // WirelessNetworkSecurity.cpp, WirelessNetworkSurvey.cpp).
    struct SurveyHandlers;
    struct SecurityHandlers;
    struct WirelessHandlers;

    bool checkSecurityInput(uint16_t channel, bool press);
    bool checkSiteSurveyInput(uint16_t channel, bool press);
    bool checkWirelessInput(uint16_t channel, bool press);
    void openSecurityPopup(uint16_t channel);
    void securityEntry(const char* text, bool secret, void (WirelessSecurity::*store)(const GfString&));
    void showEnterpriseMode(int mode);
    void showWepSettings();
    void hideWepSettings(bool psk);
    // A secret's entry opens masked; confirming the mask keeps the secret.
    void showSecretKeyboard(
        const GfString& stored, const char* prompt, void (WirelessNetworkSetup::*completion)(const char*));

    NetworkPageContext& m_page;
    WiredNetworkSetup& m_addressing;
    std::unique_ptr<WirelessSecurity> m_security;
    // The network name picked in the site survey, used by the next save.
    GfString m_selectedSsid;
    std::unique_ptr<SiteSurvey> m_siteSurvey;
    std::atomic<bool> m_wirelessDirty { false };
    std::atomic<uint32_t> m_wifiRestartCount { 0 };
    WirelessConfig m_wirelessConfig {};
    WirelessConfig m_appliedWirelessConfig {};
    bool m_wifiWriteError = false;
    NetworkInterface* m_wirelessInterface = nullptr;
    // The link restart policy's counters: -1 until counting starts.
    std::atomic<int32_t> m_downInterfaceCounter { -1 };
    std::atomic<int32_t> m_restartInterfaceCounter { -1 };
    std::atomic<bool> m_roamModeChanged { false };
    std::atomic<bool> m_wifiLinkUp { false };
    std::atomic<uint32_t> m_wepRefreshCounter { 0 };
};
