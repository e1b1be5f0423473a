// The network setup pages' manager: the pending addressing of the platform's
// interfaces (wired, wireless, USB), the shared DNS record, the master
// connection's settings and status, and the apply that writes them to the
// system.
//
// Values come from the setup keypads (checkChannelInput opens them; the
// completions store what was typed) and from the master (setNetworkConfig).
// Every value is checked where it enters: addresses must be dotted IPv4 and
// are stored in their plain form (leading zeros gone), names must be host
// names, so nothing typed or sent can add a line to a file or a word to a
// command. Nothing reaches the system until loadNetworkSettings: it writes the
// resolver file and each changed interface's file through the
// operating-system layer (which acts only inside the program's own network
// namespace under a system root), restarts the interface and marks its
// control-link transport; the next periodic check takes that transport down
// and applies again, the check after brings it back.
//
// Display: updateScreen redraws the interfaces' fields, the DNS fields and
// the master connection (SetupNetworkDisplay.cpp); input and completions are
// in SetupNetworkInput.cpp, the master connection in SetupNetworkMaster.cpp.
//
// Threads: input and completions on the event loop, the periodic check and
// its audit on "PeriodicSystemCheck", the master's request on its sender's
// thread. One recursive lock serialises them over the records and flags; the
// host's commands are queued, so nothing waits on another thread under it.
#pragma once

#include "base/GfString.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvNetDns.h"
#include "kv/net/kvNetWirelessOpts.h"
#include "setup/MasterConnection.h"
#include "setup/SetupMasterLink.h"
#include "setup/SetupPageManager.h"
#include "setup/WirelessSecurity.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LocalInfo;
class MasterScan;
class MeshInterface;
class MeshRadio;
class NetworkInterface;
class PHAL;
class Setup;
class SetupHost;
class SiteSurvey;
class TimerManager;

class SetupNetwork : public SetupPageManager {
public:
    static constexpr const char* c_defaultSubnet = "255.255.255.0";
    static constexpr size_t c_textSize = 128;
    static constexpr size_t c_domainSize = 68;
    static constexpr unsigned c_maxDeviceNumber = 32000;
    // The page's key that opens the mesh survey (channel 788).
    static constexpr uint32_t c_meshSurveyKey = 799;

    // Makes the radio of the mesh page.
    using MeshRadioMaker = std::function<std::unique_ptr<MeshRadio>()>;

    // The control link it sets the master's fields through; the Wi-Fi
    // security settings only on a platform with Wi-Fi (read from the
    // supplicant's file at once). On a platform with a mesh radio, the mesh
    // page over the radio meshRadio makes (called there alone) and timers.
    SetupNetwork(Setup& setup, std::unique_ptr<SetupMasterLink> link, std::unique_ptr<WirelessSecurity> security,
        MeshRadioMaker meshRadio, TimerManager& timers);
    ~SetupNetwork() override;
    SetupNetwork(const SetupNetwork&) = delete;
    SetupNetwork& operator=(const SetupNetwork&) = delete;

    // SetupPageManager.
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override { (void)channel; }
    void realize() override;
    void periodicCheckNetwork() override;
    void loadNetworkSettings() override;

    // The end of the open keypad or keyboard entry (null: no text).
    void keyboardDone(const char* text);

    // Redraws the fields that depend on the channel; 0 redraws everything.
    virtual void updateScreen(int channel);
    // The same redraw as the setup object asks for it: after a device-name
    // change (the connection pages) and after a change of the network.
    void updateConnections(int channel) override { updateScreen(channel); }
    void updateNetworkInfo(int channel) override { updateScreen(channel); }

    // The master's network configuration (any part may be null).
    void setNetworkConfig(const IpConfig* ip, const DnsConfig* dns, NetworkInterface* interface);

    NetworkInterface* getInterfaceByName(const char* name);

    // Setters: each checks its value first; a refused value changes nothing.
    void setDeviceDhcp(NetworkInterface* interface, int mode);
    // The same switch as the setup object hands it on (a telnet configuration).
    void setDeviceDhcp(NetworkInterface* interface, bool dhcp) override { setDeviceDhcp(interface, dhcp ? 1 : 0); }
    void setDeviceDomain(const char* text) override;
    void setDeviceHostName(const char* text) override;
    void setDeviceIp(const char* ip, const char* interfaceName, bool applyDefaults) override;
    void setDeviceSubnet(const char* text, const char* interfaceName) override;
    void setDeviceGateway(const char* text, const char* interfaceName) override;
    void setDeviceDns1(const char* text) override;
    void setDeviceDns2(const char* text) override;
    // What the setup pages run after an apply: the master's credentials
    // handed to the link again.
    void notifyAddressChange() override { updateMasterCredentials(); }

