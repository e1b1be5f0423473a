// Hides lost or late speech frames by pitch repetition, after ITU-T G.711
// Appendix I: the last 35 ms of output are kept; at the start of a loss the
// pitch period (40..120 samples) is found in them and one period is repeated,
// faded in from the last output and attenuated by 0.0025 a sample, so that a
// loss is silent 400 samples (50 ms) after it began. A good frame after a
// loss is cross-faded in over a quarter period.
#pragma once

#include <cstdint>

class LossConcealment {
public:
    static constexpr int c_historyLength = 280;
    static constexpr int c_minPitch = 40;
    static constexpr int c_maxPitch = 120;
    static constexpr int c_correlationLength = 160;
    static constexpr float c_attenuation = 0.0025F;

    // Back to no concealment with a silent history (the encoder's open).
    void reset();
    // Fills n samples of concealment; returns n.
    int frameErasure(int16_t* out, int n);
    // Smooths the start of a received frame that follows a concealment, in
    // place; returns n.
    int goodFrame(int16_t* frame, int n);

    int erasureCount() const { return m_erasureCount; }
    int pitch() const { return m_pitch; }

private:
    void addToHistory(const int16_t* samples, int n);
    void rotateHistory();
    int findPitch() const;
    void buildPitchBuffer();
    int16_t nextPitchSample(float gain);

    int m_erasureCount = 0;
    int m_pitchOffset = 0;
    int m_pitch = c_minPitch;
    float m_pitchBuffer[c_maxPitch] = {};
    int16_t m_history[c_historyLength] = {};
    int m_historyPosition = 0;
};
