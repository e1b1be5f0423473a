// Levels: the analogue values of the control system (volume, dimmer, slider
// positions), by port and level, each an nVariant. An element that the user
// moves sends its level; the master or other panel code sets levels that every
// element of the level shows. When one element sends, the others of its level
// are told first that a value is coming and then get it, so every view of one
// level moves together.
//
// Each element is kept twice: in the port data (with its stored value and
// parameters) and in the base class's element map, through which sendLevel
// reaches the other elements of a level. The port count is the channel
// dispatcher's.
// Locks, in order: the dispatcher mutex, the level-dispatcher lock (the port
// table), the port data's lock.
#pragma once

#include "event/LevelPortData.h"
#include "event/PortDataDispatcher.h"

#include <cstdint>

class ChannelDispatcher;

class LevelDispatcher : public PortDataDispatcher<LevelPortData> {
public:
    static LevelDispatcher* getInstance();
    static LevelDispatcher* m_LevelDispatcherInstance;

    // The program has one, from getInstance, over the program's channel
    // dispatcher; tests make their own, with the channel dispatcher whose port
    // count they use.
    explicit LevelDispatcher(ChannelDispatcher& channels);

    // A new entry for the level with up to nine parameter words (more: none
    // are stored), and the element in the element map. When the level has
    // other entries the new one takes their value and the element gets it.
    int registerLevel(
        VORPNotification* element, uint16_t port, uint16_t level, uint8_t paramCount, const uint32_t* params);
    // The level's entries of the element (all of them for null), from the
    // port data and from the element map.
    int unregisterElement(VORPNotification* element, uint16_t port, uint16_t level) override;

    // An element sends a level: the other elements of the level get
    // levelPending and then the value, the proxy port's routers (for port 0)
    // and the port's routers get it, and then it is stored and given to every
    // entry's listener, the sender included.
    int sendLevel(uint16_t port, uint16_t level, const nVariant* value, VORPNotification* source);
    // Stores the value in every entry of the level and, with notify, gives it
    // to their listeners (also when unchanged).
    int setLevelValue(uint16_t port, uint16_t level, const nVariant* value, bool notify);
    // 0 with the value copied to out; -1 when the port or level has no entry.
    int getLevelValue(uint16_t port, uint16_t level, nVariant* out);
    // The parameter count, with the words copied to out (room for nine).
    uint32_t getLevelParams(uint16_t port, uint16_t level, uint32_t* out);
    // The highest level from 1 to the port's level count with an entry.
    uint16_t getHighestLevel(uint16_t port);
    void setLevelCount(uint16_t port, uint16_t count);
    // Every level (0 to its port's level count) of every port from 0 to the
    // port count, except the proxy port and exceptPort, reset to UByte 0.
    int clearAllLevels(int exceptPort);

private:
    static constexpr Texts c_texts { { "src/event/LevelDispatcher", 77, "void LevelDispatcher::takeSemaphore()" },
        "Out of memory in LevelDispatcher constructor", "Out of memory in LevelDispatcher addPort",
        "Out of memory in LevelDispatcher addPort 2" };

    ChannelDispatcher& m_channels;
};
