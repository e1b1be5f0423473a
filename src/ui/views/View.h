// The on-screen side of one panel element. A view keeps the element's screen
// rectangle with the client and text rectangles inside the current state's
// border, answers hit tests, queues its rectangle for redrawing, starts and
// stops its state's media as it comes on screen and goes off, places hardware
// video windows, and is the first receiver of every touch and pointer event
// the panel routes to the element: it checks the element takes it, follows one
// finger at a time, beeps, reports clicks and hands a view-relative copy to
// its controllers.
//
// The model owns the view; the view never owns its model or its parent.
// Threads: input on "EventLoop", drawing and composed images on
// "GraphicDraw"; state data both read is guarded by the model mutex.
#pragma once

#include "base/GfString.h"
#include "event/EventPoint.h"
#include "graphics/GfDrawView.h"
#include "graphics/GfPoint.h"
#include "graphics/GfRect.h"
#include "ui/views/ModelView.h"

#include <atomic>
#include <cstdint>

class GfImage;
class KeyboardEvent;
class GfPainter;
class Model;
class PHALVideoRGB;
class SnapshotEvent;
class State;

class View : public GfRect, public ModelView, public GfDrawView {
public:
    static constexpr int c_videoWindowCount = 6;

    View(Model* model, View* parent);
    ~View() override = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    View* getParent() const { return m_parent; }
    Model* getModel() const { return m_model; }
    virtual void levelChanged() { }
    // View and client rectangle from the model and its current state.
    virtual void calcRect();
    void calcTextRect() override;
    virtual GfRect getClientRect() const;
    GfRect getTextRect() const override;
    // p in screen pixels.
    virtual bool hitTest(const GfPoint& p);
    virtual bool isSubpageViewer() const { return false; }
    virtual bool isBargraph() const { return false; }
    // A view that takes a touch for itself (a bar being dragged): the panel
    // drops gesture recognition for that touch.
    virtual bool takesTouchForItself() const { return false; }
    virtual bool isAnnotation() const { return false; }

    // The drawing thread's entry.
    void draw(GfPainter* painter) override { draw(*painter); }
    virtual void draw(GfPainter& painter) = 0;
    void setRect(const GfRect& rect) override;
    void updateGeometry() override { calcRect(); }
    virtual bool hasControllers() const = 0;
    // ev in screen pixels.
    bool handleMouseEvent(MouseEvent* event) override;
    // ev view-relative.
    virtual void dispatchToControllers(MouseEvent* event) = 0;
    virtual void handleSnapshotEvent(SnapshotEvent* event) { (void)event; }
    bool isOnScreen() const override { return m_onScreen.load(); }
    virtual bool setOnScreen(bool on);
    virtual bool setOnScreenWithMedia(bool on, bool mediaAllowed);
    virtual bool getEffect() const { return m_effect.load(); }
    virtual void setEffect(bool effect) { m_effect.store(effect); }
    virtual bool isVisible() const;
    virtual bool isEnabled() const;
    void visibilityChanged() override;
    void enabledChanged() override { invalidate(); }
    // r in screen pixels.
    virtual void invalidateRect(const GfRect& r);
    void invalidate() override { invalidateRect(*this); }
    void refresh() override { invalidate(); }
    virtual void setFocus(bool focus) { (void)focus; }
    virtual bool canTakeFocus() const { return false; }
    virtual void finishTextEntry() { }
    virtual void abandonTextEntry() { }
    virtual void colorInput(int code, uint32_t colour)
    {
        (void)code;
        (void)colour;
    }
    virtual void levelInput(int code, int value)
    {
        (void)code;
        (void)value;
    }
    // Channels and keys of the text-input focus (text areas, remote
    // desktops); state non-zero is a push.
    virtual void userInput(int channel, int state, const GfString& text)
    {
        (void)channel;
        (void)state;
        (void)text;
    }
    virtual void userInputKey(KeyboardEvent& key, int state)
    {
        (void)key;
        (void)state;
    }
    virtual GfImage* drawCurrentState();
    // The state's composed image, composed first when it is dirty; null
    // when the state has none. The caller holds the model mutex.
    virtual GfImage* drawState(State* state, bool withText) = 0;

    uint8_t getAlpha() const override;
    GfRect getScreenClientRect() const;
    EventPoint toScreen(const EventPoint& point) const;
    bool coversRect(const GfRect& r);
    // Places the current state's video window unless an earlier view of the
    // pass took its number; returns the number.
    int placeVideoWindow(bool used[c_videoWindowCount]);
    bool updateMedia();

    int getTouchId() const { return m_touchId.load(); }

protected:
    // The state's fill as drawn: the video key colour while a window is set.
    static uint32_t effectiveFill(const State& state);
    static bool isTransparent(uint32_t colour);
    bool activeTouchTest(const GfPoint& p);

    Model* m_model;
    View* m_parent;
    GfRect m_clientRect { 0, 0, -1, -1 };
    GfRect m_textRect { 0, 0, -1, -1 };
    std::atomic<bool> m_onScreen { false };
    std::atomic<bool> m_effect { false };
    PHALVideoRGB* m_video;
    std::atomic<int32_t> m_touchId { -1 };
};
