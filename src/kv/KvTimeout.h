// A deadline or a stopwatch on the program's clock (kvCurrentTimeGet). Owned
// and used by one thread; not locked.
#pragma once

#include <cstdint>

class KvTimeout {
public:
    // A measurement without a limit: never expires.
    void start();
    void startWithDuration(uint64_t ms);

    // True once, when the limit has passed; the timeout then stops running.
    bool isExpired();

    // Milliseconds since the start. The limit is left as it is.
    uint64_t elapsed();

    void stop() { m_running = false; }
    bool running() const { return m_running; }

private:
    static constexpr uint64_t c_noLimit = ~uint64_t(0);

    uint64_t m_startMs = 0;
    uint64_t m_spanMs = c_noLimit;
    bool m_running = false;
};
