// One addressable device of the panel on the control link, message side: it
// lays out every message the panel sends (one builder per command of the
// catalogue), numbers them and queues them for the stack's thread.
//
// Every builder writes into a 2048-byte frame buffer: the 19-byte header
// (flags, destination = the master's system, device 0, port 1; source = the
// system, this device and the given port; hop count 16; message id;
// command), then the command's data, big-endian throughout. A message that
// would not fit the frame (an overlong text or data) is refused with an
// error line and nothing is sent. The transport adds the checksum.
//
// FIXME: registration, acknowledgement matching and the stack's view of the
// device (connection states, device time-out) join this class with the
// device core.
#pragma once

#include "kv/KvMsgQueue.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpLevelValue.h"
#include "vorp/VorpString.h"
#include "vorp/VorpTimer.h"

#include <cstdint>
#include <ctime>

struct KvLogger;
struct VorpRawMsgStruct;
class VorpFrameWriter;
class VorpStackDeviceInterface;

class VorpBaseDevice : public VorpTimer {
public:
    static constexpr int c_defaultRetries = 5;

    VorpBaseDevice();
    virtual ~VorpBaseDevice();
    VorpBaseDevice(const VorpBaseDevice&) = delete;
    VorpBaseDevice& operator=(const VorpBaseDevice&) = delete;

    virtual uint16_t getDeviceNumber() { return m_deviceNumber; }
    uint16_t getSystemNumber();
    VorpExtendedAddress* getPhyAddress();
    int getMessageCount() { return int(m_queue.size()); }

    // Builders of the catalogue; "new id" builders number the message
    // themselves, the others take the id given (0 also asks for a new one).
    void GenerateAcknowledge(uint16_t flags, uint16_t msgId, uint16_t port);
    void GenerateReply0002(uint16_t flags, uint16_t msgId, uint16_t port);
    void GenerateIdentifyModeResponse(uint16_t flags, uint16_t msgId, uint16_t deviceNumber, uint16_t systemNumber);
    void GenerateInputChannelON(uint16_t flags, uint16_t port, uint16_t channel);
    void GenerateInputChannelOFF(uint16_t flags, uint16_t port, uint16_t channel);
    void GenerateOutputChannelON(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t channel);
    void GenerateOutputChannelOFF(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t channel);
    void GenerateInputOutputChannelON(uint16_t flags, uint16_t port, uint16_t channel);
    void GenerateInputOutputChannelOFF(uint16_t flags, uint16_t port, uint16_t channel);
    void GenerateMessageLevelFromDevice(uint16_t flags, uint16_t port, uint16_t level, const VorpLevelValue& value);
    void GenerateString(uint16_t flags, uint16_t port, const VorpString& text);
    void GenerateCommand(uint16_t flags, uint16_t port, const VorpString& text);
    void GenerateCustom(uint16_t flags, uint16_t port, uint16_t eventAddress, uint16_t eventType, uint16_t eventFlag,
                        int32_t value1, int32_t value2, int32_t value3, const VorpString& text,
                        const VorpString& data);
    void GeneratePortCount(uint16_t flags, uint16_t msgId, uint16_t count);
    void GenerateChannelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count);
    void GenerateLevelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count);
    void GenerateStringSize(uint16_t flags, uint16_t msgId, uint16_t port, uint8_t charType, uint16_t size);
    void GenerateCommandSize(uint16_t flags, uint16_t msgId, uint16_t port, uint8_t charType, uint16_t size);
    // The value-type codes come from the entry's type set, in bit order.
    void GenerateLevelType(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t level,
                           const VorpLevelValue& entry);
    void GenerateText0096(uint16_t flags, uint16_t port, const VorpString& text);
    void GenerateText0096(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t code, const char* text);
    void GenerateDeviceInfo(uint16_t flags, uint16_t msgId, const VorpDeviceInfo* info);
    void GenerateMasterStatusRequest(uint16_t flags);
    void GenerateStandbyRequest(uint16_t flags, uint8_t value);
    void GenerateParametricInfoEnd(uint16_t flags, uint16_t msgId, uint16_t port);
    void GenerateReserved0206(uint16_t flags, uint16_t msgId);
    // Local broken-down time; sent with Monday = 0.
    void GenerateSetTimeDate(uint16_t flags, uint16_t msgId, const std::tm& time);
    // The same with a new id and the weekday as given (Sunday = 0).
    void GenerateSetTimeDate(uint16_t flags, const std::tm& time);
    void GenerateGetTimeDateRequest(uint16_t flags, uint16_t msgId);
    void GenerateGetTimeDateReply(uint16_t flags, const std::tm& time);
    void GenerateCommandStatus(uint16_t flags, uint16_t msgId, uint16_t command, uint8_t status);
    void GeneratePingResponse(uint16_t flags, uint16_t msgId, const VorpDeviceInfo* info);
    void GenerateDynamicAddressRequest(uint16_t flags);
    void GenerateStandbyPingRequest(uint16_t flags);
    void GenerateFileTransferMsg(uint16_t flags, uint16_t dstSystem, uint16_t dstDevice, uint16_t dstPort,
                                 uint16_t msgId, uint16_t srcPort, const uint8_t* data, int length);

protected:
    // The header from the protocol byte to the message id (the length is
    // written when the message is sent). A message id of 0 takes a new one.
    void buildMessageHeader(VorpFrameWriter& frame, uint16_t flags, uint16_t msgId, uint16_t srcPort);
    // The address trailer of the given address, or of the stack's when null.
    void MessageFillInPhyAddress(VorpFrameWriter& frame, const VorpExtendedAddress* address);
    // Writes the frame's length, makes a queued message of it and wakes the stack.
    virtual void SendTheMessage(VorpRawMsgStruct& frame, int count);

    uint16_t m_deviceNumber = 0;
    VorpStackDeviceInterface* m_stack = nullptr;
    KvMsgQueue m_queue;
    uint16_t m_messageId = 1;
    KvLogger* m_log;

private:
    uint16_t newMessageId();
    // Hands a finished frame to SendTheMessage, or logs why it was refused.
    void send(VorpFrameWriter& frame, const char* builder);
    void writeSource(VorpFrameWriter& frame, uint16_t port);
    void writeSource(VorpFrameWriter& frame);
    void writeText(VorpFrameWriter& frame, const VorpString& text);
    void writeTime(VorpFrameWriter& frame, const std::tm& time, int weekday);
    void sendText(uint16_t command, const char* builder, uint16_t flags, uint16_t port, const VorpString& text);
    // Source triple and one word: channel records and per-port counts.
    void sendPortValue(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port,
                       uint16_t value);
    void sendSize(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port,
                  uint8_t charType, uint16_t size);
    void sendSourcePair(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port);
    void sendEmpty(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port);
    void sendTime(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, const std::tm& time,
                  int weekday);
};
