// The panel's side of the page transitions: whether the platform has them
// (its supportsOpenGL is not 0), the effect a flip asks for, and the pointer
// events a dragged page curl follows.
//
// Panel::flipToPage requests the effect and the view switch takes it, under
// the drawing lock and before the new page is current, so that the
// transition thread copies the old page while it is still in the drawing
// buffer. The request is the calling thread's own: flips from the event
// loop, the command parser and the control link never see each other's.
#pragma once

#include "base/GfString.h"

#include <cstdint>

class OpenGLControlThread;

class PageTransitions {
public:
    // The platform's transition thread when the platform has one.
    PageTransitions();
    // A given thread (null: none), for tests.
    explicit PageTransitions(OpenGLControlThread* thread)
        : m_thread(thread)
    {
    }

    bool enabled() const { return m_thread != nullptr; }
    // Duration in tenths of a second. An empty name asks for none.
    void request(const GfString& effect, uint32_t direction, uint32_t duration, bool flag);
    void cancel();
    // Starts what this thread requested, once; returns when the old page is
    // held (or at once without a request, a thread or an old page).
    void startRequested(const void* oldView);
    // Touch press, release and move (event types 0x40, 0x80, 0x100).
    void pointer(uint32_t type, int x, int y);

private:
    OpenGLControlThread* m_thread;
};
