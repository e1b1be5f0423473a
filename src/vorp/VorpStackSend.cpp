// The stack's thread: the send pass over the devices' queues, the retries of
// messages that wait for an acknowledgement, and the periodic check.
#include "vorp/VorpStack.h"

#include "kv/KvMsg.h"
#include "kv/KvSem.h"
#include "kv/kvLog.h"
#include "kv/kvThread.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpDeviceStackInterface.h"
#include "vorp/VorpRwLock.h"
#include "vorp/VorpTransport.h"

#include <algorithm>
#include <chrono>

int VorpStack::SendTheMessage(KvMsg** msgs, int count)
{
    kvLogDebug(m_log, "VorpStack::SendTheMessage %i", count);
    // Holding the lock keeps the transport current until the send is done.
    VorpReadLock lock(m_currentLock.get());
    VorpTransport* current = m_current;
    if (!current) {
        kvLogWarn(m_log, "VorpStack::SendTheMessage - no transport available");
        return -2;
    }
    const int result = current->Send(msgs, count);
    if (result != 0)
        kvLogDebug(m_log, "VorpStack::SendTheMessage - send failed");
    return result;
}

bool VorpStack::sendFrom(VorpDeviceStackInterface* device)
{
    VorpTransport* current = m_current;
    const int limit = current ? current->getBatchSize() : 0;
    KvMsg* batch[c_maxBatch];
    int count = 0;
    int bytes = 0;
    while (count < c_maxBatch && bytes <= limit) {
        KvMsg* msg = device->checkForRetries();
        kvLogDebug(m_log, "VorpStack::checkForMessages Checking device:%i result %08lx %i", device->getDeviceNumber(),
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(msg)), count);
        if (!msg)
            break;
        batch[count++] = msg;
        bytes += msg->getLength();
    }
    kvLogDebug(m_log, "VorpStack::checkForMessages Checking device:%i messages:%i", device->getDeviceNumber(), count);
    if (count == 0)
        return false;

    const int result = SendTheMessage(batch, count);
    kvLogDebug(m_log, "VorpStack::checkForMessages result %i", result);
    const uint64_t now = getCurrentTime();
    bool finished = false;
    // Back to front, so that the messages keep their order in the queue.
    for (int i = count - 1; i >= 0; --i) {
        KvMsg* msg = batch[i];
        if (result == 0) {
            delete msg;
            finished = true;
        } else if (result == -1) {
            const int retries = msg->getRetryCount();
            const uint64_t due = now + (uint64_t(250) << std::clamp(5 - retries, 0, 16));
            msg->setTimeStamp(due);
            if (retries > 1) {
                msg->setRetryCount(retries - 1);
                device->queueMessage(msg, true);
                uint64_t next = m_nextRetry;
                while ((next == 0 || due < next) && !m_nextRetry.compare_exchange_weak(next, due)) { }
            } else {
                kvLogWarn(m_log, "VorpStack::checkForMessages no acknowledgement for %04x of device %i, dropped",
                    vorp::commandOf(msg), device->getDeviceNumber());
                delete msg;
                finished = true;
            }
        } else {
            device->queueMessage(msg, true);
        }
    }
    return finished;
}

bool VorpStack::checkForMessages()
{
    bool any = false;
    {
        VorpReadLock devices(m_devicesLock.get());
        for (const auto& [number, device] : m_devices)
            any = sendFrom(device) || any;
    }
    {
        VorpReadLock unconfigured(m_unconfiguredLock.get());
        if (!m_unconfigured.empty())
            any = sendFrom(m_unconfigured.front()) || any;
    }
    // Swap requests go straight to the link; they need no guard against a
    // change of transport, and they ask for device records.
    if (VorpTransport* current = m_current)
        current->checkSwapRequests();
    endSendPass();
    kvLogDebug(m_log, "VorpStack::checkForMessages done %i", int(any));
    return any;
}

void VorpStack::endSendPass()
{
    std::lock_guard lock(m_sentMutex);
    if (m_sentWaits.empty())
        return;
    const bool linked = getConnectionStatus();
    for (SentWait* wait : m_sentWaits) {
        if (wait->state != SentWait::Waiting)
            continue;
        // Whatever this pass took from the queue has been sent or put back.
        if (wait->device->getMessageCount() == 0)
            wait->state = SentWait::Emptied;
        else if (!linked)
            wait->state = SentWait::GivenUp;
    }
    m_sentPass.notify_all();
}

