// The stack's devices: filing them by number and routing received messages.
#include "vorp/VorpStack.h"

#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvLog.h"
#include "vorp/VORPmsg.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpCommand.h"
#include "vorp/VorpDeviceStackInterface.h"
#include "vorp/VorpRwLock.h"
#include "vorp/VorpTransport.h"

#include <algorithm>

VorpStack::VorpStack()
    : m_log(kvLogGetLogger("comps.vorp"))
    , m_devicesLock(makeKvReadWrite())
    , m_unconfiguredLock(makeKvReadWrite())
    , m_transportsLock(makeKvReadWrite())
    , m_currentLock(makeKvReadWrite())
    , m_swapDeadline(getCurrentTime() - 1)
    , m_wake(makeKvSem(0))
    , m_modeMutex(makeKvMutex())
{
}

VorpStack::~VorpStack()
{
    // The stack's thread walks both lists, so it ends before they are cleared. The devices
    // themselves are not deleted.
    stop();
    {
        VorpWriteLock unconfigured(m_unconfiguredLock.get());
        VorpWriteLock devices(m_devicesLock.get());
        m_unconfigured.clear();
        m_devices.clear();
    }
}

// Also moves a device already filed: one held under 7 that now reports 9 is erased from 7 and
// entered at 9. A number names one device, so a second one reporting it replaces the first in the
// map.
void VorpStack::addListener(VorpDeviceStackInterface* device)
{
    if (!device)
        return;
    const uint16_t number = device->getDeviceNumber();
    kvLogInfo(m_log, "VorpStack::addListener %i", number);
    int filed;
    {
        // A device is filed in one place only, and once.
        VorpWriteLock unconfigured(m_unconfiguredLock.get());
        VorpWriteLock devices(m_devicesLock.get());
        std::erase(m_unconfigured, device);
        std::erase_if(m_devices, [device](const auto& entry) { return entry.second == device; });
        if (number == 0)
            m_unconfigured.push_back(device);
        else
            m_devices[number] = device;
        filed = int(number ? m_devices.size() : m_unconfigured.size());
    }
    kvLogInfo(m_log, "VorpStack::addListener Done %i %i", number, filed);
}

// Devices are called with one of these locks held, so taking both for writing waits out a call in
// progress in the device. Null matches nothing, as addListener refuses it.
void VorpStack::deleteListener(VorpDeviceStackInterface* device)
{
    kvLogInfo(m_log, "VorpStack::deleteListener %04x", device ? device->getDeviceNumber() : 0);
    VorpWriteLock unconfigured(m_unconfiguredLock.get());
    VorpWriteLock devices(m_devicesLock.get());
    std::erase(m_unconfigured, device);
    std::erase_if(m_devices, [device](const auto& entry) { return entry.second == device; });
}

// Files by what the device itself reports: `number` is only logged, so the device must already
// return it from getDeviceNumber. Between the two calls the device is in neither list.
int VorpStack::ChangeDeviceNumber(VorpDeviceStackInterface* device, uint16_t number)
{
    if (!device) {
        kvLogError(m_log, "VorpStack::ChangeDeviceNumber NULL Device");
        return -1;
    }
    kvLogInfo(m_log, "VorpStack::ChangeDeviceNumber O:%i N%i", device->getDeviceNumber(), number);
    deleteListener(device);
    addListener(device);
    return 0;
}

