// The one object through which the panel reaches its telnet console: it owns
// the server, keeps the telnet port, passes every log line to the sessions,
// makes the session for each accepted client, opens or closes the platform's
// remote-debug login service at start-up and keeps the remote-login log pruned.
// It keeps the application's services it is handed and hands them to each
// session it makes.
// The panel family derives from it (remoteDebug, enableSshServer, its session).
#pragma once

#include "base/GfString.h"
#include "base/LoggerSubscriber.h"
#include "base/TimerInterface.h"
#include "core/TelnetInterface.h"
#include "telnet/TelnetServices.h"

#include <cstdint>
#include <memory>

class TelnetHost;
class TelnetSession;
class TelnetSvr;
class TelnetSvrBase;

class TelnetKeeper : public LoggerSubscriber, public TelnetInterface, public TimerInterface {
public:
    static constexpr int c_defaultPort = 23;
    static constexpr long c_loginLogLimit = 524288;
    static constexpr long c_loginLogAge = 7776000; // 90 days in seconds
    static constexpr uint32_t c_pruneMs = 86400000;

    // The host is not owned (a test's), or owned (the program's panel host).
    TelnetKeeper(TelnetHost* host, const TelnetServices& services);
    TelnetKeeper(std::unique_ptr<TelnetHost> host, const TelnetServices& services);
    ~TelnetKeeper() override;

    void logLine(const char* line) override;
    TelnetSvr* getServer() { return m_server.get(); }
    TelnetHost* host() { return m_host; }
    const TelnetServices& services() const { return m_services; }
    int levelChanged(int port, int speed) override;
    virtual void init();
    virtual TelnetSession* createSession(int socket, int index, uint32_t peerAddress, TelnetSvrBase* server);
    int getPort();
    void setPort(int port);
    int remoteDebug(int port) override = 0;
    void enableSshServer(bool enable) override;
    void rotateLoginLog() override;
    void timerDone(int id) override;

    // Every line of the file holding key (every line for an empty key) becomes
    // line, and those that already were line go; the line is appended when
    // none holds the key. The file is written only when a line changed or
    // was appended. 1 when the file holds the line, 0 when the
    // path is null or the file cannot be written.
    static int updateConfigLine(const char* path, const GfString& key, const GfString& line);

protected:
    void pruneLoginLog();

private:
    std::unique_ptr<TelnetHost> m_ownHost;
    TelnetHost* m_host;
    TelnetServices m_services;
    std::unique_ptr<TelnetSvr> m_server;
    int m_port = 0;
};
