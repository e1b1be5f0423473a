// A transport whose link is a list of written frames, with a switch for
// failing writes, and a stack that records what reaches it.
#pragma once

#include "support/TestDeadline.h"
#include "vorp/VorpDeviceInfo.h"
#include "vorp/VorpExtendedAddress.h"
#include "vorp/VorpStackTransportInterface.h"
#include "vorp/VorpTransport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct RecordedEvent {
    int code;
    uintptr_t datum;
    uint16_t device;
    std::string text; // the text of text events
};

class EventRecorder : public VorpTransportListener {
public:
    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override
    {
        const bool isText
            = code >= VorpTransportEvent::TransportTimeout && code <= VorpTransportEvent::DiscoveryConnect;
        events.push_back({ code, datum, device, isText ? reinterpret_cast<const char*>(datum) : "" });
    }
    int count(int code, uintptr_t datum) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.code == code && e.datum == datum;
        return n;
    }
    std::vector<RecordedEvent> events;
};

class RecordingStack : public VorpStackTransportInterface {
public:
    void onTransportEvent(int code, uintptr_t datum, uint16_t device) override
    {
        recorder.onTransportEvent(code, datum, device);
    }
    void onMessageEvent(uint8_t* header, int length) override { messages.emplace_back(header, header + length); }
    bool getEncryptData(uint16_t, VorpEncryptData*) override { return false; }
    bool setEncryptData(uint16_t, const VorpEncryptData*) override { return false; }
    uint16_t getDeviceInfo(uint16_t device, uint8_t objectId, VorpDeviceInfo* info) override
    {
        auto it = devices.find(device);
        if (it == devices.end() || objectId != 0)
            return 0;
        *info = it->second;
        return device;
    }
    void checkStackTimeout() override { }

    EventRecorder recorder;
    std::vector<std::vector<uint8_t>> messages;
    std::map<uint16_t, VorpDeviceInfo> devices;
};

class TestTransport : public VorpTransport {
public:
    explicit TestTransport(const char* name = "Test")
        : VorpTransport(name)
    {
        address.type = VorpExtendedAddress::Ipv4;
        address.length = 4;
        const uint8_t ip[4] = { 192, 168, 7, 9 };
        std::copy(ip, ip + 4, address.address);
    }
    ~TestTransport() override { stop(); }

    void run() override
    {
        while (!stopRequested()) {
            std::vector<std::vector<uint8_t>> chunks;
            {
                std::lock_guard lock(mutex);
                chunks.swap(inbox);
            }
            for (auto& chunk : chunks)
                onDataEvent(chunk.data(), int(chunk.size()));
            dispatchEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++runsEnded;
    }
    // Bytes from the link, parsed on the transport's own thread.
    void inject(std::vector<uint8_t> bytes)
    {
        std::lock_guard lock(mutex);
        inbox.push_back(std::move(bytes));
    }
    bool supportsAddressSwap() override { return swapSupported; }
    int getBatchSize() override { return batchSize; }
    VorpExtendedAddress* getPhyAddress() override { return &address; }
    int getReservedTimeout() override { return 60000; }
    int getReservedMode() override { return 1; }
    int Transmit(uint8_t* frame, int length, VorpExtendedAddress*) override
    {
        if (failWrites)
            return -1;
        std::lock_guard lock(mutex);
        written.emplace_back(frame, frame + length);
        return length;
    }
    int makeConnection() override { return 0; }
    void breakConnection() override { }
    uint8_t getHeaderVersion() override { return 2; }
    bool isInterfaceUp() override { return interfaceUp; }
    void onMessageRXEvent(uint8_t* frame, int payloadLength) override
    {
        if (acknowledge)
            sendAcknowledge();
        VorpTransport::onMessageRXEvent(frame, payloadLength);
    }

    void setConnected(bool on) { m_connectStatus = on ? StatusConnected : StatusNotConnected; }
    // Connects or drops the link and tells the listeners, as a run loop does.
    void link(bool on)
    {
        setConnected(on);
        fireConnectEvent();
        dispatchEvents();
    }
    void clearRequests()
    {
        m_connect = false;
        m_disconnect = false;
    }
    void setConnectAttempts(uint32_t n) { m_connectAttempts = n; }
    bool connectWanted() const { return m_connect; }
    bool disconnectWanted() const { return m_disconnect; }
    int swapRequests() { return pendingSwapRequests(); }
    std::vector<std::vector<uint8_t>> takeWritten()
    {
        std::lock_guard lock(mutex);
        return std::exchange(written, {});
    }

    VorpExtendedAddress address {};
    bool failWrites = false;
    bool interfaceUp = true;
    bool acknowledge = false;
    bool swapSupported = false;
    int batchSize = 0;
    std::atomic<int> runsEnded { 0 };

private:
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> written;
    std::vector<std::vector<uint8_t>> inbox;
};
