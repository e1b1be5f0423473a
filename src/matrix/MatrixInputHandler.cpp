#include "matrix/MatrixInputHandler.h"

#include "base/Logger.h"
#include "matrix/MatrixProtocolParser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <termios.h>
#include <thread>
#include <unistd.h>

MatrixInputHandler::MatrixInputHandler()
    : CalibratedTouchHandler(c_packetBufferSize, 1)
    , m_parser(std::make_unique<MatrixProtocolParser>(*this))
{
    m_decoder.noteLeadIns(true);
    Logger::Instance()->Print("MatrixInputHandler::MatrixInputHandler()[%lx]", reinterpret_cast<unsigned long>(this));
}

MatrixInputHandler::MatrixInputHandler(const char* path, uint32_t flagsA, uint32_t flagsB)
    : CalibratedTouchHandler(path, flagsA, flagsB, c_packetBufferSize, 1)
    , m_parser(std::make_unique<MatrixProtocolParser>(*this))
{
    m_decoder.noteLeadIns(true);
    Logger::Instance()->Print(
        "MatrixInputHandler::MatrixInputHandler(%s)[%lx]", path, reinterpret_cast<unsigned long>(this));
}

MatrixInputHandler::~MatrixInputHandler()
{
    stopReading();
}

void MatrixInputHandler::startReading()
{
    std::lock_guard<std::mutex> lock(m_readerLock);
    if (m_reader.started())
        return;
    clearStopRequest();
    m_reader = NamedThread(c_readerName, LogCat::Input, [this] {
        while (readData()) { }
        if (!stopRequested())
            Logger::Instance()->Log(LogCat::Input, LogLevel::Error, "MatrixInputHandler: the line failed");
    });
}

void MatrixInputHandler::stopReading()
{
    std::lock_guard<std::mutex> lock(m_readerLock);
    if (!m_reader.started())
        return;
    requestStop();
    m_reader.join();
}

uint32_t MatrixInputHandler::lineFlags()
{
    return CS8 | CREAD | CLOCAL;
}

uint32_t MatrixInputHandler::lineSpeed()
{
    return B115200;
}

bool MatrixInputHandler::readData()
{
    const int fd = touchFd();
    if (fd < 0 || stopRequested())
        return false;
    switch (deviceWait().waitReadable(fd)) {
    case TouchDeviceWait::Ready::Stop:
        return false;
    case TouchDeviceWait::Ready::Again:
        return true;
    case TouchDeviceWait::Ready::Data:
        break;
    }
    uint8_t bytes[64];
    const ssize_t n = readn(fd, bytes, sizeof bytes);
    if (n <= 0)
        return false;
    m_decoder.feed(
        bytes, static_cast<size_t>(n), [this](MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t length) {
            dispatch(kind, payload, length);
        });
    return true;
}

// One read of what is there (the line is readable): a frame may span reads,
// the decoder keeps its place.
ssize_t MatrixInputHandler::readn(int fd, void* buffer, size_t count)
{
    if (fd < 0)
        return 0;
    ssize_t n;
    {
        std::lock_guard<std::mutex> lock(m_readLock);
        do
            n = ::read(fd, buffer, count);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "MatrixInputHandler::readn: %s", std::strerror(errno));
    return n;
}

ssize_t MatrixInputHandler::writen(int fd, const void* buffer, size_t count)
{
    if (fd < 0)
        return 0;
    ssize_t n;
    {
        std::lock_guard<std::mutex> lock(m_writeLock);
        n = InputHandler::writen(fd, buffer, count);
    }
    if (n < 0)
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "MatrixInputHandler::writen: %s", std::strerror(errno));
    return n;
}

bool MatrixInputHandler::write(const uint8_t* bytes, size_t count)
{
    return writen(touchFd(), bytes, count) >= 0;
}

bool MatrixInputHandler::sendPacket(const uint8_t* bytes, size_t count)
{
    if (m_downloading.load() || !lineOpen() || bytes == nullptr || count > MatrixFrame::c_payloadSize)
        return false;
    uint8_t payload[MatrixFrame::c_payloadSize] {};
    std::memcpy(payload, bytes, count);
    const auto frame = MatrixFrame::shortFrame(payload);
    return writen(touchFd(), frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

bool MatrixInputHandler::sendExtendedPacket(const uint8_t* payload, size_t length)
{
    if (m_downloading.load())
        return false;
    if (length > MatrixFrame::c_maxSentPayload || (length > 0 && payload == nullptr)) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Error,
            "MatrixInputHandler::sendExtendedPacket: payload of %zu bytes refused", length);
        return false;
    }
    const std::vector<uint8_t> frame = MatrixFrame::extendedFrame(payload, length);
    return write(frame.data(), frame.size());
}

