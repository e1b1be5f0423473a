#include "core/EventLoopHeartbeat.h"

#include "core/CoreSeams.h"
#include "kv/kvSysRoot.h"

#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

EventLoopHeartbeat::EventLoopHeartbeat(KvTid tid)
    : m_tid(tid), m_path("/var/log/eventCount" + std::to_string(tid) + ".log"), m_filePath(kvSysPath(m_path))
{
}

int EventLoopHeartbeat::formatLine(char* buffer, std::size_t size, const char* stamp, KvTid tid, uint64_t count,
                                   uint32_t type)
{
    int n = std::snprintf(buffer, size, "%s [%lu]  - Number of events processed = %" PRIu64 ", last Event type = 0x%x\n",
                          stamp, static_cast<unsigned long>(tid), count, static_cast<unsigned>(type));
    if (n < 0)
        return 0;
    return static_cast<std::size_t>(n) < size ? n : static_cast<int>(size) - 1;
}

void EventLoopHeartbeat::write(uint64_t count, uint32_t type) const
{
    char stamp[32];
    if (!coreseam::logTimestamp(stamp, sizeof stamp))
        stamp[0] = 0;
    char line[160];
    int length = formatLine(line, sizeof line, stamp, m_tid, count, type);
    int fd = ::open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
    ::close(fd);
}
