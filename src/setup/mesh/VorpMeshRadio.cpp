#include "setup/mesh/VorpMeshRadio.h"

#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpZigBeeInterface.h"
#include "vorp/VorpZigBeeTransport.h"

#include <algorithm>

namespace {

VORPManager* manager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? VORPManager::of(phal->getVorpManager()) : nullptr;
}

} // namespace

VorpZigBeeTransport* VorpMeshRadio::transport()
{
    if (m_transport)
        return m_transport;
    VORPManager* link = manager();
    return link ? link->getMesh() : nullptr;
}

VorpZigBeeInterface* VorpMeshRadio::radio()
{
    VorpZigBeeTransport* mesh = transport();
    return mesh ? mesh->getRadio() : nullptr;
}

std::string VorpMeshRadio::cleanExtPanId(const char* text, size_t size)
{
    std::string out;
    for (size_t i = 0; text && i < size && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c > 0x20 && c < 0x7f)
            out += static_cast<char>(c);
    }
    return out;
}

MeshRadio::Status VorpMeshRadio::status()
{
    Status out;
    VorpZigBeeTransport* mesh = transport();
    if (!mesh)
        return out;
    out.gatewayIp = mesh->getGatewayIp();
    VorpZigBeeInterface* module = mesh->getRadio();
    if (!module)
        return out;
    out.channel = module->getChannel();
    out.panId = module->getPanId();
    out.parentId = module->getParentId();
    out.latency = module->getGatewayLatency();
    out.parentLink = module->getParentQuality().average;
    out.gatewayLink = module->getModuleQuality().average;
    out.gatewayLinkSamples = module->getModuleQuality().count;
    out.firmwareVersion = module->getFirmwareVersion();
    const VorpZigBeeInterface::Eui64 own = module->getEui64();
    const VorpZigBeeInterface::Eui64 gateway = module->getGatewayEui64();
    std::copy(own.begin(), own.end(), out.eui64);
    std::copy(gateway.begin(), gateway.end(), out.gatewayEui64);
    return out;
}

bool VorpMeshRadio::statisticsRunning()
{
    VorpZigBeeTransport* mesh = transport();
    return mesh && mesh->getRadio() && mesh->statisticsEnabled();
}

bool VorpMeshRadio::networkScanRunning()
{
    VorpZigBeeInterface* module = radio();
    return module && module->isNetworkScanRunning();
}

void VorpMeshRadio::enableStatistics(bool on)
{
    if (VorpZigBeeTransport* mesh = transport())
        mesh->enableStatistics(on);
}

void VorpMeshRadio::startNetworkScan()
{
    if (VorpZigBeeTransport* mesh = transport())
        mesh->startNetworkScan();
}

bool VorpMeshRadio::networkEntry(int index, Network& out)
{
    VorpZigBeeTransport* mesh = transport();
    zigbeeNetwork record {};
    if (!mesh || mesh->getMeshNetworkEntry(&record, index) != 0)
        return false;
    out.extPanId = cleanExtPanId(record.extPanId, sizeof record.extPanId);
    out.channel = record.level;
    out.flag = record.flag != 0;
    return true;
}

void VorpMeshRadio::updateTransportSettings(uint32_t mask)
{
    if (VORPManager* link = manager())
        link->updateTransportSettings(mask);
}
