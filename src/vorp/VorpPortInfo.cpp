/*
 * Keeps a port's channel count and one value entry per level; the vector's size is itself the
 * level count. Levels are numbered from 1 outside and stored from 0, and a setter given a level or
 * count out of range changes nothing.
 */
#include "vorp/VorpPortInfo.h"

namespace {
constexpr int c_maxCount = 0xFFFF;
}

VorpPortInfo::VorpPortInfo()
    : m_levels(c_defaultLevels)
{
}

void VorpPortInfo::setChannelCount(int count)
{
    if (count >= 1 && count <= c_maxCount)
        m_channelCount = count;
}

void VorpPortInfo::setLevelCount(int count)
{
    // Shrinking drops the entries above the new count; growing keeps the existing ones and appends
    // default entries.
    if (count >= 1 && count <= c_maxCount)
        m_levels.resize(size_t(count));
}

uint32_t VorpPortInfo::getLevelType(int level) const
{
    return hasLevel(level) ? m_levels[size_t(level - 1)].getTypeSet() : c_defaultTypeSet;
}

void VorpPortInfo::setLevelType(int level, uint32_t set)
{
    if (hasLevel(level))
        m_levels[size_t(level - 1)].setTypeSet(set);
}

void VorpPortInfo::addLevelType(int level, uint32_t bits)
{
    if (hasLevel(level))
        m_levels[size_t(level - 1)].setTypeSet(m_levels[size_t(level - 1)].getTypeSet() | bits);
}

bool VorpPortInfo::getLevelEntry(int level, VorpLevelValue* entry) const
{
    if (!entry || !hasLevel(level))
        return false;
    *entry = m_levels[size_t(level - 1)];
    return true;
}

void VorpPortInfo::setLevelValue(int level, const VorpLevelValue& value)
{
    if (hasLevel(level))
        m_levels[size_t(level - 1)].assign(value);
}
