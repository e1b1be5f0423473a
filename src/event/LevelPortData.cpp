#include "event/LevelPortData.h"

#include "base/Logger.h"
#include "event/VORPNotification.h"

#include <cstring>

LevelPortData::LevelPortData(int port)
    : PortData(port, c_lockSite)
{
    if (!m_entries.ok())
        Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in LevelPortData constructor");
}

LevelEntry* LevelPortData::AddLevel(
    uint16_t level, VORPNotification* listener, uint8_t paramCount, const uint32_t* params)
{
    LockSiteLocker lock(m_lock.get(), m_site);
    const LevelEntry* sibling = nullptr;
    LevelEntry* entry = m_entries.add(level, &sibling);
    if (!entry) {
        Logger::Instance()->Log(LogCat::Dispatcher, LogLevel::Fatal, "Out of memory in LevelPortData AddLevel");
        return nullptr;
    }
    if (params && paramCount <= LevelEntry::c_maxParams) {
        entry->paramCount = paramCount;
        std::memcpy(entry->params, params, paramCount * sizeof(uint32_t));
    }
    entry->listener = listener;
    if (sibling && sibling->valueSet) {
        const nVariant value = sibling->value;
        entry->value = value;
        entry->valueSet = true;
        if (listener)
            listener->levelValue(static_cast<uint16_t>(m_port), level, &value);
    }
    return entry;
}

bool LevelPortData::getValue(uint16_t level, nVariant* out)
{
    LockSiteLocker lock(m_lock.get(), m_site);
    const LevelEntry* entry = m_entries.first(level);
    if (!entry)
        return false;
    if (out)
        *out = entry->value;
    return true;
}

uint32_t LevelPortData::getParams(uint16_t level, uint32_t* out)
{
    LockSiteLocker lock(m_lock.get(), m_site);
    const LevelEntry* entry = m_entries.first(level);
    if (!entry)
        return 0;
    if (out)
        std::memcpy(out, entry->params, entry->paramCount * sizeof(uint32_t));
    return entry->paramCount;
}

void LevelPortData::setValue(uint16_t port, uint16_t level, const nVariant& value, bool notify)
{
    // A copy: the caller's value may be one that a listener changes.
    const nVariant stored = value;
    LockSiteLocker lock(m_lock.get(), m_site);
    m_entries.walk(level, [&](LevelEntry& entry) {
        entry.value = stored;
        entry.valueSet = true;
        if (notify && entry.listener)
            entry.listener->levelValue(port, level, &stored);
    });
}

void LevelPortData::clearAll(uint16_t port)
{
    const nVariant zero; // UByte 0
    forEachNumber([&](uint16_t level) { setValue(port, level, zero, true); });
}
