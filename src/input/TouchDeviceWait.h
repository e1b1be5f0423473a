// The waits of a touch reader on a device that may vanish: a poll for data
// that a stop request ends at once, and a growing pause between attempts to
// open the device again, so a missing or closed device neither spins the
// touch thread nor ends it.
#pragma once

#include "kv/KvUniqueFd.h"

class TouchDeviceWait {
public:
    static constexpr int c_firstBackoffMs = 20;
    static constexpr int c_lastBackoffMs = 2000;
    enum class Ready { Data, Stop, Again };

    TouchDeviceWait();

    // Wakes every wait, now and later.
    void stop();
    // Waits block again (the reader that stopped has ended).
    void reset();
    // Blocks until fd is readable (or hung up) or a stop arrives.
    Ready waitReadable(int fd);
    // The next pause of the growing series; false when stopped.
    bool backoff();
    // Data flowed: the next pause starts short again.
    void resetBackoff() { m_backoffMs = c_firstBackoffMs; }

private:
    bool pause(int ms);

    KvUniqueFd m_wake;
    bool m_stopped = false;
    int m_backoffMs = c_firstBackoffMs;
};
