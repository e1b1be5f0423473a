// One connected telnet client, served on its own thread "Telnet<socket>": the
// few telnet options it answers, the line editor with echo, the command
// interpreter (processCommand and help, both made from one table of command
// rows: TelnetCommandTable.h, TelnetSessionTable.cpp), live log lines while
// "msg on", the protected password, and the logout after a time without a
// command. The IP and DNS dialogs are a part of their own that the session
// owns (TelnetNetworkDialogs.h). Dialogs and commands use the bounded line
// reader and the shell runner; the application's services come from the
// keeper that made the session (TelnetServices.h).
//
// A wrong passcode counts against the peer's address: from the third on,
// the next try waits (TelnetLoginDelay.h).
//
// Threads: the session thread does everything but timerDone (timer thread),
// printLine (any logging thread), stopThread and the destructor (the server's
// cleanup thread, or the thread that ends the server). The session lock
// guards only the exit state. The socket is closed on the session thread
// only: another thread that ends the session shuts the socket down and wakes
// the thread, which then reports the end to the server.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "telnet/TelnetCommandTable.h"
#include "telnet/TelnetNetworkDialogs.h"
#include "telnet/TelnetServices.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

class LocalInfo;
class TelnetHost;
class TelnetSvrBase;

class TelnetSession : public TimerInterface {
public:
    static constexpr int c_lineSize = 256;
    static constexpr int c_maxLine = 254;
    static constexpr int c_loginTries = 3;
    // The one-shot timer that ends the wait a wrong passcode earned.
    static constexpr int c_loginDelayTimer = 2;
    static constexpr const char* c_prompt = ">";

    enum ExitState : uint8_t { Running = 0, StopRequested = 1, Ended = 2 };
    enum ModeFlag : int { MsgOnFlag = 1, SensorMonitorFlag = 2 };

    TelnetSession(int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services);
    ~TelnetSession() override;
    TelnetSession(const TelnetSession&) = delete;
    TelnetSession& operator=(const TelnetSession&) = delete;

    void timerDone(int id) override;
    // 1 handled, 2 not supported here, 0 empty or unknown.
    virtual int processCommand(char* line, int unused);
    virtual void help();
    virtual void msgOn(char* filter);
    virtual void msgOff();
    virtual void answerLine(bool answer);
    virtual void notSupported();
    virtual void handleTelnetByte(uint8_t byte);
    virtual void printHeader(const char* title);
    bool isUnlocked() const { return m_unlocked.load(); }
    void setUnlocked(bool unlocked) { m_unlocked = unlocked; }
    // 0 allowed, -1 refused.
    virtual int checkLogin();
    virtual const char* currentCountryCode() { return "N/A"; }
    void disconnect();
    // Ends the session's thread and waits for it (never on that thread). The
    // server calls it before it deletes a session, and a session class with
    // members of its own calls it first in its destructor: the thread may be
    // running a command that uses them.
    void stopThread();
    int run();
    virtual void processChar(uint8_t c);
    void banner();
    int isMsgOn() const { return m_msgOn.load(); }
    void setMsgOn(int value)
    {
        if (value <= 1)
            m_msgOn = value;
    }
    void logOut(const char* message);
    // Count of characters; 0 empty; 1 for "." (as an empty string); -1
    // cancelled or too long; -2 connection failed.
    int readLine(char* buffer, int maxLength, bool masked);
    // Shows a log line while msg on (any thread).
    void printLine(const char* line);
    // 1 a byte, 0 end of connection, -1 error or woken.
    int readChar(uint8_t* c);
    // 1 readable, 0 time-out, -1 error or woken.
    int waitReadable(int ms);
    // Runs the command through "/bin/sh -c", its output to fd with "\r" after
    // each line feed; waits for the child so none is left behind.
    static void runShell(const char* command, int fd);

