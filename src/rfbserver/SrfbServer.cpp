#include "rfbserver/SrfbServer.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/StringCommandDispatcher.h"
#include "graphics/GfGraphic.h"
#include "kv/kvTimeScale.h"
#include "rfbserver/SrfbEntry.h"
#include "rfbserver/SrfbGraphic.h"
#include "rfbserver/SrfbPanelHost.h"
#include "rfbserver/SrfbServerHost.h"
#include "settings/LocalInfo.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr int c_TimerId = 0;
constexpr int c_EndedTimerId = 1;
constexpr long c_TickMs = 5000;
constexpr int c_Minutes[10] = { 0, 3, 5, 10, 15, 30, 60, 120, 180, 240 };

void log(int level, const char* format, auto... args)
{
    Logger::Instance()->Log(LogCat::Desktop, level, format, args...); // NOLINT
}
} // namespace

SrfbServer::SrfbServer(SrfbServerHost* host, TimerManager& timers)
    : TimerInterface(timers)
    , m_host(host)
{
}

namespace {

std::atomic<SrfbServer*> g_instance { nullptr };

} // namespace

SrfbServer* SrfbServer::Instance(App& app, TimerManager& timers)
{
    // Never destroyed: the drawing thread may report to it until the end.
    static SrfbServer* server = [&app, &timers] {
        auto* host = new SrfbPanelHost(
            *GfGraphic::getInstance(), app, app.setupRef(), *StringCommandDispatcher::getInstance());
        auto* made = new SrfbServer(host, timers);
        g_instance.store(made);
        return made;
    }();
    return server;
}

SrfbServer* SrfbServer::Instance()
{
    return g_instance.load();
}

void SrfbServer::init()
{
    if (isRunning()) {
        log(LogLevel::Info, "SrfbServer::init: already running on port %d", m_settings.webPort);
        return;
    }
    init(SrfbPanelHost::settingsOf(*LocalInfo::getInstance()));
}

SrfbServer::~SrfbServer()
{
    m_closing = true;
    timerStopAll();
    stopThread();
    std::array<std::unique_ptr<SrfbEntry>, c_MaxSlots> gone;
    {
        std::lock_guard lock(m_dataLock);
        gone.swap(m_clients);
    }
    gone = {};
    m_host->setUpdateObserver(nullptr);
}

int SrfbServer::inactivityMinutes(int index)
{
    return index >= 0 && index < 10 ? c_Minutes[index] : 0;
}

int SrfbServer::getMaxConnections() const
{
    return std::clamp<int>(static_cast<int16_t>(m_settings.webMaxConnect), 0, c_MaxSlots);
}

void SrfbServer::resetActivityTimeout(SrfbEntry* entry) const
{
    if (entry != nullptr)
        entry->activityCountdown = static_cast<uint32_t>(inactivityMinutes(m_settings.webMaxTimeout) * 12);
}

