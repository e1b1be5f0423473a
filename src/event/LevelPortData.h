// The levels of one port: an entry per registered element and level, each
// with the value last stored for it and the parameters its element gave at
// registration, and the port's level count.
//
// Every entry of a level holds the same value: a new entry takes the value of
// the level's other entries (and its element is given it), so the answer of
// getValue does not depend on which of them a search meets.
#pragma once

#include "base/nVariant.h"
#include "event/PortData.h"

#include <cstdint>

struct LevelEntry {
    static constexpr uint32_t c_maxParams = 9;

    explicit LevelEntry(uint16_t number)
        : level(number)
    {
    }
    int sortKey() const { return level; }

    uint16_t level;
    nVariant value; // UByte 0 until a value comes
    bool valueSet = false;
    VORPNotification* listener = nullptr;
    uint32_t paramCount = 0;
    uint32_t params[c_maxParams] = {};
    uint64_t walk = 0;
};

class LevelPortData : public PortData<LevelEntry> {
public:
    explicit LevelPortData(int port);

    // A new entry for the element with up to nine parameters (more: none are
    // stored); null when out of memory.
    LevelEntry* AddLevel(uint16_t level, VORPNotification* listener, uint8_t paramCount, const uint32_t* params);
    // Copies the level's value into out; false when the level has no entry.
    bool getValue(uint16_t level, nVariant* out);
    // Copies the parameters into out (room for nine) and returns their count;
    // 0 when the level has no entry.
    uint32_t getParams(uint16_t level, uint32_t* out);
    // Stores the value in every entry of the level and, with notify, gives it
    // to their listeners, also when it did not change.
    void setValue(uint16_t port, uint16_t level, const nVariant& value, bool notify);
    void removeLevel(uint16_t level, VORPNotification* element) { removeEntries(level, element); }
    uint16_t getHighestLevel() { return highest(); }
    // Every level from 0 to the level count reset to UByte 0, with notify.
    void clearAll(uint16_t port);

    void setLevelCount(uint16_t count) { setCount(count); }
    uint16_t getLevelCount() const { return getCount(); }

private:
    static constexpr LockSite c_lockSite { "src/event/LevelPortData", 91, "void LevelPortData::takeSemaphore()" };
};
