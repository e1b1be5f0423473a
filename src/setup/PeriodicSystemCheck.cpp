#include "setup/PeriodicSystemCheck.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "setup/periodicCheckMsg.h"

PeriodicSystemCheck::PeriodicSystemCheck(Handler handler)
    : m_handler(std::move(handler))
{
}

PeriodicSystemCheck::~PeriodicSystemCheck()
{
    stop();
    drop();
}

void PeriodicSystemCheck::startThread()
{
    ThreadInfo::instance()->startThread(*this, c_threadName, LogCat::Setup);
}

bool PeriodicSystemCheck::post(periodicCheckMsg* msg)
{
    if (msg == nullptr || !msg->markQueued())
        return false;
    m_queue.addMsg(msg);
    return true;
}

void PeriodicSystemCheck::run()
{
    while (!stopRequested()) {
        auto* msg = static_cast<periodicCheckMsg*>(m_queue.waitForMsg());
        if (msg == nullptr)
            continue;
        msg->markTaken();
        // A message the poster owns may be gone once its check has run.
        const bool owned = msg->autoDelete;
        m_handler(*msg);
        if (owned)
            delete msg;
    }
}

void PeriodicSystemCheck::onStopRequest()
{
    m_queue.addMsg(nullptr);
}

void PeriodicSystemCheck::drop()
{
    // The queue would delete what it still holds; only autoDelete messages
    // are the queue's to delete.
    for (std::size_t left = m_queue.size(); left > 0; --left) {
        auto* msg = static_cast<periodicCheckMsg*>(m_queue.getMsg(0));
        if (msg == nullptr)
            continue;
        msg->markTaken();
        if (msg->autoDelete)
            delete msg;
    }
}
