// Matrix: the panel's link to its touch and sensor microcontroller over a
// serial line (115200 baud, 8 data bits, raw).
//
// MatrixInputHandler frames and checks every packet (MatrixFrame,
// MatrixFrameDecoder), runs the reading loop on its input thread, gives touch
// packets to the calibrated touch path and the other unsolicited packets to
// the protocol parser (MatrixProtocolParser), which posts them as events.
// What the parser leaves is a reply to one of the program's own queries: it
// is queued, and queryPacket/queryExtendedPacket wait on the queue for the
// reply of their type. MatrixInputManager builds the individual commands and
// is the MatrixInterface the application hands out; IMXSensorInputHandler
// is the handler of the separate sensor line.
//
// Threads: the reading loop runs alone on the input thread; sends and queries
// come from any thread. The write lock keeps frames whole, the read lock
// keeps reads apart, the queue lock guards the reply queue; none is held
// while another is taken or while calling out.
#pragma once

#include "base/NamedThread.h"
#include "input/CalibratedTouchHandler.h"
#include "matrix/MatrixFrame.h"
#include "matrix/MatrixFrameDecoder.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class MatrixProtocolParser;
class SetupInterface;

class MatrixInputHandler : public CalibratedTouchHandler {
public:
    static constexpr const char* c_device = "/dev/ttymxc1";
    static constexpr int c_packetBufferSize = 261;
    using Reply = std::array<uint8_t, MatrixFrame::c_maxPayload>;
    // Replies nobody asked for are dropped past this many, oldest first.
    static constexpr size_t c_maxQueuedReplies = 16;
    static constexpr int c_shortReplyTimeoutMs = 250;
    static constexpr int c_extendedReplyTimeoutMs = 1000;
    static constexpr int c_queryAttempts = 3;
    static constexpr int c_preWaitMs = 100;

    // No line: packets arrive from elsewhere (the board's event devices).
    MatrixInputHandler();
    MatrixInputHandler(const char* path, uint32_t flagsA, uint32_t flagsB);
    ~MatrixInputHandler() override;

    // The standard line settings: 115200 baud, CS8, CREAD, CLOCAL.
    static uint32_t lineFlags();
    static uint32_t lineSpeed();

    bool lineOpen() const { return touchFd() >= 0 && isOpened(); }

    // The reading loop on a thread of its own ("SensorLinkThread"), stopped
    // and joined by stopReading (and the destructor).
    static constexpr const char* c_readerName = "SensorLinkThread";
    void startReading();
    void stopReading();
    bool reading() const { return m_reader.started(); }

    // One read step of the reading loop: false when the line failed or a
    // stop was asked.
    bool readData() override;
    ssize_t readn(int fd, void* buffer, size_t count) override;
    ssize_t writen(int fd, const void* buffer, size_t count) override;

    // A short frame of count (at most 6) payload bytes, padded with 0.
    bool sendPacket(const uint8_t* bytes, size_t count) override;
    bool sendPacket(const uint8_t payload[MatrixFrame::c_payloadSize]) { return sendPacket(payload, 6); }
    bool sendExtendedPacket(const uint8_t* payload, size_t length);
    // payload[0] is the request type; the reply's six bytes replace payload.
    virtual bool queryPacket(uint8_t payload[MatrixFrame::c_payloadSize]);
    // The reply is the request's command with bit 7 set; its 260 bytes are
    // copied to reply.
    virtual bool queryExtendedPacket(const uint8_t* payload, size_t length, Reply& reply);
    // Takes the oldest queued reply of type (bit 0x20 ignored), waiting for
    // one at most timeoutMs.
    virtual bool waitForReply(uint8_t type, Reply& reply, int timeoutMs);
    size_t queuedReplies() const;

    // One checked frame as the reading loop gets it.
    virtual void dispatch(MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t length);
    // Queues a copy of a frame the parser did not take.
    void processResponse(const uint8_t* payload, size_t length);

    bool isTouchDown() override;
    bool isWakeOnly() override;
    bool getTouchedOnWake() override { return m_touchedOnWake.load(); }
    void setTouchedOnWake(bool on) { m_touchedOnWake.store(on); }
    EventPoint extractPosition() override;
    bool processTouchPacket(const uint8_t*) override { return false; }

    // While a firmware download holds the line, nothing else is sent.
    bool downloading() const { return m_downloading.load(); }

    // Firmware download (the reading loop must be stopped first: the
    // download reads the line itself). The file is checked whole before the
    // microcontroller is touched. The family picks the file format, the
    // flash map and the block header.
    static constexpr size_t c_blockSize = 64;
    static constexpr size_t c_psocImageSize = 12288;
    static constexpr size_t c_hcs12MaxImage = 32768;
    static constexpr int c_blockAttempts = 4;
    void setHcs12(bool hcs12) { m_hcs12 = hcs12; }
    bool isHcs12() const { return m_hcs12; }
    // progress: the setup pages that show how far it is; null for none.
    virtual bool burnPSOCFile(const char* path, int target, SetupInterface* progress);
    virtual bool readPSOCFile(const char* path, std::vector<uint8_t>& image);
    virtual bool enterPSOCDownloadMode(int target);
    virtual bool mapPSOCData(const std::vector<uint8_t>& image, uint8_t page, SetupInterface* progress);
    virtual bool writePSOCData(uint16_t address, const uint8_t* data, size_t length, uint8_t page);
    virtual bool exitPSOCDownloadMode();
    virtual uint8_t getDownloadPage(int /*target*/) { return 0; }
    int downloadSize() const { return m_downloadSize; }
    // Scales the download's time-outs (tests of the failure paths).
    void setDownloadTimeScale(double scale) { m_timeScale = scale; }
    MatrixProtocolParser& parser() { return *m_parser; }

protected:
    MatrixFrameDecoder& decoder() { return m_decoder; }

private:
    bool write(const uint8_t* bytes, size_t count);
    // One raw byte of the line within the time-out.
    bool waitForByte(uint8_t& byte, int timeoutMs);
    enum class LineRead { Byte, TimedOut, Failed };
    LineRead readByte(uint8_t& byte, int timeoutMs);
    // The download's hold on the line: a second download waits for the
    // first to end, up to the time-out, rather than write into its blocks.
    bool takeDownload(int timeoutMs);
    void giveDownload();
    int scaled(int ms) const { return static_cast<int>(ms * m_timeScale); }
    bool waitForAck();
    void drainLine();

    bool m_hcs12 = false;
    int m_downloadSize = 0;
    int m_downloadTarget = 0;
    double m_timeScale = 1.0;

    std::atomic<bool> m_downloading { false };
    // Whether this download took the hold (a failed take leaves another's).
    bool m_tookDownload = false;
    std::mutex m_downloadLock;
    std::condition_variable m_downloadFree;
    mutable std::mutex m_replyQueueLock;
    std::condition_variable m_replySignal;
    std::deque<Reply> m_replyQueue;
    std::unique_ptr<MatrixProtocolParser> m_parser;
    std::mutex m_readLock;
    std::mutex m_writeLock;
    std::atomic<bool> m_touchedOnWake { false };
    MatrixFrameDecoder m_decoder;
    std::mutex m_readerLock;
    NamedThread m_reader;
};
