// The transport's byte reader: a 64 KiB receive buffer refilled from the
// socket after a wait on the socket and on the frame buffer's wake pipe. Each
// refill takes as much as the socket holds, up to the buffer's size, so that
// decoders reading a few bytes at a time (tile flags, colours, sub-rectangles)
// cost one wait and one read for many of their items.
// 10 s without data marks the socket idle and the wait goes on; 10 s more is
// a lost connection; a byte on the pipe ends the connection at once (its
// text is kept for the log). The figures are nominal seconds scaled by
// kvTimeScale(). A request of a buffer's size or more is read straight into
// its destination, so a large rectangle costs few system calls.
//
// One thread reads at a time: the transmit thread during the handshake, the
// receive thread afterwards.
#pragma once

#include <atomic>
#include <cstdint>

class RfbSocketReader {
public:
    static constexpr int c_bufferSize = 65536;
    static constexpr long c_idleMs = 10000;
    static constexpr int c_pipeTextSize = 50;

    // A new connection: empties the buffer and clears the failure and the
    // idle flag. pipeText holds c_pipeTextSize + 1 bytes.
    void reset(int socket, int pipe, char* pipeText);
    // n bytes into out; false when not all could be had: the rest is zeros,
    // and every later read fails at once until the next reset.
    bool read(uint8_t* out, int n) { return readCounted(out, n) == n; }
    // The same, returning how many bytes were had.
    int readCounted(uint8_t* out, int n);

    bool failed() const { return m_failed; }
    bool idle() const { return m_idle.load(); }

private:
    // Bytes read into into (up to capacity), or 0 after a failure.
    int receive(uint8_t* into, int capacity);

    int m_socket = -1;
    int m_pipe = -1;
    char* m_pipeText = nullptr;
    bool m_failed = true;
    std::atomic<bool> m_idle { false };
    int m_count = 0;
    int m_pos = 0;
    uint8_t m_buffer[c_bufferSize] = {};
};
