#include "matrix/IMXSensorFilter.h"

#include "base/Logger.h"
#include "settings/LocalInfo.h"

#include <cmath>

IMXSensorFilter::IMXSensorFilter()
{
    Logger::Instance()->Print("IMXSensorFilter CTOR\n");
}

IMXSensorFilter::~IMXSensorFilter()
{
    Logger::Instance()->Print("IMXSensorFilter DTOR\n");
}

bool IMXSensorFilter::add(uint32_t sample)
{
    return add(sample, LocalInfo::getInstance()->get(&LocalRecord::motionSense));
}

bool IMXSensorFilter::add(uint32_t sample, int sensitivity)
{
    const uint32_t s = sensitivity < 0 ? 0 : sensitivity > 100 ? 100 : static_cast<uint32_t>(sensitivity);
    m_threshold = s == 0 ? 9 : (3 * s) * (3 * s);
    // The first sample after start lands in place 1, as the microcontroller's
    // own filter counts.
    m_index = (m_index + 1) % c_window;
    const float value = static_cast<float>(sample);
    m_sum = m_sum - m_samples[m_index] + value;
    m_samples[m_index] = value;
    const float mean = m_sum / 5.0F;
    float squares = 0.0F;
    for (float x : m_samples)
        squares += (x - mean) * (x - mean);
    m_variance = squares * 0.25F;
    return m_variance > static_cast<float>(m_threshold);
}

uint32_t IMXSensorFilter::getDeviation() const
{
    return static_cast<uint32_t>(std::sqrt(m_variance)) / 3U;
}
