// One addressable device of the panel on the control link.
//
// A device has a number (0 = unconfigured: the master must assign one), a
// connection state towards the master, the device-information records and
// port descriptions it announces, and a queue of outgoing messages that stay
// queued until the master acknowledges them or the stack's retries run out.
// It lays out every message the panel sends (one builder per command of the
// catalogue), numbers them, matches acknowledgements by message id and runs
// the registration:
//
//   0 unconnected --transport up, online wanted--> 1 unregistered (first
//   record out) or 2 unconfigured (dynamic-address request out)
//   2 --DynamicAddress_MD--> 1
//   1 --ack of the first record--> 3 registering (other records and the
//   parametric information out)
//   3 --ack of ParametricInfoEnd_DM--> 4 normal
//   4/5 --offline message--> 1;  any --link lost, time-out, re-register--> 0
//
// Only the acknowledgement of the message a step waits for moves the
// registration on; any other acknowledgement only leaves the queue. A
// master that falls silent (10 s before registration, 30 s after) makes the
// device register again.
//
// Threads: the stack's thread takes queued messages and runs the time-out,
// transport threads deliver received messages, application threads build
// messages and configure the device. The registration state (state, number,
// online flag, awaited id, records, ports, encryption record) is guarded by
// the device lock, the queue's compound operations by the queue lock.
// Lock order: the stack's device lists, then the device lock, then the
// queue lock; what the device asks the stack about the link takes none of
// the stack's locks. No device lock is held while a listener is called:
// state changes made under the lock are announced (onConnectionStatusChanged)
// once the outermost holder lets go.
//
// Every builder writes into a 2048-byte frame buffer: the 19-byte header
// (flags, destination = the master's system, device 0, port 1; source = the
// system, this device and the given port; hop count 16; message id;
// command), then the command's data, big-endian throughout. A message that
// would not fit the frame (an overlong text or data) is refused with an
// error line and nothing is sent. The transport adds the checksum.
#pragma once

#include "kv/KvLockPtr.h"
#include "kv/KvMsgQueue.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpDeviceStackInterface.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpLevelValue.h"
#include "vorp/VorpPortInfo.h"
#include "vorp/VorpString.h"
#include "vorp/VorpTimer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <source_location>
#include <vector>

struct KvLogger;
struct KvMutex;
struct VorpRawMsgStruct;
class VorpFrameWriter;
class VorpStackDeviceInterface;

class VorpBaseDevice : public VorpDeviceStackInterface, public VorpTimer {
public:
    enum ConnectionState : uint8_t {
        CONNECTION_UNCONNECTED = 0,
        CONNECTION_UNREGISTERED = 1,
        CONNECTION_UNCONFIGURED = 2,
        CONNECTION_REGISTERING = 3,
        CONNECTION_NORMAL = 4,
        CONNECTION_IDMODE = 5,
    };

    static constexpr int c_defaultRetries = 5;
    static constexpr int c_defaultTextSize = 64;
    static constexpr uint64_t c_unregisteredTimeoutMs = 10000;
    static constexpr uint64_t c_registeredTimeoutMs = 30000;
    // While the stack has no connected transport the queue keeps at most
    // this many messages; a further one pushes the oldest out.
    static constexpr size_t c_maxUnconnectedQueue = 256;

    VorpBaseDevice();
    ~VorpBaseDevice() override;
    VorpBaseDevice(const VorpBaseDevice&) = delete;
    VorpBaseDevice& operator=(const VorpBaseDevice&) = delete;

