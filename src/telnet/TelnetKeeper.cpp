#include "telnet/TelnetKeeper.h"

#include "base/Logger.h"
#include "kv/KvFileReplacer.h"
#include "kv/kvSysRoot.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetSession.h"
#include "telnet/TelnetSvr.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

TelnetKeeper::TelnetKeeper(TelnetHost* host, const TelnetServices& services)
    : TimerInterface(host->timers())
    , m_host(host)
    , m_services(services)
    , m_server(std::make_unique<TelnetSvr>(this))
{
}

TelnetKeeper::TelnetKeeper(std::unique_ptr<TelnetHost> host, const TelnetServices& services)
    : TelnetKeeper(host.get(), services)
{
    m_ownHost = std::move(host);
}

TelnetKeeper::~TelnetKeeper()
{
    timerStopAll();
    Logger* log = Logger::Instance();
    if (log->subscriber() == this)
        log->setSubscriber(nullptr);
    m_server.reset();
}

void TelnetKeeper::logLine(const char* line)
{
    if (m_server)
        m_server->broadcastLine(line);
}

int TelnetKeeper::levelChanged(int /*port*/, int /*speed*/)
{
    return 0;
}

void TelnetKeeper::init()
{
    m_server->start();
    Logger::Instance()->setSubscriber(this);
    if (m_host->securityProfile() != 0) {
        remoteDebug(0);
        return;
    }
    FILE* file = std::fopen(kvSysPath("/opt/tools/remote_config").c_str(), "r");
    if (!file) {
        remoteDebug(0);
        return;
    }
    char line[13] = {};
    int port = 0;
    bool found = std::fgets(line, sizeof line, file) && std::sscanf(line, "%i", &port) == 1;
    std::fclose(file);
    if (!found) {
        Logger::Instance()->Print("TelnetKeeper::init remote_config holds no port");
        remoteDebug(0);
        return;
    }
    remoteDebug(port);
    Logger::Instance()->Print("TelnetKeeper::init remote debug opened on port %i", port);
}

TelnetSession* TelnetKeeper::createSession(int socket, int index, uint32_t peerAddress, TelnetSvrBase* server)
{
    return new TelnetSession(socket, index, peerAddress, server, m_services);
}

int TelnetKeeper::getPort()
{
    if (m_port == 0)
        m_port = c_defaultPort;
    return m_port;
}

void TelnetKeeper::setPort(int port)
{
    m_port = port;
}

void TelnetKeeper::enableSshServer(bool /*enable*/)
{
    Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn, "TelnetKeeper::enableSshServer Not Implemented");
}

void TelnetKeeper::rotateLoginLog()
{
    if (m_host->loginLogPath().empty())
        return;
    if (isTimerRunning(1))
        return;
    m_host->addEventLog(1, "Remote Login Log Rotate Started");
    pruneLoginLog();
    timerStart(c_pruneMs, 0, 1);
}

void TelnetKeeper::timerDone(int id)
{
    if (id == 1)
        pruneLoginLog();
}

void TelnetKeeper::pruneLoginLog()
{
    Logger* log = Logger::Instance();
    std::string name = kvSysPath(m_host->loginLogPath().c_str());
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        log->Log(
            LogCat::Telnet, LogLevel::Warn, "TelnetKeeper::rotateLoginLog ERROR opening log file=%s", name.c_str());
        return;
    }
    KvFileReplacer out(name);
    if (!out.ok()) {
        log->Log(LogCat::Telnet, LogLevel::Warn, "TelnetKeeper::rotateLoginLog ERROR opening temp log file=%s",
            name.c_str());
        return;
    }
    log->Log(LogCat::Telnet, LogLevel::Diag, "TelnetKeeper::rotateLoginLog rolling..");
    in.seekg(0, std::ios::end);
    long size = static_cast<long>(in.tellg());
    long start = 0;
    if (size > c_loginLogLimit) {
        log->Log(LogCat::Telnet, LogLevel::Diag,
            "TelnetKeeper::rotateLoginLog file size too big. Truncating to %d bytes.",
            static_cast<int>(c_loginLogLimit));
        start = size - c_loginLogLimit;
    }
    in.seekg(start);
    time_t now = m_host->now();
    std::string line;
    while (std::getline(in, line)) {
        // The record time is the decimal number before the first comma; a
        // line without one counts as time 0 and goes.
        size_t comma = line.find(',');
        std::string field = line.substr(0, comma);
        char* end = nullptr;
        unsigned long long stamp = field.empty() ? 0 : std::strtoull(field.c_str(), &end, 10);
        if (comma == std::string::npos || !end || *end != '\0' || field[0] == '-')
            stamp = 0;
        if (static_cast<long long>(now) - static_cast<long long>(stamp) < c_loginLogAge) {
            out.write(line);
            out.write("\n");
        }
    }
    if (!out.commit(0600))
        log->Log(
            LogCat::Telnet, LogLevel::Warn, "TelnetKeeper::rotateLoginLog ERROR writing log file=%s", name.c_str());
}

int TelnetKeeper::updateConfigLine(const char* path, const GfString& key, const GfString& line)
{
    if (!path)
        return 0;
    std::string name = kvSysPath(path);
    std::vector<std::string> lines;
    bool found = false;
    bool changed = false;
    {
        // Lines of any length are carried over whole.
        std::ifstream in(name);
        std::string text;
        while (std::getline(in, text)) {
            if (key.empty() || text.find(key.c_str()) != std::string::npos) {
                found = true;
                // A line that already reads as wanted goes: each replaced
                // line stands in its place, so the line is not doubled.
                if (text == line.c_str())
                    continue;
                text = line.c_str();
                changed = true;
            } else if (text.empty()) {
                continue;
            }
            lines.push_back(text);
        }
    }
    if (found && !changed)
        return 1;
    if (!found)
        lines.emplace_back(line.c_str());
    KvFileReplacer out(name);
    for (const std::string& text : lines) {
        out.write(text);
        out.write("\n");
    }
    return out.commit() ? 1 : 0;
}
