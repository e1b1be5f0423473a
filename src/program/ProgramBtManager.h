// The Bluetooth page joined to the Bluetooth manager: the page's requests go
// to the BtMachine this object owns, and the machine's calls (on its D-Bus
// dispatcher thread) come back to the page. The two records of a device are
// converted here, so neither library knows the other's. The manager comes
// from the Bluetooth module, opened by the first make() that finds a
// controller (BtMachineInterface.h).
#pragma once

#include "bluetooth/BtMachineInterface.h"
#include "bluetooth/SetupBluetoothInterface.h"
#include "setup/BtManagerInterface.h"

#include <memory>

class SetupBluetooth;

class ProgramBtManager : public BtManagerInterface, public SetupBluetoothInterface {
public:
    // The machine made by the module's entry, handed the services it uses.
    ProgramBtManager(SetupBluetooth& page, BtMachineMake makeMachine, const BtMachineServices& services);
    // The machine goes first: its dispatcher thread calls the page.
    ~ProgramBtManager() override;
    ProgramBtManager(const ProgramBtManager&) = delete;
    ProgramBtManager& operator=(const ProgramBtManager&) = delete;

    // The page's factory: a manager where the platform has a Bluetooth
    // controller (an entry under "/sys/class/bluetooth") and the module
    // opens, none otherwise.
    static std::unique_ptr<BtManagerInterface> make(SetupBluetooth& page, const BtMachineServices& services);
    static constexpr const char* c_controllers = "/sys/class/bluetooth";

    // BtManagerInterface
    void start() override;
    void setPowered(bool on) override;
    bool adapterPresent() override;
    void startDiscovery() override;
    void stopDiscovery() override;
    void connectDevice(const GfString& address) override;
    void disconnectDevice(const GfString& address) override;
    void removeDevice(const GfString& address) override;
    void pairDeviceAndConnect(const GfString& address, int deviceType) override;
    bool updateDeviceDisplay() override;
    void audioGatewayEvent(int code) override;

    // SetupBluetoothInterface
    void addDevice(const BtScanElementTypeStruct* record, bool refresh) override;
    void updateDevice(const char* address, bool connected) override;
    void removeDevice(const char* address, bool refresh) override;
    void controlsChange(bool present) override;
    void pairingComplete(bool success) override;
    void showPairingProgress(bool show) override;
    bool requestPinFromUser(GfString& pin, int deviceType) override;

private:
    SetupBluetooth& m_page;
    std::unique_ptr<BtMachineInterface> m_machine;
};
