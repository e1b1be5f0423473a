/*
 * Runs the application's event loop on its own thread and posts events to it, checking how they
 * are matched to handlers, in which order they arrive and when they are deleted. Handlers take
 * part from their construction on, and the ledger counts deletions, which the tests use as the
 * sign that an event is finished. A second group checks the heartbeat, the one-line file with the
 * number of processed events and the last type, both as the loop writes it and by direct calls.
 */
#include "support/CoreTestSupport.h"

#include "core/EventLoopHeartbeat.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <thread>

namespace {

using EventLoop = AppTest;

constexpr int c_posters = 8;
constexpr int c_perPoster = 400;
// Types are single bits, so a handler's mask can combine several. Extended is in neither the touch
// nor the key mask used below.
const Event::EventType c_types[] = { Event::TouchPress, Event::TouchMove, Event::KeyDown, Event::Extended };

// Each handler's events must come in each poster's order.
void expectPosterOrder(RecordingHandler& handler)
{
    std::map<int, int> last;
    for (const auto& seen : handler.seen()) {
        // The first event of a poster only sets the starting point. Later ones must be greater,
        // not consecutive, because a handler with a narrow mask sees gaps.
        auto [it, fresh] = last.try_emplace(seen.poster, seen.sequence);
        if (!fresh) {
            EXPECT_LT(it->second, seen.sequence) << "poster " << seen.poster;
            it->second = seen.sequence;
        }
    }
}

TEST_F(EventLoop, EightPostersReachMatchingHandlersInOrderAndEachEventIsDeletedOnce)
{
    RecordingHandler all;
    RecordingHandler touch(Event::TouchPress | Event::TouchRelease | Event::TouchMove);
    RecordingHandler keys(Event::KeyDown | Event::KeyUp);
    RecordingHandler none(0);
    RecordingHandler disabled;
    disabled.disableEvents();
    startLoop();

    std::vector<std::thread> posters;
    for (int p = 0; p < c_posters; ++p)
        posters.emplace_back([this, p] {
            // Shifting the type by the poster's number mixes the types across threads, while each
            // poster still sends 100 of each type.
            for (int i = 0; i < c_perPoster; ++i)
                app->postEvent(new TestEvent(c_types[(i + p) % 4], &ledger, p, i));
        });
    for (auto& poster : posters)
        poster.join();

    constexpr int total = c_posters * c_perPoster;
    // Deletion comes after the handlers have run, so once all 3200 are deleted the handler counts
    // are final.
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == total; }));
    EXPECT_EQ(ledger.deletedUnhandled.load(), 0);
    EXPECT_EQ(all.count.load(), total);
    // Two of the four types match the touch mask, giving 1600, and one matches the key mask,
    // giving 800.
    EXPECT_EQ(touch.count.load(), total / 2);
    EXPECT_EQ(keys.count.load(), total / 4);
    EXPECT_EQ(none.count.load(), 0);
    EXPECT_EQ(disabled.count.load(), 0);
    for (RecordingHandler* handler : { &all, &touch, &keys }) {
        // Whatever thread posted an event, handlers run on the loop's thread only.
        EXPECT_EQ(handler->threads(), std::set<KvTid> { app->getEventLoopThread() });
        expectPosterOrder(*handler);
    }
    for (const auto& seen : touch.seen())
        EXPECT_TRUE(seen.type & (Event::TouchPress | Event::TouchMove));
    endLoop();
}

TEST_F(EventLoop, HandlersRunInRegistrationOrder)
{
    // The handlers append on the loop thread without a lock; the test reads the vector only after
    // the deletion was seen.
    std::vector<int> order;
    RecordingHandler first, second, third;
    first.onEvent = [&](Event*) { order.push_back(1); };
    second.onEvent = [&](Event*) { order.push_back(2); };
    third.onEvent = [&](Event*) { order.push_back(3); };
    startLoop();
    app->postEvent(new TestEvent(Event::KeyUp, &ledger));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 1; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    endLoop();
}

TEST_F(EventLoop, EventPostedByAHandlerComesAfterTheCurrentOne)
{
    RecordingHandler handler;
    handler.onEvent = [&](Event* event) {
        // Only the press posts a follow-up, so the release does not set off another one.
        if (event->getType() == Event::TouchPress)
            app->postEvent(new TestEvent(Event::TouchRelease, &ledger, 0, 2));
    };
    // Registered behind the posting handler: if the new event were dispatched from within
    // postEvent, this one would see the release before the press.
    RecordingHandler after;
    startLoop();
    app->postEvent(new TestEvent(Event::TouchPress, &ledger, 0, 1));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 2; }));
    auto seen = after.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, Event::TouchPress);
    EXPECT_EQ(seen[1].type, Event::TouchRelease);
    endLoop();
}

TEST_F(EventLoop, NullTypeIsNeverPosted)
{
    RecordingHandler disabled;
    disabled.disableEvents();
    startLoop();
    app->postEvent(new TestEvent(Event::NullEvent, &ledger));
    // A null pointer is ignored and adds nothing to the ledger.
    app->postEvent(nullptr);
    EXPECT_EQ(ledger.deleted.load(), 1); // deleted at once, not queued
    EXPECT_EQ(app->queuedEventCount(), 0);
    endLoop();
    EXPECT_EQ(disabled.count.load(), 0);
}

// The queue is empty here, so the request to end has to reach a loop that has no event to finish.
TEST_F(EventLoop, ExitWithEmptyQueueEndsTheLoop)
{
    startLoop();
    endLoop();
    EXPECT_TRUE(app->isExiting());
}