    int socket() const { return m_socket.load(); }
    int index() const { return m_index; }
    uint32_t peerAddress() const { return m_peerAddress; }
    uint8_t exitState();
    // Whether this session may reach superuser and shell commands: only
    // where a console passcode guards them.
    bool shellAllowed();
    using Command = TelnetCommand<TelnetSession>;
    // The command words, in the order of the help.
    static std::span<const Command> commands();
    // What the rows of the table run (TelnetSessionRows.h).
    struct Rows;

protected:
    // For session classes with members of their own: the thread starts only
    // when the most derived constructor calls startThread, so it never sees
    // a half-built session.
    struct DeferStart { };
    TelnetSession(
        int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services, DeferStart);
    void startThread();
    // Re-arms the inactivity logout unless a mode (monitor, msg on) runs.
    void restartInactivity();

    // Replies "This command is not supported.\r\n"; returns 2.
    int unsupported();
    // The network dialogs; the argument is not used.
    virtual int setIp(char*);
    virtual int getIp(char*);
    virtual int setDns(char*);
    virtual int getDns(char*);

    // Diagnostics and settings.
    virtual int lampHours();
    virtual int showLog(char* args);
    virtual int showConnectionLog(char* args);
    virtual int showConnectionStats();
    virtual int cachePurge(char* mask);
    virtual int showCacheEnable();
    virtual int cacheDump(char* mask);
    virtual int toggleCacheEnable();
    virtual int showCacheExpire();
    virtual int setCacheExpire();
    virtual int showCacheSize();
    virtual int setCacheSize();
    virtual int showSensors(char* interval);
    virtual int lightCal(char* arg);
    virtual int setZigbee(char* args);
    virtual int position(char* arg);
    virtual int setBtPin(char* pin);
    virtual int showAuditLog();
    virtual int clearAuditLog();
    void showLoginLog();
    void clearLoginLog();
    virtual int watchdog();

    // Superuser maintenance; -1 when the line is not one of them.
    virtual int maintenance(const char* word, char* args);
    // "remote debug <level> <port>": -1 when not recognised.
    int remoteDebugCommand(char* args);
    virtual int remoteDebug(int port);
    virtual int profileCommand(const char* word, char* args);
    // -1 when the protected-command check refuses (answered as unknown).
    virtual int radio(char*);
    using RegionTable = std::map<int, std::pair<const char*, const char*>>;
    // Index to (code, name) of the radio's regions, made anew on each use.
    virtual RegionTable buildRegionTable();
    virtual int printWorkingDirectory();
    virtual int showMem();

    // The program's settings record.
    LocalInfo* settings() const;

    TelnetHost* host() const { return m_host; }
    const TelnetServices& services() const { return m_services; }
    int m_superuser = 0;
    int m_modeFlags = 0;
    bool m_echo = true;

private:
    void setExitState(uint8_t state);
    void wake();
    bool login();
    // Waits out what the peer's address earned with wrong passcodes (the
    // server's TelnetLoginDelay), on the session's own thread, so no other
    // session waits with it; false when the session ends meanwhile.
    bool waitLoginTurn();
    // Counts a wrong passcode against the peer's address, or forgives it.
    void noteLoginTry(bool unlocked);
    int shellCommand(const char* word);
    void cacheSettingsChanged(int channel);
    // "chip dump", "chip write", "card reset" and "fpga reset".
    void videoCards(const char* word, char* args);
    void listDirectory(char* args);
    bool touchAdjustable();
    int touchConfig();
    int touchAdjust(char* args);

    std::mutex m_lock;
    uint8_t m_bExitRun = Running;
    std::atomic<int> m_socket;
    int m_index;
    uint32_t m_peerAddress;
    char m_line[c_lineSize] = {};
    int m_length = 0;
    // The thread's id, read by other threads; m_thread owns the join.
    std::atomic<KvTid> m_tId { KV_NO_THREAD };
    NamedThread m_thread;
    std::atomic<int> m_msgOn { 0 };
    TelnetSvrBase* m_server;
    TelnetHost* m_host;
    // Telnet parser: state 0..5, command, option, subnegotiation option.
    uint8_t m_parser[4] = {};
    std::atomic<bool> m_unlocked { false };
    // Wakes the session thread out of its wait for the socket.
    int m_wakeFd = -1;
    // Written by the login delay's timer.
    int m_delayFd = -1;
    TelnetServices m_services;
    TelnetNetworkDialogs m_network;
};
