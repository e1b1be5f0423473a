// The manager's transports: creation, connection settings, switching.
#include "vorp/VORPManager.h"

#include "kv/kvLog.h"
#include "kv/kvTimeScale.h"
#include "settings/LocalInfo.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpPanelServices.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpZigBeeTransport.h"
#include "vorp/VorpZigBeeTty.h"

#include <string>

std::unique_ptr<VorpIpTransport> VORPManager::makeIpTransport(const char* name)
{
    auto transport = std::make_unique<VorpIpTransport>(name);
    transport->setAuthenticationMode(false);
    return transport;
}

bool VORPManager::wiredAvailable(bool enableWithoutDock)
{
    const int state = m_services.dockState();
    if (state == VorpPanelServices::c_noDockingStation) {
        if (enableWithoutDock)
            m_pEthernet->setEnabled(true);
        kvLogInfo(m_log, " WIRED transport dock manager unavailable");
        return false;
    }
    if (VorpPanelServices::dockAllowsWired(state)) {
        m_pEthernet->setEnabled(true);
        kvLogInfo(m_log, " WIRED transport available");
        return true;
    }
    m_pEthernet->setEnabled(false);
    kvLogInfo(m_log, " WIRED transport unavailable");
    return false;
}

VorpTransport* VORPManager::createTransport(const char* name)
{
    const std::string device = m_services.meshRadioDevice();
    if (device.empty())
        return nullptr;
    auto radio = std::make_unique<VorpZigBeeTty>(device);
    if (!radio->isOpen())
        return nullptr;
    m_pMeshRadio = std::move(radio);
    return new VorpZigBeeTransport(name, m_pMeshRadio.get());
}

void VORPManager::initTransports(uint32_t mask)
{
    kvLogInfo(m_log, "VORPManager::initTransports");
    LocalInfo* settings = m_services.settings();
    if ((mask & EthernetBit) && !m_pEthernet) {
        m_pEthernet = makeIpTransport("Ethernet");
        m_pEthernet->SetConnectionMode(settings->get(&LocalRecord::masterMode));
        m_pEthernet->setSystemNumber(settings->get(&LocalRecord::masterSystem));
        m_pEthernet->setMaster(settings->get(&LocalRecord::masterIp).c_str(), settings->get(&LocalRecord::masterPort));
        const std::string wired = m_services.wiredInterfaceName();
        m_pEthernet->setInterfaceName(wired.c_str());
        kvLogInfo(m_log, "Configuring WIRED transport %s", wired.c_str());
        m_pEthernet->addListener(this);
        m_pStack->addTransport(m_pEthernet.get(), c_ethernetPriority, 0);
        kvLogInfo(m_log, "Configuring WIRED transport added");
        // The initial settings are in; without a docking station they stay.
        if (wiredAvailable(false))
            updateInterfaceSettings(m_pEthernet.get());
        kvLogInfo(m_log, "Configuring WIRED transport Done");
    }
    if ((mask & WirelessBit) && !m_pWireless && m_services.supportsWireless()) {
        m_pWireless = makeIpTransport("Wireless");
        m_pWireless->SetConnectionMode(settings->get(&LocalRecord::masterMode));
        m_pWireless->setSystemNumber(settings->get(&LocalRecord::masterSystem));
        m_pWireless->setMaster(settings->get(&LocalRecord::masterIp).c_str(), settings->get(&LocalRecord::masterPort));
        const std::string wireless = m_services.wirelessInterfaceName();
        m_pWireless->setInterfaceName(wireless.c_str());
        m_pWireless->addListener(this);
        m_pStack->addTransport(m_pWireless.get(), c_wirelessPriority, 0);
        updateInterfaceSettings(m_pWireless.get());
        kvLogInfo(m_log, "Configuring WIRELESS transport %s", wireless.c_str());
    }
    if ((mask & UsbBit) && !m_pUsb) {
        kvLogInfo(m_log, "Configuring USB transport");
        m_pUsb = makeIpTransport("USB");
        m_pUsb->SetConnectionMode(VorpIpTransport::ModeAuto);
        m_pUsb->setSystemNumber(0);
        m_pUsb->setInterfaceName("usb0");
        m_pUsb->addListener(this);
        m_pStack->addTransport(m_pUsb.get(), c_usbPriority, 1);
    }
    if ((mask & MeshBit) && !m_pMesh) {
        kvLogInfo(m_log, "Configuring ZigBee transport");
        // The key itself is never logged.
        kvLogInfo(m_log, "VORPManager::initTransports ZigBee PAN %s, key in use %d",
            settings->get(&LocalRecord::meshExtPanId).c_str(), int(settings->get(&LocalRecord::meshUseAESKey)));
        m_pMesh.reset(createTransport("Mesh"));
        m_meshTransport = dynamic_cast<VorpZigBeeTransport*>(m_pMesh.get());
        if (m_pMesh) {
            kvLogInfo(m_log, "ZigBee transport created %p", static_cast<void*>(m_pMesh.get()));
            applyMeshSettings();
            m_pMesh->addListener(this);
            m_pStack->addTransport(m_pMesh.get(), c_meshPriority, 2);
        } else {
            kvLogInfo(m_log, "VORPManager::initTransports no mesh radio on this panel");
        }
        kvLogInfo(m_log, "Configuring ZigBee transport Done");
    } else if (!(mask & MeshBit)) {
        kvLogInfo(m_log, "VORPManager::initTransports no mesh radio on this panel");
    }
}

