// The stack's transports: which one is current, and how the devices move
// from one to another.
#include "vorp/VorpStack.h"

#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "kv/kvTask.h"
#include "kv/kvTimeScale.h"
#include "vorp/VorpDeviceStackInterface.h"
#include "vorp/VorpRwLock.h"
#include "vorp/VorpTransport.h"
#include "vorp/VorpTransportListener.h"

#include <algorithm>
#include <string>

void VorpStack::addTransport(VorpTransport* transport, uint8_t priority, uint8_t swapGroup)
{
    if (transport) {
        VorpWriteLock transports(m_transportsLock.get());
        transport->addListener(this);
        // Stops at the first entry not above the new one: 20 added to 30, 20, 10 lands before the
        // old 20. checkModes relies on this falling order.
        auto it = std::find_if(m_transports.begin(), m_transports.end(),
            [priority](const TransportEntry& e) { return e.priority <= priority; });
        m_transports.insert(it, { transport, priority, swapGroup });
        kvLogInfo(m_log, "VorpStack::addTransport transport %s added at priority %i", transport->getName(), priority);
    }
    // Called after the write lock is gone: checkModes takes the mode mutex and then this list, so
    // holding the list here would block it.
    checkModes();
}

void VorpStack::start(int priority)
{
    kvLogInfo(m_log, "VorpStack::start %i", priority);
    std::vector<VorpTransport*> transports;
    {
        VorpReadLock lock(m_transportsLock.get());
        for (const TransportEntry& entry : m_transports)
            transports.push_back(entry.transport);
    }
    for (VorpTransport* transport : transports) {
        const std::string name = std::string("tVorp") + transport->getName();
        kvLogInfo(
            m_log, "VorpStack::start starting transport %s with threadname %s", transport->getName(), name.c_str());
        transport->start(name.c_str(), priority, c_threadStackSize);
    }
    // Qualified because VorpStack::start(int) hides the base's three-argument start.
    CKvThread::start("tVorpIpStackRun", priority, c_threadStackSize);
}

// The mutex makes the whole decision one step, as events from several transports may arrive
// together. The read lock lasts as long, because `chosen` points into m_transports and an
// insertion could move the entries.
void VorpStack::checkModes()
{
    KvMutexLocker mode(m_modeMutex.get());
    VorpReadLock transports(m_transportsLock.get());
    kvLogDebug(m_log, "VorpStack::checkModes");

    const TransportEntry* chosen = nullptr;
    for (const TransportEntry& entry : m_transports) {
        VorpTransport* t = entry.transport;
        if (t->isEnabled() && t->getConnectionStatus() == VorpTransport::StatusConnected) {
            chosen = &entry;
            break;
        }
        kvLogDebug(m_log, "VorpStack::checkModes checking A + C %s Avail:%i Status:%i", t->getName(),
            int(t->isEnabled()), int(t->getConnectionStatus()));
    }

    if (chosen) {
        kvLogInfo(m_log, "VorpStack::checkModes switching to %s Avail:%i Status:%i", chosen->transport->getName(),
            int(chosen->transport->isEnabled()), int(chosen->transport->getConnectionStatus()));
        goToMode(chosen);
        // After goToMode this is the chosen link's priority. With 30 enabled but down, 20 chosen
        // and 10 idle, 30 is told to connect and 10 to disconnect.
        const uint8_t current = m_currentPriority;
        for (const TransportEntry& entry : m_transports) {
            if (&entry == chosen)
                continue;
            VorpTransport* t = entry.transport;
            kvLogDebug(m_log, "VorpStack::checkModes Checking transport %s P:%i > %i A:%i", t->getName(),
                entry.priority, current, int(t->isEnabled()));
            // Better links keep trying, so that the stack can move up to them.
            if (t->isEnabled() && entry.priority >= current) {
                kvLogDebug(m_log, "VorpStack::checkModes Connecting transport %s", t->getName());
                t->Connect();
            } else if (!swapInProgress()) {
                // During an address swap the old link stays up, so that a cancelled swap can
                // return to it; the checkModes that follows the confirmation disconnects it.
                kvLogDebug(m_log, "VorpStack::checkModes Disconnecting transport %s", t->getName());
                t->Disconnect();
            }
        }
    } else {
        // A current link that is still connected but no longer enabled is kept here while some
        // transport is available; with none available it is dropped below.
        if (!getConnectionStatus()) {
            kvLogInfo(m_log, "VorpStack::checkModes switching to NULL");
            goToMode(nullptr);
        }
        const bool anyAvailable = std::any_of(
            m_transports.begin(), m_transports.end(), [](const TransportEntry& e) { return e.transport->isEnabled(); });
        if (anyAvailable) {
            for (const TransportEntry& entry : m_transports)
                entry.transport->Connect();
        } else {
            kvLogInfo(m_log, "VorpStack::checkModes No transport available, switching to NULL");
            goToMode(nullptr);
            for (const TransportEntry& entry : m_transports)
                entry.transport->Disconnect();
        }
    }
    kvLogDebug(m_log, "VorpStack::checkModes Done current priority %i", int(m_currentPriority.load()));
}