// Catches devices whose number changed without ChangeDeviceNumber, by comparing each map key with
// what the device now reports.
void VorpStack::refileDevices()
{
    std::vector<VorpDeviceStackInterface*> unnumbered;
    {
        VorpWriteLock unconfigured(m_unconfiguredLock.get());
        VorpWriteLock devices(m_devicesLock.get());
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            const uint16_t number = it->second->getDeviceNumber();
            if (number == it->first) {
                ++it;
                continue;
            }
            kvLogInfo(m_log, "VorpStack::checkStackTimeout device number changed DN: %i ODN:%i", number, it->first);
            VorpDeviceStackInterface* device = it->second;
            // Inserting into a std::map leaves `it` valid. A device moved from 5 to 9 is met again
            // at 9, where key and number agree; one moved from 9 to 5 is not met again.
            it = m_devices.erase(it);
            if (number == 0)
                unnumbered.push_back(device);
            else
                m_devices[number] = device;
        }
        // A device that waited for a number and got one by other means.
        for (auto it = m_unconfigured.begin(); it != m_unconfigured.end();) {
            if (const uint16_t number = (*it)->getDeviceNumber()) {
                m_devices[number] = *it;
                it = m_unconfigured.erase(it);
            } else {
                ++it;
            }
        }
        for (VorpDeviceStackInterface* device : unnumbered)
            if (std::find(m_unconfigured.begin(), m_unconfigured.end(), device) == m_unconfigured.end())
                m_unconfigured.push_back(device);
    }
}

void VorpStack::onMessageEvent(uint8_t* header, int length)
{
    if (!header) {
        kvLogWarn(m_log, "VorpStack::processPacket received null buffer");
        return;
    }
    // This covers the header fields read below; the payload of an assignment is checked where it
    // is read.
    if (length < VORPmsg::c_headerSize) {
        kvLogError(m_log, "VorpStack::processPacket message of %d bytes is shorter than its header", length);
        return;
    }
    const uint16_t flags = vorp::get16(header + VORPmsg::FlagsOffset);
    // An address is two 16-bit words, the system number first and the device number after it.
    const uint16_t dstDevice = vorp::get16(header + VORPmsg::DestOffset + 2);
    const uint16_t srcSystem = vorp::get16(header + VORPmsg::SrcOffset);
    const uint16_t command = vorp::get16(header + VORPmsg::CommandOffset);
    kvLogDebug(m_log, "VorpStack::onMessageEvent srcDevice=%i dstDevice=%i Len=%04X",
        vorp::get16(header + VORPmsg::SrcOffset + 2), dstDevice, length);

    if (command == VorpCommand::DynamicAddress_MD) {
        // Whoever it is addressed to, it is meant for a device without a number.
        VorpWriteLock unconfigured(m_unconfiguredLock.get());
        if (m_unconfigured.empty()) {
            kvLogError(m_log, "VorpStack::processPacket DynamicAddress_MD Error: no unconfigured devices");
            return;
        }
        // Taken off the front and, if it does not accept the number, put at the back, so with A
        // and B waiting a refusal by A leaves B next in turn. The list is write-locked during the
        // call, so the device must not call back into anything that takes it.
        VorpDeviceStackInterface* device = m_unconfigured.front();
        m_unconfigured.erase(m_unconfigured.begin());
        device->onMessageEvent(header, length);
        const uint16_t assigned = length >= VORPmsg::c_headerSize + 2 ? vorp::get16(header + VORPmsg::c_headerSize) : 0;
        // The device has accepted only if it now reports the very number in the first two payload
        // bytes; a payload too short gives 0 and counts as refused.
        if (assigned != 0 && device->getDeviceNumber() == assigned) {
            VorpWriteLock devices(m_devicesLock.get());
            m_devices[assigned] = device;
        } else {
            m_unconfigured.push_back(device);
        }
        return;
    }
    if (command == VorpCommand::Acknowledge) {
        // Only a 0 is replaced: the first acknowledgement, say from system 3, sets 3, and a later
        // one from 4 changes nothing until dropTransport puts the 0 back.
        uint16_t unknown = 0;
        m_systemNumber.compare_exchange_strong(unknown, srcSystem);
    }
    VorpReadLock devices(m_devicesLock.get());
    if (flags & VorpFlag::Broadcast) {
        for (const auto& [number, device] : m_devices)
            device->onMessageEvent(header, length);
        return;
    }
    auto it = m_devices.find(dstDevice);
    if (it == m_devices.end()) {
        kvLogWarn(m_log, "VorpStack::processPacket unknown dstdDvice: %d", dstDevice);
        return;
    }
    it->second->onMessageEvent(header, length);
}

