#include "settings/LocalInfo.h"

#include "settings/LocalKeys.h"
#include "settings/SettingsHost.h"

LocalInfo* LocalInfo::_instance = nullptr;

const char* const LocalInfo::c_CacheExpireLabels[6] = { "NEVER", "2 Hours", "8 Hours", "1 Day", "2 Days", "5 Days" };

LocalInfo* LocalInfo::getInstance()
{
    // Never destroyed: threads read settings until the process ends.
    static LocalInfo* instance = _instance = new LocalInfo;
    return instance;
}

LocalInfo::LocalInfo()
    : m_writeMutex(makeKvMutex())
    , m_mutex(makeKvMutex())
    , m_factoryPagePass(SettingsHost::get()->factorySetupPasscode())
{
    LocalKeys::applyDefaults(m_record, m_factoryPagePass);
}

LocalInfo::~LocalInfo() = default;

LocalRecord LocalInfo::snapshot() const
{
    KvMutexLocker lock(m_mutex.get());
    return m_record;
}

bool LocalInfo::isDirty() const
{
    KvMutexLocker lock(m_mutex.get());
    return m_dirty;
}

void LocalInfo::markDirtyLocked()
{
    m_dirty = true;
    ++m_changes;
}

bool LocalInfo::setRanged(uint16_t LocalRecord::*field, int value, int low, int high)
{
    if (value < low || value > high)
        return false;
    return setField(field, static_cast<uint16_t>(value));
}

bool LocalInfo::stepUp(uint16_t LocalRecord::*field, uint16_t below)
{
    KvMutexLocker lock(m_mutex.get());
    if (m_record.*field >= below)
        return false;
    ++(m_record.*field);
    markDirtyLocked();
    return true;
}

bool LocalInfo::stepDown(uint16_t LocalRecord::*field)
{
    KvMutexLocker lock(m_mutex.get());
    if (m_record.*field == 0)
        return false;
    --(m_record.*field);
    markDirtyLocked();
    return true;
}

GfString LocalInfo::getPagePass(int index) const
{
    if (index < 0 || index >= c_PagePassSlots)
        return {};
    KvMutexLocker lock(m_mutex.get());
    return m_record.pagePass[static_cast<std::size_t>(index)];
}

void LocalInfo::setPagePass(int index, const GfString& text)
{
    if (index < 0 || index >= c_PagePassSlots)
        return;
    bool onlyUnderscores = !text.empty() && text.find_first_not_of('_') == GfString::npos;
    KvMutexLocker lock(m_mutex.get());
    GfString& slot = m_record.pagePass[static_cast<std::size_t>(index)];
    if (slot == text)
        return;
    if (onlyUnderscores) {
        if (slot.empty())
            return;
        slot.clear();
    } else {
        slot = text;
    }
    markDirtyLocked();
}
