// The panel's side of the event loop's input: touches and pointer through
// the touch router, keys to the focus, infrared to its ports, the external
// buttons and the cradle, navigation, the scroll keys, video snapshots and
// the position of a panel that lifts. The type bit says which event class
// it is; an event of the wrong class for its type is logged and dropped.
#pragma once

#include "ui/panel/PanelLift.h"
#include "ui/panel/PanelServices.h"
#include "ui/panel/PanelTouchHost.h"
#include "ui/panel/TouchRouter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Event;
class ExtButtonManager;
class Gesture;
class PageTransitions;
class Passcode;
class PanelFocus;
class PanelKeyboard;
class PanelPageControl;
class PanelPageStore;
class PanelPlatformPower;
class PanelPower;
class PanelSetup;
class TimerManager;
class View;

class PanelInput final : public PanelLift {
public:
    // What the events reach; the store, keyboard and transitions serve the
    // external buttons and the touches. The cradle's passcode store may be
    // null.
    struct Parts {
        PanelSetup& setup;
        PanelPower& power;
        PanelPlatformPower& platformPower;
        PanelFocus& focus;
        PanelKeyboard& keyboard;
        PanelPageStore& store;
        PanelPageControl& pages;
        PageTransitions& transitions;
        Passcode* passcode;
        const PanelServices& services;
    };

    PanelInput(const Parts& parts, TimerManager& timers);
    ~PanelInput();
    PanelInput(const PanelInput&) = delete;
    PanelInput& operator=(const PanelInput&) = delete;

    void event(Event* event);

    const TouchRouter& touchRouter() const { return m_touchRouter; }
    // Where the hit delays post their events (tests); the application's
    // queue by default.
    void setEventPoster(PanelTouchHost::Poster poster) { m_touchHost.setPoster(std::move(poster)); }
    // A pointer event of the master's, on the event loop after those queued.
    void postPointerEvent(Event* event) { m_touchHost.post(event); }

    // Where the external buttons' pushes and releases (codes 0 to 127) go;
    // the manager's by default.
    using ExtButtonHandler = std::function<void(uint16_t code, bool push)>;
    void setExtButtonHandler(ExtButtonHandler handler) { m_extButtons = std::move(handler); }
    ExtButtonManager* extButtonManager() const { return m_extButtonManager.get(); }
    // Before the pages go: the manager's buttons are theirs.
    void releaseExtButtons();
    // The gesture recogniser that touches feed (installed at start-up);
    // none by default.
    void setGesture(std::unique_ptr<Gesture> gesture);
    Gesture* gesture() const { return m_gesture.get(); }
    // Position of a raisable panel.
    bool isFlippedUp() const override { return m_flippedUp.load(); }

private:
    void pointerEvent(Event* event);
    void keyEvent(Event* event);
    void irEvent(Event* event);
    void extButtonEvent(Event* event);
    void dockEvent(Event* event);
    void navigationEvent(Event* event);
    void navigationFocusEvent(Event* event);
    void scrollEvent(Event* event);
    void snapshotEvent(Event* event);
    void positionEvent(Event* event);
    void flipPosition(bool up);

    Parts m_parts;
    ExtButtonHandler m_extButtons;
    std::unique_ptr<ExtButtonManager> m_extButtonManager;
    // The view of the scroll keys, from their start to their stop.
    View* m_scrollView = nullptr;
    std::atomic<bool> m_flippedUp { true };
    std::unique_ptr<Gesture> m_gesture;
    // Last: the hit delays stop before the buttons go.
    PanelTouchHost m_touchHost;
    TouchRouter m_touchRouter { m_touchHost };
};
