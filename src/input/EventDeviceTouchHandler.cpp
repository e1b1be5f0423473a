/*
 * Turns the records of an event device into fixed touch reports for the calibrated handler.
 * readData opens the node when needed, waits for data and cuts the stream into records; consume
 * gathers them in m_x, m_y and m_touched and, at a sync record, writes the report buffer and calls
 * processData. extractPosition reads the position back from that buffer, so both must keep to the
 * same layout.
 */
#include "input/EventDeviceTouchHandler.h"

#include "base/Logger.h"
#include "kv/kvSysRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Stores the low 16 bits, high byte first: 800 becomes 3 and 32. Callers clamp first, because
// higher bits would be lost.
void putBigEndian(uint8_t* at, int32_t value)
{
    at[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

int32_t bigEndian(const uint8_t* at)
{
    return (at[0] << 8) | at[1];
}

} // namespace

EventDeviceTouchHandler::EventDeviceTouchHandler(const char* systemPath, int filterDepth)
    : CalibratedTouchHandler(c_reportLength, filterDepth)
    , m_path(systemPath)
{
    std::memset(buffer(), 0, c_reportLength);
}

EventDeviceTouchHandler::~EventDeviceTouchHandler() = default;

bool EventDeviceTouchHandler::reopen()
{
    m_device.reset();
    setTouchFD(-1);
    // Half a record from the old descriptor must not be joined to the first bytes of the new one.
    m_pending.clear();
    m_openAttempts.fetch_add(1);
    std::string path = kvSysPath(m_path);
    // Non-blocking: a FIFO without a writer must not hold the thread in open.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only the very first attempt warns, so retries on an absent device do not fill the log.
        if (m_openAttempts.load() == 1)
            Logger::Instance()->Log(LogCat::Input, LogLevel::Warn,
                "EventDeviceTouchHandler::reopen: Cannot open %s: %s", m_path.c_str(), std::strerror(errno));
        return false;
    }
    m_device.reset(fd);
    setTouchFD(fd);
    Logger::Instance()->Log(LogCat::Input, LogLevel::Diag, "EventDeviceTouchHandler: Opened %s", m_path.c_str());
    return true;
}

bool EventDeviceTouchHandler::readData()
{
    if (stopRequested())
        return false;
    // The node is opened here and not in the constructor, so a device that is absent or has ended
    // is tried again on a later call.
    if (!m_device.valid() && !reopen())
        return deviceWait().backoff();
    TouchDeviceWait::Ready ready = deviceWait().waitReadable(m_device.get());
    if (ready != TouchDeviceWait::Ready::Data)
        return ready == TouchDeviceWait::Ready::Again;
    uint8_t chunk[InputEventRecord::c_size * 16];
    ssize_t n = ::read(m_device.get(), chunk, sizeof chunk);
    // Readiness without data is no failure, so the descriptor stays open.
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return true;
    // Zero bytes mean the end, such as a FIFO whose writer has closed. The descriptor is dropped
    // and the next call opens the node again.
    if (n <= 0) {
        Logger::Instance()->Log(LogCat::Input, LogLevel::Warn, "EventDeviceTouchHandler::readData: %s ended (%s)",
            m_path.c_str(), n < 0 ? std::strerror(errno) : "no data");
        m_device.reset();
        setTouchFD(-1);
        return deviceWait().backoff();
    }
    // Reset by data, not by a successful open, so a node that opens and ends at once still waits
    // between attempts.
    deviceWait().resetBackoff();
    m_pending.insert(m_pending.end(), chunk, chunk + n);
    size_t used = 0;
    // A read may end inside a record: of two and a half records two are consumed, and the half
    // stays in m_pending for the next read.
    for (; m_pending.size() - used >= InputEventRecord::c_size; used += InputEventRecord::c_size)
        consume(InputEventRecord::decode(m_pending.data() + used));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
    return true;
}

void EventDeviceTouchHandler::consume(const InputEventRecord& record)
{
    switch (record.type) {
    case InputEventRecord::EvAbs:
        // The kernel sends just the values that changed, so each one is kept between reports: a
        // purely sideways move brings a new X and the old Y is used again.
        if (record.code == InputEventRecord::AbsX || record.code == InputEventRecord::AbsMtPositionX)
            m_x = record.value;
        else if (record.code == InputEventRecord::AbsY || record.code == InputEventRecord::AbsMtPositionY)
            m_y = record.value;
        break;
    case InputEventRecord::EvKey:
        if (record.code == InputEventRecord::BtnTouch || record.code == InputEventRecord::BtnLeft)
            m_touched = record.value != 0;
        break;
    case InputEventRecord::EvSyn:
        if (record.code == InputEventRecord::SynReport) {
            // Byte 0 is zero, byte 1 the touch state, then X, Y and a zero third value in two
            // bytes each. Clamping turns -5 into 0 and 70000 into 65535, where plain truncation
            // would give 65531 and 4464.
            uint8_t* report = buffer();
            report[0] = 0;
            report[1] = m_touched ? 1 : 0;
            putBigEndian(report + 2, std::clamp(m_x, 0, 0xFFFF));
            putBigEndian(report + 4, std::clamp(m_y, 0, 0xFFFF));
            putBigEndian(report + 6, 0);
            processData();
        }
        break;
    default:
        break;
    }
}

EventPoint EventDeviceTouchHandler::extractPosition()
{
    const uint8_t* report = buffer();
    return { bigEndian(report + 2), bigEndian(report + 4), bigEndian(report + 6) };
}
