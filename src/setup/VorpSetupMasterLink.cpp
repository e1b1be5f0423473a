#include "setup/VorpSetupMasterLink.h"

#include "event/CommunicationDispatcher.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "vorp/MasterScan.h"
#include "vorp/VORPManager.h"
#include "vorp/VorpDevice.h"
#include "vorp/VorpStack.h"

VORPManager* VorpSetupMasterLink::manager()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal ? VORPManager::of(phal->getVorpManager()) : nullptr;
}

bool VorpSetupMasterLink::hasManager()
{
    return manager() != nullptr;
}

bool VorpSetupMasterLink::isMasterOnline()
{
    VORPManager* link = manager();
    VorpDevice* device = link ? link->getDevice() : nullptr;
    // Online is a registration the master has finished, as the router reports
    // it: the device's own online flag only says that it wants to be.
    return device && device->getConnectionStatus() > VorpBaseDevice::CONNECTION_REGISTERING;
}

GfString VorpSetupMasterLink::currentTransportName()
{
    VORPManager* link = manager();
    const char* name = link ? link->getCurrentTransportName() : nullptr;
    return name && *name ? GfString(name) : GfString("Any");
}

GfString VorpSetupMasterLink::masterIp()
{
    VORPManager* link = manager();
    VorpStack* stack = link ? link->getStack() : nullptr;
    const char* ip = stack ? stack->getMasterIp() : nullptr;
    return ip && *ip ? GfString(ip) : GfString("0.0.0.0");
}

uint16_t VorpSetupMasterLink::stackSystemNumber()
{
    VORPManager* link = manager();
    VorpStack* stack = link ? link->getStack() : nullptr;
    return stack ? stack->getSystemNumber() : 0;
}

void VorpSetupMasterLink::enableTransports(uint32_t mask, bool enabled)
{
    if (VORPManager* link = manager())
        link->enableTransports(mask, enabled);
}

void VorpSetupMasterLink::updateTransportSettings(uint32_t mask)
{
    if (VORPManager* link = manager())
        link->updateTransportSettings(mask);
}

std::unique_ptr<MasterScan> VorpSetupMasterLink::openMasterScan(void* owner)
{
    return std::make_unique<MasterScan>(owner, m_services, VORPManager::Instance());
}

uint16_t VorpSetupMasterLink::getDeviceNumber()
{
    return CommunicationDispatcher::getInstance()->getDeviceNumber();
}

uint16_t VorpSetupMasterLink::getSystemNumber()
{
    return CommunicationDispatcher::getInstance()->getSystemNumber();
}

void VorpSetupMasterLink::setDeviceNumber(uint16_t number)
{
    CommunicationDispatcher::getInstance()->setDeviceNumber(number);
}

void VorpSetupMasterLink::setUserPassword(const char* user, const char* password)
{
    CommunicationDispatcher::getInstance()->setUserPassword(user, password);
}

void VorpSetupMasterLink::setRfbServerState(int state)
{
    CommunicationDispatcher::getInstance()->setRfbServerState(state);
}
