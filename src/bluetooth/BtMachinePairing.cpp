// Pairing: the page picks a found device, BlueZ creates and pairs it and asks
// the agent for a PIN; the outcome comes back as the device's properties.
#include "base/Logger.h"
#include "bluetooth/BtAdapter.h"
#include "bluetooth/BtAgentServer.h"
#include "bluetooth/BtDevice.h"
#include "bluetooth/BtMachine.h"
#include "bluetooth/BtScanElementTypeStruct.h"
#include "bluetooth/SetupBluetoothInterface.h"

#include <dbus-c++/dbus.h>

#include <cstdio>
#include <cstring>

namespace {

Logger* log()
{
    return Logger::Instance();
}

} // namespace

void BtMachine::pairDeviceAndConnect(const char* address)
{
    // Ends discovery first, which also clears the flag that lets found devices through to the
    // page.
    if (m_discovering)
        stopDiscovery();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Returns before the progress display is opened, so the page has nothing to close.
    if (!address || !m_adapter)
        return;
    // In this state devicePropertyChanged neither aborts the pairing nor passes connection changes
    // to the page.
    m_pairingState = PairingCreating;
    if (m_owner)
        m_owner->showPairingProgress(true);
    BtDevice* created = nullptr;
    try {
        const DBus::Path path = m_adapter->CreateDevice(address);
        // The proxy is made before pairing is requested, so that the device's "Paired" signal has
        // a receiver.
        m_devices.push_back(std::make_unique<BtDevice>(*m_connection, path, this));
        created = m_devices.back().get();
        // The agent learns the path before CreatePairedDevice, which can lead BlueZ to ask it for
        // a PIN.
        m_agent->setPairingDevicePath(path);
        m_pairingState = PairingRequested;
        // BlueZ asks the agent it is named here: the one this program exports.
        m_adapter->CreatePairedDevice(address, m_agentPath, c_capability);
    } catch (const DBus::Error& e) {
        std::printf("BtMachine::pairDeviceAndConnect():: Exception: %s\n", e.what());
        m_pairingState = PairingIdle;
        // Null when creation itself failed, so there is nothing to undo. Otherwise the device is
        // the last entry, and it is popped only after its path has been used for RemoveDevice.
        if (created) {
            try {
                m_adapter->RemoveDevice(created->getPath());
            } catch (const DBus::Error& cleanup) {
                std::printf(
                    "BtMachine::pairDeviceAndConnect():: Failed to clean up!!: Exception: %s\n", cleanup.what());
            }
            m_devices.pop_back();
        }
        std::fflush(stdout);
        if (m_owner)
            m_owner->pairingComplete(false);
    }
}

void BtMachine::devicePropertyChanged(const char* address, const char* name, const DBus::Variant& value)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (std::strcmp(name, "Connected") == 0) {
        const bool connected = value;
        // Losing the connection while pairing is under way counts as failure. Connection changes
        // go to the page only when idle, so a pairing in progress does not disturb its list.
        if (!connected && m_pairingState == PairingRequested) {
            abortPairing(address);
            if (m_owner)
                m_owner->pairingComplete(false);
            m_pairingState = PairingIdle;
        } else if (m_pairingState == PairingIdle && m_owner) {
            m_owner->updateDevice(address, connected);
        }
    } else if (std::strcmp(name, "Paired") == 0) {
        const bool paired = value;
        if (paired && m_pairingState == PairingRequested) {
            // Idle before connectDevice runs, so the "Connected" change that follows is passed to
            // the page.
            m_pairingState = PairingIdle;
            m_agent->clearPairingDevice();
            if (m_owner)
                m_owner->pairingComplete(true);
            connectDevice(address);
        }
    }
}

void BtMachine::abortPairing(const char* address)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    log()->Print("BtMachine::abortPairing() called\n");
    // This only asks BlueZ; the local entry is erased below without waiting for the removal
    // signal, and a later reportDeviceRemoved for it finds nothing and returns.
    removeDevice(address);
    if (BtDevice* device = findByAddress(address)) {
        log()->Print("BtMachine::abortPairing()  -- Device to be removed found: %s\n", address);
        eraseDevice(device);
    }
}

void BtMachine::requestPinCode(GfString& pin, const char* devicePath)
{
    // Filled under the lock and used after it, so the prompt touches nothing in m_devices. If no
    // device has the path, the record keeps its initial values.
    BtScanElementTypeStruct record;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        for (const auto& device : m_devices) {
            if (device->getPath() == devicePath) {
                device->getDeviceInfo(record);
                break;
            }
        }
    }
    // The prompt waits for the user: no lock across it, so the page's thread
    // can go on meanwhile.
    GfString typed;
    // pin is written only when the user confirms; otherwise the caller's text stays as it was.
    if (m_owner && m_owner->requestPinFromUser(typed, record.deviceType))
        pin = typed;
}
