// Conversion between Vorp messages and Wexa short messages, and the joining
// and separating of messages of either protocol into concatenation messages
// (command 0x0024). Every returned message is new and owned by the caller.
#pragma once

#include <cstdint>

class KvMsg;
class QelPacketMsg;

class KvMsgConvert {
public:
    static constexpr uint16_t c_cmdAck = 0x0001;
    static constexpr uint16_t c_cmdConcatenation = 0x0024;
    static constexpr uint16_t c_cmdNotConvertible = 0x0210;
    static constexpr int c_maxRecordData = 252; // a record's length byte holds data + 2
    static constexpr int c_maxJoinedData = 1982; // joined data stays below this
    static constexpr int c_maxCount = 255;

    // A short message for a Vorp message (a copy for a short message); null for
    // anything else, an invalid message or one without a short form.
    static QelPacketMsg* toWexa(KvMsg* msg);
    // The Vorp message for a short message (a copy for a Vorp message).
    static QelPacketMsg* toVorp(KvMsg* msg);
    // The two joined into one concatenation; null when they cannot be joined.
    // With either missing, the result is the first one itself.
    static QelPacketMsg* ConcatenateMsg(KvMsg* first, KvMsg* second);
    // The next single message of *msg; *msg becomes what remains (null when
    // nothing does). A consumed concatenation is deleted.
    static KvMsg* separateMsg(KvMsg** msg);

    // Vorp data to compact data; the compact length, or -1 when the command
    // has no short form or the data is too short for its group.
    static int compactData(uint16_t command, int length, uint8_t* out, const uint8_t* in);
    // Compact data back to Vorp data for the short header's device; the Vorp
    // length, or -1 when the data is too short for its group.
    static int expandData(uint16_t command, uint16_t device, int length, uint8_t* out, const uint8_t* in);
};
