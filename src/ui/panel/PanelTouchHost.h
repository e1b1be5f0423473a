// The touch router's host in the program: the current page's view tree, the
// panel's display power and the hit-delay timers. A hit delay runs out on a
// timer thread, which only posts the HitDelay event (the slot in its point)
// back to the event loop, so every change of the touch table happens on
// "EventLoop".
#pragma once

#include "base/TimerInterface.h"
#include "ui/panel/TouchRouter.h"

#include <functional>

class Event;
class PageTransitions;
class PanelInput;
class PanelPageControl;
class PanelPower;

class PanelTouchHost : public TouchRouterHost, public TimerInterface {
public:
    using Poster = std::function<void(Event*)>;

    // The gesture recogniser is the input's (its owner), the view tree the
    // current page's. Timers go to the given manager, or the program's.
    PanelTouchHost(PanelInput& input, PanelPageControl& pages, PanelPower& power, PageTransitions& transitions,
        TimerManager& timers = programTimers());
    ~PanelTouchHost() override;

    // Where the HitDelay events go: the application's queue unless set
    // (tests, tools). The poster owns the event.
    void setPoster(Poster poster) { m_post = std::move(poster); }

    bool displayInactive() override;
    void noteUserActivity() override;
    Hit hitTest(const EventPoint& point) override;
    void abortGesture(int touchId) override;
    void deliver(View* target, const MouseEvent& event) override;
    void userActivity(View* container, const MouseEvent& event) override;
    void startHitDelay(int slot) override;
    void stopHitDelay(int slot) override;
    bool takeSleepPending() override;
    void displaySleep() override;
    void sendToTransition(const MouseEvent& event) override;
    void feedGesture(const MouseEvent& event) override;
    void resetGesture() override;

    void timerDone(int id) override;
    // To the poster, else the application's queue; takes the event.
    void post(Event* event);

private:
    PanelInput& m_input;
    PanelPageControl& m_pages;
    PanelPower& m_power;
    PageTransitions& m_transitions;
    Poster m_post;
};