    // Dotted numbers without their leading zeros (192.168.001.010 becomes
    // 192.168.1.10); other text unchanged. Null gives "".
    static GfString stripIp(const char* text);
    // The canonical dotted form of text when it is exactly four decimal
    // numbers of 0 to 255, else empty (no hexadecimal, octal, short forms or
    // trailing words, which inet_aton would take).
    static GfString canonicalIp(const char* text);
    // A host name: labels of letters, digits and '-' (not at either end)
    // joined by dots, at most 253 characters, the last not all digits.
    static bool isHostName(const char* text);

    // Keypad completions.
    void callbackDeviceIp(const char* text);
    void callbackWiredSubnet(const char* text);
    void callbackWiredGateway(const char* text);
    void callbackUsbIp(const char* text);
    void callbackUSBIpByte(const char* text);
    void callbackHostName(const char* text);
    void callbackDomain(const char* text);
    void callbackDns1(const char* text);
    void callbackDns2(const char* text);
    void callbackDeviceNumber(const char* text);
    void callbackDeviceName(const char* text);
    void callbackRqtName(const char* text);
    // A typed or scanned master address; false (and nothing stored) for a
    // text that is neither an address nor a host name.
    bool storeMasterIp(const char* text);
    void callbackMasterIp(const char* text);
    void callbackMasterSystem(const char* text);
    void callbackMasterPort(const char* text);
    void callbackMasterUser(const char* text);
    void callbackMasterPassword(const char* text);

    // Apply steps of loadNetworkSettings.
    void updateWiredEthSettings();
    void updateUsbEthSettings();

    // Display.
    bool readInterfaceInfo(NetworkInterface& interface);
    void updateWiredConnection(int channel, NetworkInterface& interface);
    int updatePrimaryConnection(int channel, NetworkInterface& interface);
    void updateDnsFields();
    void updateMasterConnection(int channel);
    void getConnectionTypeName(GfString& name);
    void sendConnectionTypeLevel(const GfString& transportName);
    void disableControl(uint32_t address);
    void enableControl(uint32_t address);
    void setControlText(uint32_t address, const GfString& text);

    // Checks, names and link.
    void dhcpAudit();
    void refreshMasterTransports() override;
    void updateMasterCredentials();
    void applyDefaultDeviceName() override;
    void initDeviceName();
    void getMacAddressList(GfString& out);
    // The wireless interface's address, mask, gateway and network name, each
    // followed by ",", read afresh; false without a present Wi-Fi interface.
    bool getWifiInformation(GfString& out);
    uint32_t getWirelessRestartCount() const { return m_wifiRestartCount.load(); }

    // The Wi-Fi security popups' channels (SetupNetworkSecurity.cpp); false
    // for a channel that is not theirs.
    bool checkSecurityInput(uint16_t channel, bool press);
    void callbackPsk(const char* text);
    void callbackIdentity(const char* text);
    void callbackAnonymousIdentity(const char* text);
    void callbackPassword(const char* text);
    void callbackCaCert(const char* text);
    void callbackClientCert(const char* text);
    void callbackPrivateKey(const char* text);
    void callbackPrivateKeyPasswd(const char* text);
    void callbackPacFile(const char* text);
    // A network name picked in the site survey, used by the next save.
    void setSelectedSsid(const GfString& ssid) { m_selectedSsid = ssid; }
    WirelessSecurity* wirelessSecurity() { return m_wirelessSecurity.get(); }
    bool wirelessDirty() const { return m_wirelessDirty.load(); }
    // WEP keys (SetupNetworkWep.cpp): a typed key of hexadecimal digits (its
    // colons dropped) padded or cut to the key length, or four keys from a
    // pass phrase by the key generator.
    static constexpr const char* c_wepGenerator = "/usr/bin/nwepgen";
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

    // The wireless interface (SetupNetworkWireless.cpp): the record its
    // interface file holds (network name, WEP keys and authentication,
    // security mode), built from the security settings and the WEP entries
    // and written by the apply, its page fields and their entries.
    using WirelessConfig = WirelessOpts;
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
    bool checkWirelessInput(uint16_t channel, bool press);
    void callbackWirelessIp(const char* text);
    void callbackWirelessGateway(const char* text);
    void callbackWirelessSubnet(const char* text);

