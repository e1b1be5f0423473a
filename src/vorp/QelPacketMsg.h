// One frame of the control link in a queueable message: protocol byte, 16-bit
// big-endian payload length L, L payload bytes and an 8-bit sum of everything
// before it. The same frame serves every protocol (Vorp, discovery, encrypted
// Vorp, Wexa) and every link (IP, ZigBee).
#pragma once

#include "vorp/VorpMsgBase.h"

#include <cstdint>

class QelPacketMsg : public VorpMsgBase {
public:
    static constexpr int c_maxPayload = 2044;      // the longest frame is 2048 bytes
    static constexpr int c_overhead = 4;           // protocol, length, checksum

    QelPacketMsg();
    // A frame of the given payload length; the protocol byte stays unset.
    explicit QelPacketMsg(int length);
    QelPacketMsg(const char* payload, int length);
    explicit QelPacketMsg(const QelPacketMsg* other);
    ~QelPacketMsg() override;

    int getType() const override { return 1; }
    // The checksum over the length the frame claims; a frame whose length field
    // reaches past the buffer is refused, not read beyond it.
    bool validateMsg() override;
    void setChecksum() override;

    uint8_t* packet() const { return m_buffer; }
    // The payload length field, 0 without a buffer.
    uint16_t getLength() const;

protected:
    // For derived classes that size the buffer themselves.
    struct NoBuffer {};
    explicit QelPacketMsg(NoBuffer);
    void makeFrame(int length);
};