void SrfbServer::init(const SrfbSettings& settings)
{
    m_settings = settings;
    if (settings.webEnable == 0) {
        log(LogLevel::Info, "Web Control disabled no connection");
        return;
    }
    log(LogLevel::Diag, "SrfbServer listening on port %d\n", settings.webPort);
    if (settings.webPort == 0)
        return;
    m_socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_socket.valid()) {
        log(LogLevel::Fatal, "Error creating socket in SrfbServer");
        m_runState = 1;
        return;
    }
    const int one = 1;
    setsockopt(m_socket.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int blocking = 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(settings.webPort);
    address.sin_addr.s_addr = htonl(settings.webPassword.empty() ? INADDR_LOOPBACK : INADDR_ANY);
    if (settings.webPassword.empty())
        log(LogLevel::Warn, "SrfbServer::init no web-control password: listening on loopback only");
    const char* failure = nullptr;
    if (ioctl(m_socket.get(), FIONBIO, &blocking) != 0)
        failure = "Error setting listening socket to non-blocking: %s";
    else if (bind(m_socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        failure = "Error binding socket: %s";
    else if (listen(m_socket.get(), 2) != 0)
        failure = "Error listening on socket: %s";
    if (failure != nullptr) {
        log(LogLevel::Error, failure, std::strerror(errno));
        m_runState = 1;
        return;
    }
    // The thread of a server whose accept failed has ended; a new start
    // takes its place.
    m_thread.join();
    m_runState = 0;
    Logger::Instance()->Log(LogCat::Debug, LogLevel::Diag, "---------> STARTING rfbServer::startServer");
    m_thread = NamedThread("tSrfbServer", LogCat::Desktop, [this] { run(); });
    if (!m_thread.started())
        m_runState = 1;
}

uint32_t SrfbServer::boundAddress() const
{
    sockaddr_in a {};
    socklen_t length = sizeof a;
    if (!m_socket.valid() || getsockname(m_socket.get(), reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return a.sin_addr.s_addr;
}

void SrfbServer::run()
{
    pthread_setname_np(pthread_self(), "tSrfbServer");
    log(LogLevel::Info, "Web Control Server is running port=%d", m_settings.webPort);
    updateConnectCount();
    while (m_runState == 0) {
        sockaddr_in peer {};
        socklen_t length = sizeof peer;
        const int client = accept4(m_socket.get(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        newConnection(client, peer);
    }
    // An accept that failed by itself ends the server until its next start:
    // the socket closes, so clients are refused rather than left waiting in
    // the backlog. A stop closes it after joining this thread instead.
    int running = 0;
    if (m_runState.compare_exchange_strong(running, 2))
        closeSocket();
    log(LogLevel::Info, "Web Control Server Exit");
}

// Shutting the listening socket down wakes the blocked accept; the
// descriptor is closed after the thread has gone.
void SrfbServer::stopThread()
{
    int running = 0;
    if (m_runState.compare_exchange_strong(running, 1) && m_socket.valid())
        ::shutdown(m_socket.get(), SHUT_RDWR);
    m_thread.join();
    closeSocket();
    m_runState = 2;
}

void SrfbServer::closeSocket()
{
    if (!m_socket.valid())
        return;
    log(LogLevel::Diag, "SrfbServer::closeSocket %d", m_socket.get());
    m_socket.reset();
}

void SrfbServer::newConnection(int socket, const sockaddr_in& peer)
{
    KvUniqueFd owned(socket);
    const int one = 1;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    // A viewer that reconnects at once may come before the removal of its
    // last connection.
    removeEnded();
    {
        std::lock_guard lock(m_dataLock);
        const int limit = getMaxConnections();
        int slot = 0;
        while (slot < limit && m_clients[slot])
            ++slot;
        if (slot >= limit) {
            log(LogLevel::Info, "Web Control connection %s denied overlimit=%d", address, limit);
            return;
        }
        m_clients[slot] = std::make_unique<SrfbEntry>(slot, owned.release(), peer.sin_port, peer.sin_addr.s_addr, this);
        resetActivityTimeout(m_clients[slot].get());
        m_clients[slot]->start();
        log(LogLevel::Info, "Web Control connection %s allocated", address);
    }
    m_host->notifyMaster(std::string("P7WebControl ") + address + " Start");
    updateConnectCount();
}

void SrfbServer::updateConnectCount()
{
    int count = 0;
    int current = 0;
    {
        std::lock_guard lock(m_dataLock);
        for (int i = 0; i < getMaxConnections(); ++i)
            if (m_clients[i]) {
                ++count;
                current = i + 1;
            }
        m_iConnectCount = count;
        m_iCurConnect = current;
        log(LogLevel::Diag, "SrfbServer:: m_iCurConnect=[%d], m_iConnectCount=[%d]", current, count);
    }
    m_host->connectCount(count);
    Logger::Instance()->Log(
        LogCat::Debug, LogLevel::Diag, "SrfbServer:: CurConnect=%d AFTER APP SETUP INSTANCE", current);
    Logger::Instance()->Log(
        LogCat::Debug, LogLevel::Diag, "%s %s", "setGraphicUpdate", count > 0 ? "enabled" : "disabled");
    // Timer and observer switch only on a change, so a full redraw is asked
    // for when the first client comes.
    if (count > 0 && !m_timerRunning) {
        m_timerRunning = true;
        timerStart(static_cast<uint32_t>(kvScaledMs(c_TickMs)), 0, c_TimerId);
        m_host->setUpdateObserver(this);
    } else if (count == 0 && m_timerRunning) {
        m_timerRunning = false;
        timerStop(c_TimerId);
        m_host->setUpdateObserver(nullptr);
    }
}

int SrfbServer::connectCount() const
{
    std::lock_guard lock(m_dataLock);
    return m_iConnectCount;
}

void SrfbServer::clientEnded()
{
    if (!m_closing)
        timerStart(1, 1, c_EndedTimerId);
}

// Entries leave the table under the mutex, so that a slot freed here and
// taken by a new client at once is never freed a second time.
void SrfbServer::removeEnded()
{
    std::vector<std::unique_ptr<SrfbEntry>> ended;
    {
        std::lock_guard lock(m_dataLock);
        for (auto& client : m_clients)
            if (client && client->removeRequested)
                ended.push_back(std::move(client));
    }
    for (auto& entry : ended)
        dropConnection(std::move(entry));
}

// At most one connection goes per tick: the pass ends at the first that
// expired, so a second one that expires with it goes on the next tick.
void SrfbServer::timerDone(int id)
{
    if (id == c_EndedTimerId) {
        removeEnded();
        return;
    }
    std::vector<std::unique_ptr<SrfbEntry>> expired;
    {
        std::lock_guard lock(m_dataLock);
        for (int i = 0; i < m_iCurConnect; ++i) {
            SrfbEntry* e = m_clients[i].get();
            if (e == nullptr)
                continue;
            if (const uint32_t left = e->activityCountdown; left != 0) {
                e->activityCountdown = left - 1;
                if (left == 1) {
                    log(LogLevel::Diag, "SrfbServer::Activity Timeout %d", i);
                    expired.push_back(std::move(m_clients[i]));
                    break;
                }
            }
            if (!e->connected && --e->connectCountdown == 0) {
                log(LogLevel::Diag, "SrfbServer::Connect Timeout %d", i);
                expired.push_back(std::move(m_clients[i]));
                break;
            }
            if (e->removeRequested) {
                log(LogLevel::Diag, "SrfbServer::Remove Timeout %d", i);
                expired.push_back(std::move(m_clients[i]));
                break;
            }
        }
    }
    for (auto& entry : expired)
        dropConnection(std::move(entry));
}

// The entry leaves the table under the mutex and is destroyed after it: the
// drawing thread may wait for the mutex in addInvalid while holding the draw
// lock the entry's copier needs to finish.
void SrfbServer::connectionLost(int slot)
{
    std::unique_ptr<SrfbEntry> gone;
    {
        std::lock_guard lock(m_dataLock);
        if (slot < 0 || slot >= c_MaxSlots || !m_clients[slot])
            return;
        gone = std::move(m_clients[slot]);
    }
    dropConnection(std::move(gone));
}

void SrfbServer::dropConnection(std::unique_ptr<SrfbEntry> gone)
{
    const std::string address = gone->addressText();
    log(LogLevel::Info, "SrfbServer::connectionLost Web Control connection %s disconnected", address.c_str());
    gone.reset();
    m_host->notifyMaster("P7WebControl " + address + " End");
    updateConnectCount();
}

void SrfbServer::addInvalid(const GfRect& rect)
{
    std::lock_guard lock(m_dataLock);
    for (int i = 0; i < m_iCurConnect; ++i)
        if (m_clients[i])
            m_clients[i]->graphic()->AddInvalid(rect);
}

void SrfbServer::updateDone()
{
    std::lock_guard lock(m_dataLock);
    for (int i = 0; i < m_iCurConnect; ++i)
        if (m_clients[i])
            m_clients[i]->graphic()->wake();
}
