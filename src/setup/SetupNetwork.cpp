#include "setup/SetupNetwork.h"

#include "base/Logger.h"
#include "phal/NetworkInterface.h"
#include "phal/PHAL.h"
#include "setup/MeshInterface.h"
#include "setup/SetupCommands.h"
#include "setup/mesh/MeshRadio.h"

#include <cstring>
#include <vector>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// The page's own keys: the refresh of the wireless page, apply, and leaving
// the setup pages (which applies too).
constexpr uint16_t c_pageRefreshFirst = 260;
constexpr uint16_t c_pageRefreshLast = 261;
constexpr uint16_t c_apply = 71;
constexpr uint16_t c_setupDone = 1071;
constexpr uint16_t c_surveyKey = 739;

} // namespace

SetupNetwork::SetupNetwork(Setup& setup, std::unique_ptr<SetupMasterLink> link,
    std::unique_ptr<WirelessSecurity> security, MeshRadioMaker meshRadio, TimerManager& timers,
    ServiceRef<ISipUserAgent> sip)
    : m_context(setup, *this, sip)
    , m_wired(m_context)
    , m_wireless(m_context, m_wired, std::move(security))
    , m_master(m_context, m_wired, std::move(link))
{
    if (PHAL* phal = m_context.platform(); phal && phal->supportsZigbee())
        m_meshInterface = std::make_unique<MeshInterface>(setup, this, meshRadio(), timers);
}

SetupNetwork::~SetupNetwork() = default;

void SetupNetwork::checkChannelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    (void)source;
    log()->Print("SetupNetwork::checkChannelInput port[%d] channel[%d] state[%d]", port, channel, state);
    const bool press = state != 0;
    forwardMeshInput(port, channel, state);
    if (m_wireless.checkChannelInput(channel, press) || m_master.checkMasterScanInput(channel, press))
        return;
    if (m_wired.checkChannelInput(channel, state) || m_master.checkChannelInput(channel, state))
        return;
    checkPageInput(channel, state);
}

bool SetupNetwork::checkPageInput(uint16_t channel, int state)
{
    const bool refresh = channel >= c_pageRefreshFirst && channel <= c_pageRefreshLast;
    if (!refresh && channel != c_apply && channel != c_setupDone)
        return false;
    if (state == 0)
        return true;
    if (refresh)
        updateScreen(0);
    else
        apply();
    return true;
}

// The survey's and the master list's scanning end before anything is
// applied.
void SetupNetwork::apply()
{
    m_wireless.closeSiteSurvey();
    m_master.closeMasterScan();
    loadNetworkSettings();
    m_master.refreshMasterTransports();
    m_master.updateMasterCredentials();
}

void SetupNetwork::setNetworkConfig(const IpConfig* ip, const DnsConfig* dns, NetworkInterface* interface)
{
    {
        NetworkPageContext::Lock lock(m_context.mutex());
        if (ip && interface) {
            m_wired.setDeviceHostName(ip->hostname);
            m_wired.setDeviceDhcp(interface, ip->dhcp);
            if (ip->dhcp == 0) {
                m_wired.setDeviceIp(ip->ipAddress, interface->getName(), true);
                m_wired.setDeviceSubnet(ip->netmask, interface->getName());
            }
            m_wired.setDeviceGateway(ip->gateway, interface->getName());
        }
        if (dns) {
            m_wired.setDeviceDomain(dns->domain);
            m_wired.setDeviceDns1(dns->dns1);
            m_wired.setDeviceDns2(dns->dns2);
        }
        loadNetworkSettings();
    }
    m_master.refreshMasterTransports();
    m_master.updateMasterCredentials();
    updateScreen(0);
}

void SetupNetwork::loadNetworkSettings()
{
    log()->Log(LogCat::Network, LogLevel::Diag, "SetupNetwork::loadNetworkSettings");
    PHAL* phal = m_context.platform();
    if (!phal || phal->getNetworkInterfaces().empty())
        return;
    NetworkPageContext::Lock lock(m_context.mutex());
    if (m_wired.interfacesDirty() || m_wireless.wirelessDirty())
        m_wired.writeDnsConfig();
    m_wired.updateWiredEthSettings();
    if (phal->supportsWireless())
        m_wireless.updateWirelessEthSettings();
    m_wired.updateUsbEthSettings();
    m_wired.clearInterfacesDirty();
    m_wireless.clearWirelessDirty();
}

void SetupNetwork::periodicCheckNetwork()
{
    PHAL* phal = m_context.platform();
    if (!phal || phal->getNetworkInterfaces().empty()) {
        log()->Log(
            LogCat::Network, LogLevel::Warn, "SetupNetwork::periodicCheckNetwork: No interfaces defined, exiting.");
        return;
    }
    if (!m_wired.interfacesDirty() && !m_wireless.wirelessDirty())
        m_wired.dhcpAudit();
    NetworkPageContext::Lock lock(m_context.mutex());
    if (phal->supportsWireless())
        m_wireless.periodicCheck();
    if (m_transportsTakenDown) {
        m_transportsTakenDown = false;
        m_master.link().enableTransports(m_context.transportRestartMask(), true);
        m_context.clearTransports();
    } else if (m_context.transportRestartMask() != 0) {
        m_master.link().enableTransports(m_context.transportRestartMask(), false);
        loadNetworkSettings();
        m_transportsTakenDown = true;
    }
}

void SetupNetwork::realize()
{
    m_master.realize();
}

void SetupNetwork::updateScreen(int channel)
{
    PHAL* phal = m_context.platform();
    if (phal) {
        // The list is fixed once the platform is up; its records are ours.
        std::vector<NetworkInterface*> interfaces;
        for (const auto& interface : phal->getNetworkInterfaces())
            interfaces.push_back(interface.get());
        for (NetworkInterface* interface : interfaces) {
            if (channel == 0)
                m_wired.readInterfaceInfo(*interface);
            if (!interface->isPresent())
                continue;
            const char* name = interface->getName();
            if (phal->supportsWireless() && std::strcmp(name, phal->getWirelessInterfaceName()) == 0)
                m_wireless.updateWirelessConnection(channel, *interface);
            else if (std::strcmp(name, m_context.wiredName()) == 0)
                m_wired.updateWiredConnection(channel, *interface);
            else if (std::strcmp(name, m_context.usbName()) == 0)
                m_wired.updatePrimaryConnection(channel, *interface);
        }
    }
    if (m_meshInterface)
        m_meshInterface->update(channel);
    m_wired.updateDnsFields();
    m_master.updateMasterConnection(0);
    // Each survey's key only where there is something to survey: Wi-Fi, or
    // the mesh radio.
    if (channel == 0) {
        m_context.command(makeShowCommand(c_surveyKey, phal && phal->supportsWireless()));
        m_context.command(makeShowCommand(c_meshSurveyKey, m_meshInterface != nullptr));
    }
}
