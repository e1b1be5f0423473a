// The listening side of the telnet console. One TCP socket on the keeper's
// port, at most four clients; each accepted client gets a session from the
// keeper, and the cleanup thread deletes sessions whose connection ended.
//
// Threads: "TelnetServer" accepts, "TelnetCleanup" deletes ended sessions
// once a second, session threads report their end through connectionLost,
// and any logging thread calls broadcastLine. The table lock guards the slots;
// broadcastLine takes no lock (it may run under it, inside acceptConnection)
// and instead counts itself in m_broadcasting, which a deletion waits out
// after it has taken the session out of the table.
#pragma once

#include "telnet/TelnetSvrBase.h"

#include "base/NamedThread.h"
#include "telnet/TelnetLoginDelay.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class TelnetKeeper;
class TelnetSession;
struct sockaddr_in;

class TelnetSvr : public TelnetSvrBase {
public:
    static constexpr int c_maxSessions = 4;

    explicit TelnetSvr(TelnetKeeper* keeper);
    ~TelnetSvr() override;
    TelnetSvr(const TelnetSvr&) = delete;
    TelnetSvr& operator=(const TelnetSvr&) = delete;

    void connectionLost(int index, int socket) override;
    TelnetHost* host() override;
    TelnetLoginDelay* loginDelay() override { return &m_loginDelay; }
    // Opens the listening socket and starts both threads; nothing when the
    // console is disabled or the socket cannot be set up.
    virtual void start();
    virtual void broadcastLine(const char* line);

    int getPort();
    void setPort(int port);
    // True while the threads run on an open socket.
    bool isRunning() const { return m_listen > 0 && m_stop.load() == 0; }
    // Sessions in the table, ended or not.
    int sessionCount();

private:
    struct Entry {
        int socket = 0;
        uint32_t address = 0;
        uint16_t port = 0;
        std::atomic<TelnetSession*> session { nullptr };
    };

    void acceptLoop();
    void cleanupThread();
    void acceptConnection(int socket, const sockaddr_in* peer);
    void refuse(int socket);
    // Takes the session out of its entry (table lock held) and deletes it
    // once no broadcast can still be using it.
    void deleteSession(Entry& entry);
    // Stops both threads and waits for them, with a debug line for each
    // second that a held thread keeps the stop waiting.
    void stopThread();

    int m_listen = 0;
    int m_boundPort = 0;
    Entry m_table[c_maxSessions];
    int m_slotsInUse = 0;
    TelnetKeeper* m_keeper;
    std::timed_mutex m_tableLock;
    std::atomic<int> m_stop { 0 };
    std::atomic<int> m_broadcasting { 0 };
    // Wakes the cleanup thread early: an ended connection or the stop.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    // Outlives every connection of an address, as long as the console is on.
    TelnetLoginDelay m_loginDelay;
    NamedThread m_acceptThread;
    NamedThread m_cleanupThread;
};
