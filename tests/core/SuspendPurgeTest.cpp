/*
 * Events are put into the application's queue and then purged by type or held back by suspending
 * the loop, and the tests check which ones survive, in which order, and that none is deleted
 * unhandled by mistake. A ledger shared by the test events counts deletions, which also shows who
 * disposed of an event. Level 1 keeps new events until the loop resumes, while level 2 drops them
 * at once and empties the queue on resuming. Some tests leave the loop unstarted so that the queue
 * stays as it was filled.
 */
#include "support/CoreTestSupport.h"

#include "event/ExtendedEvent.h"

namespace {

// An extended event that the ledger sees deleted.
class TestExtendedEvent : public ExtendedEvent {
public:
    TestExtendedEvent(ExtendedEventType kind, TestEvent::Ledger* ledger)
        : ExtendedEvent(Event::Extended, kind)
        , m_ledger(ledger)
    {
    }
    ~TestExtendedEvent() override { m_ledger->deleted.fetch_add(1); }

private:
    TestEvent::Ledger* m_ledger;
};

struct PurgeRow {
    const char* name;
    Event::EventType mask;
    ExtendedEvent::ExtendedEventType extendedMask;
    std::vector<uint32_t> kept; // types of the events left, in order; extended ones as 0x800000 + kind
};

// Gives ordinary and extended events one number space, so that a single list can show the order of
// both. The cast is valid only because the type has been checked first.
uint32_t tag(Event* event)
{
    if (event->getType() == Event::Extended)
        return Event::Extended + static_cast<ExtendedEvent*>(event)->getExtendedType();
    return event->getType();
}

class PurgeEvents : public AppTest, public ::testing::WithParamInterface<PurgeRow> { };

// Queue, loop not started: touch press, scan, key down, media, touch move, scan.
TEST_P(PurgeEvents, RemovesWhatTheMasksNameAndKeepsTheOrder)
{
    const PurgeRow& row = GetParam();
    app->postEvent(new TestEvent(Event::TouchPress, &ledger));
    app->postEvent(new TestExtendedEvent(ExtendedEvent::ScanEvent, &ledger));
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    app->postEvent(new TestExtendedEvent(ExtendedEvent::MediaEvent, &ledger));
    app->postEvent(new TestEvent(Event::TouchMove, &ledger));
    app->postEvent(new TestExtendedEvent(ExtendedEvent::ScanEvent, &ledger));

    int purged = app->purgeEvents(row.mask, row.extendedMask);
    EXPECT_EQ(purged, 6 - static_cast<int>(row.kept.size()));
    // The purge deletes what it removes; nothing else has touched the queue. In "ScanEventsOnly"
    // four of six events stay, so both counts are 2.
    EXPECT_EQ(ledger.deleted.load(), purged);

    std::vector<uint32_t> kept;
    // Runs on the queue's count rather than on a null result, because getNextEvent() may return
    // null and is then simply asked again. An event it does return belongs to the caller, who
    // deletes it.
    while (app->queuedEventCount() > 0) {
        Event* event = app->getNextEvent();
        if (!event)
            continue;
        kept.push_back(tag(event));
        delete event;
    }
    EXPECT_EQ(kept, row.kept);
}

constexpr uint32_t c_scan = uint32_t(Event::Extended) + ExtendedEvent::ScanEvent;
constexpr uint32_t c_media = uint32_t(Event::Extended) + ExtendedEvent::MediaEvent;

// The extended mask matters only when the main mask includes Event::Extended: a touch purge with
// AllExtended leaves both scans and the media event alone. The other way round, Event::Extended
// with kind 0 matches no extended event.
INSTANTIATE_TEST_SUITE_P(App, PurgeEvents,
    ::testing::Values(PurgeRow { "ScanEventsOnly", Event::Extended, ExtendedEvent::ScanEvent,
                          { Event::TouchPress, Event::KeyDown, c_media, Event::TouchMove } },
        PurgeRow { "TouchWithoutExtended", Event::TouchPress | Event::TouchMove, ExtendedEvent::AllExtended,
            { c_scan, Event::KeyDown, c_media, c_scan } },
        PurgeRow { "ExtendedMaskAloneRemovesNothing", Event::KeyUp, ExtendedEvent::AllExtended,
            { Event::TouchPress, c_scan, Event::KeyDown, c_media, Event::TouchMove, c_scan } },
        PurgeRow { "ExtendedWithNoKind", Event::Extended, 0,
            { Event::TouchPress, c_scan, Event::KeyDown, c_media, Event::TouchMove, c_scan } },
        PurgeRow { "Everything", Event::AllEvents, ExtendedEvent::AllExtended, {} }),
    [](const auto& info) { return std::string(info.param.name); });

using Suspend = AppTest;

TEST_F(Suspend, LevelOneHoldsEventsUntilResumed)
{
    RecordingHandler handler;
    startLoop();
    app->suspendEventLoop(1);
    for (int i = 0; i < 10; ++i)
        app->postEvent(new TestEvent(Event::TouchMove, &ledger, 0, i));
    // Gives the running loop time to take an event if the suspension did not hold it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handler.count.load(), 0);
    EXPECT_EQ(app->queuedEventCount(), 10);
    app->resumeEventLoop();
    // Waits for the deletions, which come after the handlers have run, so the list read next is
    // complete.
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 10; }));
    auto seen = handler.seen();
    ASSERT_EQ(seen.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(seen[i].sequence, i);
    EXPECT_EQ(ledger.deletedUnhandled.load(), 0);
    endLoop();
}

