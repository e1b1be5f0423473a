#include "core/EventLoopHeartbeat.h"

#include "base/Logger.h"
#include "kv/kvClock.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTimeScale.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int64_t c_reopenMs = 1000;
}

EventLoopHeartbeat::EventLoopHeartbeat(KvTid tid)
    : m_tid(tid)
    , m_path("/var/log/eventCount" + std::to_string(tid) + ".log")
    , m_filePath(kvSysPath(m_path))
{
}

EventLoopHeartbeat::~EventLoopHeartbeat()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int EventLoopHeartbeat::formatLine(
    char* buffer, std::size_t size, const char* stamp, KvTid tid, uint64_t count, uint32_t type)
{
    int n
        = std::snprintf(buffer, size, "%s [%lu]  - Number of events processed = %" PRIu64 ", last Event type = 0x%x\n",
            stamp, static_cast<unsigned long>(tid), count, static_cast<unsigned>(type));
    if (n < 0)
        return 0;
    return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size) - 1;
}

void EventLoopHeartbeat::write(uint64_t count, uint32_t type)
{
    char stamp[32];
    if (!Logger::Instance()->GetTimestamp(stamp, sizeof stamp))
        stamp[0] = 0;
    char line[160];
    int length = formatLine(line, sizeof line, stamp, m_tid, count, type);

    int64_t now = kvCurrentTimeGet();
    if (m_fd >= 0 && now - m_openedAt >= kvScaledMs(c_reopenMs)) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0) {
        m_fd = ::open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_fd < 0)
            return;
        m_openedAt = now;
        m_length = 0;
    }
    if (::pwrite(m_fd, line, static_cast<std::size_t>(length), 0) != length) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    if (length < m_length && ::ftruncate(m_fd, length) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_length = length;
}
