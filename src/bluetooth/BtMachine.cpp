/*
 * Brings up the bus and the default adapter in start, or later in adapterChange when an adapter is
 * first signalled, and fills m_devices from the adapter's list. Page requests look their device up
 * there by address, removal signals by path. Losing or switching the adapter drops its devices
 * first. The private helpers rely on their caller holding m_lock, which is recursive because
 * locked methods also call one another.
 */
#include "bluetooth/BtMachine.h"

#include "base/Logger.h"
#include "bluetooth/BtAdapter.h"
#include "bluetooth/BtAgentServer.h"
#include "bluetooth/BtAudioGateway.h"
#include "bluetooth/BtDbusManager.h"
#include "bluetooth/BtDevice.h"
#include "bluetooth/BtManager.h"
#include "bluetooth/BtScanElementTypeStruct.h"
#include "bluetooth/SetupBluetoothInterface.h"
#include "core/SetupInterface.h"

#include <dbus-c++/dbus.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

Logger* log()
{
    return Logger::Instance();
}

void printError(const char* prefix, const DBus::Error& e)
{
    // Flushed at once, since stdout may be buffered and the line would otherwise appear late or be
    // lost.
    std::printf("%s%s\n", prefix, e.what());
    std::fflush(stdout);
}

} // namespace

BtMachine::BtMachine(SetupBluetoothInterface* owner, const BtMachineServices& services)
    : m_owner(owner)
    , m_services(services)
    , m_dbusManager(std::make_unique<BtDbusManager>())
{
    // The process id keeps the agent's object path distinct for each running process: process 1234
    // exports /org/bluez/agent_1234.
    std::snprintf(m_agentPath, sizeof m_agentPath, "/org/bluez/agent_%d", static_cast<int>(getpid()));
}

BtMachine::~BtMachine()
{
    // The dispatcher thread ends before the objects its handlers reach go;
    // the dispatcher itself stays until the proxies have left the bus.
    if (m_dbusManager)
        m_dbusManager->haltAndShutDown();
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Device proxies are built on the connection and report to this object, so they go while
        // both still exist.
        adapterDestroyDevices();
        if (m_headsetMixer)
            detachHeadset();
    }
    m_agent.reset();
    m_manager.reset();
    m_adapter.reset();
    m_audioGateway.reset();
    // A private connection is closed before its last reference goes.
    if (m_connection)
        m_connection->disconnect();
    m_connection.reset();
    m_dbusManager.reset();
}

// Returns a copy made under the lock, so the caller's string stays valid when the dispatcher
// thread changes the path.
std::string BtMachine::adapterPath() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_adapterPath;
}

size_t BtMachine::deviceCount() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_devices.size();
}

void BtMachine::start()
{
    if (!m_dbusManager) {
        log()->Print("BtMachine::start()  -- Major Badness!!  No DbusMangaer\n");
        return;
    }
    // An existing connection means start has already run, so a repeated call changes nothing.
    if (m_connection)
        return;
    DBus::Connection* connection = m_dbusManager->initDispatchAndBus();
    if (!connection) {
        log()->Print("BtMachine::start()  -- Failed to obtain pointer to DBUS\n");
        return;
    }
    // Takes ownership of the raw pointer; the destructor disconnects and frees it.
    m_connection.reset(connection);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    try {
        // The agent, manager and gateway exist before the dispatcher thread starts, so that the
        // first signal or PIN request finds its receiver.
        m_agent = std::make_unique<BtAgentServer>(*m_connection, this, m_agentPath);
        m_manager = std::make_unique<BtManager>(*m_connection, this);
        m_audioGateway = std::make_unique<BtAudioGateway>(*m_connection, this);
    } catch (const DBus::Error& e) {
        printError("BtMachine::start():: Exception: ", e);
        return;
    }
    // Signals are handled from here on; the ones that come while the default
    // adapter is set up wait for the lock.
    m_dbusManager->startDispatchThread();
    try {
        const std::string path = m_manager->DefaultAdapter();
        m_adapterPath = path;
        log()->Print("BtMachine::start()  -- Default Adapter Found: %s\n", path.c_str());
        m_adapter = std::make_unique<BtAdapter>(*m_connection, path, this);
        m_adapter->RegisterAgent(m_agentPath, c_capability);
        // Set before the devices are listed: adapterCreateDevices handles its own bus errors, so a
        // failed listing still leaves the adapter usable and reported as started.
        m_started = true;
        adapterCreateDevices();
    } catch (const DBus::Error&) {
        log()->Print("BtMachine::start()  -- No Adapter found or Bluez service not running\n");
        // If DefaultAdapter itself failed, m_adapterPath is still empty and the manager proxy
        // stays alive, so adapterChange can take the first adapter signalled later.
        m_started = false;
    }
}

