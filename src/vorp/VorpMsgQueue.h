// A thread-safe FIFO of owned messages: the device's outgoing queue and the
// transport's event queue.
// FIXME: stands in for the runtime layer's KvMsgQueue until that lands.
#pragma once

#include "vorp/VorpMsgBase.h"

#include <condition_variable>
#include <deque>
#include <mutex>

class VorpMsgQueue {
public:
    VorpMsgQueue() = default;
    ~VorpMsgQueue();
    VorpMsgQueue(const VorpMsgQueue&) = delete;
    VorpMsgQueue& operator=(const VorpMsgQueue&) = delete;

    // The queue owns a message from here until getMsg hands it back.
    void addMsg(VorpMsgBase* msg);
    void addMsgtoFront(VorpMsgBase* msg);
    // The head message, waiting at most waitMs (-1: no limit); null when none came.
    VorpMsgBase* getMsg(int waitMs);
    // True when the head message is due.
    bool checkTimeout(uint64_t now);
    void clear();
    int size();

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<VorpMsgBase*> m_msgs;
};
