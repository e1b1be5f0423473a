// The event loop's heartbeat: after taking each event the loop rewrites the
// file "/var/log/eventCount<thread id>.log" with one line that tells how many
// events the process has handled and the type of the last one, so a watcher
// outside can see the loop move. Best effort: a file that cannot be written
// is skipped.
//
// The file stays open between events and each line is written over the last
// at offset 0, cut to its length when it is shorter: the same content as an
// open-truncate-write-close per event, without the cost (on ext4 the
// truncate-and-close flushes data, some milliseconds each time). It is opened
// anew once a second, so a file removed by a log rotation comes back.
#pragma once

#include "kv/kvThread.h"

#include <cstddef>
#include <cstdint>
#include <string>

class EventLoopHeartbeat {
public:
    // The loop's own thread id as the thread library gives it.
    explicit EventLoopHeartbeat(KvTid tid);
    ~EventLoopHeartbeat();
    EventLoopHeartbeat(const EventLoopHeartbeat&) = delete;
    EventLoopHeartbeat& operator=(const EventLoopHeartbeat&) = delete;

    // The system path; kvSysPath maps it when written.
    const std::string& path() const { return m_path; }

    void write(uint64_t count, uint32_t type);

    // "<stamp> [<tid>]  - Number of events processed = <count>, last Event
    // type = 0x<type>" and a line feed; the length written, cut to size.
    static int formatLine(char* buffer, std::size_t size, const char* stamp, KvTid tid, uint64_t count, uint32_t type);

private:
    KvTid m_tid;
    std::string m_path;
    std::string m_filePath; // mapped into the system root once
    int m_fd = -1;
    int m_length = 0; // of the line in the file
    int64_t m_openedAt = 0; // kvCurrentTimeGet
};
