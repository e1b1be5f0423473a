// The manager as every transport's listener, and the mesh radio's image.
#include "vorp/VORPManager.h"

#include "base/nStringVariant.h"
#include "event/CommunicationDispatcher.h"
#include "event/DockEvent.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvLog.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTask.h"
#include "phal/PHALInfo.h"
#include "settings/LocalInfo.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpPanelServices.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpTransport.h"
#include "vorp/VorpZigBeeInterface.h"
#include "vorp/VorpZigBeeTransport.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* eventText(uintptr_t datum)
{
    const char* text = reinterpret_cast<const char*>(datum);
    return text ? text : "";
}

} // namespace

void VORPManager::logEvent(const char* name, uint32_t id, uintptr_t datum)
{
    const char* text = eventText(datum);
    kvLogInfo(m_log, "VORPManager::onTransportEvent %s %s", name, text);
    m_services.eventLog(id, text);
}

void VORPManager::onTransportEvent(int code, uintptr_t datum, uint16_t)
{
    namespace E = VorpTransportEvent;
    switch (code) {
    case E::Connection:
        if (datum == E::AddressSwapComplete)
            onAddressSwap();
        break;
    case E::MeshAddress:
        if (datum == 2)
            onMeshAddress();
        break;
    case E::Statistics: {
        static constexpr int c_statOf[]
            = { 0, VorpLinkStatistics::VorpMsgsRecStat, VorpLinkStatistics::VorpMsgsDroppedStat,
                  VorpLinkStatistics::VorpMsgsDroppedStat, VorpLinkStatistics::VorpMsgsProcStat,
                  VorpLinkStatistics::VorpMsgsTxStat, VorpLinkStatistics::VorpMsgsTimeoutStat };
        if (datum >= 1 && datum <= 6)
            m_services.incStat(c_statOf[datum]);
        break;
    }
    case E::MeshModule:
        if (datum == 0) {
            kvLogInfo(m_log, "VORPManager::onTransportEvent ZigBee Download Event");
            saveMeshImage();
        } else if (datum == 1) {
            // A block of the radio's firmware went in: the setup page's bar
            // shows how far the load has come.
            const int percent = m_meshTransport ? std::clamp(m_meshTransport->getDownloadProgress(), 0, 100) : 0;
            nVariant progress;
            progress.setUByte(uint8_t(percent));
            m_services.levels()->sendLevel(0, c_meshProgressLevel, &progress, nullptr);
        } else {
            upgradeMeshFirmware();
        }
        break;
    case E::TransportTimeout:
        logEvent("TRANSPORT_TIMEOUT_EVENT", 16, datum);
        break;
    case E::SocketClosure:
        logEvent("SOCKET_CLOSURE_EVENT", 2, datum);
        break;
    case E::SocketError:
        logEvent("SOCKET_ERROR_EVENT", 4, datum);
        break;
    case E::ListenConnect:
        onConnectEvent("LISTEN_CONNECT_EVENT", 64, datum);
        break;
    case E::AutoConnect:
        onConnectEvent("AUTO_CONNECT_EVENT", 128, datum);
        break;
    case E::UrlConnect:
        onConnectEvent("URL_CONNECT_EVENT", 32, datum);
        break;
    case E::UrlUdpConnect:
        onConnectEvent("URL_UDP_CONNECT_EVENT", 8192, datum);
        break;
    case E::DiscoveryConnect:
        onConnectEvent("RQT_CONNECT_EVENT", 4096, datum);
        break;
    case E::AuthenticationResult:
        if (datum == 3) {
            kvLogError(m_log, "VORPRouter::onEncryptionErrorEvent Received Blink when encrypted state = InvalidUser");
            m_services.communication()->connectionStatus(7);
        } else if (datum == 4) {
            kvLogError(
                m_log, "VORPRouter::onEncryptionErrorEvent Received Blink when encrypted state = AccessNotAllowed");
            m_services.communication()->connectionStatus(8);
        }
        break;
    default:
        break;
    }
}

void VORPManager::onConnectEvent(const char* name, uint32_t id, uintptr_t datum)
{
    logEvent(name, id, datum);
    // The transport's connection event came first, and with it the stack has
    // started the registration: setting a device online again that already is
    // would send its first record a second time, racing the stack thread.
    if (!m_pDevice->isOnline())
        m_pDevice->setOnline(true);
}

