// The device's queue as the stack sees it: messages leave it in order when
// their time has come, come back when they wait for an acknowledgement, and
// go for good once the master has acknowledged them.
#include "vorp/VorpBaseDevice.h"

#include "kv/KvMsg.h"
#include "kv/KvMutex.h"
#include "kv/kvLog.h"
#include "vorp/VorpBytes.h"
#include "vorp/VorpMessageIdFilter.h"
#include "vorp/VorpStackDeviceInterface.h"

#include <algorithm>

uint16_t VorpBaseDevice::getMessageCount()
{
    return uint16_t(std::min<size_t>(m_queue.size(), 0xFFFF));
}

KvMsg* VorpBaseDevice::checkForRetries()
{
    KvMutexLocker lock(m_queueLock.get());
    const size_t size = m_queue.size();
    if (m_hold || size == 0) {
        kvLogDebug(m_log, "VorpBaseDevice::checkForRetries size:%i TO:%i Hold:%i", int(size), 0, int(m_hold.load()));
        return nullptr;
    }
    // The queue shows no head without taking it: a message not yet due goes
    // straight back to the front, with the queue lock held throughout.
    KvMsg* head = m_queue.getMsg(0);
    if (!head)
        return nullptr;
    const bool due = head->getTimeStamp() <= getCurrentTime();
    kvLogDebug(m_log, "VorpBaseDevice::checkForRetries size:%i TO:%i Hold:%i", int(size), int(due), 0);
    if (!due) {
        m_queue.addMsgtoFront(head);
        return nullptr;
    }
    return head;
}

void VorpBaseDevice::queueMessage(KvMsg* msg, bool atFront)
{
    if (!msg)
        return;
    KvMutexLocker lock(m_queueLock.get());
    // Acknowledged while the stack had it: it is done.
    if (atFront && takeLateAck(vorp::messageIdOf(msg))) {
        delete msg;
        return;
    }
    if (atFront)
        m_queue.addMsgtoFront(msg);
    else
        m_queue.addMsg(msg);
}

bool VorpBaseDevice::flushQueue(long waitMs)
{
    VorpStackDeviceInterface* stack = m_stack;
    if (!stack)
        return m_queue.size() == 0;
    return stack->waitForSent(this, waitMs);
}

void VorpBaseDevice::clearQueue()
{
    KvMutexLocker lock(m_queueLock.get());
    m_queue.clear();
}

void VorpBaseDevice::noteLateAck(uint16_t id)
{
    m_lateAcks[m_lateAckNext] = id;
    m_lateAckNext = (m_lateAckNext + 1) % m_lateAcks.size();
}

bool VorpBaseDevice::takeLateAck(uint16_t id)
{
    if (id == 0)
        return false;
    auto it = std::find(m_lateAcks.begin(), m_lateAcks.end(), id);
    if (it == m_lateAcks.end())
        return false;
    *it = 0;
    return true;
}
