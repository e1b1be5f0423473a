// The radio interface's logger and clock.
#pragma once

#include "kv/kvLog.h"
#include "vorp/VorpTimer.h"

namespace zigbee {

inline KvLogger* log()
{
    static KvLogger* logger = kvLogGetLogger("comps.vorp");
    return logger;
}

inline uint64_t now()
{
    return VorpTimer::getCurrentTime();
}

} // namespace zigbee