void VORPManager::onAddressSwap()
{
    const char* name = getCurrentTransportName();
    kvLogInfo(m_log, "VORPManager::onTransportEvent Address Swap to %s", name);
    m_services.notifyNetworkChange(0);
    static constexpr const char* c_swap = "SWAP";
    kvLogInfo(m_log, "VORPManager::onTransportEvent CONNECT_EVENT: Sending string [%s] to master", c_swap);
    nStringVariant text(1);
    text = c_swap;
    m_services.strings()->sendString(1, &text);
    const uint16_t webEnable = m_services.settings()->get(&LocalRecord::webEnable);
    if (m_services.supportsWebControl() && webEnable != 0)
        m_services.communication()->setRfbServerState(webEnable);
    m_services.postEvent(new DockEvent(Event::Dock, DockEvent::c_controlLinkCode, 0));
    char entry[256];
    std::snprintf(entry, sizeof entry, "VORP Connect: Address Swap to %s", name);
    m_services.eventLog(8192, entry);
}

void VORPManager::onMeshAddress()
{
    kvLogInfo(m_log, "VORPManager::onTransportEvent ZigBee Address Event");
    if (m_meshTransport && m_pMeshRadio)
        takeMeshRadioValues();
    // The network key in use stays in the settings it came from; without one
    // the mesh key settings are cleared.
    LocalInfo* settings = m_services.settings();
    if (m_meshTransport && m_meshTransport->usesAesKey()) {
        m_services.notifyNetworkChange(0);
        return;
    }
    if (settings->get(&LocalRecord::meshUseAESKey))
        settings->setMeshUseAESKey(false);
    if (!settings->get(&LocalRecord::meshAESKey).empty())
        settings->setMeshAESKey(GfString());
    m_services.notifyNetworkChange(0);
}

void VORPManager::takeMeshRadioValues()
{
    LocalInfo* settings = m_services.settings();
    const GfString extPanId(m_meshTransport->getExtPanId());
    if (settings->get(&LocalRecord::meshExtPanId) != extPanId)
        settings->setMeshExtPanId(extPanId);

    static constexpr size_t c_versionChars = 49;
    std::string version = m_pMeshRadio->getFirmwareVersion();
    if (version.size() > c_versionChars)
        version.resize(c_versionChars);
    VorpPlatformRecord record;
    if (version.empty() || !m_services.platformRecord(PHALInfo::c_meshRadioIndex, record) || record.version == version)
        return;
    kvLogInfo(m_log, "VORPManager::onTransportEvent ZigBee Version %s", version.c_str());
    m_services.setPlatformVersion(PHALInfo::c_meshRadioIndex, version);
    kvLogInfo(m_log, "  adding device info for %i:%s", record.objectId, version.c_str());
    // The radio's record is not among those announced at the start (its
    // version was not known then): the first version adds it whole.
    if (m_pDevice->changeDeviceInfo(
            record.objectId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, version.c_str(), nullptr, nullptr)
        != 0) {
        m_pDevice->addDeviceInfo(0, record.objectId, record.parentId, record.manufacturerId, record.deviceId,
            record.firmwareId, record.serialNumber, version.c_str(), record.name.c_str(), record.manufacturer.c_str());
    }
    m_services.notifyNetworkChange(450);
}

void VORPManager::saveMeshImage()
{
    if (!m_pMeshRadio)
        return;
    const std::vector<uint8_t> image = m_pMeshRadio->copyImage();
    if (image.empty())
        return;
    // Written whole or not at all: a cut write would be loaded into the radio.
    KvFileReplacer file(kvSysPath(c_meshImagePath));
    const size_t count = std::min(image.size(), c_meshImageSize);
    if (!file.write(image.data(), count) || !file.commit())
        kvLogError(m_log, "VORPManager::onTransportEvent ZigBee image cannot be saved");
}

void VORPManager::upgradeMeshFirmware()
{
    kvLogInfo(m_log, "VORPManager::upgradeMeshFirmware");
    size_t count = 0;
    {
        auto image = std::make_unique<uint8_t[]>(c_meshImageSize);
        const std::string path = kvSysPath(c_meshImagePath);
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            count = std::fread(image.get(), 1, c_meshImageSize, file);
            std::fclose(file);
            kvLogInfo(m_log, "VORPManager::upgradeMeshFirmware %i", int(count));
        } else {
            kvLogError(m_log, "VORPManager::upgradeMeshFirmware cannot open file");
        }
        // The radio reports each accepted block as an event of its own; the
        // progress is not polled here, on the very thread that runs the load.
        if (m_pMeshRadio && count > 0) {
            m_pMeshRadio->meshDownload(image.get(), int(count));
            m_pMeshRadio->startDownload();
        }
    }
    kvLogInfo(m_log, "VORPManager::upgradeMeshFirmware Done");
}
