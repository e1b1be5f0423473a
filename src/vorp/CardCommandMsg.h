// One command frame of the ZigBee radio module's serial link:
// A6 02, two bytes of the sender's, data length N, N data bytes, and a
// checksum that makes bytes 2 to 5 + N sum to zero.
#pragma once

#include "kv/KvMsg.h"

#include <cstdint>

class CardCommandMsg : public KvMsg {
public:
    static constexpr uint8_t c_start = 0xA6;
    static constexpr uint8_t c_kind = 0x02;
    static constexpr int c_dataOffset = 5;

    CardCommandMsg();
    explicit CardCommandMsg(uint8_t dataLength);
    CardCommandMsg(const uint8_t* data, uint8_t dataLength);
    explicit CardCommandMsg(const CardCommandMsg* other);
    ~CardCommandMsg() override;

    int getType() const override { return 2; }
    // Checks the frame against the data length it claims, never past the buffer.
    bool validateMsg() override;
    void setChecksum() override;

    uint8_t* frame() { return reinterpret_cast<uint8_t*>(getData()); }

private:
    void init(uint8_t dataLength);
    // The claimed data length when it fits the buffer, else -1.
    int checkedLength() const;
};
