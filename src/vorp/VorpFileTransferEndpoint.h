// Where the device hands the master's file-transfer messages (command 0x0204).
#pragma once

#include <cstdint>

class VorpFileTransferEndpoint {
public:
    virtual ~VorpFileTransferEndpoint() = default;
    // The message from its flags on, length bytes long; runs on the
    // receiving transport's thread.
    virtual void ProcessFileTransferMessage(uint8_t* message, int length) = 0;
};
