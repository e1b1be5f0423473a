// The network setup pages' manager: the page that the setup object knows,
// made of three parts that each keep their own records (the interfaces'
// addressing with the wired and USB pages, the wireless interface, the
// master connection) and the plumbing they share (NetworkPageContext), plus
// the mesh page on a platform with a mesh radio.
//
// Values come from the setup keypads (checkChannelInput hands each channel
// to the part whose it is; the completions store what was typed) and from
// the master (setNetworkConfig). Nothing reaches the system until
// loadNetworkSettings: the resolver file, then the wired, wireless and USB
// interfaces; an interface restarted marks its control-link transport, which
// the next periodic check takes down while it applies again, and the check
// after brings back.
//
// updateScreen redraws the interfaces' fields, the DNS fields and the master
// connection. Threads and the one lock: see NetworkPageContext.h.
#pragma once

#include "base/GfString.h"
#include "core/ServiceRef.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvNetDns.h"
#include "setup/MasterConnectionSetup.h"
#include "setup/NetworkPageContext.h"
#include "setup/SetupMasterLink.h"
#include "setup/SetupPageManager.h"
#include "setup/WiredNetworkSetup.h"
#include "setup/WirelessNetworkSetup.h"
#include "setup/WirelessSecurity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ISipUserAgent;
class MasterScan;
class MeshInterface;
class MeshRadio;
class NetworkInterface;
class Setup;
class SiteSurvey;
class TimerManager;

class SetupNetwork : public SetupPageManager {
public:
    // The page's key that opens the mesh survey (channel 788).
    static constexpr uint32_t c_meshSurveyKey = 799;

    // Makes the radio of the mesh page.
    using MeshRadioMaker = std::function<std::unique_ptr<MeshRadio>()>;

    // The control link it sets the master's fields through; the Wi-Fi
    // security settings only on a platform with Wi-Fi; the SIP user agent an
    // address change disconnects. On a platform with a mesh radio, the mesh
    // page over the radio meshRadio makes (called there alone) and timers.
    SetupNetwork(Setup& setup, std::unique_ptr<SetupMasterLink> link, std::unique_ptr<WirelessSecurity> security,
        MeshRadioMaker meshRadio, TimerManager& timers, ServiceRef<ISipUserAgent> sip);
    ~SetupNetwork() override;
    SetupNetwork(const SetupNetwork&) = delete;
    SetupNetwork& operator=(const SetupNetwork&) = delete;

    WiredNetworkSetup& wired() { return m_wired; }
    WirelessNetworkSetup& wireless() { return m_wireless; }
    MasterConnectionSetup& master() { return m_master; }

    // SetupPageManager.
    void checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;
    void checkRepeatKey(uint16_t channel) override { (void)channel; }
    void realize() override;
    void periodicCheckNetwork() override;
    void loadNetworkSettings() override;

    // Redraws the fields that depend on the channel; 0 redraws everything.
    virtual void updateScreen(int channel);
    // The same redraw as the setup object asks for it: after a device-name
    // change (the connection pages) and after a change of the network.
    void updateConnections(int channel) override { updateScreen(channel); }
    void updateNetworkInfo(int channel) override { updateScreen(channel); }

    // The master's network configuration (any part may be null).
    void setNetworkConfig(const IpConfig* ip, const DnsConfig* dns, NetworkInterface* interface);

    // The setup object's operations, each its part's.
    void setDeviceDhcp(NetworkInterface* interface, bool dhcp) override
    {
        m_wired.setDeviceDhcp(interface, dhcp ? 1 : 0);
    }
    void setDeviceDomain(const char* text) override { m_wired.setDeviceDomain(text); }
    void setDeviceHostName(const char* text) override { m_wired.setDeviceHostName(text); }
    void setDeviceIp(const char* ip, const char* interfaceName, bool applyDefaults) override
    {
        m_wired.setDeviceIp(ip, interfaceName, applyDefaults);
    }
    void setDeviceSubnet(const char* text, const char* interfaceName) override
    {
        m_wired.setDeviceSubnet(text, interfaceName);
    }
    void setDeviceGateway(const char* text, const char* interfaceName) override
    {
        m_wired.setDeviceGateway(text, interfaceName);
    }
    void setDeviceDns1(const char* text) override { m_wired.setDeviceDns1(text); }
    void setDeviceDns2(const char* text) override { m_wired.setDeviceDns2(text); }
    // What the setup pages run after an apply: the master's credentials
    // handed to the link again.
    void notifyAddressChange() override { m_master.updateMasterCredentials(); }
    void refreshMasterTransports() override { m_master.refreshMasterTransports(); }
    void applyDefaultDeviceName() override { m_master.applyDefaultDeviceName(); }
    void updateWiFiLinkStatus() override { m_wireless.updateConsolidatedWiFiLinkQualityAndStatus(); }
    void restartWiFi() override { m_wireless.restartWiFi(); }
    void getMacAddressList(GfString& out) { m_wired.getMacAddressList(out); }
    bool getWifiInformation(GfString& out) { return m_wireless.getWifiInformation(out); }
    uint32_t getWirelessRestartCount() const { return m_wireless.getWirelessRestartCount(); }

