#include "settings/StatManagerSystem.h"

#include "base/Logger.h"
#include "kv/KvSystemCallProxyInterface.h"
#include "kv/net/kvInterfaceReport.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

#include <fstream>

namespace {

PHAL* platform()
{
    return PHALKeeper::getInstance()->phal();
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

void StatManagerSystem::writeInterfaceReport(const GfString& interface, const std::string& path)
{
    // Read from the kernel rather than by a shell and the tool: the setup
    // pages take this snapshot while the panel starts, and a child process
    // there delays the first page.
    const std::string report = kvInterfaceReport(interface.c_str());
    std::ofstream out(path, std::ios::trunc);
    if (!(out << report).flush())
        Logger::Instance()->Log(
            LogCat::Setup, LogLevel::Warn, "StatManagerSystem::writeInterfaceReport cannot write %s", path.c_str());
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
