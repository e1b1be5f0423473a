// One port of a protocol device as the master is told about it: how many
// channels and levels it has and which value types each level takes. Ports,
// channels and levels are numbered from 1.
#pragma once

#include "vorp/VorpLevelValue.h"

#include <cstdint>
#include <vector>

class VorpPortInfo {
public:
    static constexpr int c_defaultChannels = 255;
    static constexpr int c_defaultLevels = 8;
    // The type set the master assumes for a level it is told nothing about.
    static constexpr uint32_t c_defaultTypeSet = 1;

    VorpPortInfo();

    int getChannelCount() const { return m_channelCount; }
    // Counts below 1 (or beyond the 16-bit wire field) are ignored.
    void setChannelCount(int count);
    int getLevelCount() const { return int(m_levels.size()); }
    void setLevelCount(int count);
    // The level's type set; the default for a level outside the port.
    uint32_t getLevelType(int level) const;
    void setLevelType(int level, uint32_t set);
    void addLevelType(int level, uint32_t bits);
    bool getLevelEntry(int level, VorpLevelValue* entry) const;
    void setLevelValue(int level, const VorpLevelValue& value);
    bool isRxOn() const { return m_rxOn != 0; }

private:
    bool hasLevel(int level) const { return level >= 1 && level <= getLevelCount(); }

    uint8_t m_rxOn = 1;
    int m_channelCount = c_defaultChannels;
    std::vector<VorpLevelValue> m_levels;
};
