/*
 * Lays out the subpages of the registered viewers on one shared thread. Other threads post
 * messages to a queue; run() takes them one at a time under m_processMutex, and handle() finds the
 * viewer's record, changes it and redraws what moved. After each message afterStep() publishes
 * which viewers are moving and starts the timers still needed, whose ends come back as Tick and
 * SlowTick messages. Without a spawned thread, process(), tick() and slowTick() take the same path
 * on the caller's thread. Where both locks are needed, m_processMutex is taken before
 * m_recordsMutex.
 */
#include "ui/subpages/SubpageLayoutThread.h"

#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "kv/KvMsgQueue.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutMsg.h"
#include "ui/subpages/SubpageViewerButton.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

std::mutex g_instanceMutex;
// Weak, so that the users own the thread: it ends with the last shared_ptr, and the next
// getInstance() makes a new one.
std::weak_ptr<SubpageLayoutThread> g_instance;

void invalidateScreen(const GfRect& rect)
{
    GfGraphic::getInstance()->AddInvalid(rect);
}

} // namespace

std::shared_ptr<SubpageLayoutThread> SubpageLayoutThread::getInstance()
{
    std::lock_guard lock(g_instanceMutex);
    std::shared_ptr<SubpageLayoutThread> thread = g_instance.lock();
    if (!thread) {
        thread = std::make_shared<SubpageLayoutThread>(systemClock, invalidateScreen, true);
        g_instance = thread;
    }
    return thread;
}

// Microseconds of a steady clock, which does not follow changes of the wall clock. The flick and
// animation times count on this unit.
uint64_t SubpageLayoutThread::systemClock()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The clock and the drawing call are passed in, and with spawn false no thread or timer is
// started, so a caller can drive the steps itself. The thread starts in the body, when the queue
// and the callbacks that run() uses already exist.
SubpageLayoutThread::SubpageLayoutThread(Clock clock, Invalidate invalidate, bool spawn)
    : m_clock(std::move(clock))
    , m_invalidate(std::move(invalidate))
    , m_spawned(spawn)
    , m_queue(std::make_unique<KvMsgQueue>())
{
    m_lastAnimationTime = m_clock();
    if (m_spawned) {
        m_thread = NamedThread("SubpageLayoutThread", LogCat::Page, [this] { run(); });
        if (!m_thread.started())
            Logger::Instance()->Log(LogCat::Input, LogLevel::Error,
                "SubpageLayoutThread::SubpageLayoutThread the thread could not be started");
    }
}

// The timers stop first so that they post no more ticks. End then wakes run() from its wait, and
// the join keeps the members alive until the thread has left them.
SubpageLayoutThread::~SubpageLayoutThread()
{
    timerStopAll();
    if (m_thread.started()) {
        m_queue->addMsg(new SubpageLayoutMsg(nullptr, End));
        m_thread.join();
    }
}

void SubpageLayoutThread::run()
{
    while (!m_stop.load()) {
        std::unique_ptr<KvMsg> msg(m_queue->waitForMsg());
        // A message of another type is dropped; the unique_ptr frees it either way.
        auto* layout = dynamic_cast<SubpageLayoutMsg*>(msg.get());
        if (!layout)
            continue;
        if (layout->kind() == End)
            break;
        // Taken after the wait, so that registering and the other callers are not held up while
        // the queue is empty.
        std::lock_guard lock(m_processMutex);
        handle(*layout);
        afterStep();
    }
}

// The message belongs to the queue from here on, and whoever takes it out deletes it.
void SubpageLayoutThread::post(SubpageLayoutMsg* msg)
{
    m_queue->addMsg(msg);
}

void SubpageLayoutThread::post(SubpageViewerButton* viewer, uint32_t kind, const void* data, uint16_t length)
{
    post(data ? new SubpageLayoutMsg(viewer, kind, data, length) : new SubpageLayoutMsg(viewer, kind));
}

void SubpageLayoutThread::postTouchEvent(SubpageViewerButton* viewer, const MouseEvent& event, SubpageView* pressed)
{
    // Touches for a viewer without a record are not queued at all; should the record go after this
    // test, handleKind drops the message.
    if (hasRecord(viewer))
        post(new SubpageLayoutMsg(viewer, event, pressed));
}

