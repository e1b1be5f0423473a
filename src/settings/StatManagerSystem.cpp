#include "settings/StatManagerSystem.h"

#include "kv/KvSystemCallProxyInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->m_pPhal;
}

} // namespace

std::time_t StatManagerSystem::now()
{
    return std::time(nullptr);
}

int StatManagerSystem::runCommand(const char* line)
{
    return KvSystemCallProxyInterface::getInstance()->systemCall(line, true, c_commandLimitSeconds);
}

GfString StatManagerSystem::primaryInterface()
{
    PHAL* phal = platform();
    const char* name = phal ? phal->primaryEthernetInterface() : nullptr;
    return name ? GfString(name) : GfString();
}

GfString StatManagerSystem::wiredInterface()
{
    PHAL* phal = platform();
    const char* name = phal ? phal->getWiredInterfaceName() : nullptr;
    return name ? GfString(name) : GfString("eth0");
}

bool StatManagerSystem::supportsWireless()
{
    PHAL* phal = platform();
    return phal && phal->supportsWireless();
}
