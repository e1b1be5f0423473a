// The one thread that places, scrolls and animates the subpages of every
// subpage viewer. Viewers never move subpages themselves: they post
// requests (settings, show, hide and toggle commands, touches, coming on and
// off screen) to the thread's queue, and two one-shot timers post the ticks:
// 33 ms for animation and 250 ms for long presses. Each tick advances the
// animations of the viewers on screen, moves their subpages, sets the
// subpages' on-screen flags in the set, reports to the master through the
// viewer and invalidates all that changed as one rectangle.
//
// The ticks run only while a viewer on screen has something to do (a
// finger, an animation, a fading scroll bar, a long-press countdown); an
// idle panel wakes the thread for nothing.
//
// Viewers share the thread: each one holds it (getInstance) from its
// createView to its destruction, and the last one to go ends it. A viewer
// registers and unregisters synchronously; unregistering waits for the
// message or tick being handled, so the thread never reaches a viewer that
// is gone, and the viewer's record is freed with it.
//
// Locks, in order: the processing mutex (held while one message or tick is
// handled), the records mutex (the map and the moving flags that isMoving
// reads from "EventLoop"), then the sets' mutexes and GfGraphic's.
//
// The placement, scrolling and animation arithmetic is in
// SubpageLayoutPlacement.cpp, SubpageLayoutScroll.cpp and
// SubpageLayoutReorder.cpp; a record is laid out on the clock given to the
// constructor, so that tests drive time themselves.
#pragma once

#include "base/NamedThread.h"
#include "base/TimerInterface.h"
#include "graphics/GfRect.h"
#include "ui/subpages/SubpageLayoutData.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KvMsgQueue;
class MouseEvent;
class SubpageLayoutMsg;

class SubpageLayoutThread : public TimerInterface {
public:
    // Register and Quit of the queue are kept for their numbers: a viewer
    // registers and unregisters synchronously (registerViewer,
    // unregisterViewer), and a Quit that still arrives drops only its own
    // viewer's record.
    enum Kind : uint32_t {
        Register = 0,
        Tick = 1,
        SlowTick = 2,
        Refresh = 3,
        ShowSubpage = 4,
        HideSubpage = 5,
        ToggleSubpage = 6,
        Relayout = 7,
        Stop = 8,
        Touch = 9,
        Activate = 10,
        Deactivate = 11,
        ReorderOn = 12,
        ReorderOff = 13,
        Quit = 14,
        SetDirection = 15,
        SetSpacing = 16,
        SetAnchor = 17,
        SetWrap = 18,
        TouchOn = 19,
        TouchOff = 20,
        ResetOrder = 21,
        Nothing = 22,
        // The thread's own end (its destructor).
        End = 23
    };
    static constexpr int c_tickTimerId = 44;
    static constexpr int c_slowTickTimerId = 45;
    static constexpr uint32_t c_tickMs = 33;
    static constexpr uint32_t c_slowTickMs = 250;

    // Microseconds of a monotonic clock.
    using Clock = std::function<uint64_t()>;
    using Invalidate = std::function<void(const GfRect&)>;

    // The program's thread, started on first use; it ends when the last
    // holder lets it go.
    static std::shared_ptr<SubpageLayoutThread> getInstance();
    static uint64_t systemClock();

    // spawn false (tests): no thread and no timers; queued messages wait
    // for process(), and the ticks come from tick() and slowTick().
    SubpageLayoutThread(Clock clock, Invalidate invalidate, bool spawn);
    ~SubpageLayoutThread() override;
    SubpageLayoutThread(const SubpageLayoutThread&) = delete;
    SubpageLayoutThread& operator=(const SubpageLayoutThread&) = delete;

    // Any thread.
    void post(SubpageLayoutMsg* msg);
    void post(SubpageViewerButton* viewer, uint32_t kind, const void* data = nullptr, uint16_t length = 0);
    void postTouchEvent(SubpageViewerButton* viewer, const MouseEvent& event, SubpageView* pressed);
    // A record with the settings; an existing one of the viewer is replaced.
    void registerViewer(SubpageViewerButton* viewer, const SubpageLayoutSettings& settings);
    // Frees the record once the message or tick being handled is done.
    void unregisterViewer(SubpageViewerButton* viewer);
    // The viewer is dragged or animated by more than 4 pixels.
    bool isMoving(const SubpageViewerButton* viewer) const;
    bool hasRecord(const SubpageViewerButton* viewer) const;
    std::size_t recordCount() const;

