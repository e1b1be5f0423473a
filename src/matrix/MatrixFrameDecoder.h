// Turns the bytes of the microcontroller's line into checked frames, however
// the reads split them. Bytes outside a frame are dropped with a warning; a
// frame with a wrong sum is logged and dropped. An extended frame that
// announces more than 260 payload bytes cannot be ours: its declared bytes
// are skipped so that none of them is taken for a lead-in.
#pragma once

#include "matrix/MatrixFrame.h"

#include <cstddef>
#include <cstdint>
#include <functional>

class MatrixFrameDecoder {
public:
    enum class Kind { Short, Extended };
    // payload: 6 bytes for a short frame (type first), length for an
    // extended one (command first), NUL-terminated.
    using Sink = std::function<void(Kind kind, const uint8_t* payload, size_t length)>;

    // prefix: the class name in the unknown-lead-in warning.
    explicit MatrixFrameDecoder(const char* prefix = "")
        : m_prefix(prefix)
    {
    }
    void setPrefix(const char* prefix) { m_prefix = prefix; }
    // The microcontroller link notes each byte it reads as a lead-in.
    void noteLeadIns(bool on) { m_noteLeadIns = on; }

    void feed(const uint8_t* bytes, size_t count, const Sink& sink);
    // Drops a frame in progress (the line was reopened).
    void reset() { m_state = State::LeadIn; }
    // Inside a frame.
    bool busy() const { return m_state != State::LeadIn; }

private:
    enum class State { LeadIn, Short, Length, Payload, Checksum, Skip };

    void take(uint8_t byte, const Sink& sink);
    void finishShort(const Sink& sink);
    void finishExtended(uint8_t received, const Sink& sink);

    const char* m_prefix;
    bool m_noteLeadIns = false;
    State m_state = State::LeadIn;
    uint8_t m_frame[MatrixFrame::c_maxPayload + 1] {};
    size_t m_have = 0;
    size_t m_length = 0;
    size_t m_skip = 0;
    uint8_t m_lengthBytes[2] {};
};
