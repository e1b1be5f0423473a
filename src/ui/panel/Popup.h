// A page shown on top of another page: a window of elements that the
// project, the master or the user opens and closes while the page below
// stays. On top of Page it has a popup group (showing one member hides the
// other shown members on the same page), a timeout (run by its view), a
// modal flag (a modal popup takes every touch while shown and does not
// survive a page flip), animated show and hide effects (fades and slides
// from behind a screen line), dragging by a drag element on it with the
// position remembered per popup or per group, and reports of shows, hides
// and drags to the master (custom event 1323).
//
// A popup is shown and hidden only through its page (Page::attachPopup and
// detachPopup call attach and detach). Effects and drags step on the
// popup's own 50 ms timer (id 0; id 2 waits for a drag snapshot). Every
// change of what is drawn happens under the drawing lock, so a pass never
// sees half a step; the drawing reads the effect fields under the same lock
// (effect()). Lock order: see PagePanelInterface.h.
#pragma once

#include "event/EventPoint.h"
#include "ui/panel/Page.h"

class PopupViewInterface;

class Popup : public Page {
public:
    static constexpr int c_effectTimerId = 0;
    static constexpr int c_snapshotTimerId = 2;
    static constexpr uint32_t c_stepMs = 50;
    static constexpr uint32_t c_snapshotWaitMs = 750;
    static constexpr uint16_t c_reportEvent = 1323;
    // The pixels of a drag handle that always stay on the screen.
    static constexpr int c_dragMargin = 20;

    enum EffectState : uint32_t { Idle = 0, Showing = 1, Hiding = 2, Dragging = 3 };
    enum : uint32_t { DragEffect = 10 };
    enum Operation : int { Shown = 10, Dragged = 20, Hidden = 30 };
    // Command ids of the popup commands.
    enum Command : uint32_t {
        SetTimeout = 131,
        SetModal = 132,
        SetHideEffect = 133,
        SetHideTime = 134,
        SetHidePosition = 135,
        SetShowEffect = 136,
        SetShowTime = 137,
        SetShowPosition = 138,
        SetResetPosition = 139
    };

    // What the drawing needs of a running effect or drag.
    struct Effect {
        uint32_t state = Idle;
        uint32_t kind = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t alpha = 0;
        GfRect visible { 0, 0, -1, -1 };
    };

    // Makes the view of a popup; the views install it once at start-up.
    // The view's two faces are one object: the factory gives it as a
    // ModelView and the popup finds the other face by dynamic_cast.
    using PopupViewFactory = std::unique_ptr<ModelView> (*)(Popup& popup);
    static void setViewFactory(PopupViewFactory factory);

    explicit Popup(TimerManager& timers = programTimers());
    ~Popup() override;

    // Model, Button and Page.
    ModelView* createView(ModelView* parentView) override;
    bool isDraggable() const override { return m_draggable.load(); }
    void setDraggable(bool draggable) override { m_draggable.store(draggable); }
    void dragStart(const EventPoint& point, const GfRect& handle) override;
    void dragMove(const EventPoint& point) override;
    void dragEnd(const EventPoint& point) override;
    void resumeDragStart(bool ok) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void timerDone(int id) override;
    void clipToScreen() override { }
    void addButton(Model* child) override;
    void addExtraButton(Model* child) override;

    // The popup's view (null when it has none); a test may set one.
    PopupViewInterface* getPopupView() const { return m_popupView.load(); }
    // view must also be a PopupViewInterface (else the popup has no view).
    void setPopupView(std::unique_ptr<ModelView> view);

    void attach(Page* page);
    void detach(Page* page);
    bool finishEffect();
    void moveBy(int dx, int dy);
    void moveTo(const GfPoint& point);
    void moveToStoredPosition(Page* page);
    void centerOnScreen();
    void setTimeout(uint32_t tenths);
    uint32_t getTimeout() const { return m_timeout.load(); }
    bool isTopLayer() const;
    bool isModal() const { return m_modal.load(); }
    void setModal(bool modal) { m_modal.store(modal); }
    // A copy: commands regroup popups while shows read the group.
    GfString getGroup() const;
    void setGroup(const GfString& group);
    GfPoint getHome() const;
    void reportOperation(Page* page, int operation);

    // A copy of the effect fields under the drawing lock; the popup view
    // calls it while it draws (it holds the lock then). Drawing a drag step
    // lets the next one go ahead.
    Effect effect() const;
    void effectDrawn();
    // True while a hide effect runs on the page.
    bool isHidingOn(const Page* page) const;

    struct Settings {
        uint32_t showEffect = 0;
        uint32_t showTime = 0;
        int32_t showLocX = 0;
        int32_t showLocY = 0;
        uint32_t hideEffect = 0;
        uint32_t hideTime = 0;
        int32_t hideLocX = 0;
        int32_t hideLocY = 0;
        uint32_t resetPos = 0;
    };
    Settings getSettings() const;

private:
    GfRect rectAt(int x, int y) const;
    GfRect calcVisibleRect() const;
    // The clamped slide line of an effect kind.
    GfPoint slideLine(uint32_t kind, int x, int y) const;
    float perStep(float distance) const;
    bool beginSetUp(const GfRect& now);
    void setClipEdges(const GfRect& now);
    void setUpShow();
    void setUpHide();
    // Steps of an effect from the distance still to go; a zero step (effect
    // time 0, or no distance) has none.
    void setSteps(float distance, float step);
    void takePosition();
    // Into Showing, Hiding or Dragging; from Idle an effect begins.
    void beginEffectState(uint32_t state);
    void dragStep(GfRect& dirty);
    void dragEndLocked();
    void moveChildren(int dx, int dy);
    // Asks the drawing engine to place the page's media again after its pass.
    static void refreshMediaOfThePage();
    int opacity() const;

    std::atomic<uint32_t> m_timeout { 0 };
    // Guarded by the model mutex.
    GfString m_group;
    std::atomic<bool> m_modal { false };
    // Guarded by the model mutex (commands change them while shows read them).
    Settings m_settings;
    GfPoint m_home;
    std::atomic<bool> m_draggable { false };
    std::atomic<PopupViewInterface*> m_popupView { nullptr };

    // The effect, under the drawing lock.
    GfRect m_dragRect { 0, 0, -1, -1 };
    int32_t m_dragPointX = 0;
    int32_t m_dragPointY = 0;
    uint32_t m_effectKind = 0;
    uint32_t m_effectTime = 0;
    int32_t m_edgeX = 0;
    int32_t m_edgeY = 0;
    // Counted with the graphics engine while it is not Idle (an effect
    // in progress): the end is counted by finishEffect.
    std::atomic<uint32_t> m_effectState { Idle };
    Page* m_effectPage = nullptr;
    bool m_dragRedrawPending = false;
    int32_t m_stepsLeft = 0;
    int32_t m_curX = 0;
    int32_t m_curY = 0;
    int32_t m_curAlpha = 0;
    GfRect m_visibleRect { 0, 0, -1, -1 };
    bool m_clipFromStart = false;
    int32_t m_clipEdgeX = 0;
    int32_t m_clipEdgeY = 0;
    float m_stepX = 0;
    float m_stepY = 0;
    float m_stepAlpha = 0;
    float m_posX = 0;
    float m_posY = 0;
    float m_alpha = 0;
    bool m_snapshotTaken = false;
    std::atomic<bool> m_dragEventPending { false };
};
