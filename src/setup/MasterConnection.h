// The settings through which the control link reaches its master: the mode,
// the address, port and system number, and the credentials. The network page
// asks the link to take them again only when they differ from what it last
// handed over (or the link read at start): the link's own apply sets the
// address before the port, so an address alone means port 1319 for a moment,
// and a master on another port would see the link dropped and all feedback
// cleared by an apply that changed nothing.
#pragma once

#include "base/GfString.h"
#include "settings/LocalRecord.h"

#include <cstdint>

struct MasterConnection {
    uint16_t mode = 0;
    GfString ip;
    uint16_t port = 0;
    uint16_t system = 0;
    GfString user;
    GfString password;

    static MasterConnection of(const LocalRecord& record)
    {
        return { record.masterMode, record.masterIp, record.masterPort, record.masterSystem, record.masterUser,
            record.masterPassword };
    }
    bool operator==(const MasterConnection&) const = default;
};
