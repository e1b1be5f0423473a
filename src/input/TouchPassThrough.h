// Serial pass-through of a touch line: an outside host on a second serial
// line talks to the touch controller directly. "PassThrough" copies what the
// host sends to the touch line (through the owner's filter); the touch
// reader hands what it reads to forward, which copies it to the host while
// the host's carrier is up; the line-control proxy ("CalibratedTouchHandler")
// mirrors the modem lines crossed as a null modem (RTS to CTS, DTR to DSR).
//
// A line that has no modem lines at all (a pseudo-terminal, a plain USB
// serial adapter) cannot signal carrier: it counts as connected, and the
// proxy, with nothing to mirror, ends.
//
// Both threads wait on the line and on a stop descriptor, so detach ends
// them at once and joins them; each runs only while both lines are open.
// The touch thread's copies to the host and detach's close of the line take
// one lock, so a copy never reaches a descriptor that was closed (and
// perhaps given to another file) meanwhile.
#pragma once

#include "base/NamedThread.h"
#include "kv/KvUniqueFd.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>

class InputHandler;

class TouchPassThrough {
public:
    static constexpr uint32_t c_carrierDetect = 0x40;
    static constexpr size_t c_chunk = 32;
    static constexpr int c_slowPollMs = 1000;
    static constexpr int c_fastPollMs = 100;
    static constexpr int c_quietRounds = 500;

    struct Hooks {
        // How many of the host's bytes go on to the touch line (0: none).
        std::function<size_t(uint8_t* bytes, size_t count)> filter;
        // Told after bytes reached the touch line.
        std::function<void()> sent;
    };

    explicit TouchPassThrough(InputHandler& io);
    ~TouchPassThrough();
    TouchPassThrough(const TouchPassThrough&) = delete;
    TouchPassThrough& operator=(const TouchPassThrough&) = delete;

    bool attach(const char* path, uint32_t flagsA, uint32_t flagsB, int touchFd, Hooks hooks);
    void detach();
    bool attached() const
    {
        std::lock_guard lock(m_lineLock);
        return m_line.valid();
    }
    // Bytes read from the touch line, for the host.
    void forward(const void* bytes, ssize_t count);

    // "touchpanel:\t..." or "passthrough:\t..." with upper case for set lines.
    static std::string modemLinesText(uint32_t word, bool touchSide);
    // The lines to raise on the far side for a word read on the near side.
    static uint32_t crossed(uint32_t word);

private:
    void runCopy();
    void runLineControlProxy();
    // False when a stop arrived.
    bool waitLine(int ms);
    void setLines(int fd, uint32_t word);

    InputHandler& m_io;
    KvUniqueFd m_line;
    mutable std::mutex m_lineLock; // the line's descriptor against forward
    KvUniqueFd m_stop;
    int m_touchFd = -1;
    Hooks m_hooks;
    NamedThread m_copyThread;
    NamedThread m_proxyThread;
    std::atomic<uint32_t> m_hostLines { 0 };
};
