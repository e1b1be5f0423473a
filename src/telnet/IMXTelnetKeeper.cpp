#include "telnet/IMXTelnetKeeper.h"

#include "base/Logger.h"
#include "kv/kvHostAction.h"
#include "kv/kvSysRoot.h"
#include "telnet/IMXTelnetSession.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

IMXTelnetKeeper::~IMXTelnetKeeper() = default;

TelnetSession* IMXTelnetKeeper::createSession(int socket, int index, uint32_t peerAddress, TelnetSvrBase* server)
{
    return new IMXTelnetSession(socket, index, peerAddress, server, services());
}

int IMXTelnetKeeper::remoteDebug(int port)
{
    Logger::Instance()->Print("IMXTelnetKeeper::remoteDebug: inetd iPort=%d", port);
    std::string telnetOn = std::string(c_telnetLine) + std::to_string(port);
    std::string telnetOff = std::string("#") + c_telnetLine;
    std::string ftpOff = std::string("#") + c_ftpLine;
    bool written;
    if (port != 0) {
        std::string service = "telnet " + std::to_string(port) + "/tcp";
        written = updateConfigLine(c_inetdConf, "telnet", telnetOn.c_str())
            && updateConfigLine(c_inetdConf, "ftp", c_ftpLine)
            && updateConfigLine(c_services, "telnet", service.c_str());
    } else {
        std::string service = "telnet " + std::to_string(getPort()) + "/tcp";
        written = updateConfigLine(c_inetdConf, "telnet", telnetOff.c_str())
            && updateConfigLine(c_services, "telnet", service.c_str())
            && updateConfigLine(c_inetdConf, "ftp", ftpOff.c_str());
    }
    if (!written)
        return -1;
    return reloadInetd();
}

void IMXTelnetKeeper::enableSshServer(bool enable)
{
    std::string line = enable ? std::string(c_sshLine) : std::string("#") + c_sshLine;
    if (!updateConfigLine(c_inetdConf, "ssh", line.c_str())) {
        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn,
            enable ? "IMXTelnetKeeper::enableSshServer Failed to enable ssh server in inetd.conf"
                   : "IMXTelnetKeeper::enableSshServer Failed to disable ssh server in inetd.conf");
        return;
    }
    reloadInetd();
}

int IMXTelnetKeeper::reloadInetd()
{
    FILE* file = std::fopen(kvSysPath(c_inetdPid).c_str(), "r");
    if (!file)
        return -1;
    long pid = 0;
    bool found = std::fscanf(file, "%ld", &pid) == 1;
    std::fclose(file);
    if (!found || pid <= 0)
        return -1;
    if (kvSysRootActive())
        return kvHostActionRecord("kill -HUP " + std::to_string(pid)) == 0 ? 0 : -1;
    // A stale pid file may name another process by now: only inetd is told.
    FILE* comm = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "r");
    char name[32] = {};
    bool isInetd = comm && std::fgets(name, sizeof name, comm) && std::strstr(name, "inetd");
    if (comm)
        std::fclose(comm);
    if (!isInetd)
        return -1;
    return ::kill(static_cast<pid_t>(pid), SIGHUP) == 0 ? 0 : -1;
}
