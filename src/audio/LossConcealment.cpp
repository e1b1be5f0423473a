/*
 * Keeps a ring of recent output and uses it to fill lost frames. The caller passes every frame in
 * playing order, to goodFrame if it arrived and to frameErasure if not, because both add their
 * result to the history. m_erasureCount links the two: zero makes frameErasure analyse the history
 * afresh, and a larger value sets the fade and tells goodFrame to blend.
 */
#include "audio/LossConcealment.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int16_t roundClip(float value)
{
    const float rounded = std::nearbyint(value); // ties to even
    // The clamp comes before the cast, since converting an out-of-range float to int16_t is
    // undefined.
    return static_cast<int16_t>(std::clamp(rounded, -32768.0F, 32767.0F));
}

} // namespace

void LossConcealment::reset()
{
    *this = LossConcealment();
}

void LossConcealment::addToHistory(const int16_t* samples, int n)
{
    if (n >= c_historyLength) {
        std::copy(samples + n - c_historyLength, samples + n, m_history);
        m_historyPosition = 0;
        return;
    }
    for (int i = 0; i < n; ++i) {
        // The position may rest at 280 between calls and wraps only when the next sample comes,
        // hence the modulo in rotateHistory.
        if (m_historyPosition >= c_historyLength)
            m_historyPosition = 0;
        m_history[m_historyPosition++] = samples[i];
    }
}

// Puts the oldest sample at index 0, so the pitch search and the buffer can index the history in a
// straight line.
void LossConcealment::rotateHistory()
{
    const int oldest = m_historyPosition % c_historyLength;
    std::rotate(m_history, m_history + oldest, m_history + c_historyLength);
    m_historyPosition = 0;
}

int LossConcealment::findPitch() const
{
    int best = c_minPitch;
    long bestSum = -1;
    for (int lag = c_minPitch; lag <= c_maxPitch; ++lag) {
        // The highest index read is 120 + 159 = 279, the last of the history. Equal sums keep the
        // shorter lag, so a silent history gives 40.
        long sum = 0;
        for (int i = 0; i < c_correlationLength; ++i)
            sum += std::abs(m_history[i] - m_history[lag + i]);
        if (bestSum < 0 || sum < bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

void LossConcealment::buildPitchBuffer()
{
    const int p = m_pitch;
    const int q = p / 4;
    const int16_t* h = m_history;
    for (int k = 0; k < p - q; ++k)
        m_pitchBuffer[k] = h[c_historyLength - p + k];
    // The last quarter leans toward the period before, so that the buffer's
    // end runs on into its start.
    const float step = 1.0F / static_cast<float>(q);
    float w = step;
    // With p = 80 and q = 20, w runs from 0.05 to 1, so the last entry is h[199], the sample just
    // before the buffer's first, h[200].
    for (int k = p - q; k < p; ++k, w += step)
        m_pitchBuffer[k] = h[c_historyLength - p + k] * (1.0F - w) + h[c_historyLength - 2 * p + k] * w;
}

int16_t LossConcealment::nextPitchSample(float gain)
{
    const float value = m_pitchBuffer[m_pitchOffset] * gain;
    m_pitchOffset = (m_pitchOffset + 1) % m_pitch;
    return static_cast<int16_t>(value);
}

int LossConcealment::frameErasure(int16_t* out, int n)
{
    int i = 0;
    float gain = 1.0F;
    if (m_erasureCount > 0) {
        gain = 1.0F - c_attenuation * static_cast<float>(m_erasureCount);
    } else {
        rotateHistory();
        m_pitch = findPitch();
        buildPitchBuffer();
        const int q = m_pitch / 4;
        const float step = 1.0F / static_cast<float>(q);
        float f = 1.0F - step;
        float g = step;
        for (; i < q && i < n; ++i) {
            // The old output is read backwards from its last sample, which avoids a jump where the
            // loss begins.
            out[i] = roundClip(m_history[c_historyLength - 1 - i] * f + m_pitchBuffer[i] * g);
            f = std::max(0.0F, f - step);
            g += step;
        }
        m_pitchOffset = q % m_pitch;
    }
    for (; i < n && gain > 0.0F; ++i) {
        out[i] = nextPitchSample(gain);
        gain -= c_attenuation;
    }
    // Once 400 samples are lost the starting gain is no longer positive, so the loop above is
    // skipped and the whole frame is zeros.
    std::fill(out + i, out + n, int16_t { 0 });
    m_erasureCount += n;
    addToHistory(out, n);
    return n;
}

int LossConcealment::goodFrame(int16_t* frame, int n)
{
    if (m_erasureCount > 0) {
        const int m = std::min(n, m_pitch / 4);
        if (m > 0) {
            const float a = std::max(0.0F, 1.0F - c_attenuation * static_cast<float>(m_erasureCount));
            const float s = 1.0F / static_cast<float>(m);
            // Starts at the level the repetition has faded to. After 160 lost samples a is 0.6,
            // and with m = 20 f starts at 0.57 while g starts at 0.05.
            float f = (1.0F - s) * a;
            float g = s;
            for (int i = 0; i < m; ++i) {
                frame[i] = roundClip(f * m_pitchBuffer[m_pitchOffset] + frame[i] * g);
                m_pitchOffset = (m_pitchOffset + 1) % m_pitch;
                f = std::max(0.0F, f - s * a);
                g += s;
            }
        }
        m_erasureCount = 0;
    }
    addToHistory(frame, n);
    return n;
}
