// What a transport asks of the stack while it is the stack's current one.
#pragma once

#include "vorp/VorpTransportListener.h"

#include <cstdint>

struct VorpDeviceInfo;
struct VorpEncryptData;

class VorpStackTransportInterface : public VorpTransportListener {
public:
    // A received Vorp message from its flags on, length bytes long.
    virtual void onMessageEvent(uint8_t* header, int length) = 0;
    virtual bool getEncryptData(uint16_t device, VorpEncryptData* data) = 0;
    virtual bool setEncryptData(uint16_t device, const VorpEncryptData* data) = 0;
    // The device's number when it has a record of that object, else 0.
    virtual uint16_t getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) = 0;
    virtual void checkStackTimeout() = 0;
};
