/*
 * Keeps a table of remote desktops by host and port and lets one thread connect, poll and delete
 * them. Views call connectRfb, disconnectRfb and removeRfb, which mark an entry and in part wake
 * its buffer; checkConnection, run by the thread in each cycle, acts on those marks. The table and
 * the marks are guarded by the recursive data mutex. One semaphore wakes the thread early, the
 * other reports that an entry is gone.
 */
#include "rfbclient/VpcManager.h"

#include "base/Logger.h"
#include "core/App.h"
#include "event/ChannelDispatcher.h"
#include "kv/KvSem.h"
#include "rfbclient/RfbProto.h"
#include "rfbclient/RfbTcp.h"
#include "rfbclient/VirtualPc.h"
#include "rfbclient/VirtualPcView.h"
#include "rfbclient/VpcEntry.h"
#include "ui/panel/Panel.h"

#include <chrono>
#include <thread>

// No thread yet: the first connectRfb starts it.
VpcManager::VpcManager(ChannelDispatcher* channels)
    : m_channels(channels)
    , m_wakeSem(makeKvSem(0))
    , m_removedSem(makeKvSem(0))
{
    m_channels->registerRouter(this, 0);
}

void VpcManager::channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source)
{
    (void)source;
    // Control channels of port 0 are passed to whatever holds the focus, with the state reduced to
    // 0 or 1.
    if (port != 0 || channel < VirtualPcView::c_firstControlChannel || channel > VirtualPcView::c_lastControlChannel)
        return;
    Panel::Instance()->sendToFocus(channel, state != 0 ? 1 : 0, GfString());
}

VpcManager::~VpcManager()
{
    // Unregistered first, so that channel input no longer arrives while the rest is taken down.
    m_channels->unregisterRouter(this, 0);
    if (m_thread.started()) {
        m_stopState = 1;
        // With an empty table the thread waits without a time limit, so the join would not return
        // without this wake.
        kvSemGive(m_wakeSem.get());
        // Joined rather than given up on after a while: the thread works on
        // this object's table, so it must not outlive it.
        m_thread.join();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
        m_entries.clear();
    }
}

VpcManager* VpcManager::get()
{
    App* app = App::m_pInstance;
    // Null without an application, and also when its object is of another type or absent, so
    // callers have to test the result.
    return app != nullptr ? dynamic_cast<VpcManager*>(app->getVirtualPcAnnotate()) : nullptr;
}

void VpcManager::createVirtualPc(Button** out, Model* parent)
{
    if (out != nullptr)
        *out = new VirtualPc(parent);
}

GfString VpcManager::key(const GfString& host, unsigned port)
{
    GfString text = host;
    text += std::to_string(port).c_str();
    return text;
}

void VpcManager::startThread()
{
    // The exchange lets one caller through, so simultaneous first connections still start a single
    // thread.
    if (m_threadStarted.exchange(true))
        return;
    m_thread = NamedThread("VpcManager", LogCat::Desktop, [this] { run(); });
}

void VpcManager::run()
{
    while (m_stopState.load() == 0) {
        if (entryCount() == 0) {
            // Nothing to check: sleep until connectRfb, removeRfb or the destructor gives the
            // semaphore. With entries present the wait is limited to one cycle.
            kvSemTake(m_wakeSem.get(), -1);
        } else {
            checkConnection();
            kvSemTake(m_wakeSem.get(), c_cycleMs);
        }
    }
    m_stopState = 2;
}

size_t VpcManager::entryCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
    return m_entries.size();
}

RfbBuffer* VpcManager::connectRfb(const GfString& host, unsigned port, const GfString& password, uint16_t colourDepth,
    uint16_t compress, RfbBufferView* view)
{
    startThread();
    RfbBuffer* buffer = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
        const GfString name = key(host, port);
        auto found = m_entries.find(name);
        VpcEntry* entry = nullptr;
        if (found != m_entries.end()) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VpcManager::connectRfb found [%s]", host.c_str());
            entry = found->second.get();
            // A desktop wanted again before its deletion keeps its buffer: the removal is
            // cancelled and the countdown starts afresh.
            entry->m_removing = false;
            entry->m_countdown = VpcEntry::c_countdown;
            entry->m_active = true;
            entry->m_buffer->tcp()->resumeUpdates();
        } else {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VpcManager::connectRfb new [%s]", host.c_str());
            auto made = std::make_unique<VpcEntry>(host, port);
            entry = made.get();
            m_entries.emplace(name, std::move(made));
            entry->m_active = true;
        }
        buffer = entry->m_buffer.get();
        // The view, password and picture format are set while the data mutex is held.
        // checkConnection needs the same mutex, so it cannot start connecting a new entry before
        // they are in place.
        buffer->attachView(view);
        buffer->proto()->setPassword(password);
        // A depth of 16 or less uses two bytes per pixel, a greater one such as 24 uses four.
        buffer->proto()->setBytesPerPixel(colourDepth > 16 ? 4 : 2);
        buffer->proto()->setCompress(compress != 0);
    }
    kvSemGive(m_wakeSem.get());
    // The entry still owns the buffer, so the pointer is good only until the entry is deleted.
    return buffer;
}