// Builds the record before taking the locks, then replaces any older one for the same viewer. The
// process lock waits for the message in hand, whose handler may still hold a pointer to the old
// record.
void SubpageLayoutThread::registerViewer(SubpageViewerButton* viewer, const SubpageLayoutSettings& settings)
{
    auto d = std::make_unique<SubpageLayoutData>();
    d->viewer = viewer;
    const GfRect client = viewer->layoutClientRect();
    // The rectangle includes its right and bottom edge, hence the + 1: 0 to 99 is 100 wide.
    d->viewWidth = client.right + 1 - client.left;
    d->viewHeight = client.bottom + 1 - client.top;
    d->group = settings.group;
    d->direction = settings.direction;
    d->anchor = settings.anchor;
    d->spacingPercent = std::min<uint32_t>(settings.spacing, 100);
    d->wrap = settings.wrap;
    d->reorderEnabled = settings.reorder;
    d->savedReorderEnabled = settings.reorder;
    std::lock_guard process(m_processMutex);
    std::lock_guard lock(m_recordsMutex);
    m_records[viewer] = std::move(d);
    // The entry also marks the viewer as registered, since hasRecord looks here; both maps have to
    // gain and lose a viewer together.
    m_moving[viewer] = false;
}

// Waits for the message in hand, so on return no handler still works on this record, and messages
// left in the queue find none. The record itself is destroyed after the locks are released.
void SubpageLayoutThread::unregisterViewer(SubpageViewerButton* viewer)
{
    std::unique_ptr<SubpageLayoutData> gone;
    {
        std::lock_guard process(m_processMutex);
        std::lock_guard lock(m_recordsMutex);
        auto found = m_records.find(viewer);
        if (found != m_records.end()) {
            gone = std::move(found->second);
            m_records.erase(found);
        }
        m_moving.erase(viewer);
    }
    if (m_spawned)
        afterStep();
}

// Answers from the state published after the last step and takes no process lock, so the caller
// does not wait for a handler.
bool SubpageLayoutThread::isMoving(const SubpageViewerButton* viewer) const
{
    std::lock_guard lock(m_recordsMutex);
    auto found = m_moving.find(viewer);
    return found != m_moving.end() && found->second;
}

bool SubpageLayoutThread::hasRecord(const SubpageViewerButton* viewer) const
{
    std::lock_guard lock(m_recordsMutex);
    return m_moving.count(viewer) != 0;
}

std::size_t SubpageLayoutThread::recordCount() const
{
    std::lock_guard lock(m_recordsMutex);
    return m_records.size();
}

// Returns a copy, taken under both locks so that no handler is halfway through changing it.
std::optional<SubpageLayoutData> SubpageLayoutThread::record(const SubpageViewerButton* viewer) const
{
    std::lock_guard process(m_processMutex);
    std::lock_guard lock(m_recordsMutex);
    for (const auto& [key, d] : m_records) {
        if (key == viewer)
            return *d;
    }
    return std::nullopt;
}

// The pointer outlives the lock taken here. It stays valid because records are removed under
// m_processMutex, which the caller has to hold while using it.
SubpageLayoutData* SubpageLayoutThread::find(const SubpageViewerButton* viewer)
{
    std::lock_guard lock(m_recordsMutex);
    for (auto& [key, d] : m_records) {
        if (key == viewer)
            return d.get();
    }
    return nullptr;
}

// Handles what is queued on the caller's thread and returns once the queue is empty, including
// messages that were posted meanwhile.
void SubpageLayoutThread::process()
{
    for (;;) {
        if (m_queue->size() == 0)
            return;
        std::unique_ptr<KvMsg> msg(m_queue->getMsg(0));
        auto* layout = dynamic_cast<SubpageLayoutMsg*>(msg.get());
        if (!layout)
            continue;
        std::lock_guard lock(m_processMutex);
        handle(*layout);
        afterStep();
    }
}

void SubpageLayoutThread::tick()
{
    SubpageLayoutMsg msg(nullptr, Tick);
    std::lock_guard lock(m_processMutex);
    handle(msg);
    afterStep();
}

