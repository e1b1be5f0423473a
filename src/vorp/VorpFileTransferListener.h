// Notifications of file transfers, in the order a transfer raises them.
#pragma once

#include <cstdint>

class VorpFileTransferListener {
public:
    virtual ~VorpFileTransferListener() = default;
    virtual void onDNSAddressChange() = 0;
    virtual void onIPAddressChange() = 0;
    virtual void FTPBatchStart() = 0;
    virtual void FTPBatchEnd() = 0;
    virtual void FTPReceiveStart() = 0;
    virtual void FTPReceiveUpdate() = 0;
    virtual void FTPReceiveComplete() = 0;
    virtual void FTPSendStart() = 0;
    virtual void FTPSendUpdate() = 0;
    virtual void FTPSendComplete() = 0;
    // Called for every refusal the panel sends, before it is queued.
    virtual void FTPError(uint16_t fileType, uint16_t errorCode) = 0;
};
