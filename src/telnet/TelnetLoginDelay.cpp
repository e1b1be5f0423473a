#include "telnet/TelnetLoginDelay.h"

#include <algorithm>

uint64_t TelnetLoginDelay::delayAfter(int failures)
{
    if (failures <= c_freeFailures)
        return 0;
    // Six doublings pass the longest wait: no shift beyond them.
    const int doublings = std::min(failures - c_freeFailures - 1, 6);
    return std::min(c_firstDelayMs << doublings, c_longestDelayMs);
}

uint64_t TelnetLoginDelay::remainingMs(uint32_t address, uint64_t now)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(address);
    if (found == m_records.end() || found->second.notBefore <= now)
        return 0;
    return found->second.notBefore - now;
}

uint64_t TelnetLoginDelay::failed(uint32_t address, uint64_t now)
{
    std::lock_guard lock(m_mutex);
    forgetQuiet(now);
    if (m_records.size() >= c_maxAddresses && m_records.find(address) == m_records.end()) {
        const auto quietest = std::min_element(m_records.begin(), m_records.end(),
            [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        m_records.erase(quietest);
    }
    Record& record = m_records[address];
    ++record.failures;
    record.last = now;
    const uint64_t delay = delayAfter(record.failures);
    record.notBefore = now + delay;
    return delay;
}

void TelnetLoginDelay::succeeded(uint32_t address)
{
    std::lock_guard lock(m_mutex);
    m_records.erase(address);
}

int TelnetLoginDelay::failures(uint32_t address)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_records.find(address);
    return found == m_records.end() ? 0 : found->second.failures;
}

void TelnetLoginDelay::forgetQuiet(uint64_t now)
{
    std::erase_if(m_records,
        [now](const auto& entry) { return entry.second.notBefore <= now && now - entry.second.last >= c_forgetMs; });
}