// Ignored until an adapter is set up; the request is not remembered for later.
void BtMachine::setPowered(bool on)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_started && m_adapter)
        m_adapter->setPowered(on);
}

// A refused registration is logged and swallowed here, so adapterChange goes on to list the
// devices. start and checkDefaultAdapter call RegisterAgent directly and let the error end their
// setup instead. Needs m_adapter to be set.
void BtMachine::registerAgent()
{
    try {
        m_adapter->RegisterAgent(m_agentPath, c_capability);
    } catch (const DBus::Error&) {
        log()->Print("BtMachine::adapterChange()  Failed to register PIN Agent\n");
    }
}

void BtMachine::setUpAdapter(const std::string& path)
{
    m_adapter = std::make_unique<BtAdapter>(*m_connection, path, this);
}

void BtMachine::adapterChange(const std::string& path, bool present)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    log()->Print("BtMachine::adapterChange()  -- Present: %d\n", present ? 1 : 0);
    // With none in use, the signalled adapter is taken whether it comes or
    // goes: a removal then reaches the page as absent, which is how it learns
    // of an adapter lost after a default change that was not confirmed.
    if (m_adapterPath.empty()) {
        m_adapterPath = path;
        if (!m_adapter) {
            setUpAdapter(path);
            registerAgent();
            adapterCreateDevices();
        }
    }
    // Signals about an adapter other than the one in use stop here, so plugging or pulling a
    // second one leaves the current devices alone.
    if (path != m_adapterPath)
        return;
    // Stored before the page is called, so isStarted already gives the new answer if the page asks
    // from within controlsChange.
    m_started = present;
    if (m_owner) {
        log()->Print("BtMachine::adapterChange()  Calling SetupBluetooth::controlsChange\n");
        m_owner->controlsChange(present);
    }
    // The page hears of the loss first; then the adapter, its devices and its path are dropped.
    if (!m_started)
        adapterDestroy();
}

void BtMachine::adapterDestroyDevices()
{
    log()->Print("BtMachine::adapterDestroyDevices()  -- Destroying device objects\n");
    m_devices.clear();
}

// Also resets the path and flags when no adapter object exists, so the state after it is the same
// in either case.
void BtMachine::adapterDestroy()
{
    if (m_adapter) {
        adapterDestroyDevices();
        m_adapter.reset();
    }
    // The empty path is what lets adapterChange adopt the next adapter it is told of.
    m_adapterPath.clear();
    m_pairingState = PairingIdle;
    m_discovering = false;
}

