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
};
