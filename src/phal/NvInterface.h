// The raw storage under the non-volatile parameter block (NvData): the block's
// bytes with the CRC-32 stored beside them. It also keeps the application's
// start counter in "/tmp/UmData.bin" (one 32-bit little-endian integer), by
// which the application notices start-up crash loops.
#pragma once

#include <atomic>
#include <cstdint>

class NvInterface {
public:
    NvInterface() = default;
    virtual ~NvInterface() = default;
    NvInterface(const NvInterface&) = delete;
    NvInterface& operator=(const NvInterface&) = delete;

    // Stores getSize() bytes of block and the CRC; 0 on success.
    virtual int setData(const uint8_t* block, int size, uint32_t crc) = 0;
    // Fills getSize() bytes; nonzero on success.
    virtual int getData(uint8_t* buffer) = 0;
    virtual int getSize() = 0;
    // The CRC stored with the block.
    virtual uint32_t getDataCrc() = 0;
    // CRC-32 of ISO 3309 / IEEE 802.3, as zlib's crc32: the register starts as
    // the complement of seed.
    virtual uint32_t calculateCrc(uint32_t seed, const uint8_t* buffer, int length);
    // 0 when the file is missing or short.
    virtual int getUmData();
    // 0, or -1 when the file cannot be written.
    virtual int setUmData(int value);
    virtual void reserved() { }
    virtual int verifyNv() { return -1; }
    virtual int recoverNv() { return -1; }

private:
    std::atomic<int> m_umData { 0 };
};