    // Driven use (tests, benchmarks).
    void process();
    void tick();
    void slowTick();
    // Whether the ticks would run now.
    bool needsTick() const;
    bool needsSlowTick() const;
    // A copy of the viewer's record.
    std::optional<SubpageLayoutData> record(const SubpageViewerButton* viewer) const;
    // Messages and ticks handled so far.
    uint64_t wakeups() const { return m_wakeups.load(); }
    uint64_t now() const { return m_clock(); }

    void timerDone(int id) override;

    // The arithmetic on one record (SubpageLayoutPlacement.cpp,
    // SubpageLayoutScroll.cpp, SubpageLayoutReorder.cpp), public for the
    // tests of its numbers.
    void computeLayout(SubpageLayoutData& d);
    bool placeSubpage(SubpageLayoutData& d, int32_t index, int32_t x, int32_t y, bool testOnly);
    void layoutSubpages(SubpageLayoutData& d);
    int32_t normalizeIndex(const SubpageLayoutData& d, int32_t i) const;
    void setIndex(SubpageLayoutData& d, int32_t i);
    void setIndexWrapped(SubpageLayoutData& d, int32_t i);
    void handleTouch(SubpageLayoutData& d, const MouseEvent& event, SubpageView* pressed);
    void updateDragDirection(SubpageLayoutData& d, int32_t x, int32_t y);
    void scrollContent(SubpageLayoutData& d, int32_t x, int32_t y);
    void limitContent(SubpageLayoutData& d);
    static uint32_t computeFlick(const SubpageLayoutData& d);
    void startFlick(SubpageLayoutData& d, uint32_t throwDistance);
    void animateToIndex(SubpageLayoutData& d, int32_t index, uint32_t time);
    void animate(SubpageLayoutData& d);
    static float easeOut(float t, float timeConstant);
    void countDownLongPress(SubpageLayoutData& d);
    void startReorderDrag(SubpageLayoutData& d);
    void moveIndexForReorder(SubpageLayoutData& d, int32_t i);
    void arrangeReorderDrag(SubpageLayoutData& d);
    void arrangeReorderDragWrapped(SubpageLayoutData& d);
    void endReorderDrag(SubpageLayoutData& d);
    void updateScrollIndicator(SubpageLayoutData& d);
    void fadeScrollIndicator(SubpageLayoutData& d);

private:
    void run();
    void handle(SubpageLayoutMsg& msg);
    void handleKind(SubpageLayoutMsg& msg);
    void handleForRecord(SubpageLayoutMsg& msg, SubpageLayoutData& d);
    void placeAllSubpages();
    void invalidateViewerButton(SubpageLayoutData& d, bool deferred);
    void invalidateDeferred();
    void placeNonReordered(SubpageLayoutData& d, const char* name, uint32_t position, uint32_t time);
    void hideSubpage(SubpageLayoutData& d, const char* name);
    void toggleSubpage(SubpageLayoutData& d, const char* name, uint32_t position, uint32_t time);
    void changeSetting(SubpageLayoutData& d);
    SubpageLayoutData* find(const SubpageViewerButton* viewer);
    // After each message or tick: the moving flags and the timers.
    void afterStep();
    void publishMoving(const SubpageLayoutData& d);
    GfRect clientRect(const SubpageLayoutData& d) const;

    Clock m_clock;
    Invalidate m_invalidate;
    const bool m_spawned;
    std::unique_ptr<KvMsgQueue> m_queue;
    NamedThread m_thread;
    std::atomic<bool> m_stop { false };
    std::atomic<uint64_t> m_wakeups { 0 };
    uint64_t m_lastAnimationTime = 0;
    std::vector<GfRect> m_deferred;

    mutable std::mutex m_processMutex;
    mutable std::mutex m_recordsMutex;
    std::map<SubpageViewerButton*, std::unique_ptr<SubpageLayoutData>> m_records;
    std::map<const SubpageViewerButton*, bool> m_moving;
    // The timers' wishes, as afterStep last set them.
    std::atomic<bool> m_wantTick { false };
    std::atomic<bool> m_wantSlowTick { false };
};
