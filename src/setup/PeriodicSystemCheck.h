// The thread "PeriodicSystemCheck" of the setup pages: it takes periodic
// check messages from its queue and runs each check through the handler, one
// at a time and in the order posted, so the slow sensor and network checks
// never run on a timer thread or the event loop.
//
// Any thread may post. Stopping wakes the thread with an empty message and
// waits for it; what is still queued then is dropped (the messages that are
// not autoDelete belong to their poster).
#pragma once

#include "kv/CKvThread.h"
#include "kv/KvMsgQueue.h"

#include <functional>

class periodicCheckMsg;

class PeriodicSystemCheck : public CKvThread {
public:
    static constexpr const char* c_threadName = "PeriodicSystemCheck";
    using Handler = std::function<void(periodicCheckMsg&)>;

    explicit PeriodicSystemCheck(Handler handler);
    ~PeriodicSystemCheck() override;

    // Starts the thread with the option of its name.
    void startThread();
    // Queues the message unless it is queued already; true when queued.
    bool post(periodicCheckMsg* msg);
    KvMsgQueue& queue() { return m_queue; }

protected:
    void run() override;
    void onStopRequest() override;

private:
    void drop();

    Handler m_handler;
    KvMsgQueue m_queue;
};
