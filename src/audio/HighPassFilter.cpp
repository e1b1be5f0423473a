/*
 * Runs each sample through a recursive filter whose history lives in the object, so consecutive
 * frames join without a seam until reset zeroes it.
 */
#include "audio/HighPassFilter.h"

#include <algorithm>

namespace {

constexpr float c_b[3] = { 0.8949F, -1.7897F, 0.8949F };
constexpr float c_a[3] = { 1.0F, -1.7786F, 0.8008F };

} // namespace

void HighPassFilter::reset()
{
    *this = HighPassFilter();
}

void HighPassFilter::process(const int16_t* in, int16_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        const int16_t x = in[i];
        const float y
            = c_b[0] * x + c_b[1] * m_input[0] + c_b[2] * m_input[1] - c_a[1] * m_output[0] - c_a[2] * m_output[1];
        m_input[2] = m_input[1];
        m_input[1] = m_input[0];
        m_input[0] = x;
        m_output[2] = m_output[1];
        m_output[1] = m_output[0];
        // The unlimited value feeds the recursion; only the written sample is clamped, and before
        // the cast, since casting an out-of-range float is undefined.
        m_output[0] = y;
        out[i] = static_cast<int16_t>(std::clamp(y, -32768.0F, 32767.0F));
    }
}
