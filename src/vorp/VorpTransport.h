// The base of every link between the panel's protocol stack and a master.
//
// A transport is a thread of its own. Whatever the link delivers goes through
// the byte-wise frame parser (onDataEvent), which cuts frames out of the
// stream, resynchronises byte by byte after garbage and hands good frames to
// receive dispatch; layers above (encryption, discovery, the IP link) take
// their frames there and pass the plain Vorp messages down to the stack.
// Outgoing messages are framed by Send and written by the derived class's
// Transmit. Events for the listeners are queued from any thread and delivered
// on the transport's thread by dispatchEvents, so no listener ever runs under
// a lock of ours.
//
// Locks: the swap-request list and the interface name each have a mutex of
// their own; neither is held while calling out. The thread is the derived
// class's run loop, which ends when stopRequested() turns true; a derived
// transport calls stop() in its own destructor. The listener list is set up
// before the thread starts and is not locked.
#pragma once

#include "kv/CKvThread.h"
#include "kv/KvLockPtr.h"
#include "kv/KvMsgQueue.h"
#include "vorp/VorpAddress.h"
#include "vorp/VorpTimer.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

class KvMsg;
struct KvLogger;
struct KvMutex;
struct VorpDeviceInfo;
struct VorpExtendedAddress;
class VorpStackTransportInterface;
class VorpTransportListener;

class VorpTransport : public CKvThread, public VorpTimer {
public:
    static constexpr int c_nameSize = 30;
    static constexpr int c_frameSize = 2048;
    static constexpr int c_sendBufferSize = 2004;
    // Room a layer's prepMessage may take behind the frame it is given: the
    // encryption layer wraps a Vorp frame into a protocol-4 frame up to 18
    // bytes longer, in place.
    static constexpr int c_prepHeadroom = 18;
    static constexpr uint64_t c_transportTimeoutMs = 30000;

    enum ConnectStatus : uint32_t { StatusConnected = 1, StatusNotConnected = 2 };

    explicit VorpTransport(const char* name);
    virtual ~VorpTransport();
    VorpTransport(const VorpTransport&) = delete;
    VorpTransport& operator=(const VorpTransport&) = delete;

    virtual void Connect();
    virtual void Disconnect();
    virtual bool supportsAddressSwap() { return false; }
    // Bytes of further messages that may share one send with the first.
    virtual int getBatchSize() { return 0; }
    virtual void setSystemNumber(uint16_t system);
    virtual void setInterfaceName(const char* name);
    virtual uint16_t getSystemNumber() { return m_systemNumber; }
    virtual const char* getMasterIp() { return "0.0.0.0"; }
    virtual VorpExtendedAddress* getPhyAddress() = 0;
    virtual uint32_t getConnectionStatus() { return m_connectStatus; }
    // Kept for the interface; nothing in the system asks them.
    virtual int getReservedTimeout() = 0;
    virtual int getReservedMode() = 0;
    virtual void addListener(VorpTransportListener* listener);
    virtual void removeListener(VorpTransportListener* listener);
    virtual void setDataListener(VorpStackTransportInterface* listener) { m_dataListener = listener; }
    virtual bool isInterfaceUp() { return true; }
    // Back-off between connection attempts: 2, then 4, then 8 seconds.
    virtual int getRetryDelay();
    virtual void fireConnectEvent();
    virtual void setAckMode(bool on) { m_ackMode = on; }
    virtual void deliverMessage(uint8_t* header, int length);
    virtual void postEvent(int code, uint32_t datum, uint16_t device);
    virtual void postTextEvent(int code, const char* text, uint16_t device);
    // Frames and writes a batch: 0 sent, -1 sent and waiting for its
    // acknowledgement, -2 not sent.
    virtual int Send(KvMsg** msgs, int count);
    // Writes one buffer of frames; the bytes written, or negative on failure.
    virtual int Transmit(uint8_t* frame, int length, VorpExtendedAddress* destination) = 0;
    virtual void freshenTransportTimeout();
    virtual bool isTransportTimedOut();
    virtual int makeConnection() = 0;
    virtual void breakConnection() = 0;
    // Written into the high byte of the flags of every outgoing Vorp frame.
    virtual uint8_t getHeaderVersion() = 0;
    virtual uint8_t getHopCount() { return 15; }
    virtual void onDataEvent(const uint8_t* bytes, int count);
    virtual void resetParser();
    virtual int getSwapAttempts() { return 5; }
    virtual int getSwapRetryDelay(int attemptsLeft);
    // A checked frame from the parser: frame points at its protocol byte.
    virtual void onMessageRXEvent(uint8_t* frame, int payloadLength);
    virtual void onBasicMessageEvent(uint8_t* header, int length);
    // Completes a frame of size bytes (checksum included) for the wire;
    // returns its size, or 0 when it cannot be sent. The buffer has
    // c_prepHeadroom bytes of room behind the frame.
    virtual int prepMessage(uint8_t* frame, int size);

