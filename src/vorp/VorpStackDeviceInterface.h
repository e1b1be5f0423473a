// What a device asks of the protocol stack it is attached to.
#pragma once

#include <cstdint>

class VorpDeviceStackInterface;
struct VorpExtendedAddress;

class VorpStackDeviceInterface {
public:
    virtual ~VorpStackDeviceInterface() = default;

    virtual bool getConnectionStatus() = 0;
    virtual uint16_t getSystemNumber() = 0;
    virtual void setSystemNumber(uint16_t system) = 0;
    virtual int ChangeDeviceNumber(VorpDeviceStackInterface* device, uint16_t number) = 0;
    virtual VorpExtendedAddress* getPhyAddress() = 0;
    virtual void addListener(VorpDeviceStackInterface* device) = 0;
    virtual void deleteListener(VorpDeviceStackInterface* device) = 0;
    virtual void wake() = 0;
    // Waits, at most waitMs of the protocol's clock, until the device's queue
    // is found empty at the end of one of the stack's send passes: every
    // message queued before the call has then been handed to the transport
    // (and, where the link acknowledges, acknowledged or given up). True
    // then; false at once without a connected link, and when the time is up.
    // Never called on the stack's thread or with the device's lock held.
    virtual bool waitForSent(VorpDeviceStackInterface* device, long waitMs) = 0;
};
