// The high-pass filter in front of the echo canceller: a second-order
// direct-form-I IIR in single precision that takes the low hum and any
// constant offset off the microphone frame. Outputs are truncated toward zero
// and held to 16 bits (full-scale input overshoots).
#pragma once

#include <cstdint>

class HighPassFilter {
public:
    void reset();
    void process(const int16_t* in, int16_t* out, int count);

private:
    static constexpr int c_taps = 3;
    int16_t m_input[c_taps] = {}; // newest first: x[i-1], x[i-2], x[i-3]
    float m_output[c_taps] = {}; // y[i-1], y[i-2], y[i-3]
};