    void setEnabled(bool available);
    bool isEnabled() const { return m_available; }
    const char* getName() const { return m_name; }
    std::string getInterfaceName();
    // Acknowledges the frame just parsed when it asks for one.
    void sendAcknowledge();
    void queueAddressSwap(uint16_t device);
    void checkSwapRequests();
    void dispatchEvents();
    bool checkChecksum(const uint8_t* frame, int payloadLength);
    void GenerateRequestDeviceAddressSwap(uint16_t device, const VorpDeviceInfo& info);

protected:
    int pendingSwapRequests();
    // The stack that answers look-ups of device records: the data listener
    // while this transport is current, else the stack it was added to
    // (discovery announces, and the master authenticates, before the link
    // is up).
    VorpStackTransportInterface* recordStack() const
    {
        VorpStackTransportInterface* current = m_dataListener;
        return current ? current : m_stack.load();
    }
    // Acknowledges a received Vorp message (header on, length bytes) when it
    // asks for one and its destination device is known.
    void sendAcknowledgeFor(const uint8_t* header, int length);
    // Logs the run of skipped bytes, if any, and starts a new one.
    void reportSkipped();

    // The header of a frame the transport itself writes (acknowledgement,
    // swap request, authentication and address answers): flags NoAck, hop
    // count 16.
    static void buildOwnHeader(
        uint8_t* frame, int size, const VorpAddress& dest, const VorpAddress& src, uint16_t msgId, uint16_t command);
    // Writes a frame built here straight to the link, checksum added.
    int transmitOwnFrame(uint8_t* frame, int size, VorpExtendedAddress* destination = nullptr);

    KvLogger* m_log;
    std::atomic<bool> m_ackMode { false };
    std::atomic<bool> m_connect { false };
    std::atomic<bool> m_disconnect { false };
    std::atomic<uint16_t> m_systemNumber { 0 };
    std::atomic<uint32_t> m_connectStatus { StatusNotConnected };
    std::atomic<uint32_t> m_connectAttempts { 0 };

private:
    struct SwapRequest {
        uint32_t serial;
        uint16_t device;
        uint64_t due;
        uint8_t attemptsLeft;
    };

    std::atomic<VorpStackTransportInterface*> m_dataListener { nullptr };
    std::atomic<VorpStackTransportInterface*> m_stack { nullptr };
    std::vector<VorpTransportListener*> m_listeners;
    KvMutexPtr m_swapMutex;
    std::list<SwapRequest> m_swapRequests;
    uint32_t m_swapSerial = 0;
    std::atomic<uint64_t> m_transportTimeout { 0 };

    uint8_t m_parserState = 0;
    uint8_t m_protocol = 0;
    uint8_t m_frame[c_frameSize] = {};
    uint16_t m_payloadLength = 0;
    uint16_t m_index = 0;
    // The bytes skipped since the parser was last in step (bad protocol
    // bytes, refused headers), reported in one line when a frame completes.
    uint32_t m_skipped = 0;
    uint8_t m_firstSkipped = 0;
    bool m_lengthRefused = false;

    KvMutexPtr m_nameMutex;
    char m_interfaceName[c_nameSize + 1] = {};
    std::atomic<bool> m_available { true };
    char m_name[c_nameSize + 1] = {};
    KvMsgQueue m_events;
};
