// The project element "subPageView": a rectangle on a page or popup that
// shows the subpages of one subpage set side by side along one axis. The
// user scrolls them by dragging and flicking and, where allowed, reorders
// them by a long press and drag; the master shows and hides single subpages
// ("^SSH", "^SHD", "^STG") and changes the settings ("^SDR", "^EPR", "^SCE",
// "^SBE", "^SBO", "^STS", "^SRO" and the "^BMF" options %DY, %OR, %SP,
// %AP, %WR, %VR).
//
// The model keeps the settings and reports to the master (custom events of
// the current subpage, the shown, hidden and all subpages); every placement
// and animation runs on SubpageLayoutThread, which the model feeds with
// requests. Touches reach handleTouch from the view's SubpageController on
// "EventLoop": each of up to ten fingers goes either to a button inside a
// shown subpage or to the layout thread.
//
// Threads: tokens on the loading thread, commands on "tCommandParser",
// touches on "EventLoop", drawing on "GraphicDraw", reports on "EventLoop"
// and "SubpageLayoutThread". The settings the other threads read are
// atomic; the per-finger state belongs to "EventLoop" alone.
#pragma once

#include "base/GfString.h"
#include "ui/subpages/ScrollIndicator.h"
#include "ui/subpages/SubpageLayoutData.h"
#include "ui/subpages/SubpageLayoutMsg.h"
#include "ui/widgets/Button.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class GfPainter;
class MouseEvent;
class SubpageGroup;
class SubpageLayoutThread;
class SubpageView;
class View;

class SubpageViewerButton : public Button {
public:
    static constexpr int c_reportTimerId = 555;
    static constexpr uint32_t c_reportDelayMs = 100;
    static constexpr std::size_t c_chunkSize = 1400;
    static constexpr int c_touchSlots = 10;
    static constexpr uint16_t c_absent = 65535;

    enum ViewerToken : int {
        SetToken = 99,
        DirectionToken = 100,
        SpacingToken = 101,
        AnchorToken = 102,
        ShowToken = 103,
        ReorderToken = 104,
        WrapToken = 105,
        ResetToken = 106,
        BarToken = 107,
        BarOffsetToken = 108
    };

    explicit SubpageViewerButton(Model* parent, TimerManager& timers = programTimers());
    ~SubpageViewerButton() override;

    ModelView* createView(ModelView* parentView) override;
    void moveBy(int dx, int dy, bool refresh) override;
    bool setParameter(
        int token, const char* text, const XmlAttributes* attributes, GfFixed xScale, GfFixed yScale) override;
    void executeCommand(CommandData& command) override;
    void timerDone(int id) override;

    // The layout thread the next createView takes (tests); the program's
    // by default.
    void useLayoutThread(std::shared_ptr<SubpageLayoutThread> thread) { m_layoutThread = std::move(thread); }
    SubpageLayoutThread* layoutThread() const { return m_layoutThread.get(); }

    // Called by the layout thread and the view.
    void reportCurrentSubpage(int32_t index, bool wrap, bool force);
    void reportSubpageLists();
    void startReportTimer();
    bool onScreenChanged(bool onScreen);
    void drawSubpages(GfPainter& painter);
    // A view-relative touch of the viewer's controller.
    void handleTouch(MouseEvent* event);
    // Null unless the scroll bar is shown.
    ScrollIndicator* getScrollIndicator();
    // The view's client rectangle on the screen; empty without a view.
    GfRect layoutClientRect() const;
    // The text in chunks of 1400 bytes as custom events of the id.
    void sendListEvent(uint16_t eventId, const GfString& text);

    SubpageGroup* getGroup() const { return m_group; }
    uint32_t getDirection() const { return m_direction.load(); }
    uint32_t getAnchor() const { return m_anchor.load(); }
    uint32_t getSpacing() const { return m_spacing.load(); }
    bool getTouchScrollEnabled() const { return m_touchScrollEnabled.load(); }
    bool getShowSubpages() const { return m_showSubpages.load(); }
    bool getExecutePushOnRelease() const { return m_executePushOnRelease.load(); }
    uint32_t getIndicatorOffset() const { return m_indicatorOffset.load(); }

    // "HORZ" ... "FREE" 0 to 4 and "L/T", "R/B", "CEN" 0 to 2, any case;
    // -1 for another word.
    static int parseDirection(const char* word);
    static int parseAnchor(const char* word);

private:
    struct Finger {
        View* button = nullptr;
        SubpageView* subpage = nullptr;
        bool down = false;
        bool heldBack = false;
        bool captured = false;
    };

    void post(uint32_t kind, const void* data = nullptr, uint16_t length = 0);
    void postShow(uint32_t kind, const char* name, uint16_t position, uint16_t time);
    void resetIndicator();
    bool isDragWidgetHeld() const;
    void postTouch(const MouseEvent& event, SubpageView* pressed);
    static void deliver(View* view, const MouseEvent& event);
    static bool isOnWord(const char* word);

    std::shared_ptr<SubpageLayoutThread> m_layoutThread;
    std::atomic<bool> m_registered { false };
    // Shows, hides and toggles that came before the viewer was first shown
    // (the master's or the setup object's at start-up): the layout thread
    // takes them once it knows the viewer.
    struct PendingShow {
        uint32_t kind;
        SubpageLayoutMsg::ShowBlock block;
    };
    static constexpr std::size_t c_maxPendingShows = 64;
    std::mutex m_pendingMutex;
    std::vector<PendingShow> m_pendingShows;
    SubpageGroup* m_group = nullptr;
    uint32_t m_groupId = 0;
    std::atomic<uint32_t> m_direction { 0 };
    std::atomic<uint32_t> m_anchor { 2 };
    std::atomic<uint32_t> m_spacing { 0 };
    std::atomic<bool> m_wrap { false };
    std::atomic<bool> m_reorderEnabled { false };
    std::atomic<bool> m_touchScrollEnabled { true };
    std::atomic<bool> m_resetOnShow { false };
    std::atomic<bool> m_showSubpages { true };
    std::atomic<bool> m_executePushOnRelease { false };
    std::atomic<uint16_t> m_currentEventId { 0 };
    std::atomic<uint16_t> m_shownEventId { 0 };
    std::atomic<uint16_t> m_hiddenEventId { 0 };
    std::atomic<uint16_t> m_allEventId { 0 };
    std::mutex m_reportMutex;
    GfString m_lastCurrentName;
    ScrollIndicator m_scrollIndicator { false };
    std::atomic<bool> m_showScrollIndicator { false };
    std::atomic<uint32_t> m_indicatorOffset { 0 };
    std::array<Finger, c_touchSlots> m_fingers {};
};
