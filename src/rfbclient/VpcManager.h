// The one owner of every remote-desktop connection the virtual-PC buttons
// open. It keeps the connection entries by host and port, runs the thread
// "VpcManager" that starts, watches, restarts and removes connections every
// 5 s, lets the views lock an entry's frame buffer while they draw or send
// input, and is the page reader's factory of virtual-PC buttons.
//
// Lock order: a view's model mutex, the data mutex, the buffer's image
// mutex. The transport's own threads never take the data mutex.
#pragma once

#include "base/GfString.h"
#include "base/NamedThread.h"
#include "core/VirtualPcAnnotateInterface.h"
#include "event/Router.h"
#include "kv/KvLockPtr.h"
#include "ui/panel/RemoteButtonFactory.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class RfbBuffer;
class RfbBufferView;
struct KvSem;
struct VpcEntry;

class ChannelDispatcher;

class VpcManager : public Router, public VirtualPcAnnotateInterface, public RemoteButtonFactory {
public:
    static constexpr long c_cycleMs = 5000;

    // Registers as a router of port 0 with the dispatcher (not owned).
    explicit VpcManager(ChannelDispatcher* channels);
    ~VpcManager() override;
    VpcManager(const VpcManager&) = delete;
    VpcManager& operator=(const VpcManager&) = delete;

    // The program's manager (the one App holds), or null.
    static VpcManager* get();

    void createVirtualPc(Button** out, Model* parent) override;
    // The remote-desktop control channels (311 to 329 of port 0) go to the
    // view holding the input focus.
    void channelInput(uint16_t port, uint16_t channel, int state, VORPNotification* source) override;

    // The entry of host and port made or revived, the view attached to its
    // buffer; the connection itself is opened by the manager thread.
    RfbBuffer* connectRfb(const GfString& host, unsigned port, const GfString& password, uint16_t colourDepth,
        uint16_t compress, RfbBufferView* view);
    void disconnectRfb(const GfString& host, unsigned port);
    void removeRfb(const GfString& host, unsigned port);
    // False while another view holds an entry for host and port that is
    // not being removed.
    bool canLogon(const GfString& host, unsigned port);
    // The buffer of host and port, or null; the data mutex stays held in
    // both cases until giveMutexData.
    RfbBuffer* getBuffer(const GfString& host, unsigned port);
    void giveMutexData();
    // Waits until an entry was deleted or a removal found no entry; false
    // when none came within ms.
    bool waitEntryRemoved(long ms);

    // One check of every entry, as the thread runs it each cycle (tests).
    void checkConnection();
    size_t entryCount();

    static GfString key(const GfString& host, unsigned port);

private:
    void run();
    void startThread();
    void deleteVpcEntry(std::map<GfString, std::unique_ptr<VpcEntry>>::iterator at);
    void signalEntryRemoved();

    ChannelDispatcher* m_channels;
    std::atomic<bool> m_threadStarted { false };
    std::atomic<int> m_stopState { 0 };
    KvSemPtr m_wakeSem;
    std::recursive_mutex m_dataMutex;
    KvSemPtr m_removedSem;
    std::map<GfString, std::unique_ptr<VpcEntry>> m_entries;
    // Last: it is joined before any member it works on goes.
    NamedThread m_thread;
};

// The buffer of host and port with the manager's data mutex held for one
// scope, as getBuffer and giveMutexData pair it; a null manager holds nothing
// and gives a null buffer.
class VpcBufferLock {
public:
    VpcBufferLock(VpcManager* manager, const GfString& host, unsigned port)
        : m_manager(manager)
        , m_buffer(manager != nullptr ? manager->getBuffer(host, port) : nullptr)
    {
    }
    ~VpcBufferLock() { release(); }
    VpcBufferLock(const VpcBufferLock&) = delete;
    VpcBufferLock& operator=(const VpcBufferLock&) = delete;

    // Null when there is no such entry, and once released.
    RfbBuffer* get() const { return m_buffer; }
    // Gives the data mutex before the scope ends.
    void release()
    {
        m_buffer = nullptr;
        if (VpcManager* manager = m_manager) {
            m_manager = nullptr;
            manager->giveMutexData();
        }
    }

private:
    VpcManager* m_manager;
    RfbBuffer* m_buffer;
};
