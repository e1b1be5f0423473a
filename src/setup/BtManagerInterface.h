// What the Bluetooth page asks of the Bluetooth manager (the daemon's
// adapter, its devices, pairing and the audio gateway). The manager reports
// back on its own dispatcher thread through the page's callbacks
// (SetupBluetooth::addDevice, updateDevice, removeDevice, controlsChange,
// showPairingInProgress, requestPinFromUser, pairingComplete).
#pragma once

#include "base/GfString.h"

class BtManagerInterface {
public:
    virtual ~BtManagerInterface() = default;

    // Connects to the daemon and takes the default adapter.
    virtual void start() = 0;
    virtual void setPowered(bool on) = 0;
    virtual bool adapterPresent() = 0;
    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    // Connecting marks the device trusted.
    virtual void connectDevice(const GfString& address) = 0;
    virtual void disconnectDevice(const GfString& address) = 0;
    virtual void removeDevice(const GfString& address) = 0;
    virtual void pairDeviceAndConnect(const GfString& address, int deviceType) = 0;
    // Hands every known device to the page's addDevice without refresh;
    // false when a device's record cannot be filled.
    virtual bool updateDeviceDisplay() = 0;
    virtual void audioGatewayEvent(int code) = 0;
};