TEST_F(Suspend, LevelTwoDropsNewEventsAndResumePurgesTheQueue)
{
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    app->postEvent(new TestEvent(Event::KeyUp, &ledger));
    app->suspendEventLoop(2);
    app->postEvent(new TestEvent(Event::TouchPress, &ledger));
    EXPECT_EQ(ledger.deleted.load(), 1); // at once
    // Suspending does not itself purge: the two events queued earlier stay until the loop resumes,
    // which then brings the deletions to three.
    EXPECT_EQ(app->queuedEventCount(), 2);
    app->resumeEventLoop();
    EXPECT_EQ(app->getSuspendLevel(), 0);
    EXPECT_EQ(app->queuedEventCount(), 0);
    EXPECT_EQ(ledger.deleted.load(), 3);
    app->postEvent(new TestEvent(Event::TouchPress, &ledger));
    EXPECT_EQ(app->queuedEventCount(), 1);
}

TEST_F(Suspend, ResumeFromLevelOneKeepsTheQueue)
{
    app->suspendEventLoop(1);
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    app->resumeEventLoop();
    EXPECT_EQ(app->queuedEventCount(), 1);
}

TEST_F(Suspend, BadLevelIsIgnored)
{
    // Only levels 1 and 2 suspend; 3 and -1 leave the level at 0 instead of being brought into
    // range.
    app->suspendEventLoop(3);
    EXPECT_EQ(app->getSuspendLevel(), 0);
    app->suspendEventLoop(-1);
    EXPECT_EQ(app->getSuspendLevel(), 0);
}

TEST_F(Suspend, ExitWhileSuspendedEndsTheLoop)
{
    startLoop();
    app->suspendEventLoop(1);
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    // The loop has to notice the exit although it is suspended, or this would not finish. The
    // event posted meanwhile must not have been deleted unhandled.
    endLoop();
    EXPECT_EQ(ledger.deletedUnhandled.load(), 0);
}

// Suspending races the loop taking an event: whichever way it falls, the
// event is handled once the loop resumes, never deleted unhandled.
TEST_F(Suspend, EventInHandIsNeverDeletedUnhandled)
{
    RecordingHandler handler;
    startLoop();
    constexpr int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        app->postEvent(new TestEvent(Event::TouchPress, &ledger, 0, i));
        // The loop may already have taken the event out of the queue when this call comes. Level 1
        // must then keep it, so that all 300 are handled, each exactly once.
        app->suspendEventLoop(1);
        app->resumeEventLoop();
    }
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == rounds; }));
    EXPECT_EQ(ledger.deletedUnhandled.load(), 0);
    EXPECT_EQ(handler.count.load(), rounds);
    endLoop();
}

} // namespace