// Needs the mode mutex and the list's read lock held by the caller, as `entry` points into the
// list. For a move without a swap the devices get event data 2 (leaving), 0 (no link) and 1 (new
// link) in that order; a swap sends only the 1.
void VorpStack::goToMode(const TransportEntry* entry)
{
    kvLogDebug(m_log, "VorpStack::goToMode");
    if (!entry) {
        kvLogInfo(m_log, "VorpStack::goToMode disconnect");
        dropTransport();
        return;
    }
    VorpTransport* next = entry->transport;
    // The old link has come back as the best choice during a swap. It becomes current before the
    // hold is lifted, so held messages go out on it and not on the abandoned one.
    if (next == m_swapSource) {
        kvLogInfo(m_log, "VorpStack::goToMode Cancelling swap since source transport is available again");
        m_swapDeadline = getCurrentTime();
        connectTransport(next);
        m_currentPriority = entry->priority;
        m_currentGroup = entry->swapGroup;
        setMessageHold(false);
        m_swapSource = nullptr;
        disconnectTransportRecieve(next);
        return;
    }
    VorpTransport* current = m_current;
    if (next == current) {
        kvLogDebug(m_log, "VorpStack::goToMode no transport change");
        return;
    }
    kvLogInfo(m_log, "VorpStack::goToMode %s", next->getName());
    if (current && getConnectionStatus() && entry->swapGroup == m_currentGroup && current->supportsAddressSwap()
        && next->supportsAddressSwap()) {
        kvLogInfo(m_log, "VorpStack::goToMode Swapping addresses");
        // Written before m_swapSource, which marks the swap as running, so a running swap is not
        // seen with an old deadline.
        m_swapDeadline = getCurrentTime() + c_swapTimeoutMs;
        m_swapSource = current;
        // The hold comes before the new link becomes current, so that device messages do not go
        // out there ahead of the swap.
        setMessageHold(true);
        connectTransport(next);
        {
            VorpReadLock devices(m_devicesLock.get());
            for (const auto& [number, device] : m_devices)
                if (device->getConnectionStatus() > 3)
                    next->queueAddressSwap(number);
        }
        wake();
    } else {
        // Only a link that exists has anything to say goodbye on.
        if (current) {
            forwardEvent(0, 2, 0);
            // Gives the stack's thread time to send what the devices queued on datum 2. The mode
            // mutex stays held, so other mode checks wait as long.
            kvTaskDelay(kvScaledMs(c_linkChangePauseMs));
            kvLogInfo(m_log, "VorpStack::goToMode disconnecting");
        }
        dropTransport();
    }
    // After a swap began above, `next` is already current and this changes nothing.
    connectTransport(next);
    m_currentPriority = entry->priority;
    m_currentGroup = entry->swapGroup;
    forwardEvent(0, 1, 0);
    kvLogInfo(m_log, "VorpStack::goToMode Done");
}

void VorpStack::dropTransport()
{
    // The link goes before the devices are told, so one that asks the stack from its event call
    // finds none. System 0 lets the next acknowledgement set the number again.
    connectTransport(nullptr);
    m_currentPriority = 0;
    m_currentGroup = 0;
    m_systemNumber = 0;
    forwardEvent(0, 0, 0);
}

// The previous transport keeps its data listener, so during a swap the old link can still deliver;
// disconnectTransportRecieve ends that.
void VorpStack::connectTransport(VorpTransport* transport)
{
    if (transport)
        kvLogDebug(m_log, "VorpStack::connectTransport %s", transport->getName());
    else
        kvLogDebug(m_log, "VorpStack::connectTransport NULL");
    {
        VorpWriteLock lock(m_currentLock.get());
        if (transport != m_current) {
            m_current = transport;
            if (transport)
                transport->setDataListener(this);
        }
    }
    kvLogDebug(m_log, "VorpStack::connectTransport done");
}

void VorpStack::disconnectTransportRecieve(const VorpTransport* keep)
{
    VorpReadLock transports(m_transportsLock.get());
    for (const TransportEntry& entry : m_transports) {
        if (entry.transport == keep)
            continue;
        kvLogDebug(m_log, "VorpStack::disconnectTransportRecieve disconnection %s", entry.transport->getName());
        entry.transport->setDataListener(nullptr);
    }
}

void VorpStack::onTransportEvent(int code, uintptr_t datum, uint16_t device)
{
    kvLogDebug(m_log, "VorpStack::onTransportEvent event:%i device:%i", code, device);
    switch (code) {
    case VorpTransportEvent::Connection:
        // The event is only a prompt: checkModes reads the transports' state anew, so it does not
        // matter which link reported.
        if (datum == VorpTransportEvent::Connected) {
            kvLogInfo(m_log, "VorpStack::onTransportEvent - CONNECTED");
            checkModes();
        } else if (datum == VorpTransportEvent::Disconnected) {
            kvLogInfo(m_log, "VorpStack::onTransportEvent - DISCONNECTED");
            checkModes();
        } else if (datum == VorpTransportEvent::AddressSwapComplete) {
            kvLogInfo(m_log, "VorpStack::onTransportEvent - ADDRESS_SWAP_COMPLETE");
            setMessageHold(false);
            m_swapDeadline = getCurrentTime();
            // Cleared before checkModes, which otherwise would leave the old link connected as if
            // the swap were still running.
            m_swapSource = nullptr;
            disconnectTransportRecieve(m_current);
            checkModes();
        } else {
            kvLogWarn(m_log, "VorpStack::onTransportEvent - Unknown Event = %d", int(datum));
        }
        break;
    case VorpTransportEvent::Availability:
        kvLogInfo(m_log, "VorpStack::onTransportEvent AVAILABILITY EVENT state %d", int(datum));
        checkModes();
        break;
    case VorpTransportEvent::WakeStack:
        wake();
        break;
    default:
        break;
    }
}
