// A protocol-5 frame: a Wexa short message, the compact form of a Vorp
// message on the mesh. Its payload is an 8-byte short header (flags, device,
// message id, command) followed by the command's compact data.
#pragma once

#include "vorp/QelPacketMsg.h"

#include <cstdint>

class WexaMsg : public QelPacketMsg {
public:
    static constexpr uint8_t c_protocol = 5;
    static constexpr int c_headerSize = 8;
    static constexpr int c_dataOffset = 3 + c_headerSize; // frame offset of the data

    enum HeaderOffset : int {
        FlagsOffset = 0,
        DeviceOffset = 2,
        MessageIdOffset = 4,
        CommandOffset = 6,
    };

    // Room for 2000 payload bytes.
    WexaMsg();
    // A zeroed message with room for the given number of data bytes.
    explicit WexaMsg(int dataLength);
    // A copy of a whole frame, sized by its own length field.
    explicit WexaMsg(const uint8_t* frame);
    // The data bytes behind an empty short header.
    WexaMsg(const char* data, int dataLength);
    explicit WexaMsg(const WexaMsg* other);
    ~WexaMsg() override;

    bool validateMsg() override;
    void setChecksum() override;

    // Points at the flags; null while the frame cannot hold a whole header.
    uint8_t* header();
    const uint8_t* header() const;
    // Data bytes behind the short header, 0 for a frame too short for one.
    int dataLength() const;

    uint16_t getFlags() const { return read16(FlagsOffset); }
    uint16_t getDevice() const { return read16(DeviceOffset); }
    uint16_t getMessageId() const { return read16(MessageIdOffset); }
    uint16_t getCommand() const { return read16(CommandOffset); }
    void setFlags(uint16_t v) { write16(FlagsOffset, v); }
    void setDevice(uint16_t v) { write16(DeviceOffset, v); }
    void setMessageId(uint16_t v) { write16(MessageIdOffset, v); }
    void setCommand(uint16_t v) { write16(CommandOffset, v); }

private:
    uint16_t read16(int offset) const;
    void write16(int offset, uint16_t value);
};
