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

class ISipUserAgent;
class MeshInterface;
class MeshRadio;
class NetworkInterface;
class Setup;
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

    // The parts, for the callers that want one part's records or display
    // (the setup object's API, the notification page), and the state they
    // share (the transports an apply marked).
    WiredNetworkSetup& wired() { return m_wired; }
    WirelessNetworkSetup& wireless() { return m_wireless; }
    MasterConnectionSetup& master() { return m_master; }
    const NetworkPageContext& context() const { return m_context; }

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

    // The mesh page (SetupNetworkMesh.cpp), on a platform with a mesh radio:
    // its channels go to it before the other parts act on them.
    void forwardMeshInput(uint16_t port, uint16_t channel, int state);
    MeshInterface* meshInterface() { return m_meshInterface.get(); }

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
