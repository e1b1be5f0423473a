#include "kv/kvNativeCommand.h"

#include "kv/KvChildProcess.h"
#include "kv/kvHostAction.h"
#include "kv/kvLog.h"
#include "kv/kvSystemCall.h"

#include <cerrno>
#include <cstring>

namespace {

// True when the command must not run here; it is then recorded.
bool heldBack(const std::string& line)
{
    if (!kvHostCommandChangesMachine(line))
        return false;
    kvHostActionRecord(line);
    return true;
}

} // namespace

int kvNativeShell(const std::string& line)
{
    if (heldBack(line))
        return 0;
    auto child = KvChildProcess::spawn(
        { "/bin/sh", "-c", line }, KvChildProcess::c_null, KvChildProcess::c_inherit, KvChildProcess::c_inherit);
    if (!child) {
        kvLogError(
            kvLogGetLogger("comps.kv"), "kvNativeShell: cannot start [%s]: %s", line.c_str(), std::strerror(errno));
        return -1;
    }
    if (!child->wait(-1))
        return -1;
    return child->status();
}

int kvNativeShellDetached(const std::string& line)
{
    if (heldBack(line))
        return 0;
    return KvChildProcess::spawnDetached({ "/bin/sh", "-c", line });
}

int kvNativeNoShell(const std::string& command, int timeoutSeconds, int outputFd)
{
    if (heldBack(command))
        return 0;
    int status = 0;
    int result = kvSystemCall(command.c_str(), timeoutSeconds, outputFd, &status);
    return result != 0 ? result : status;
}
