// The view of a Page and the root of one screen's view tree. It draws the
// page's own state, then its children and popups in the stacking order of
// PageStacking (buttons, ordinary popups, "vp" buttons, top-layer popups),
// finds the view a touch belongs to in the reverse order (a shown modal
// popup swallowing every touch outside the top-layer popups above it),
// switches the whole tree on and off screen and in and out of an effect, and
// holds the page's input-focus view.
//
// Threads: drawing on "GraphicDraw"; input, focus and on-screen switching on
// "EventLoop" and the command thread. The walks over popups read a copy of
// the page's list taken under its page mutex; the child lists do not change
// after loading.
#pragma once

#include "ui/views/ButtonView.h"

#include <atomic>
#include <vector>

class Event;
class KeyboardEvent;
class Page;
class Popup;

class PageView : public ButtonView {
public:
    // Keyboard channels the page view handles itself, on their release.
    static constexpr uint32_t c_abortChannel = 211;
    static constexpr uint32_t c_submitChannel = 212;
    static constexpr uint32_t c_nextChannel = 213;
    static constexpr uint32_t c_previousChannel = 214;

    // The handler of a touch on a subpage viewer (the viewer handles it).
    static View* subpageHandler() { return reinterpret_cast<View*>(-1); }

    explicit PageView(Page* page);
    ~PageView() override;

    // Installs the page view as the pages' view factory.
    static void install();
    Page* getPage() const { return m_page; }

    bool hitTest(const GfPoint& p) override;
    using ButtonView::draw;
    void draw(GfPainter& painter) override;
    bool setOnScreen(bool on) override;
    void setEffect(bool effect) override;
    void finishTextEntry() override;
    void abandonTextEntry() override;
    virtual bool hasModalPopup() const;
    virtual void placeVideoWindows(bool used[c_videoWindowCount]);
    virtual bool updateMediaFills();
    virtual void userActivity(Event* event) { (void)event; }
    // p in screen pixels; handler is the view told of the touch's activity.
    virtual void findTarget(const GfPoint& p, View** target, View** handler);
    virtual bool findScrollTarget(View** target);
    bool hasFocusableChild() const;

    View* getFocusView() const { return m_focusView.load(); }
    void setFocusView(View* view);
    void releaseFocusView(View* view);
    void focusNext();
    void focusPrevious();
    View* previousFocusable(View* from) const;
    // The focusable view after from; from itself when there is no other.
    View* nextFocusView(View* from) const;
    // Channels 211 to 214 end, abandon and walk the text entry on their
    // release; any other channel goes to the focus view, its release to the
    // view that got the push.
    void sendToFocus(uint32_t channel, uint32_t state, const GfString& text);
    void sendToFocusKey(KeyboardEvent& key, int state);
    void sendToFocusColor(int code, uint32_t colour);
    void sendToFocusLevel(int code, int value);

protected:
    // The views of the buttons list, then of extraButtons (no null).
    std::vector<View*> childViews() const;
    static View* viewOf(Model* model);
    // Both stop once the drawing thread is asked to stop.
    void drawChildren(GfPainter& painter, const std::vector<Model*>& children);
    // The shown popups of the top layer, or the others.
    void drawPopups(GfPainter& painter, const std::vector<Popup*>& popups, bool topLayer);
    // The view focus would move to from the given one, forwards or back.
    View* nextFocusable(View* from, bool forwards) const;
    void moveFocus(View* to);

    Page* m_page;

private:
    std::atomic<View*> m_focusView { nullptr };
    std::atomic<View*> m_pressedView { nullptr };
};
