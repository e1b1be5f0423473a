// The setup pages' operations that the network page answers.
#include "setup/Setup.h"
#include "setup/SetupNetwork.h"

SetupNetwork* Setup::getSetupNetwork()
{
    return dynamic_cast<SetupNetwork*>(getSetupPage(SetupPageId::Network));
}

void Setup::setNetworkConfig(IpConfig* ip, DnsConfig* dns, NetworkInterface* interface)
{
    if (SetupNetwork* network = getSetupNetwork())
        network->setNetworkConfig(ip, dns, interface);
}

void Setup::updateNetworkPages(int channel)
{
    if (SetupNetwork* network = getSetupNetwork())
        network->updateScreen(channel);
}

void Setup::setupApiGetMacAddressList(GfString& out)
{
    if (SetupNetwork* network = getSetupNetwork())
        network->wired().getMacAddressList(out);
}

bool Setup::setupApiGetWifiInformation(GfString& out)
{
    SetupNetwork* network = getSetupNetwork();
    return network && network->wireless().getWifiInformation(out);
}

int Setup::setupApiGetWifiRestartCount()
{
    SetupNetwork* network = getSetupNetwork();
    return network ? static_cast<int>(network->wireless().getWirelessRestartCount()) : 0;
}
