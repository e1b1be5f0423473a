// The event loop's heartbeat: after taking each event the loop rewrites the
// file "/var/log/eventCount<thread id>.log" with one line that tells how many
// events the process has handled and the type of the last one, so a watcher
// outside can see the loop move. Best effort: a file that cannot be written
// is skipped.
#pragma once

#include "kv/kvThread.h"

#include <cstddef>
#include <cstdint>
#include <string>

class EventLoopHeartbeat {
public:
    // The loop's own thread id as the thread library gives it.
    explicit EventLoopHeartbeat(KvTid tid);

    // The system path; kvSysPath maps it when written.
    const std::string& path() const { return m_path; }

    void write(uint64_t count, uint32_t type) const;

    // "<stamp> [<tid>]  - Number of events processed = <count>, last Event
    // type = 0x<type>" and a line feed; the length written, cut to size.
    static int formatLine(char* buffer, std::size_t size, const char* stamp, KvTid tid, uint64_t count,
                          uint32_t type);

private:
    KvTid m_tid;
    std::string m_path;
    std::string m_filePath; // mapped into the system root once

};
