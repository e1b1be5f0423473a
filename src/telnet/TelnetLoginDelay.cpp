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
    const Record& record = recordOf(address);
    return record.notBefore <= now ? 0 : record.notBefore - now;
}

uint64_t TelnetLoginDelay::failed(uint32_t address, uint64_t now)
{
    std::lock_guard lock(m_mutex);
    forgetQuiet(now);
    const bool kept = m_records.size() < c_maxAddresses || m_records.contains(address);
    Record& record = kept ? m_records[address] : m_shared;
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
    return recordOf(address).failures;
}

const TelnetLoginDelay::Record& TelnetLoginDelay::recordOf(uint32_t address) const
{
    const auto found = m_records.find(address);
    return found == m_records.end() ? m_shared : found->second;
}

void TelnetLoginDelay::forgetQuiet(uint64_t now)
{
    const auto quiet = [now](const Record& r) { return r.notBefore <= now && now - r.last >= c_forgetMs; };
    std::erase_if(m_records, [&quiet](const auto& entry) { return quiet(entry.second); });
    if (quiet(m_shared))
        m_shared = Record {};
}
