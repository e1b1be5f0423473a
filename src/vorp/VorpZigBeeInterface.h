// Drives the ZigBee radio module over its serial line: the module's framed
// command protocol (serial acknowledgement and resend), the start-up onto the
// mesh network, control frames carried as Incap segments, and the firmware
// load into the module's bootloader by XMODEM-CRC. The serial line, reset line
// and battery level belong to a platform subclass. All work runs on the
// caller's thread inside getPacket; the stack's thread hands frames to
// sendIncap and the setup pages ask for surveys, so the radio's state is
// kept under one lock.
#pragma once

#include "vorp/CardCommandMsg.h"
#include "vorp/VorpInterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One link figure of the statistics: the first sample sets it, later ones
// move it a quarter of the way.
struct ZigBeeLinkFigure {
    uint8_t average = 0;
    uint32_t count = 0;

    void add(uint8_t sample)
    {
        average = count == 0 ? sample : uint8_t((sample + 3 * average + 2) / 4);
        ++count;
    }
};

struct zigbeeNetwork {
    uint8_t status;
    uint8_t level;
    uint8_t flag;
    uint8_t extra;
    uint8_t panId[2];
    char extPanId[8];
    char nul;
    uint8_t unused;
};
static_assert(sizeof(zigbeeNetwork) == 16);

class VorpZigBeeInterface : public VorpInterface {
public:
    enum Command : uint8_t { CmdGet = 0x50, CmdSet = 0x51, CmdIncap = 0x52 };
    enum StatusWord : int {
        GatewayMasterUp = -1,
        GatewayMasterDown = -2,
        DownloadRequested = -3,
        GatewayNetwork4 = -4,
        GatewayNetwork5 = -5,
        ChannelChanged = -6,
        XmodemBlockAccepted = -7,
        RadioDead = -8,
        IncapDelivered = -9,
        DeviceInfoReceived = -10,
    };
    // Status byte bits.
    enum : uint8_t {
        StXmodem = 0x01,
        StJoining = 0x02,
        StModuleKnown = 0x04,
        StAwaitingAck = 0x08,
        StGatewayKnown = 0x10,
        StGatewayReported = 0x20,
        StSurveyPending = 0x40,
    };
    static constexpr int c_maxRxData = 90;
    static constexpr int c_segmentSize = 65;
    static constexpr int c_maxSegments = 32;
    static constexpr int c_maxIncap = c_segmentSize * c_maxSegments; // 2080
    static constexpr int c_rxSlots = 16;
    static constexpr uint64_t c_frameTimeoutMs = 50;
    static constexpr uint64_t c_ackTimeoutMs = 100;
    static constexpr int c_deadAfter = 16;
    static constexpr uint64_t c_startupStepMs = 1500;
    static constexpr uint64_t c_syncMs = 1000;
    static constexpr int c_xmodemBlock = 128;
    static constexpr int c_maxImage = 128 * 1024;
    static constexpr int c_pushBlock = 64;

    VorpZigBeeInterface();
    ~VorpZigBeeInterface() override;

    int getPacket(char* buffer, int size, int waitMs) override;
    int sendIncap(const char* frame, int length, int retries) override;

    // One pass over the radio: bytes in, time-outs, the next frame out,
    // start-up and pending requests.
    void serviceRadio();

    int setConnection(const char* extPanId, const uint8_t* aesKey, bool keyEnable);
    void reboot();
    void runSurvey(int mode);
    int getMeshNetworkEntry(zigbeeNetwork* out, int index);
    // A network survey asked for and not yet answered.
    bool isNetworkScanRunning() const;
    void meshDownload(const uint8_t* image, int length);
    void startDownload();

    uint8_t getStatus() const { return m_status; }
    uint8_t getStartupState() const { return m_startupState; }
    uint16_t getDeviceStatus() const { return m_deviceStatus; }
    void setDeviceStatus(uint16_t status) { m_deviceStatus = status; }
    uint16_t getPanId() const { return m_panId; }
    uint8_t getChannel() const { return m_channel; }
    size_t queuedFrames() const { return m_txQueue.size(); }
    uint64_t getTransmissions() const { return m_transmissions; }
    int getTimeoutCount() const { return m_timeoutCount; }
    bool isIncapPending() const { return m_incapPending; }
    // The frame of the latest Incap transmission and the retries it was given.
    const std::vector<uint8_t>& incapFrame() const { return m_incapTx; }
    int getIncapRetries() const { return m_incapRetries; }
    int getImageLength() const
    {
        std::lock_guard lock(m_radioLock);
        return int(m_image.size());
    }
    // The radio firmware the gateway pushed (or the image handed in).
    std::vector<uint8_t> copyImage() const
    {
        std::lock_guard lock(m_radioLock);
        return m_image;
    }
    int getXmodemPosition() const
    {
        std::lock_guard lock(m_radioLock);
        return m_xmodemPosition;
    }
    // Link statistics (link quality and signal of the parent and of the
    // module) and the gateway's latency in ms, while statistics run.
    const ZigBeeLinkFigure& getParentQuality() const { return m_parentQuality; }
    const ZigBeeLinkFigure& getParentSignal() const { return m_parentSignal; }
    const ZigBeeLinkFigure& getModuleQuality() const { return m_moduleQuality; }
    const ZigBeeLinkFigure& getModuleSignal() const { return m_moduleSignal; }
    long getGatewayLatency() const { return m_latency; }
    uint16_t getParentId() const { return m_parentId; }
    std::string getFirmwareVersion() const
    {
        std::lock_guard lock(m_radioLock);
        return reinterpret_cast<const char*>(m_firmwareVersion);
    }
    // The module's and the gateway's EUI-64, most significant byte first
    // (the radio sends them the other way round); zeros until they answer.
    using Eui64 = std::array<uint8_t, 8>;
    Eui64 getEui64() const
    {
        std::lock_guard lock(m_radioLock);
        return m_eui64;
    }
    Eui64 getGatewayEui64() const
    {
        std::lock_guard lock(m_radioLock);
        return m_gatewayEui64;
    }

protected:
    // The platform's serial line and module control.
    virtual void setResetLine(int level) = 0;
    virtual bool isRxEmpty() = 0;
    virtual uint8_t readByte() = 0;
    virtual void writeByte(uint8_t byte) = 0;
    virtual void flush() = 0;
    virtual uint16_t getBatteryLevel() = 0;