    // The notification page's view of the master connection.
    void updateMasterConnection(int channel) { m_master.updateMasterConnection(channel); }
    void getConnectionTypeName(GfString& name) { m_master.getConnectionTypeName(name); }

    // The mesh page (SetupNetworkMesh.cpp), on a platform with a mesh radio:
    // its channels go to it before the other parts act on them.
    void forwardMeshInput(uint16_t port, uint16_t channel, int state);
    MeshInterface* meshInterface() { return m_meshInterface.get(); }

    // The parts' checks and records under the page's name.
    using WirelessConfig = WirelessNetworkSetup::WirelessConfig;
    static constexpr const char* c_wepGenerator = WirelessNetworkSetup::c_wepGenerator;
    static GfString stripIp(const char* text) { return WiredNetworkSetup::stripIp(text); }
    static GfString canonicalIp(const char* text) { return WiredNetworkSetup::canonicalIp(text); }
    static bool isHostName(const char* text) { return WiredNetworkSetup::isHostName(text); }
    static std::string formatWepKey(const std::string& text) { return WirelessNetworkSetup::formatWepKey(text); }
    static int signalBars(int level) { return WirelessNetworkSetup::signalBars(level); }
    static std::string wepGeneratorLine(const char* passPhrase, int bytes, const std::string& output)
    {
        return WirelessNetworkSetup::wepGeneratorLine(passPhrase, bytes, output);
    }
    bool interfacesDirty() const { return m_wired.interfacesDirty(); }
    DnsConfig dnsConfig() { return m_wired.dnsConfig(); }
    uint32_t transportRestartMask() const { return m_context.transportRestartMask(); }
    void callbackUSBIpByte(const char* text) { m_wired.callbackUSBIpByte(text); }
    bool wirelessDirty() const { return m_wireless.wirelessDirty(); }
    bool roamModeChanged() const { return m_wireless.roamModeChanged(); }
    bool isWirelessDhcp() { return m_wireless.isWirelessDhcp(); }
    WirelessConfig wirelessConfig() { return m_wireless.wirelessConfig(); }
    WirelessConfig appliedWirelessConfig() { return m_wireless.appliedWirelessConfig(); }
    WirelessSecurity* wirelessSecurity() { return m_wireless.wirelessSecurity(); }
    SiteSurvey* siteSurvey() { return m_wireless.siteSurvey(); }
    void setSelectedSsid(const GfString& ssid) { m_wireless.setSelectedSsid(ssid); }
    void setWiFiWEP(int index, const char* text) { m_wireless.setWiFiWEP(index, text); }
    void readGeneratedKeys(const std::string& path) { m_wireless.readGeneratedKeys(path); }
    MasterScan* masterScan() { return m_master.masterScan(); }
    void sendConnectionTypeLevel(const GfString& name) { m_master.sendConnectionTypeLevel(name); }
    void callbackRqtName(const char* text) { m_master.callbackRqtName(text); }

private:
    // The page's own keys: the refresh of its fields, and the apply.
    bool checkPageInput(uint16_t channel, int state);
    void apply();

    NetworkPageContext m_context;
    WiredNetworkSetup m_wired;
    WirelessNetworkSetup m_wireless;
    MasterConnectionSetup m_master;
    std::unique_ptr<MeshInterface> m_meshInterface;
    // The transports the last check took down, brought back by the next.
    bool m_transportsTakenDown = false;
};