void VpcManager::disconnectRfb(const GfString& host, unsigned port)
{
    std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
    auto found = m_entries.find(key(host, port));
    if (found == m_entries.end())
        return;
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VpcManager::disconnectRfb [%s]", host.c_str());
    VpcEntry& entry = *found->second;
    // The entry stays in the table without the removal mark. Unless it is connected again,
    // checkConnection counts it down and then deletes it.
    entry.m_active = false;
    entry.m_buffer->tcp()->pauseUpdates();
    entry.m_buffer->wake(host);
}

void VpcManager::removeRfb(const GfString& host, unsigned port)
{
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag, "VpcManager::removeRfb [%s]", host.c_str());
    {
        std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
        auto found = m_entries.find(key(host, port));
        if (found != m_entries.end()) {
            VpcEntry& entry = *found->second;
            entry.m_active = false;
            // Only a mark; the deletion happens on the manager's thread in checkConnection.
            entry.m_removing = true;
            entry.m_buffer->wake(host);
        } else {
            // There is nothing to delete, so the signal is given at once and a caller in
            // waitEntryRemoved does not sit out its time limit.
            signalEntryRemoved();
        }
    }
    kvSemGive(m_wakeSem.get());
    // The data mutex is already free here, so the manager's thread can work on the removal during
    // the pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool VpcManager::canLogon(const GfString& host, unsigned port)
{
    std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
    auto found = m_entries.find(key(host, port));
    // An entry marked for removal does not block a logon, since connectRfb can take it back into
    // use.
    return found == m_entries.end() || found->second->m_removing;
}

// Returns with the data mutex locked, also when the result is null. The same thread must call
// giveMutexData once for each call; until then the entry cannot be deleted by the manager's
// thread.
RfbBuffer* VpcManager::getBuffer(const GfString& host, unsigned port)
{
    m_dataMutex.lock();
    auto found = m_entries.find(key(host, port));
    return found != m_entries.end() ? found->second->m_buffer.get() : nullptr;
}

void VpcManager::giveMutexData()
{
    m_dataMutex.unlock();
}

// True when a signal came within the time. The signal does not tell which entry was deleted.
bool VpcManager::waitEntryRemoved(long ms)
{
    return kvSemTake(m_removedSem.get(), ms) == 0;
}

void VpcManager::signalEntryRemoved()
{
    kvSemGive(m_removedSem.get());
}

void VpcManager::checkConnection()
{
    std::lock_guard<std::recursive_mutex> lock(m_dataMutex);
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "VpcManager::checkConnection %d", static_cast<int>(m_entries.size()));
    auto stop = m_entries.end();
    for (auto at = m_entries.begin(); at != m_entries.end(); ++at) {
        VpcEntry& entry = *at->second;
        const int state = entry.m_buffer->state();
        if (entry.m_active) {
            // A connected entry is polled for an update, one in a state up to 9 is told to
            // connect, and other states are left to run their course.
            if (state == RfbBuffer::c_stateConnected) {
                entry.m_countdown = VpcEntry::c_countdown;
                entry.m_buffer->tcp()->pollUpdate();
            } else if (state <= 9) {
                entry.m_buffer->connect();
            }
            continue;
        }
        // From 60, an idle entry reaches 0 in the sixtieth check and is picked in the next one.
        // The loop ends at the first entry picked, so at most one is taken down per check and
        // those behind it wait for the next.
        if (entry.m_countdown == 0 || entry.m_removing) {
            stop = at;
            break;
        }
        --entry.m_countdown;
    }
    if (stop == m_entries.end())
        return;
    // Removal may take several checks: a connected buffer is told to drop its connection and an
    // attempt in progress is left to finish. The entry is deleted by a later check that finds it
    // in neither state.
    const int state = stop->second->m_buffer->state();
    if (state == RfbBuffer::c_stateConnected)
        stop->second->m_buffer->dropConnection();
    else if (state != RfbBuffer::c_stateAttempting)
        deleteVpcEntry(stop);
}

// The caller holds the data mutex, and its iterator is no longer valid afterwards.
void VpcManager::deleteVpcEntry(std::map<GfString, std::unique_ptr<VpcEntry>>::iterator at)
{
    Logger::Instance()->Log(
        LogCat::Desktop, LogLevel::Diag, "VpcManager::deleteVpcEntry [%s]", at->second->m_host.c_str());
    // The view shows "No connection" rather than the last status of a
    // buffer that is gone: it redraws once the data mutex is free again.
    at->second->m_buffer->setState(RfbBuffer::c_stateNone);
    // The buffer's destructor waits for the connection's threads.
    m_entries.erase(at);
    // Given after the erase, so the entry has left the table by the time a waiting setPort goes on
    // to log on.
    signalEntryRemoved();
}