// f runs with the lock still held, so the device cannot be unfiled meanwhile. Its false is final:
// a refusal by the first unconfigured device is not followed by a try in the map.
template <typename F> bool VorpStack::withDevice(uint16_t number, F&& f)
{
    // One list lock at a time: a transport may ask while the stack's thread
    // sends with a list read-locked.
    if (number == 0) {
        VorpReadLock unconfigured(m_unconfiguredLock.get());
        if (!m_unconfigured.empty())
            return f(*m_unconfigured.front());
    }
    VorpReadLock devices(m_devicesLock.get());
    VorpDeviceStackInterface* device = nullptr;
    if (number == 0) {
        if (!m_devices.empty())
            device = m_devices.begin()->second;
    } else if (auto it = m_devices.find(number); it != m_devices.end()) {
        device = it->second;
    }
    return device && f(*device);
}

bool VorpStack::getEncryptData(uint16_t number, VorpEncryptData* data)
{
    return withDevice(number, [&](VorpDeviceStackInterface& d) { return d.getEncryptData(number, data); });
}

bool VorpStack::setEncryptData(uint16_t number, const VorpEncryptData* data)
{
    return withDevice(number, [&](VorpDeviceStackInterface& d) { return d.setEncryptData(number, data); });
}

// Returns the number of the device that answered, which tells a caller who asked for 0 whom it
// got: with nobody unconfigured and 12 the lowest number, 12. The device is asked under its own
// number, where the encryption calls pass on the number given.
uint16_t VorpStack::getDeviceInfo(uint16_t number, uint8_t objectId, VorpDeviceInfo* info)
{
    uint16_t found = 0;
    withDevice(number, [&](VorpDeviceStackInterface& d) {
        const uint16_t own = d.getDeviceNumber();
        if (d.getDeviceInfo(own, objectId, info))
            found = own;
        return found != 0;
    });
    return found;
}

// The map's lock is released before the unconfigured list's is taken, since holding both in this
// order would go against the lock order. An unknown number is dropped silently.
void VorpStack::forwardEvent(int event, int datum, uint16_t number)
{
    if (number != 0) {
        VorpReadLock devices(m_devicesLock.get());
        if (auto it = m_devices.find(number); it != m_devices.end())
            it->second->onStackEvent(event, datum);
        return;
    }
    {
        VorpReadLock devices(m_devicesLock.get());
        for (const auto& [n, device] : m_devices)
            device->onStackEvent(event, datum);
    }
    VorpReadLock unconfigured(m_unconfiguredLock.get());
    for (VorpDeviceStackInterface* device : m_unconfigured)
        device->onStackEvent(event, datum);
}

void VorpStack::setMessageHold(bool hold)
{
    {
        VorpReadLock devices(m_devicesLock.get());
        for (const auto& [n, device] : m_devices)
            device->setHold(hold);
    }
    // Wakes the send thread so that released messages go out without waiting for its next pass.
    if (!hold)
        wake();
}

void VorpStack::wake()
{
    kvSemGive(m_wake.get());
}

bool VorpStack::getConnectionStatus()
{
    // One read into a local: another thread may set m_current to null between the test and the
    // call.
    VorpTransport* current = m_current;
    if (!current) {
        kvLogWarn(m_log, "VorpStack::getConnectionStatus no transport");
        return false;
    }
    return current->getConnectionStatus() == VorpTransport::StatusConnected;
}

void VorpStack::setSystemNumber(uint16_t system)
{
    if (VorpTransport* current = m_current)
        current->setSystemNumber(system);
}

VorpExtendedAddress* VorpStack::getPhyAddress()
{
    VorpTransport* current = m_current;
    return current ? current->getPhyAddress() : nullptr;
}

const char* VorpStack::getMasterIp()
{
    VorpTransport* current = m_current;
    return current ? current->getMasterIp() : "0.0.0.0";
}

const char* VorpStack::getCurrentTransportName()
{
    VorpTransport* current = m_current;
    return current ? current->getName() : "Any";
}
