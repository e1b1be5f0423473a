// The network page's list of the masters found on the network.
#include "settings/LocalInfo.h"
#include "setup/SetupHost.h"
#include "setup/SetupNetwork.h"
#include "vorp/MasterScan.h"

namespace {

constexpr uint16_t c_openList = 1290;
constexpr uint16_t c_urlMode = 2;

} // namespace

bool SetupNetwork::checkMasterScanInput(uint16_t channel, bool press)
{
    if (channel == c_openList) {
        if (press) {
            // One scan at a time: the old list stops its scanner first.
            m_masterScan.reset();
            m_masterScan = m_link->openMasterScan(&m_setup);
        }
        return true;
    }
    if (channel < MasterScan::c_firstAddress || channel > MasterScan::c_lastAddress)
        return false;
    if (!press || !m_masterScan)
        return true;
    m_host.flipToPage(GfString());
    // The announced name comes from the network: it is checked as a typed
    // one is, and a refused one changes nothing.
    if (m_masterScan->hasMasterAt(channel) && storeMasterIp(m_masterScan->getScanElement(channel).host.c_str())) {
        const MsScanElementTypeStruct master = m_masterScan->getScanElement(channel);
        m_localInfo->setMasterSystem(static_cast<uint16_t>(master.systemNumber & 0xFFFF));
        updateScreen(143);
        m_localInfo->setMasterMode(c_urlMode);
        updateScreen(141);
        refreshMasterTransports();
        updateMasterCredentials();
    }
    m_masterScan.reset();
    return true;
}