void SubpageLayoutThread::slowTick()
{
    SubpageLayoutMsg msg(nullptr, SlowTick);
    std::lock_guard lock(m_processMutex);
    handle(msg);
    afterStep();
}

bool SubpageLayoutThread::needsTick() const
{
    return m_wantTick.load();
}

bool SubpageLayoutThread::needsSlowTick() const
{
    return m_wantSlowTick.load();
}

// Posts and does no work itself, so that the step runs where the other messages are handled.
void SubpageLayoutThread::timerDone(int id)
{
    if (id == c_tickTimerId)
        post(nullptr, Tick);
    else if (id == c_slowTickTimerId)
        post(nullptr, SlowTick);
}

// A viewer counts as moving in a drag or animation more than 4 pixels from rest; the last few
// pixels and plain scrolling do not count. It writes m_moving, so the caller holds m_recordsMutex.
void SubpageLayoutThread::publishMoving(const SubpageLayoutData& d)
{
    const bool moving = (d.state == SubpageLayoutData::ReorderDrag || d.state == SubpageLayoutData::Animating)
        && (std::abs(d.offsetX) > 4 || std::abs(d.offsetY) > 4);
    m_moving[d.viewer] = moving;
}

// Only the viewers on screen with something to do keep the ticks going.
void SubpageLayoutThread::afterStep()
{
    bool tickWanted = false;
    bool slowWanted = false;
    {
        std::lock_guard lock(m_recordsMutex);
        for (const auto& [viewer, d] : m_records) {
            publishMoving(*d);
            if (!d->active)
                continue;
            // Ticks go on while a viewer has movement or a scroll bar change open. Once it is Idle
            // with NoRequest the timer is not started again, until a message gives it something to
            // do.
            tickWanted = tickWanted || d->state != SubpageLayoutData::Idle
                || d->indicatorState != SubpageLayoutData::NoRequest;
            slowWanted = slowWanted || d->longPressCountdown > 0;
        }
    }
    m_wantTick.store(tickWanted);
    m_wantSlowTick.store(slowWanted);
    // Without a thread of its own the flags are all there is; needsTick() and needsSlowTick() pass
    // them on.
    if (!m_spawned)
        return;
    if (tickWanted && !isTimerRunning(c_tickTimerId))
        timerStart(c_tickMs, 1, c_tickTimerId);
    if (slowWanted && !isTimerRunning(c_slowTickTimerId))
        timerStart(c_slowTickMs, 1, c_slowTickTimerId);
}

// What a message moved is drawn once it is handled, as one rectangle: a
// viewer's page shown again is placed by its Refresh, after the page may
// have drawn the viewer without its subpages.
void SubpageLayoutThread::handle(SubpageLayoutMsg& msg)
{
    m_deferred.clear();
    handleKind(msg);
    invalidateDeferred();
}

void SubpageLayoutThread::handleKind(SubpageLayoutMsg& msg)
{
    m_wakeups.fetch_add(1);
    switch (msg.kind()) {
    case Tick:
        placeAllSubpages();
        return;
    case SlowTick: {
        // The lock covers just the copying of the pointers. The records stay alive without it,
        // because removing one takes m_processMutex, held here by the caller.
        std::vector<SubpageLayoutData*> records;
        {
            std::lock_guard lock(m_recordsMutex);
            for (auto& [viewer, d] : m_records)
                records.push_back(d.get());
        }
        for (SubpageLayoutData* d : records)
            countDownLongPress(*d);
        return;
    }
    case Register:
    case Nothing:
    case End:
        return;
    default:
        break;
    }
    SubpageLayoutData* d = find(msg.viewer());
    // The viewer may have been unregistered while its message was waiting.
    if (!d)
        return;
    handleForRecord(msg, *d);
}

// Call it after the new value is in the record. It breaks off a drag or animation and measures
// again; Finished then makes the next tick place the subpages once, report them and go back to
// Idle.
void SubpageLayoutThread::changeSetting(SubpageLayoutData& d)
{
    d.state = SubpageLayoutData::Idle;
    d.longPressCountdown = 0;
    computeLayout(d);
    if (d.active)
        d.state = SubpageLayoutData::Finished;
}

