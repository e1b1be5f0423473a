// The panel's Bluetooth manager: the one object through which the Bluetooth
// setup page reaches the BlueZ 4 daemon on the D-Bus system bus. It opens the
// bus, sets up the default adapter with the pairing agent, follows adapters
// coming and going, keeps the known devices, turns the page's requests into
// BlueZ calls and BlueZ's signals into calls on the page.
//
// Two threads come in: the page's (requests) and the dispatcher thread
// (signals, agent requests). One recursive lock keeps the device list, the
// adapter and the flags whole; it is never held while the page's PIN prompt
// waits.
#pragma once

#include "base/GfString.h"
#include "bluetooth/BtMachineInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioMixer;
class BtAdapter;
class BtAgentServer;
class BtAudioGateway;
class BtDbusManager;
class BtDevice;
class BtManager;
class SetupBluetoothInterface;
class SetupInterface;
class SoundManagerInterface;
struct BtScanElementTypeStruct;

namespace DBus {
class Connection;
class Variant;
}

class BtMachine : public BtMachineInterface {
public:
    enum PairingState : int32_t { PairingIdle = 0, PairingCreating = 1, PairingRequested = 2 };

    BtMachine(SetupBluetoothInterface* owner, const BtMachineServices& services);
    ~BtMachine() override;
    BtMachine(const BtMachine&) = delete;
    BtMachine& operator=(const BtMachine&) = delete;

    // The page's requests.
    void start() override;
    void setPowered(bool on) override;
    void startDiscovery() override;
    void stopDiscovery() override;
    void connectDevice(const char* address) override;
    void disconnectDevice(const char* address) override;
    void removeDevice(const char* address) override;
    bool updateDeviceDisplay() override;
    void pairDeviceAndConnect(const char* address) override;
    void audioGatewayEvent(int event) override;

    // From the proxies, on the dispatcher thread.
    void adapterChange(const std::string& path, bool present);
    void checkDefaultAdapter(const std::string& path);
    void reportDeviceFound(const BtScanElementTypeStruct& record);
    void reportDeviceDisappeared(const char* address);
    void reportDeviceRemoved(const std::string& path);
    void inputServicePropertyChanged(const char* address, const char* name, const DBus::Variant& value);
    void devicePropertyChanged(const char* address, const char* name, const DBus::Variant& value);
    void headsetServicePropertyChanged(const char* address, const char* name, const DBus::Variant& value);
    void requestPinCode(GfString& pin, const char* devicePath);
    void reportAudioGatewayEvent(int event);
    void abortPairing(const char* address);

    // The page's adapter-present indication.
    bool isStarted() const override { return m_started; }
    bool isDiscovering() const { return m_discovering; }
    int32_t pairingState() const { return m_pairingState; }
    const char* agentPath() const { return m_agentPath; }
    std::string adapterPath() const;
    size_t deviceCount() const;

    static constexpr const char* c_capability = "DisplayYesNo";

private:
    void setUpAdapter(const std::string& path);
    void registerAgent();
    void adapterDestroy();
    void adapterDestroyDevices();
    void adapterCreateDevices();
    BtDevice* findByAddress(const char* address) const;
    bool eraseDevice(const BtDevice* device);
    bool attachHeadset();
    // Takes the headset's device from the sound manager, then frees its mixer.
    void detachHeadset();
    void releaseHeadsetMixer();
    void setHeadsetVolume(uint16_t gain);

    SetupBluetoothInterface* m_owner;
    BtMachineServices m_services;
    AudioMixer* m_headsetMixer = nullptr;
    std::unique_ptr<BtAgentServer> m_agent;
    std::unique_ptr<BtDbusManager> m_dbusManager;
    std::unique_ptr<DBus::Connection> m_connection;
    std::unique_ptr<BtManager> m_manager;
    std::unique_ptr<BtAdapter> m_adapter;
    std::unique_ptr<BtAudioGateway> m_audioGateway;
    std::atomic<bool> m_started { false };
    std::string m_adapterPath;
    std::vector<std::unique_ptr<BtDevice>> m_devices;
    std::atomic<bool> m_discovering { false };
    std::atomic<int32_t> m_pairingState { PairingIdle };
    char m_agentPath[128] = {};

    mutable std::recursive_mutex m_lock;
};
