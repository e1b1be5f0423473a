// A protocol-2 frame: a Vorp message. Its payload starts with the 19-byte
// message header (flags, destination and source address, hop count, message
// id, command), followed by the command's data.
#pragma once

#include "vorp/QelPacketMsg.h"
#include "vorp/VorpAddress.h"

#include <cstdint>

// A finished frame as a builder lays it out: protocol, length, payload.
struct VorpRawMsgStruct {
    uint8_t protocol;
    uint8_t length[2];
    uint8_t payload[2045];
};
static_assert(sizeof(VorpRawMsgStruct) == 2048);

class VORPmsg : public QelPacketMsg {
public:
    static constexpr uint8_t c_protocol = 2;
    static constexpr int c_headerSize = 19;
    static constexpr int c_dataOffset = 3 + c_headerSize; // frame offset of the command's data

    // Header offsets, counted from the first flags byte.
    enum HeaderOffset : int {
        FlagsOffset = 0,
        DestOffset = 2,
        SrcOffset = 8,
        HopCountOffset = 14,
        MessageIdOffset = 15,
        CommandOffset = 17,
    };

    VORPmsg();
    // A message with room for the given number of data bytes behind the header.
    explicit VORPmsg(int dataLength);
    VORPmsg(const char* data, int dataLength);
    // Copies a finished frame, sized by its own length field.
    explicit VORPmsg(const VorpRawMsgStruct* raw);
    explicit VORPmsg(const VORPmsg* other);
    ~VORPmsg() override;

    bool validateMsg() override;
    void setChecksum() override;

    // Points at the flags; null while the frame cannot hold a whole header.
    uint8_t* header();
    const uint8_t* header() const;

    VorpAddress getDestAddress() const;
    void setDestAddress(const VorpAddress& address);
    VorpAddress getSrcAddress() const;
    void setSrcAddress(const VorpAddress& address);
    uint16_t getFlags() const;
    void setFlags(uint16_t flags);
    uint16_t getMessageId() const;
    uint16_t getCommand() const;

private:
    VorpAddress readAddress(int offset) const;
    void writeAddress(int offset, const VorpAddress& address);
    uint16_t read16(int offset) const;
};
