// What the protocol stack asks of each device attached to it. The stack calls
// these on its own thread ("tVorpIpStackRun"), except onMessageEvent, which
// runs on the thread of the transport that received the message; every call
// is made with the stack's device map (or unconfigured list) read-locked, so
// a device must not call back into the stack's addListener, deleteListener
// or ChangeDeviceNumber from inside one of them.
#pragma once

#include <cstdint>

class KvMsg;
struct VorpDeviceInfo;
struct VorpEncryptData;

class VorpDeviceStackInterface {
public:
    virtual ~VorpDeviceStackInterface() = default;

    // The device's connection state; above 3 the master has registered it.
    virtual uint8_t getConnectionStatus() = 0;
    // A received message from its flags on, length bytes long.
    virtual void onMessageEvent(uint8_t* message, int length) = 0;
    // Event 0: datum 0 the link is gone, 1 a transport is connected, 2 the
    // link is about to change.
    virtual void onStackEvent(int event, int datum) = 0;
    virtual uint16_t getDeviceNumber() = 0;
    // Once a second from the stack's periodic check.
    virtual void checkDeviceTimeout() = 0;
    virtual uint16_t getMessageCount() = 0;
    // The next message whose time has come, or null; the caller owns it.
    virtual KvMsg* checkForRetries() = 0;
    // Takes a message back (ownership too), at the front or the back.
    virtual void queueMessage(KvMsg* msg, bool atFront) = 0;
    virtual void setHold(bool hold) = 0;
    // Copies of the device's encryption record; device 0 means this device.
    virtual bool getEncryptData(uint16_t device, VorpEncryptData* data) = 0;
    virtual bool setEncryptData(uint16_t device, const VorpEncryptData* data) = 0;
    // A copy of the record of the object, when device is this device's number.
    virtual bool getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) = 0;
};
