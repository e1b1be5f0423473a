// The wired network settings applied through the network page, and the VLAN
// link of the video expansion box.
#include "setup/IMXSetup.h"

#include "kv/kvTask.h"
#include "kv/net/IpConfig.h"
#include "kv/net/kvNetDns.h"
#include "media/CardManager.h"
#include "phal/NetworkInterface.h"
#include "settings/LocalInfo.h"
#include "setup/SetupPageManager.h"

#include <string>

void IMXSetup::setNetworkConfig(IpConfig* ip, DnsConfig* dns, NetworkInterface* interface)
{
    SetupPageManager* network = m_pages[static_cast<size_t>(SetupPageId::Network)].get();
    if (network == nullptr)
        return;
    const char* name = interface ? interface->getName() : "";
    if (ip != nullptr) {
        network->setDeviceHostName(ip->hostname);
        network->setDeviceDhcp(interface, ip->dhcp == 1);
        if (ip->dhcp == 0) {
            network->setDeviceIp(ip->ipAddress, name, true);
            network->setDeviceSubnet(ip->netmask, name);
        }
        network->setDeviceGateway(ip->gateway, name);
    }
    if (dns != nullptr) {
        network->setDeviceDomain(dns->domain);
        network->setDeviceDns1(dns->dns1);
        network->setDeviceDns2(dns->dns2);
    }
    network->loadNetworkSettings();
    network->refreshMasterTransports();
    network->notifyAddressChange();
    // The interfaces settle before their information is read again.
    if (m_actions.pause)
        m_actions.pause(c_networkSettleMs);
    else
        kvTaskDelay(c_networkSettleMs);
    network->updateNetworkInfo(0);
}

void IMXSetup::updateNetworkPages(int reason)
{
    if (SetupPageManager* network = m_pages[static_cast<size_t>(SetupPageId::Network)].get())
        network->updateNetworkInfo(reason);
}

void IMXSetup::expansionBoxLink(bool up)
{
    const std::string line = std::string(up ? "ifup " : "vconfig rem ") + c_breakoutBoxInterfaceName;
    runSystemCall(line, false, 30);
}

void IMXSetup::switchExpansionBox()
{
    const uint16_t old = m_localInfo->get(&LocalRecord::breakoutBoxEnable);
    const uint16_t now = old <= 1 ? static_cast<uint16_t>(1 - old) : 0;
    m_localInfo->setBreakoutBoxEnable(now);
    expansionBoxLink(now != 0);
    updateScreen();
    updateCardInfo(0, CardManager::getInstance()->getCard(0));
}