    // The stack's side.
    uint8_t getConnectionStatus() override { return m_state; }
    void onStackEvent(int event, int datum) override;
    uint16_t getDeviceNumber() override { return m_deviceNumber; }
    uint16_t getMessageCount() override;
    KvMsg* checkForRetries() override;
    void queueMessage(KvMsg* msg, bool atFront) override;
    void setHold(bool hold) override { m_hold = hold; }
    bool getEncryptData(uint16_t device, VorpEncryptData* data) override;
    bool setEncryptData(uint16_t device, const VorpEncryptData* data) override;
    bool getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) override;

    // The device's own operations.
    virtual void setDeviceNumber(uint16_t number);
    virtual void setStack(VorpStackDeviceInterface* stack);
    virtual void setOnline(bool online);
    virtual bool isOnline() { return m_online; }
    virtual void updateOnlineState();
    // An acknowledgement from the master (message from its flags on).
    virtual void handleAcknowledge(uint8_t* message, int length);
    virtual void freshenDeviceTimeout();
    virtual void setConnectionStatus(uint8_t state);
    virtual uint16_t getSystemNumber();

    bool getStackConnection();
    VorpExtendedAddress* getPhyAddress();
    int ChangeDeviceNumber(uint16_t number);
    // 0 the first record only, -1 all, n the records from index n on.
    void sendDeviceInfoMessages(int start);
    void sendParametricInfo();
    void sendOfflineMessage();
    void resetConnection();
    // Lets the stack hand what is queued to the transport before the link
    // goes: waits, at most waitMs, until the queue has been emptied by the
    // stack (VorpStackDeviceInterface::waitForSent). True when nothing is
    // left; false without a stack or a connected link, or when the time is
    // up. Not on the stack's thread, nor with the device lock held.
    bool flushQueue(long waitMs);
    // The index of a port number, -1 for 0 and numbers beyond the ports.
    int getPortIndex(int port);
    uint64_t getDeviceTimeout() const { return m_deviceTimeout; }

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
        int32_t value1, int32_t value2, int32_t value3, const VorpString& text, const VorpString& data);
    void GeneratePortCount(uint16_t flags, uint16_t msgId, uint16_t count);
    void GenerateChannelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count);
    void GenerateLevelCount(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t count);
    void GenerateStringSize(uint16_t flags, uint16_t msgId, uint16_t port, uint8_t charType, uint16_t size);
    void GenerateCommandSize(uint16_t flags, uint16_t msgId, uint16_t port, uint8_t charType, uint16_t size);
    // The value-type codes come from the entry's type set, in bit order.
    void GenerateLevelType(uint16_t flags, uint16_t msgId, uint16_t port, uint16_t level, const VorpLevelValue& entry);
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
    // Holds the device lock for a scope. Connection-state changes made while
    // it is held reach onConnectionStatusChanged after the outermost one has
    // let go, on the same thread and in order.
    class StateLock {
    public:
        explicit StateLock(VorpBaseDevice& device, std::source_location where = std::source_location::current());
        ~StateLock();
        StateLock(const StateLock&) = delete;
        StateLock& operator=(const StateLock&) = delete;

    private:
        VorpBaseDevice& m_device;
    };

    // Called without any device lock after each change of the state.
    virtual void onConnectionStatusChanged(uint8_t /*state*/) { }

    // The header from the protocol byte to the message id (the length is
    // written when the message is sent). A message id of 0 takes a new one.
    void buildMessageHeader(VorpFrameWriter& frame, uint16_t flags, uint16_t msgId, uint16_t srcPort);
    // The address trailer of the given address, or of the stack's when null.
    void MessageFillInPhyAddress(VorpFrameWriter& frame, const VorpExtendedAddress* address);
    // Writes the frame's length, makes a queued message of it and wakes the stack.
    virtual void SendTheMessage(VorpRawMsgStruct& frame, int count);
    uint16_t newMessageId();
    void clearQueue();
    // Takes the device off its stack without a word to the master; the most
    // derived destructor calls it, so the stack never reaches a device whose
    // parts are gone.
    void leaveStack();

    std::atomic<uint16_t> m_deviceNumber { 0 };
    std::atomic<bool> m_online { false };
    std::atomic<uint8_t> m_state { CONNECTION_UNCONNECTED };
    // Guarded by the device lock from here on.
    std::vector<VorpDeviceInfo> m_deviceInfos;
    std::vector<VorpPortInfo> m_ports;
    int m_stringSize = c_defaultTextSize;
    int m_commandSize = c_defaultTextSize;
    std::unique_ptr<VorpEncryptData> m_encryptData;
    // The acknowledgement the registration step waits for; 0 = none.
    uint16_t m_awaitedAck = 0;
    // Up to here.
    std::atomic<uint64_t> m_deviceTimeout { 0 };
    std::atomic<VorpStackDeviceInterface*> m_stack { nullptr };
    KvMsgQueue m_queue;
    std::atomic<bool> m_hold { false };
    std::atomic<uint16_t> m_messageId { 1 };
    KvLogger* m_log;

private:
    // Hands a finished frame to SendTheMessage, or logs why it was refused.
    void send(VorpFrameWriter& frame, const char* builder);
    void writeSource(VorpFrameWriter& frame, uint16_t port);
    void writeSource(VorpFrameWriter& frame);
    void writeText(VorpFrameWriter& frame, const VorpString& text);
    void writeTime(VorpFrameWriter& frame, const std::tm& time, int weekday);
    void sendText(uint16_t command, const char* builder, uint16_t flags, uint16_t port, const VorpString& text);
    // Source triple and one word: channel records and per-port counts.
    void sendPortValue(
        uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port, uint16_t value);
    void sendSize(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port,
        uint8_t charType, uint16_t size);
    void sendSourcePair(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port);
    void sendEmpty(uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, uint16_t port);
    void sendTime(
        uint16_t command, const char* builder, uint16_t flags, uint16_t msgId, const std::tm& time, int weekday);
    VorpEncryptData& encryptRecord();
    // Before the link changes under the device: the offline message when the
    // master has accepted it, else back to unconnected.
    void leave();
    // Remembers an acknowledgement that found its message away (with the
    // stack, being sent), so that the message is not sent again.
    void noteLateAck(uint16_t id);
    bool takeLateAck(uint16_t id);

    KvMutexPtr m_lock;
    int m_lockDepth = 0;
    std::vector<uint8_t> m_stateChanges;
    KvMutexPtr m_queueLock;
    std::array<uint16_t, 8> m_lateAcks {};
    size_t m_lateAckNext = 0;
};
