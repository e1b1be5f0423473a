/*
 * Carries a transition request from the flip that asks for it to the view switch that starts it.
 * The request waits in thread-local storage, shared by all PageTransitions objects used on that
 * thread, and is used up by the first startRequested. Without a transition thread nothing is kept
 * or started.
 */
#include "ui/panel/PageTransitions.h"

#include "graphics/OpenGLControlThread.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"

namespace {

struct Request {
    bool pending = false;
    GfString effect;
    uint32_t direction = 0;
    uint32_t duration = 0;
    bool flag = false;
};

thread_local Request t_request;

OpenGLControlThread* platformThread()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    if (phal == nullptr || phal->supportsOpenGL() == 0)
        return nullptr;
    return OpenGLControlThread::getInstance();
}

} // namespace

PageTransitions::PageTransitions()
    : m_thread(platformThread())
{
}

void PageTransitions::request(const GfString& effect, uint32_t direction, uint32_t duration, bool flag)
{
    // Cancelling here also drops an earlier request on this thread that was not started yet.
    if (m_thread == nullptr || effect.empty()) {
        cancel();
        return;
    }
    t_request.pending = true;
    t_request.effect = effect;
    t_request.direction = direction;
    t_request.duration = duration;
    t_request.flag = flag;
}

void PageTransitions::cancel()
{
    t_request.pending = false;
    t_request.effect.clear();
}

void PageTransitions::startRequested(const void* oldView)
{
    if (!t_request.pending)
        return;
    // A flip from inside this one (a hook) gets no transition of its own.
    Request request = t_request;
    // Cleared before the checks below, so a request that cannot start is dropped and does not wait
    // for a later flip.
    cancel();
    if (m_thread == nullptr || oldView == nullptr)
        return;
    m_thread->startAnimation(oldView, request.effect, request.direction, request.duration, request.flag);
}

void PageTransitions::pointer(uint32_t type, int x, int y)
{
    if (m_thread != nullptr)
        m_thread->sendMouseEvent(type, x, y);
}
