// The web-control server: the listening socket with its accept thread
// "tSrfbServer", a table of at most four clients, and a five-second timer
// that removes clients that never finished the handshake or stayed idle. A
// client that ended leaves its slot at once (a one-shot timer does the
// removal, since its own receive thread cannot join itself), so a viewer
// that reconnects finds it free. While it has clients it is the drawing
// engine's update observer.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "graphics/GraphicUpdateInterface.h"
#include "kv/KvUniqueFd.h"

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class App;
class SrfbEntry;
class SrfbServerHost;

struct SrfbSettings {
    uint16_t webEnable = 1;
    uint16_t webPort = 5900;
    uint16_t webMaxConnect = 3;
    uint16_t webMaxTimeout = 0;
    GfString webPassword;
    GfString webName;
};

class SrfbServer : public GraphicUpdateInterface, public TimerInterface {
public:
    enum : int { c_MaxSlots = 4 };

    SrfbServer(SrfbServerHost* host, TimerManager& timers);
    ~SrfbServer() override;

    // The program's server, made by the first call with the panel as its
    // host (the drawing engine, the application's event queue and setup
    // pages, the master's strings) and its timers on the manager given. It
    // lives as long as the program.
    static SrfbServer* Instance(App& app, TimerManager& timers);
    // The program's server once made; null before.
    static SrfbServer* Instance();
    // init with the settings of the store; a running server stays as it is.
    void init();

    // Opens the listening socket and starts the accept thread. Without a
    // password it listens on the loopback address only: no one else may
    // operate the panel unauthenticated.
    void init(const SrfbSettings& settings);
    bool isRunning() const { return m_runState.load() == 0; }
    void stopThread();

    void addInvalid(const GfRect& rect) override;
    void updateDone() override;
    void timerDone(int id) override;

    int getMaxConnections() const;
    void resetActivityTimeout(SrfbEntry* entry) const;
    GfString getPassword() const { return m_settings.webPassword; }
    GfString getName() const { return m_settings.webName; }
    SrfbServerHost* host() const { return m_host; }

    // A client's receive thread has ended: its slot is freed soon after.
    void clientEnded();

    int connectCount() const;
    // The address the listening socket is bound to (network byte order), 0 when none.
    uint32_t boundAddress() const;

    // The minutes of inactivity allowed for each webMaxTimeout.
    static int inactivityMinutes(int index);

private:
    void run();
    void newConnection(int socket, const sockaddr_in& peer);
    void connectionLost(int slot);
    // Removes every client whose receive thread has ended.
    void removeEnded();
    // Destroys an entry already taken out of the table and reports its end.
    void dropConnection(std::unique_ptr<SrfbEntry> gone);
    void updateConnectCount();
    void closeSocket();

    SrfbServerHost* m_host;
    SrfbSettings m_settings;
    std::atomic<int> m_runState { 1 };
    KvUniqueFd m_socket;
    NamedThread m_thread;
    mutable std::recursive_mutex m_dataLock;
    int m_iCurConnect = 0;
    int m_iConnectCount = 0;
    std::array<std::unique_ptr<SrfbEntry>, c_MaxSlots> m_clients;
    bool m_timerRunning = false;
    std::atomic<bool> m_closing { false };
};
