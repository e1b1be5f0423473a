// The endpoint of the file-transfer command (0x0204) on the panel's device.
//
// The device's handler hands every 0x0204 message here, on the receiving
// transport's thread. The endpoint reads the file type and function, refuses
// what it cannot serve and calls the processor of the type; the panel's
// receiver (P7VORPFileTransfer) implements the processors. The builders of
// every answer live here too and queue through the device.
//
// One peer at a time: while a transfer is active, messages of any other
// system or device are refused (NAK 4), so that no second master can write
// into or read from a running transfer.
#pragma once

#include "vorp/VorpFileTransferCodec.h"
#include "vorp/VorpFileTransferEndpoint.h"
#include "vorp/VorpTimer.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

class VorpBaseDevice;
class VorpFileTransferListener;
struct KvLogger;

class VorpFileTransfer : public VorpFileTransferEndpoint, public VorpTimer {
public:
    VorpFileTransfer(VorpBaseDevice* device, VorpFileTransferListener* listener);
    ~VorpFileTransfer() override;

    void ProcessFileTransferMessage(uint8_t* message, int length) override;
    void setDevice(VorpBaseDevice* device) { m_device = device; }
    void attachDevice(VorpBaseDevice* device) override { setDevice(device); }

    virtual void ProcessFileTransferFile(const VorpFileTransferRequest& request);
    virtual void ProcessFileTransferFirmware(const VorpFileTransferRequest& request);
    virtual void ProcessFileTransferDirectory(const VorpFileTransferRequest& request);
    virtual void ProcessFileTransferIR(const VorpFileTransferRequest& request);
    virtual bool IsValidFileType(uint16_t fileType);
    virtual bool IsReadyForTransfer();

    void GenerateFileTransferGenericMsg(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort,
        uint16_t fileType, uint16_t function, std::span<const uint16_t> params);
    void GenerateFileTransferACK(
        uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType);
    void GenerateFileTransferEOT(
        uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType);
    void GenerateFileTransferEOTR(
        uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort, uint16_t fileType);
    void GenerateFileTransferNAK(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort,
        uint16_t fileType, uint16_t errorCode);
    void GenerateFileTransferData(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort,
        uint16_t fileType, std::span<const uint8_t> block);
    void GenerateFileTransferDirectoryDirHeader(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
        uint16_t srcPort, uint32_t zero, uint32_t blockSize, uint32_t totalBlocks, uint32_t availableBlocks,
        const std::string& path);
    void GenerateFileTransferDirectoryDirEntry(uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
        uint16_t srcPort, const VorpFileTransferCodec::Entry& entry);

protected:
    // Marks the peer whose transfer is running; others are refused until
    // clearActive.
    void setActive(uint16_t system, uint16_t device);
    void clearActive();

    std::atomic<uint32_t> m_active { 0 };
    VorpFileTransferListener* m_listener;
    VorpBaseDevice* m_device;
    std::atomic<uint16_t> m_activeSystem { 0 };
    std::atomic<uint16_t> m_activeDevice { 0 };
    KvLogger* m_log;

private:
    void send(const char* builder, uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort, uint16_t srcPort,
        const std::vector<uint8_t>& data);
};
