/*
 * Passes message pointers between threads through a deque under one mutex, with a condition
 * variable to wake a waiting reader. Adding at either end signals one waiter and getMsg takes from
 * the front. Messages still queued are deleted by clear, which the destructor runs.
 */
#include "vorp/VorpMsgQueue.h"

#include <chrono>

VorpMsgQueue::~VorpMsgQueue() { clear(); }

void VorpMsgQueue::addMsg(VorpMsgBase* msg)
{
    {
        std::lock_guard lock(m_mutex);
        m_msgs.push_back(msg);
    }
    m_ready.notify_one();
}

void VorpMsgQueue::addMsgtoFront(VorpMsgBase* msg)
{
    {
        std::lock_guard lock(m_mutex);
        m_msgs.push_front(msg);
    }
    m_ready.notify_one();
}

VorpMsgBase* VorpMsgQueue::getMsg(int waitMs)
{
    std::unique_lock lock(m_mutex);
    const auto ready = [this] { return !m_msgs.empty(); };
    if (waitMs < 0)
        m_ready.wait(lock, ready);
    else if (!m_ready.wait_for(lock, std::chrono::milliseconds(waitMs), ready))
        return nullptr;
    VorpMsgBase* msg = m_msgs.front();
    m_msgs.pop_front();
    return msg;
}

bool VorpMsgQueue::checkTimeout(uint64_t now)
{
    std::lock_guard lock(m_mutex);
    return !m_msgs.empty() && m_msgs.front() && m_msgs.front()->getTime() <= now;
}

void VorpMsgQueue::clear()
{
    // Swapped out under the lock, so that the messages are deleted without holding up other
    // threads.
    std::deque<VorpMsgBase*> all;
    {
        std::lock_guard lock(m_mutex);
        all.swap(m_msgs);
    }
    for (VorpMsgBase* msg : all)
        delete msg;
}

int VorpMsgQueue::size()
{
    std::lock_guard lock(m_mutex);
    return int(m_msgs.size());
}