// Needs m_adapter to be set. A bus error ends the listing, but devices added before it stay in
// m_devices.
void BtMachine::adapterCreateDevices()
{
    try {
        const std::vector<DBus::Path> paths = m_adapter->ListDevices();
        if (paths.empty())
            log()->Print("BtMachine::adapterCreateDevices()  -- Adapter device list empty\n");
        for (const DBus::Path& path : paths) {
            auto device = std::make_unique<BtDevice>(*m_connection, path, this);
            BtScanElementTypeStruct record;
            // A device whose record cannot be read, or whose address is still "UNSET", is not
            // kept: its proxy is destroyed at the end of this turn, and the page never sees it.
            if (!device->getDeviceInfo(record)) {
                log()->Print("BtMachine::start()  -- Unable to populate devInfo and add to site survey\n");
                continue;
            }
            if (std::strcmp(record.address.c_str(), "UNSET") == 0)
                continue;
            m_devices.push_back(std::move(device));
            // A headset connected before its proxies existed has already sent its "Connected"
            // signal, so its sound device is made here instead of in
            // headsetServicePropertyChanged.
            if (record.deviceType == BtScanElementTypeStruct::Audio && record.connected) {
                if (!attachHeadset()) {
                    log()->Print("BtMachine::adapterCreateDevices()  failed to add sound device, cleaning up\n");
                    releaseHeadsetMixer();
                } else if (SetupInterface* setup = m_services.setup.get()) {
                    setup->refreshAudioDevices();
                }
            }
            // Known devices are passed with false; reportDeviceFound passes true for those met
            // during discovery.
            if (m_owner)
                m_owner->addDevice(&record, false);
        }
    } catch (const DBus::Error&) {
        log()->Print("BtMachine::start()  -- Unable to get device list from adapter\n");
    }
}

void BtMachine::checkDefaultAdapter(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (path == m_adapterPath)
        return;
    log()->Print("BtMachine::checkDefaultAdapter() -- Default adapter has changed on us!\n");
    try {
        // The daemon is asked again because the signal may be outdated by the time the lock is
        // obtained. If the signal names one adapter and the daemon answers with another, neither
        // is adopted: the current one is dropped, and the next adapterChange starts afresh.
        const std::string current = m_manager->DefaultAdapter();
        if (current != path) {
            log()->Print("BtMachine::checkDefaultAdapter() -- Failed Path sanity check -- Reset\n");
            adapterDestroy();
            return;
        }
        log()->Print("BtMachine::checkDefaultAdapter() -- Changing default adapter\n");
        m_adapterPath = path;
        if (m_adapter) {
            // The old adapter's devices leave the list before the new adapter's are read;
            // otherwise both sets would be searched by address.
            adapterDestroyDevices();
            m_adapter.reset();
        }
        setUpAdapter(path);
        m_adapter->RegisterAgent(m_agentPath, c_capability);
        m_started = true;
        adapterCreateDevices();
        if (m_owner)
            m_owner->controlsChange(m_started);
    } catch (const DBus::Error& e) {
        printError("BtMachine::checkDefaultAdapter():: Exception: ", e);
        adapterDestroy();
    }
}

// Does nothing without an adapter. The flag is raised only after BlueZ accepts the call, and it
// gates the reports of found and vanished devices.
void BtMachine::startDiscovery()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_adapter)
        return;
    try {
        m_adapter->StartDiscovery();
        m_discovering = true;
    } catch (const DBus::Error& e) {
        printError("BtMachine::startDiscovery():: Exception: ", e);
        log()->Print("BtMachine::startDiscovery() -- Exception - Unable to start device discovery!\n");
    }
}

void BtMachine::stopDiscovery()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_adapter)
        return;
    try {
        m_adapter->StopDiscovery();
        // Reached only when the call succeeds; after an error the flag stays set and found devices
        // are still reported.
        m_discovering = false;
    } catch (const DBus::Error& e) {
        printError("BtMachine::stopDiscovery():: Exception: ", e);
        log()->Print("BtMachine::stopDiscovery() -- Exception - Unable to stop device discovery!\n");
    }
}

// Takes no lock: m_owner is set once at construction and m_discovering is atomic. Devices found
// outside discovery or without an address are dropped.
void BtMachine::reportDeviceFound(const BtScanElementTypeStruct& record)
{
    if (m_owner && m_discovering && std::strcmp(record.address.c_str(), "UNSET") != 0)
        m_owner->addDevice(&record, true);
}

