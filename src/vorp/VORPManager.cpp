// The manager's life: construction, communication start, ports and device
// records, and shutdown.
#include "vorp/VORPManager.h"

#include "base/Base64.h"
#include "event/ChannelDispatcher.h"
#include "event/CommunicationDispatcher.h"
#include "event/LevelDispatcher.h"
#include "event/StringCommandDispatcher.h"
#include "kv/kvLog.h"
#include "settings/LocalInfo.h"
#include "vorp/VORPRouter.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpFileTransferEndpoint.h"
#include "vorp/VorpIpTransport.h"
#include "vorp/VorpPanelServices.h"
#include "vorp/VorpScanner.h"
#include "vorp/VorpStack.h"
#include "vorp/VorpZigBeeInterface.h"

#include <algorithm>

namespace {

std::atomic<VORPManager*> s_instance { nullptr };

} // namespace

VORPManager* VORPManager::Instance()
{
    return s_instance.load();
}

VORPManager::VORPManager(VorpPanelServices& services)
    : m_services(services)
    , m_log(kvLogGetLogger("comps.vorp"))
    , m_pStack(std::make_unique<VorpStack>())
    , m_pDevice(std::make_unique<VorpDevice>())
{
    VORPManager* none = nullptr;
    s_instance.compare_exchange_strong(none, this);
}

VORPManager::~VORPManager()
{
    VORPManager* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
    if (m_pScanner)
        m_pScanner->stop();
    // Threads first, so that nothing runs into what goes next.
    m_pStack->stop();
    for (VorpTransport* transport :
        { static_cast<VorpTransport*>(m_pUsb.get()), static_cast<VorpTransport*>(m_pEthernet.get()),
            static_cast<VorpTransport*>(m_pWireless.get()), m_pMesh.get() })
        if (transport)
            transport->stop();
    m_pDevice->setFileTransfer(nullptr);
    m_pDevice->setStack(nullptr);
    if (m_pRouter)
        m_pDevice->removeListener(m_pRouter.get());
    m_pRouter.reset();
}

void VORPManager::setFileTransfer(VorpFileTransferEndpoint* handler)
{
    // A handler made before the device answers through it from now on.
    if (handler)
        handler->attachDevice(m_pDevice.get());
    m_pDevice->setFileTransfer(handler);
    m_pFileTransfer.reset(handler);
}

bool VORPManager::startCommunication(uint32_t mask)
{
    kvLogInfo(m_log, "VORPManager::startCommunication");
    if (m_started.exchange(true)) {
        kvLogError(m_log, "VORPManager::startCommunication already started");
        return true;
    }
    LocalInfo* settings = m_services.settings();
    m_pDevice->setDeviceNumber(settings->getDeviceNumber());

    // Empty credentials stay empty: decoding "" would give nothing useful.
    const GfString user64 = settings->get(&LocalRecord::masterUser);
    const GfString password64 = settings->get(&LocalRecord::masterPassword);
    const GfString user = user64.empty() ? GfString() : base64Decode(user64);
    const GfString password = password64.empty() ? GfString() : base64Decode(password64);
    m_pDevice->SetUserPassword(user.c_str(), password.c_str());

    const int records = m_services.recordCount();
    for (int index = 0; index < records; ++index) {
        VorpPlatformRecord record;
        if (!m_services.platformRecord(index, record))
            continue;
        kvLogInfo(m_log, "  adding device info for %i:%s", record.objectId, record.name.c_str());
        m_pDevice->addDeviceInfo(0, record.objectId, record.parentId, record.manufacturerId, record.deviceId,
            record.firmwareId, record.serialNumber, record.version.c_str(), record.name.c_str(),
            record.manufacturer.c_str());
    }

    const int stringSize = m_services.stringSize(), commandSize = m_services.commandSize();
    kvLogInfo(m_log, "  StringSize=%d/CommandSize=%d", stringSize, commandSize);
    m_pDevice->setStringSize(stringSize);
    m_pDevice->setCommandSize(commandSize);

    const uint16_t ports = m_services.portCount();
    kvLogInfo(m_log, "  PortCount = %d", ports);
    m_pDevice->setPortCount(ports);
    // Counted wider than a port number, so that the last port ends the loop.
    for (uint32_t port = 1; port <= ports; ++port)
        configurePort(static_cast<uint16_t>(port));

    m_pDevice->setOnline(true);
    m_pDevice->setStack(m_pStack.get());

    kvLogInfo(m_log, " Creating VORPRouter");
    m_pRouter = std::make_unique<VORPRouter>(m_services);
    m_pRouter->setDevice(m_pDevice.get());
    m_pRouter->setStack(m_pStack.get());
    m_pDevice->addListener(m_pRouter.get());

    kvLogInfo(m_log, "  setup Transports");
    initTransports(mask);
    m_pStack->start(-1);
    return true;
}

void VORPManager::stopCommunication()
{
    m_pDevice->setOnline(false);
    enableTransports(AllBits, false);
}

void VORPManager::configurePort(uint16_t port)
{
    kvLogInfo(m_log, "    Port %d", port);
    const int channels
        = std::max<int>(m_services.channels()->getHighestChannel(port), m_services.sensorChannelCount(port));
    kvLogInfo(m_log, "      Channel Count %d", channels);
    if (channels > c_defaultChannelCount)
        m_pDevice->setChannelCount(port, channels);
    LevelDispatcher* levelDispatcher = m_services.levels();
    const int levels = std::max<int>(levelDispatcher->getHighestLevel(port), m_services.sensorLevelCount(port));
    kvLogInfo(m_log, "      Level Count %d", levels);
    if (levels > c_defaultLevelCount)
        m_pDevice->setLevelCount(port, levels);
    for (int level = 1; level <= levels; ++level) {
        uint32_t params[9] = {};
        const uint32_t count = levelDispatcher->getLevelParams(port, uint16_t(level), params);
        kvLogInfo(m_log, "        Level %d, Level Type Count %d", level, int(count));
        if (count != 0)
            m_pDevice->setLevelType(port, level, 0xFF);
    }
}

void VORPManager::addPort(uint16_t port, bool announce)
{
    configurePort(port);
    if (!announce)
        return;
    m_pDevice->setPortCount(port);
    m_pDevice->setChannelCount(port, c_announcedChannelCount);
    m_pDevice->setLevelCount(port, c_announcedLevelCount);
    m_pDevice->sendParametricInfo();
    m_pDevice->sendDeviceInfoMessages(port);
    if (m_pRouter)
        m_pRouter->registerPort(port);
}

const char* VORPManager::getCurrentTransportName()
{
    return m_pStack->getCurrentTransportName();
}

void VORPManager::updateDeviceInfo(int index)
{
    VorpPlatformRecord record;
    if (!m_services.platformRecord(index, record)) {
        kvLogError(m_log, "VORPManager::updateDeviceInfo no record %d", index);
        return;
    }
    m_pDevice->changeDeviceInfo(record.objectId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        record.version.c_str(), record.name.c_str(), nullptr);
}

void VORPManager::enableMasterScan(bool on)
{
    if (on) {
        if (!m_pScanner)
            m_pScanner = std::make_unique<VorpScanner>(m_services);
        // A run that ended on its own (its port was taken) is joined, so
        // that opening the list again tries again.
        if (m_pScanner->hasThread() && !m_pScanner->isRunning())
            m_pScanner->stop();
        m_pScanner->start();
    } else if (m_pScanner) {
        m_pScanner->stop();
    }
}

void VORPManager::notifySetup()
{
    m_services.notifyNetworkChange(0);
}
