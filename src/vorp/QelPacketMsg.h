// One frame of the control link in a queueable message: protocol byte, 16-bit
// big-endian payload length L, L payload bytes and an 8-bit sum of everything
// before it. The same frame serves every protocol (Vorp, discovery, encrypted
// Vorp, Wexa) and every link (IP, ZigBee).
#pragma once

#include "kv/KvMsg.h"

#include <cstdint>

class QelPacketMsg : public KvMsg {
public:
    static constexpr int c_maxPayload = 2044; // the longest frame is 2048 bytes
    static constexpr int c_overhead = 4; // protocol, length, checksum

    QelPacketMsg();
    // A zeroed frame of the given payload length; the protocol byte stays unset.
    explicit QelPacketMsg(int length);
    QelPacketMsg(const char* payload, int length);
    explicit QelPacketMsg(const QelPacketMsg* other);
    ~QelPacketMsg() override;

    int getType() const override { return 1; }
    // The checksum over the length the frame claims; a frame whose length field
    // reaches past the buffer is refused, not read beyond it.
    bool validateMsg() override;
    void setChecksum() override;

    // The frame; null when none could be made.
    uint8_t* packet() { return getLength() ? reinterpret_cast<uint8_t*>(getData()) : nullptr; }
    const uint8_t* packet() const { return getLength() ? reinterpret_cast<const uint8_t*>(getData()) : nullptr; }
    // The frame's length field, 0 without a frame.
    uint16_t getPayloadLength() const;

protected:
    // A copy of size bytes of a finished frame.
    struct CopyFrame { };
    QelPacketMsg(CopyFrame, const char* frame, uint16_t size);
    // The buffer size of a frame of the given payload length; 0 when none fits.
    static uint16_t frameSize(int length);
    // Zeroes the frame and writes its length field.
    void initFrame(int length);
};