void SubpageLayoutThread::handleForRecord(SubpageLayoutMsg& msg, SubpageLayoutData& d)
{
    switch (msg.kind()) {
    case Refresh:
        animate(d);
        d.viewer->reportSubpageLists();
        break;
    case ShowSubpage: {
        const SubpageLayoutMsg::ShowBlock block = msg.showBlock();
        placeNonReordered(d, block.name, block.position, block.time);
        break;
    }
    case HideSubpage:
        hideSubpage(d, msg.showBlock().name);
        break;
    case ToggleSubpage: {
        const SubpageLayoutMsg::ShowBlock block = msg.showBlock();
        toggleSubpage(d, block.name, block.position, block.time);
        break;
    }
    case Relayout:
        d.state = SubpageLayoutData::Idle;
        computeLayout(d);
        break;
    case Stop:
        // The row drops what is left of its movement and belongs at the slot of the current index.
        d.offsetX = d.offsetY = 0;
        d.state = SubpageLayoutData::Idle;
        break;
    case Touch:
        if (msg.touch())
            handleTouch(d, *msg.touch(), msg.pressed());
        break;
    case Activate:
        d.active = true;
        d.indicatorState = SubpageLayoutData::ShowThenFade;
        break;
    case Deactivate:
        d.longPressCountdown = 0;
        d.active = false;
        d.indicatorState = SubpageLayoutData::Hide;
        break;
    case ReorderOn: {
        const uint32_t time = msg.word();
        // Slow ticks to hold before a pickup: 25 gives 10 ticks, 0 gives 1, and 65535 stands for
        // the default of 7.
        d.longPressTicks = time == 0 ? 1 : time == 65535 ? 7 : static_cast<int32_t>(time * 10 / 25);
        d.reorderEnabled = true;
        break;
    }
    case ReorderOff:
        d.longPressCountdown = 0;
        d.reorderEnabled = false;
        break;
    case Quit: {
        // One viewer ends: its record goes, the others keep the thread.
        std::lock_guard lock(m_recordsMutex);
        // d is destroyed by the second erase, so nothing may use it after that.
        m_moving.erase(d.viewer);
        m_records.erase(d.viewer);
        break;
    }
    case SetDirection:
        d.direction = msg.word();
        changeSetting(d);
        break;
    case SetSpacing:
        d.spacingPercent = std::min<uint32_t>(msg.word(), 100);
        changeSetting(d);
        break;
    case SetAnchor:
        d.anchor = msg.word();
        changeSetting(d);
        break;
    case SetWrap:
        d.wrap = msg.byte() != 0;
        changeSetting(d);
        break;
    case TouchOn:
        d.reorderEnabled = d.savedReorderEnabled;
        d.touchEnabled = true;
        break;
    case TouchOff:
        // Reordering goes off together with touch. The setting is put aside before it is cleared,
        // so that TouchOn can bring it back.
        d.savedReorderEnabled = d.reorderEnabled;
        d.reorderEnabled = false;
        d.touchEnabled = false;
        break;
    case ResetOrder:
        if (d.group)
            d.group->resetOrder();
        // Any state but Idle makes the next tick run animate(), which lays the subpages out in the
        // new order.
        d.state = SubpageLayoutData::Animating;
        break;
    default:
        break;
    }
}

void SubpageLayoutThread::placeAllSubpages()
{
    std::vector<SubpageLayoutData*> records;
    {
        std::lock_guard lock(m_recordsMutex);
        for (auto& [viewer, d] : m_records)
            records.push_back(d.get());
    }
    for (SubpageLayoutData* d : records) {
        if (!d->active)
            continue;
        if (d->state != SubpageLayoutData::Idle) {
            animate(*d);
            // Finished lasts for one pass: the final places are set by the animate() above,
            // reported here, and Idle ends the work.
            if (d->state == SubpageLayoutData::Finished) {
                d->state = SubpageLayoutData::Idle;
                d->viewer->reportSubpageLists();
            }
        }
        // Apart from the movement, because the scroll bar fades on after the row has come to rest.
        if (d->indicatorState != SubpageLayoutData::NoRequest)
            fadeScrollIndicator(*d);
    }
}