TEST_F(EventLoop, ExitEndsAfterTheEventInHandAndKeepsTheRest)
{
    std::atomic<bool> release { false };
    std::atomic<bool> inHand { false };
    RecordingHandler handler;
    handler.onEvent = [&](Event*) {
        // Keeps the loop inside the first event, so the following five surely stay in the queue.
        inHand.store(true);
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    startLoop();
    app->postEvent(new TestEvent(Event::TouchPress, &ledger, 0, 0));
    ASSERT_TRUE(eventually([&] { return inHand.load(); }));
    for (int i = 1; i <= 5; ++i)
        app->postEvent(new TestEvent(Event::TouchMove, &ledger, 0, i));
    // The exit is requested before the handler is released; the other way round the loop could
    // take further events first.
    app->exitP7("test");
    release.store(true);
    ASSERT_TRUE(app->waitForEventLoopEnd(c_testDeadline.count()));
    EXPECT_EQ(handler.count.load(), 1);
    EXPECT_EQ(app->queuedEventCount(), 5);
    EXPECT_EQ(ledger.deleted.load(), 1);
    app.reset(); // the queue owns the rest
    EXPECT_EQ(ledger.deleted.load(), 6);
}

TEST_F(EventLoop, UnmatchedEventIsCountedWrittenAndDeleted)
{
    RecordingHandler keys(Event::KeyDown);
    startLoop();
    // The counter is static and shared by the whole process, so only its growth is compared.
    uint64_t before = App::eventsProcessed();
    app->postEvent(new TestEvent(Event::SmartCard, &ledger));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 1; }));
    EXPECT_EQ(keys.count.load(), 0);
    // Count and file are checked right after the deletion, so the loop has to update both before
    // it deletes the event. This heartbeat object serves only to name the file.
    EXPECT_EQ(App::eventsProcessed(), before + 1);
    EventLoopHeartbeat heartbeat(app->getEventLoopThread());
    EXPECT_NE(sysroot.read(heartbeat.path()).find("last Event type = 0x10000000\n"), std::string::npos);
    endLoop();
}

TEST_F(EventLoop, HeartbeatLineIsExact)
{
    startLoop();
    RecordingHandler handler;
    app->postEvent(new TestEvent(Event::TouchPress, &ledger));
    app->postEvent(new TestEvent(Event::Extended, &ledger));
    ASSERT_TRUE(eventually([&] { return ledger.deleted.load() == 2; }));
    uint64_t count = App::eventsProcessed();
    KvTid tid = app->getEventLoopThread();
    std::string file = sysroot.read("/var/log/eventCount" + std::to_string(tid) + ".log");
    // The whole file has to match, so it holds a single line, that of the second event. The raw
    // string runs over the line end to include the final newline.
    std::regex line(R"(\d\d/\d\d \d\d:\d\d:\d\d\.\d\d \[)" + std::to_string(tid)
        + R"(\]  - Number of events processed = )" + std::to_string(count) +
        R"(, last Event type = 0x800000
)");
    EXPECT_TRUE(std::regex_match(file, line)) << file;
    endLoop();
}

TEST(EventLoopHeartbeat, FormatsTheLine)
{
    char line[160];
    // The count is the largest 64-bit value, 20 digits that would show as -1 if formatted as
    // signed. The result is the length without the terminator.
    int n = EventLoopHeartbeat::formatLine(line, sizeof line, "03/14 09:26:53.58", 140234, 18446744073709551615u, 0x40);
    EXPECT_STREQ(line,
        "03/14 09:26:53.58 [140234]  - Number of events processed = 18446744073709551615, last "
        "Event type = 0x40\n");
    EXPECT_EQ(n, static_cast<int>(std::strlen(line)));
    EXPECT_EQ(EventLoopHeartbeat(77).path(), "/var/log/eventCount77.log");
}

TEST_F(EventLoop, HeartbeatFileThatCannotBeWrittenIsSkipped)
{
    EventLoopHeartbeat heartbeat(4244);
    std::filesystem::create_directories(sysroot.path(heartbeat.path())); // a directory in the file's place
    // Two writes, so that a failed first attempt must not upset the next one either.
    heartbeat.write(1, 0x2);
    heartbeat.write(2, 0x2);
    EXPECT_TRUE(std::filesystem::is_directory(sysroot.path(heartbeat.path())));
}

} // namespace

namespace {

TEST_F(EventLoop, ShorterHeartbeatLineLeavesNothingOfTheLonger)
{
    EventLoopHeartbeat heartbeat(4242);
    // The second line is 7 characters shorter. Written over the first without cutting the file, it
    // would leave "000000" and a second newline behind.
    heartbeat.write(1000, 0x40000000);
    heartbeat.write(1001, 0x2);
    std::string file = sysroot.read(heartbeat.path());
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1) << file;
    EXPECT_TRUE(file.ends_with("processed = 1001, last Event type = 0x2\n")) << file;
}

TEST_F(EventLoop, HeartbeatFileRemovedIsWrittenAgain)
{
    EventLoopHeartbeat heartbeat(4243);
    heartbeat.write(1, 0x2);
    // An open file that is removed still accepts writes, but they no longer appear under its path.
    // Only reopening by name brings the file back, hence the wait beyond the reopen interval.
    std::filesystem::remove(sysroot.path(heartbeat.path()));
    std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the fixture's scale: a reopen every 10 ms
    heartbeat.write(2, 0x4);
    EXPECT_TRUE(sysroot.read(heartbeat.path()).ends_with("processed = 2, last Event type = 0x4\n"));
}

} // namespace
