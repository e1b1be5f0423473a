// The acoustic echo canceller of the call audio: speexdsp's, on 20 ms frames
// of 160 samples at 8000 Hz, with the frame last played to the loudspeaker
// as its reference. Pass-through (the near frame unchanged) where the
// environment sets ZEV_AEC=off, for measurements and tests that need the
// captured signal as it was.
#pragma once

#include <cstdint>

struct SpeexEchoState_;

class EchoCanceller {
public:
    static constexpr int c_frame = 160;
    static constexpr int c_tail = 1024; // 128 ms of echo path

    EchoCanceller();
    ~EchoCanceller();
    EchoCanceller(const EchoCanceller&) = delete;
    EchoCanceller& operator=(const EchoCanceller&) = delete;

    bool passThrough() const { return m_state == nullptr; }
    // near, far and out hold c_frame samples; out may not alias near.
    void process(const int16_t* near, const int16_t* far, int16_t* out);

private:
    SpeexEchoState_* m_state = nullptr;
};