void SubpageLayoutThread::invalidateDeferred()
{
    GfRect merged { 0, 0, -1, -1 };
    bool any = false;
    for (const GfRect& r : m_deferred) {
        // Edges are inclusive, so a rectangle is empty when left is above right. Merging one would
        // stretch the result to a place where nothing changed.
        if (r.left > r.right || r.top > r.bottom)
            continue;
        if (!any) {
            merged = r;
            any = true;
        } else {
            merged = { std::min(merged.left, r.left), std::min(merged.top, r.top), std::max(merged.right, r.right),
                std::max(merged.bottom, r.bottom) };
        }
    }
    if (any && m_invalidate)
        m_invalidate(merged);
}

GfRect SubpageLayoutThread::clientRect(const SubpageLayoutData& d) const
{
    return d.viewer->layoutClientRect();
}

// A deferred rectangle waits for the end of the message and is merged with the others; otherwise
// it is passed on at once.
void SubpageLayoutThread::invalidateViewerButton(SubpageLayoutData& d, bool deferred)
{
    const GfRect rect = clientRect(d);
    if (deferred)
        m_deferred.push_back(rect);
    else if (m_invalidate)
        m_invalidate(rect);
}

// Brings a subpage into view. One already in the group is animated to and its position argument
// ignored; a new one is added, measured and placed without animation.
void SubpageLayoutThread::placeNonReordered(SubpageLayoutData& d, const char* name, uint32_t position, uint32_t time)
{
    if (!d.group)
        return;
    int32_t target = static_cast<int32_t>(position);
    if (position == 65535) {
        // 65535 leaves the place to the anchor: the front for 0, the end for 1, otherwise at the
        // current subpage.
        target = d.anchor == 0 ? 0 : d.anchor == 1 ? static_cast<int32_t>(d.group->getSubpageCount()) : d.currentIndex;
    }
    const GfString subpage(name);
    int32_t index = -1;
    if (d.group->isSubpageInGroup(subpage, &index, nullptr)) {
        animateToIndex(d, index, time);
        return;
    }
    Logger::Instance()->Log(
        LogCat::Input, LogLevel::Diag, "SubpageLayoutThread::placeNonReordered() Calling addToGroup");
    d.group->addToGroup(subpage, target);
    d.state = SubpageLayoutData::Idle;
    computeLayout(d);
    if (d.group->getOnScreenCount() > 0) {
        // Clamped after computeLayout, against the count with the new subpage in it: target 5 in a
        // set of 3 becomes 2.
        d.currentIndex = std::clamp(target, 0, std::max(d.count - 1, 0));
        if (d.active) {
            animate(d);
            d.viewer->reportSubpageLists();
        }
    }
    if (d.active) {
        if (d.touchEnabled)
            d.indicatorState = SubpageLayoutData::ShowThenFade;
        invalidateViewerButton(d, false);
    }
}

void SubpageLayoutThread::hideSubpage(SubpageLayoutData& d, const char* name)
{
    if (!d.group)
        return;
    const GfString subpage(name);
    bool onScreen = false;
    if (d.group->isSubpageInGroup(subpage, nullptr, &onScreen)) {
        d.group->removeFromGroup(subpage);
        d.state = SubpageLayoutData::Idle;
        // Read before the layout is computed and put back after it, so the row stays where it was.
        // Removing the last of 3 at index 2 gives 1, and an empty set gives 0.
        const int32_t keep = d.currentIndex;
        computeLayout(d);
        d.currentIndex = std::max(0, std::min(keep, d.count - 1));
        // A subpage off screen changes the lists but not the picture, so nothing is drawn.
        if (!onScreen) {
            d.viewer->reportSubpageLists();
        } else if (d.active) {
            animate(d);
            d.viewer->reportSubpageLists();
            d.indicatorState = SubpageLayoutData::ShowThenFade;
            invalidateViewerButton(d, false);
        }
    }
    if (d.group->getSubpageCount() == 0)
        d.viewer->reportCurrentSubpage(0, d.wrap, true);
}

// A missing group goes to placeNonReordered, which returns at once.
void SubpageLayoutThread::toggleSubpage(SubpageLayoutData& d, const char* name, uint32_t position, uint32_t time)
{
    if (d.group && d.group->isSubpageInGroup(GfString(name), nullptr, nullptr))
        hideSubpage(d, name);
    else
        placeNonReordered(d, name, position, time);
}