void VORPManager::updateInterfaceSettings(VorpIpTransport* transport)
{
    if (!transport) {
        kvLogError(m_log, " VORPManager::updateInterfaceSettings No transport!");
        return;
    }
    // The USB link's settings are fixed.
    if (transport == m_pUsb.get())
        return;
    LocalInfo* settings = m_services.settings();
    const int mode = settings->get(&LocalRecord::masterMode);
    kvLogInfo(m_log, " VORPManager::updateInterfaceSettings %i", mode);
    transport->SetConnectionMode(mode);
    switch (mode) {
    case VorpIpTransport::ModeUrl:
    case VorpIpTransport::ModeUrlUdp:
        // As one setting: the two steps would each break the link, and the
        // first would pair the new address with the default port.
        transport->setMaster(settings->get(&LocalRecord::masterIp).c_str(), settings->get(&LocalRecord::masterPort));
        break;
    case VorpIpTransport::ModeAuto:
        transport->setSystemNumber(settings->get(&LocalRecord::masterSystem));
        break;
    default:
        break;
    }
}

void VORPManager::updateInterfaceSettings()
{
    LocalInfo* settings = m_services.settings();
    kvLogInfo(m_log, "VORPManager::updateInterfaceSettings ZigBee PAN %s, key in use %d",
        settings->get(&LocalRecord::meshExtPanId).c_str(), int(settings->get(&LocalRecord::meshUseAESKey)));
    applyMeshSettings();
}

void VORPManager::applyMeshSettings()
{
    if (!m_meshTransport)
        return;
    LocalInfo* settings = m_services.settings();
    const GfString key = settings->get(&LocalRecord::meshAESKey);
    const bool useKey = settings->get(&LocalRecord::meshUseAESKey);
    m_meshTransport->setConnectionInfo(
        settings->get(&LocalRecord::meshExtPanId).c_str(), useKey ? key.c_str() : nullptr);
}

void VORPManager::updateTransportSettings(uint32_t mask)
{
    if ((mask & EthernetBit) && m_pEthernet)
        updateInterfaceSettings(m_pEthernet.get());
    if ((mask & WirelessBit) && m_pWireless)
        updateInterfaceSettings(m_pWireless.get());
    if ((mask & UsbBit) && m_pUsb)
        updateInterfaceSettings(m_pUsb.get());
    if (mask & MeshBit)
        updateInterfaceSettings();
}

void VORPManager::forEachTransport(uint32_t mask, void (*action)(VorpTransport&, bool), bool value)
{
    const std::pair<uint32_t, VorpTransport*> order[] = { { UsbBit, m_pUsb.get() }, { EthernetBit, m_pEthernet.get() },
        { WirelessBit, m_pWireless.get() }, { MeshBit, m_pMesh.get() } };
    for (const auto& [bit, transport] : order)
        if ((mask & bit) && transport)
            action(*transport, value);
}

void VORPManager::setTransportsEnabled(uint32_t mask, bool enabled)
{
    forEachTransport(
        mask, [](VorpTransport& t, bool on) { t.setEnabled(on); }, enabled);
}

void VORPManager::enableTransports(uint32_t mask, bool enabled)
{
    if (!enabled) {
        m_pDevice->setOnline(false);
        // What the device queued for the master (the last reports, the
        // offline message) goes out before the transports are taken away:
        // once they are, the queue waits for a link that is not coming.
        m_pDevice->flushQueue(kvScaledMs(VorpStack::c_linkChangePauseMs));
    }
    setTransportsEnabled(mask, enabled);
    if (!enabled)
        forEachTransport(
            mask, [](VorpTransport& t, bool) { t.Disconnect(); }, false);
}

void VORPManager::restartTransports()
{
    if (m_pUsb)
        m_pUsb->setEnabled(true);
    if (m_pEthernet && wiredAvailable(true))
        updateInterfaceSettings(m_pEthernet.get());
    if (m_pWireless) {
        m_pWireless->setEnabled(true);
        kvLogInfo(m_log, " WIRELESS transport available");
        updateInterfaceSettings(m_pWireless.get());
    }
    if (m_pMesh)
        m_pMesh->setEnabled(true);
}