void BtMachine::reportDeviceDisappeared(const char* address)
{
    if (m_owner && m_discovering)
        m_owner->removeDevice(address, true);
}

// Compares by identity, not address. Erasing destroys the device, so the caller's pointer must not
// be used after a true result.
bool BtMachine::eraseDevice(const BtDevice* device)
{
    auto found = std::find_if(
        m_devices.begin(), m_devices.end(), [device](const auto& entry) { return entry.get() == device; });
    if (found == m_devices.end())
        return false;
    m_devices.erase(found);
    return true;
}

void BtMachine::reportDeviceRemoved(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto found = std::find_if(
        m_devices.begin(), m_devices.end(), [&path](const auto& device) { return device->getPath() == path; });
    if (found == m_devices.end())
        return;
    // Copied because getAddress points into the device, which is erased at the end.
    const std::string address = (*found)->getAddress();
    log()->Print("BtMachine::reportDeviceRemoved()  -- Device to be removed found: %s\n", address.c_str());
    if (m_owner)
        m_owner->removeDevice(address.c_str(), true);
    m_devices.erase(found);
}

// Returns true only if there is at least one device and every record was read. One failure does
// not stop the loop, so the remaining devices are still sent to the page.
bool BtMachine::updateDeviceDisplay()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_devices.empty())
        return false;
    bool allRead = true;
    BtScanElementTypeStruct record;
    for (const auto& device : m_devices) {
        if (device->getDeviceInfo(record)) {
            if (m_owner)
                m_owner->addDevice(&record, false);
        } else {
            log()->Print("BtMachine::updateDeviceDisplay()  -- Unable to populate devInfo and add to site survey\n");
            allRead = false;
        }
    }
    return allRead;
}

// Call with the lock held; the pointer is good only until the device is erased. A null or unknown
// address gives null, which the callers treat as nothing to do.
BtDevice* BtMachine::findByAddress(const char* address) const
{
    if (!address)
        return nullptr;
    for (const auto& device : m_devices) {
        if (std::strcmp(device->getAddress(), address) == 0)
            return device.get();
    }
    return nullptr;
}

// An unknown address only writes the closing log line. Pairing also comes through here, with the
// lock already held, once the device reports itself paired.
void BtMachine::connectDevice(const char* address)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (BtDevice* device = findByAddress(address)) {
        log()->Print("BtMachine::connectDevice()  -- Found device object\n");
        device->connectService();
        device->setTrusted();
    }
    log()->Print("BtMachine::connectDevice()  -- Finished\n");
}

void BtMachine::disconnectDevice(const char* address)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (BtDevice* device = findByAddress(address)) {
        log()->Print("BtMachine::disconnectDevice()  -- Found device object\n");
        try {
            device->Disconnect();
        } catch (const DBus::Error& e) {
            printError("BtMachine::disconnectDevice():: Exception: ", e);
        }
    }
    log()->Print("BtMachine::disconnectDevice()  -- Finished\n");
}

void BtMachine::removeDevice(const char* address)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (BtDevice* device = findByAddress(address)) {
        log()->Print("BtMachine::removeDevice()  -- Found device object\n");
        if (m_adapter) {
            try {
                // Only asks BlueZ to forget the device. The entry in m_devices stays until
                // reportDeviceRemoved is called for its path, or until abortPairing erases it.
                m_adapter->RemoveDevice(device->getPath());
            } catch (const DBus::Error& e) {
                printError("BtMachine::removeDevice():: Exception: ", e);
            }
        }
    }
    log()->Print("BtMachine::removeDevice()  -- Finished\n");
}

void BtMachine::inputServicePropertyChanged(const char* address, const char* name, const DBus::Variant& value)
{
    if (std::strcmp(name, "Connected") != 0)
        return;
    // Converted only after the name has matched, since other properties may carry values that are
    // not booleans.
    const bool connected = value;
    if (m_owner)
        m_owner->updateDevice(address, connected);
}
