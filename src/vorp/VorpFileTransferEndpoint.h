// Where the device hands the master's file-transfer messages (command 0x0204).
#pragma once

#include <cstdint>

class VorpBaseDevice;

class VorpFileTransferEndpoint {
public:
    virtual ~VorpFileTransferEndpoint() = default;
    // The device whose messages it serves and through which it answers;
    // told when the endpoint is installed on it.
    virtual void attachDevice(VorpBaseDevice*) { }
    // The message from its flags on, length bytes long; runs on the
    // receiving transport's thread.
    virtual void ProcessFileTransferMessage(uint8_t* message, int length) = 0;
};
