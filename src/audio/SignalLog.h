// A debugging record of one speech signal of the calls: a ring of the last
// 1,049,600 bytes of 16-bit samples, written out as an 8 kHz mono WAV file
// when a call's encoder closes. Recording is off unless the environment sets
// ZEV_SPEECH_DUMPS=1: the files hold both parties' speech in clear, and
// every call would rewrite them.
//
// Not thread-safe: each log is appended by one call thread, and written
// once both have stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SignalLog {
public:
    static constexpr std::size_t c_size = 1049600;
    static constexpr int c_nearIn = 1;
    static constexpr int c_farIn = 2;
    static constexpr int c_nearOut = 3;
    static constexpr int c_playback = 5;
    static constexpr int c_concealOut = 6;

    // Whether the calls record their signals (read once).
    static bool enabled();
    // The file of a log type under the system root; empty for another type.
    static std::string fileOf(int type);

    explicit SignalLog(int type);

    // A chunk that does not fit in the space left is dropped, and the log
    // starts again at its beginning with all its space.
    void append(const void* bytes, std::size_t length);
    // The WAV file (header, then the bytes oldest first), written to a
    // temporary name and renamed; the log is cleared. False when the file
    // could not be written.
    bool write();

    std::size_t writeIndex() const { return m_index; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    int m_type;
    std::vector<uint8_t> m_bytes;
    std::size_t m_index = 0;
};
