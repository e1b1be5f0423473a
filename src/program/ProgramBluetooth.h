// The panel's Bluetooth manager at start-up: created and started when the
// platform has a Bluetooth controller (one under "/sys/class/bluetooth"),
// powered as the setting `bluetoothEnable` says; the program logs that it has
// none otherwise. It ends with the program.
#pragma once

#include <memory>

class BtMachine;

class ProgramBluetooth {
public:
    ProgramBluetooth();
    ~ProgramBluetooth();
    ProgramBluetooth(const ProgramBluetooth&) = delete;
    ProgramBluetooth& operator=(const ProgramBluetooth&) = delete;

    void start();
    void stop();
    BtMachine* machine() const { return m_machine.get(); }

    static constexpr const char* c_controllers = "/sys/class/bluetooth";

private:
    std::unique_ptr<BtMachine> m_machine;
};
