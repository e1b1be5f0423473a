// Whether something moves in front of the panel: the variance of the last
// five motion samples against a threshold from the motion sensitivity.
// Until five samples have arrived the empty places count as 0.
#pragma once

#include <cstddef>
#include <cstdint>

class IMXSensorFilter {
public:
    static constexpr size_t c_window = 5;

    IMXSensorFilter();
    ~IMXSensorFilter();

    // With the "motionSense" setting.
    bool add(uint32_t sample);
    // sensitivity 0-100: threshold 9 at 0, else (3 * sensitivity) squared.
    bool add(uint32_t sample, int sensitivity);
    // sqrt(variance) / 3, truncated.
    uint32_t getDeviation() const;
    float variance() const { return m_variance; }
    uint32_t threshold() const { return m_threshold; }

private:
    uint32_t m_threshold = 0;
    float m_variance = 0.0F;
    size_t m_index = 0;
    float m_sum = 0.0F;
    float m_samples[c_window] {};
};
