// What the program asks of the Bluetooth manager. The program does not link
// this library: it opens it as a module (with dbus-c++ and the libraries that
// brings) on the first Bluetooth start, so that no start pays for loading and
// binding them before main, and reaches the manager only through this
// interface and the module's one C entry, which makes a BtMachine.
#pragma once

#include "core/ServiceRef.h"

class SetupBluetoothInterface;
class SetupInterface;
class SoundManagerInterface;

// What the machine reaches of the application, handed by its maker: the
// sound manager that takes a connected headset as a sound device, and the
// setup pages that show the audio devices and the volumes.
struct BtMachineServices {
    ServiceRef<SoundManagerInterface> sound;
    ServiceRef<SetupInterface> setup;
};

class BtMachineInterface {
public:
    virtual ~BtMachineInterface() = default;

    virtual void start() = 0;
    virtual void setPowered(bool on) = 0;
    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    virtual void connectDevice(const char* address) = 0;
    virtual void disconnectDevice(const char* address) = 0;
    virtual void removeDevice(const char* address) = 0;
    virtual bool updateDeviceDisplay() = 0;
    virtual void pairDeviceAndConnect(const char* address) = 0;
    virtual void audioGatewayEvent(int event) = 0;
    // The adapter is there and set up.
    virtual bool isStarted() const = 0;
};

// The module's entry, under this name: a manager reporting to owner and using
// the services handed, which the caller deletes; null when it cannot be made.
using BtMachineMake = BtMachineInterface* (*)(SetupBluetoothInterface* owner, const BtMachineServices& services);
constexpr const char* c_btMachineMakeEntry = "zevBtMachineMake";