bool VorpStack::waitForSent(VorpDeviceStackInterface* device, long waitMs)
{
    if (!device)
        return false;
    // Without a link nothing drains the queue, and the stack's own thread
    // would wait for itself.
    if (!getConnectionStatus() || kvThreadSelf() == tid()) {
        kvLogInfo(m_log, "VorpStack::waitForSent device %i: %i messages, not waiting", device->getDeviceNumber(),
            int(device->getMessageCount()));
        return device->getMessageCount() == 0;
    }
    SentWait wait { device, SentWait::Waiting };
    std::unique_lock lock(m_sentMutex);
    m_sentWaits.push_back(&wait);
    wake();
    // The protocol's clock bounds the wait, so that tests that drive it keep
    // the bound out of their way.
    const uint64_t deadline = getCurrentTime() + uint64_t(std::max(waitMs, 0L));
    while (wait.state == SentWait::Waiting && !stopRequested()) {
        const uint64_t now = getCurrentTime();
        if (now >= deadline)
            break;
        m_sentPass.wait_for(lock, std::chrono::milliseconds(deadline - now));
    }
    std::erase(m_sentWaits, &wait);
    if (wait.state != SentWait::Emptied)
        kvLogWarn(m_log, "VorpStack::waitForSent device %i: %i messages not sent", device->getDeviceNumber(),
            int(device->getMessageCount()));
    return wait.state == SentWait::Emptied;
}

int VorpStack::sentWaiters()
{
    std::lock_guard lock(m_sentMutex);
    return int(m_sentWaits.size());
}

void VorpStack::checkStackTimeout()
{
    const uint64_t now = getCurrentTime();
    uint64_t due = m_stackTimeout;
    // Transports may call too: one caller a second does the work.
    if (now < due || !m_stackTimeout.compare_exchange_strong(due, now + c_checkIntervalMs))
        return;

    if (m_swapSource.load() && now >= m_swapDeadline) {
        kvLogWarn(m_log, "VorpStack::checkModes SWAP TIMEOUT");
        {
            VorpReadLock transports(m_transportsLock.get());
            for (const TransportEntry& entry : m_transports) {
                entry.transport->Disconnect();
                entry.transport->Connect();
            }
        }
        forwardEvent(0, 0, 0);
        m_swapSource = nullptr;
        setMessageHold(false);
    }

    refileDevices();
    {
        VorpReadLock devices(m_devicesLock.get());
        for (const auto& [number, device] : m_devices) {
            kvLogDebug(m_log, "VorpStack::checkStackTimeout Checking device DN: %i %08lx", number,
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device)));
            device->checkDeviceTimeout();
        }
    }
    VorpReadLock unconfigured(m_unconfiguredLock.get());
    if (!m_unconfigured.empty()) {
        VorpDeviceStackInterface* device = m_unconfigured.front();
        kvLogDebug(m_log, "VorpStack::checkStackTimeout Checking unconfigured device DN: %i %08lx",
            device->getDeviceNumber(), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(device)));
        device->checkDeviceTimeout();
    }
}

long VorpStack::idleWaitMs()
{
    // A retry due before the next second is not left to wait for it.
    const uint64_t next = m_nextRetry.exchange(0);
    const uint64_t now = getCurrentTime();
    if (next == 0)
        return c_idleWaitMs;
    if (next <= now)
        return 1;
    return long(std::min<uint64_t>(next - now, c_idleWaitMs));
}

void VorpStack::run()
{
    uint64_t pass = 0;
    while (!stopRequested()) {
        if (pass % 5 == 0)
            writeHeartbeat(pass + 1);
        ++pass;
        checkStackTimeout();
        if (!checkForMessages() && !stopRequested())
            kvSemTake(m_wake.get(), idleWaitMs());
    }
}

void VorpStack::onStopRequest()
{
    kvSemGive(m_wake.get());
    // No pass is coming: the waiters for sent queues look again and go.
    std::lock_guard lock(m_sentMutex);
    m_sentPass.notify_all();
}

void VorpStack::writeHeartbeat(uint64_t pass)
{
    if (m_heartbeat.due())
        m_heartbeat.write("count = " + std::to_string(pass) + "\n");
}