    // The Wi-Fi link (SetupNetworkWiFiLink.cpp): link fields of the wireless
    // page, the roaming choice sent to the radio, the WEP key refresh, the
    // restart of a link that stays without an access point, and the restart
    // after standby. Bars 1 to 6 from a link level of 0 to 255.
    static int signalBars(int level);
    void updateWiFiLinkStatus() override { updateConsolidatedWiFiLinkQualityAndStatus(); }
    void restartWiFi() override;
    void updateConsolidatedWiFiLinkQualityAndStatus();
    bool roamModeChanged() const { return m_roamModeChanged.load(); }

    // The site survey's channels; false for a channel that is not theirs.
    bool checkSiteSurveyInput(uint16_t channel, bool press);
    // The access point picked in the survey fills the security popup of its
    // kind: its name, and the simple mode its security needs; the popup's
    // save stores them.
    void useSelectedNetwork();
    SiteSurvey* siteSurvey() { return m_siteSurvey.get(); }
    // The master list (1290 opens it, a press of 1301 to 1320 picks its
    // entry as the master and closes it); false for a channel not its own.
    bool checkMasterScanInput(uint16_t channel, bool press);
    MasterScan* masterScan() { return m_masterScan.get(); }

    // The mesh page (SetupNetworkMesh.cpp), on a platform with a mesh radio:
    // its channels go to it before the site survey acts on them.
    void forwardMeshInput(uint16_t port, uint16_t channel, int state);
    MeshInterface* meshInterface() { return m_meshInterface.get(); }

    bool interfacesDirty() const { return m_interfacesDirty.load(); }
    uint32_t transportRestartMask() const { return m_transportRestartMask.load(); }
    DnsConfig dnsConfig();

private:
    using Lock = std::lock_guard<std::recursive_mutex>;
    // The handlers of the page's channel tables (SetupNetworkInput.cpp,
    // SetupNetworkSecurity.cpp, SetupNetworkWireless.cpp).
    struct ChannelHandlers;
    struct SurveyHandlers;
    struct SecurityHandlers;
    struct WirelessHandlers;

    PHAL* platform() const;
    const char* wiredName() const;
    const char* usbName() const;
    void markDirty(NetworkInterface& interface);
    bool takeDirty(NetworkInterface& interface);
    bool isDirty(NetworkInterface& interface);
    // A checked address for the mask, gateway and DNS setters: the canonical
    // form, "" to clear, or false (logged with the setter's name) when refused.
    bool checkedAddress(const char* text, const char* setter, GfString& out);
    // The mask or gateway of a present interface; missing: the message
    // (with the name) when there is none.
    void storeInterfaceAddress(const char* text, const char* interfaceName, char (IpConfig::*field)[128],
        const char* setter, const char* missing);
    void command(const GfString& text);
    void showKeyboard(const GfString& popup, const GfString& initial, const char* prompt,
        void (SetupNetwork::*completion)(const char*));
    void saveSettings();
    void reportRfbServerState();
    // The apply step of one interface, when it has changes.
    void applyInterface(const char* name, const char* step, bool wired);
    // Writes and restarts the interface; the wired one (markTransport) only
    // when present, and its transport is then bounced by the next checks.
    void restartInterface(NetworkInterface& interface, bool markTransport);
    void openSecurityPopup(uint16_t channel);
    void securityEntry(const char* text, bool secret, void (WirelessSecurity::*store)(const GfString&));
    void showEnterpriseMode(int mode);
    void showWepSettings();
    void hideWepSettings(bool psk);
    // A secret's entry opens masked; confirming the mask keeps the secret.
    void showSecretKeyboard(const GfString& stored, const char* prompt, void (SetupNetwork::*completion)(const char*));

    Setup& m_setup;
    SetupHost& m_host;
    LocalInfo* m_localInfo;
    std::unique_ptr<SetupMasterLink> m_link;
    std::unique_ptr<WirelessSecurity> m_wirelessSecurity;
    GfString m_selectedSsid;
    std::unique_ptr<SiteSurvey> m_siteSurvey;
    std::unique_ptr<MasterScan> m_masterScan;
    std::unique_ptr<MeshInterface> m_meshInterface;
    std::recursive_mutex m_mutex;
    // What the link last took of the master connection: read at realize,
    // which comes after the link's start; unknown before (then every
    // refresh hands the settings over).
    std::optional<MasterConnection> m_linkMaster;
    DnsConfig m_dnsConfig {};
    std::atomic<bool> m_interfacesDirty { false };
    std::atomic<bool> m_wirelessDirty { false };
    std::vector<std::string> m_dirtyInterfaces;
    std::atomic<uint32_t> m_wifiRestartCount { 0 };
    std::atomic<uint32_t> m_transportRestartMask { 0 };
    bool m_transportsTakenDown = false;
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
    // The completion the open keypad ends in.
    void (SetupNetwork::*m_completion)(const char*) = nullptr;
};
