// What the Bluetooth manager asks of the Bluetooth setup page that owns it.
// The page lies above this library, so it implements this interface. Calls
// come from the page's own thread and from the D-Bus dispatcher thread.
#pragma once

#include "base/GfString.h"

struct BtScanElementTypeStruct;

class SetupBluetoothInterface {
public:
    virtual ~SetupBluetoothInterface() = default;

    virtual void addDevice(const BtScanElementTypeStruct* record, bool refresh) = 0;
    virtual void updateDevice(const char* address, bool connected) = 0;
    virtual void removeDevice(const char* address, bool refresh) = 0;
    virtual void controlsChange(bool present) = 0;
    virtual void pairingComplete(bool success) = 0;
    virtual void showPairingProgress(bool show) = 0;
    // Blocks the dispatcher thread until the user has typed a PIN or gave up;
    // an empty PIN is the answer then.
    virtual bool requestPinFromUser(GfString& pin, int deviceType) = 0;
};