    // Parts of the state machine reached by the tests of a subclass.
    void receiveByte(uint8_t byte);

private:
    struct RxItem {
        std::vector<uint8_t> frame; // empty for a status word
        int status = 0;
    };

    void resetState();
    uint8_t nextId();
    bool queueFrame(uint8_t command, const std::vector<uint8_t>& data);
    bool getInfo(uint16_t address, uint8_t type);
    bool getGatewayInfo(uint8_t type);
    bool setInfo(uint8_t type);
    bool sendCommand(uint8_t command, uint8_t parameter);
    void transmitMessage();
    void checkAckTimeout();
    void pulseReset();
    void processMessage(uint8_t command, const uint8_t* data, int length);
    void processIncap(uint8_t status, const uint8_t* data, int length);
    void processData(uint16_t source, uint8_t structure, uint8_t field, const uint8_t* values, int count);
    void transmitIncap();
    void takePushedBlock(const uint8_t* values, int count);
    void requestStatistics();
    void takeDiagnostics(uint16_t source, const uint8_t* values, int count);
    void takeGatewayData(uint8_t id, uint8_t structure, uint8_t field, const uint8_t* values, int count);
    static Eui64 takeEui64(const uint8_t* values);
    void clearStatistics();
    void runStartup();
    void runSync();
    void serviceXmodem();
    void sendXmodemBlock();
    void writeMenuChoice();
    void queueStatus(int status);
    void queueFrameUp(const uint8_t* frame, int length);
    void resetIncapRx();

    mutable std::recursive_mutex m_radioLock;

    // Receive state machine.
    int m_rxState = 0;
    uint8_t m_rxCommand = 0;
    uint8_t m_rxLength = 0;
    int m_rxIndex = 0;
    uint8_t m_rxSum = 0;
    std::array<uint8_t, c_maxRxData> m_rxData {};
    uint64_t m_rxDue = 0;

    // Transmit queue; the head stays until the module acknowledges it.
    std::deque<std::unique_ptr<CardCommandMsg>> m_txQueue;
    uint64_t m_ackDue = 0;
    uint64_t m_transmissions = 0;
    int m_timeoutCount = 0;
    uint8_t m_messageId = 1;

    std::deque<RxItem> m_rxQueue;

    // Incap transmission.
    std::vector<uint8_t> m_incapTx;
    std::array<uint8_t, c_maxSegments + 4> m_segments {};
    uint8_t m_incapNumber = 0x20;
    int m_incapSendsLeft = 0;
    int m_incapRetries = 0;
    uint64_t m_incapDue = 0;
    std::atomic<bool> m_incapPending { false };

    // Incap reassembly.
    std::array<uint8_t, c_rxSlots * c_segmentSize> m_incapRx {};
    uint16_t m_incapMask = 0;
    int m_incapRxNumber = -1;
    int m_incapRxLength = 0;

    std::atomic<uint8_t> m_status { 0 };
    uint8_t m_requests = 0;
    uint8_t m_startupState = 0;
    uint64_t m_startupDue = 0;
    uint64_t m_syncDue = 0;
    uint64_t m_gatewayStatusDue = 0;
    bool m_gatewayTimerRunning = false;
    std::atomic<uint16_t> m_deviceStatus { 0 };
    uint16_t m_battery = 0;

    uint16_t m_panId = 0;
    uint8_t m_channel = 0;
    uint8_t m_networkOption = 3;
    std::array<uint8_t, 16> m_aesKey {};
    bool m_keyEnable = false;
    std::array<char, 8> m_extPanId {};

    uint8_t m_deviceType = 0;
    uint8_t m_firmwareVersion[21] {};

    Eui64 m_eui64 {};
    Eui64 m_gatewayEui64 {};
    uint16_t m_networkId = 0;
    uint16_t m_parentId = 0;

    // Statistics: the step of the round, its timer, the pending gateway request.
    int m_statisticsStep = 0;
    uint64_t m_statisticsDue = 0;
    int m_gatewayRequestId = -1;
    uint64_t m_gatewayRequestTime = 0;
    long m_latency = 0;
    long m_latencyAverage = 0;
    ZigBeeLinkFigure m_parentQuality;
    ZigBeeLinkFigure m_parentSignal;
    ZigBeeLinkFigure m_moduleQuality;
    ZigBeeLinkFigure m_moduleSignal;

    std::mutex m_networksLock;
    std::vector<zigbeeNetwork> m_networks;

    // Firmware image for the bootloader.
    std::vector<uint8_t> m_image;
    int m_xmodemPosition = 0; // offset of the current block
    uint8_t m_xmodemBlock = 1;
    bool m_xmodemDone = false;
    uint64_t m_xmodemDue = 0;
    int m_pushExpected = 0;
};