bool MatrixInputHandler::queryPacket(uint8_t payload[MatrixFrame::c_payloadSize])
{
    if (m_downloading.load())
        return false;
    const uint8_t type = payload[0];
    Reply reply {};
    for (int attempt = 0; attempt < c_queryAttempts; ++attempt) {
        if (!sendPacket(payload, MatrixFrame::c_payloadSize))
            continue;
        if (waitForReply(type, reply, c_shortReplyTimeoutMs)) {
            std::memcpy(payload, reply.data(), MatrixFrame::c_payloadSize);
            return true;
        }
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "MatrixInputHandler::queryPacket failed 0x%02X", type);
    return false;
}

bool MatrixInputHandler::queryExtendedPacket(const uint8_t* payload, size_t length, Reply& reply)
{
    if (m_downloading.load() || payload == nullptr || length == 0)
        return false;
    const uint8_t type = static_cast<uint8_t>(payload[0] | 0x80);
    for (int attempt = 0; attempt < c_queryAttempts; ++attempt) {
        if (!sendExtendedPacket(payload, length))
            continue;
        if (waitForReply(type, reply, c_extendedReplyTimeoutMs))
            return true;
    }
    Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "MatrixInputHandler::queryExtendedPacket failed");
    return false;
}

// Waits until a reply of the type is there, not only until the queue holds
// anything: a stale reply of another type must not end the wait early.
bool MatrixInputHandler::waitForReply(uint8_t type, Reply& reply, int timeoutMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(c_preWaitMs));
    const auto matches = [type](const Reply& entry) { return (entry[0] | 0x20) == (type | 0x20); };
    std::unique_lock<std::mutex> lock(m_replyQueueLock);
    auto found = m_replyQueue.end();
    m_replySignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        found = std::find_if(m_replyQueue.begin(), m_replyQueue.end(), matches);
        return found != m_replyQueue.end();
    });
    if (found == m_replyQueue.end())
        return false;
    reply = *found;
    m_replyQueue.erase(found);
    return true;
}

size_t MatrixInputHandler::queuedReplies() const
{
    std::lock_guard<std::mutex> lock(m_replyQueueLock);
    return m_replyQueue.size();
}

void MatrixInputHandler::processResponse(const uint8_t* payload, size_t length)
{
    Reply entry {};
    std::memcpy(entry.data(), payload, std::min(length, entry.size()));
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_replyQueueLock);
        if (m_replyQueue.size() >= c_maxQueuedReplies) {
            m_replyQueue.pop_front();
            dropped = true;
        }
        m_replyQueue.push_back(entry);
    }
    m_replySignal.notify_all();
    if (dropped)
        Logger::Instance()->Log(
            LogCat::Input, LogLevel::Warn, "MatrixInputHandler::processResponse: oldest unclaimed reply dropped");
}

void MatrixInputHandler::dispatch(MatrixFrameDecoder::Kind kind, const uint8_t* payload, size_t length)
{
    if (kind == MatrixFrameDecoder::Kind::Short) {
        if (payload[0] == MatrixProtocolParser::cTouch) {
            std::memcpy(buffer(), payload, MatrixFrame::c_payloadSize);
            buffer()[MatrixFrame::c_payloadSize] = 0;
            processData();
            return;
        }
        if (!m_parser->parse(payload))
            processResponse(payload, length);
        return;
    }
    if (!m_parser->parseExtendedData(payload, length))
        processResponse(payload, length);
}

bool MatrixInputHandler::isTouchDown()
{
    return buffer() != nullptr && buffer()[1] == 1;
}

bool MatrixInputHandler::isWakeOnly()
{
    return buffer() != nullptr && buffer()[1] == 2;
}

EventPoint MatrixInputHandler::extractPosition()
{
    const uint8_t* p = buffer();
    EventPoint point;
    point.x = p[2] << 8 | p[3];
    point.y = p[4] << 8 | p[5];
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag,
        "MatrixInputHandler::extractPosition[%lx] %02X%02X %02X%02X %02X%02X", reinterpret_cast<unsigned long>(this),
        p[2], p[3], p[4], p[5], 0, 0);
    return point;
}
