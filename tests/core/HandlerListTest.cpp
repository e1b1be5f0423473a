/*
 * Changes the set of event handlers at awkward moments: from within an event, between events, from
 * another thread during an event, and after the application has gone. A handler registers when it
 * is built and leaves when it is destroyed, so the tests steer the list through object lifetimes
 * alone.
 */
#include "support/CoreTestSupport.h"

#include <memory>

namespace {

using HandlerList = AppTest;

TEST_F(HandlerList, HandlerRemovedByAnEarlierOneIsNotCalled)
{
    RecordingHandler first;
    auto second = std::make_unique<RecordingHandler>();
    RecordingHandler* removed = second.get();
    // Counted outside the handler, since its own counter is gone once it is destroyed.
    std::atomic<int> removedCalls { 0 };
    second->onEvent = [&](Event*) { removedCalls.fetch_add(1); };
    first.onEvent = [&](Event* event) {
        // The loop thread cannot wait for its own event to end, so this removal has to return at
        // once. The walk must then skip the second handler and still reach the third.
        if (event->getType() == Event::KeyDown)
            second.reset(); // on the loop itself, in the middle of the walk
    };
    RecordingHandler third;
    (void)removed;
    startLoop();
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    app->postEvent(new TestEvent(Event::KeyUp, &ledger));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 2; }));
    EXPECT_EQ(removedCalls.load(), 0);
    EXPECT_EQ(third.count.load(), 2);
    endLoop();
}

TEST_F(HandlerList, HandlerAddedWhileRunningGetsTheNextEvents)
{
    RecordingHandler first;
    startLoop();
    app->postEvent(new TestEvent(Event::KeyDown, &ledger));
    // Waiting for the deletion makes sure the first event is over before the late handler
    // registers, so it sees one event and the first handler two.
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 1; }));
    RecordingHandler late;
    app->postEvent(new TestEvent(Event::KeyUp, &ledger));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 2; }));
    EXPECT_EQ(late.count.load(), 1);
    EXPECT_EQ(first.count.load(), 2);
    endLoop();
}

// A handler destroyed on another thread while the loop is inside its event
// waits for that event to end, so it never runs on a dead object.
TEST_F(HandlerList, RemovalFromAnotherThreadWaitsForTheEventInProgress)
{
    std::atomic<bool> inside { false };
    std::atomic<bool> release { false };
    std::atomic<bool> finished { false };
    auto handler = std::make_unique<RecordingHandler>();
    handler->onEvent = [&](Event*) {
        inside.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished.store(true);
    };
    startLoop();
    app->postEvent(new TestEvent(Event::TouchPress, &ledger));
    ASSERT_TRUE(eventually([&] { return inside.load(); }));
    std::atomic<bool> destroyed { false };
    std::thread remover([&] {
        handler.reset();
        destroyed.store(true);
    });
    // Gives the remover time to reach the destructor, which must still be blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(destroyed.load());
    release.store(true);
    remover.join();
    // The destructor has returned by now, so the handler's last statement must have run before it.
    EXPECT_TRUE(finished.load());
    endLoop();
}

TEST_F(HandlerList, HandlerOutlivingItsApplicationIsDetached)
{
    RecordingHandler handler;
    // Reverses the usual order: the application is a fixture member and would otherwise outlive a
    // handler local to the test.
    app.reset();
    SUCCEED(); // its destructor must not reach the gone application
}

} // namespace
