// The host link against a listening socket on loopback that plays the
// annotation host: the exact lines, the clamping, the rejection and the
// idle close, with the link's timer driven by hand.
#include "annotation/AnnotationConnection.h"
#include "base/TimerManager.h"
#include "support/AnnotationHost.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Owner : AnnotationConnection::Owner {
    AnnotationConnection* link = nullptr;
    int told = 0;
    void sendSettings() override
    {
        ++told;
        link->startAnnotation(200, 100);
    }
};

class AnnotationLink : public ::testing::Test {
protected:
    void SetUp() override { owner.link = &link; }
    // Ticks until the connect completes (the host has accepted).
    bool up()
    {
        // Each look fires the connection's retry timer.
        eventually(
            [&] {
                if (link.isConnected())
                    return true;
                link.timerDone(AnnotationConnection::c_timerId);
                return false;
            },
            c_eventuallyDeadline, std::chrono::milliseconds(10));
        return link.isConnected();
    }

    TimerManager timers; // never started: the test ticks the link itself
    Owner owner;
    AnnotationConnection link { &owner, timers };
    Host host;
};

TEST_F(AnnotationLink, LinesGoOutExactlyAndPointsStayInsideTheArea)
{
    link.penDown(10, 10); // before any connection: nothing
    link.connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(up());
    EXPECT_EQ(owner.told, 1);

    link.penMove(5, 5); // no pen down yet
    link.penDown(-5, 300);
    link.setPen(0x80FF0101, 4, 2); // bit 0 of blue set: opaque
    link.penMove(500, 50);
    link.penUp(7, 7);
    link.penMove(1, 1); // after the pen went up
    link.setPen(0x80FF0102, 4, 0);
    link.sendText(65);
    link.sendText(13);
    link.setMode(5, 6);
    link.setMode(3, 6);
    link.setOpacity(300);
    link.setCanvas(2);
    link.setFontSize(24);
    link.undoAll();
    link.flush();
    EXPECT_EQ(host.lines(),
        (std::vector<std::string> { "StartAnno-200,100", "Down-0,99", "SetPen-255,1,1,255,4,2", "Move-195,50", "Up-",
            "SetPen-255,1,2,128,4,0", "SendText-0041", "SendText-000D", "SetMode-5,6", "SetMode-3", "SetOpacity-255",
            "SetCanvas-2", "SetFontSize-24", "UndoAll", "Flush" }));
}

TEST_F(AnnotationLink, ARejectionStopsTheLinkUntilTheNextPenDown)
{
    link.connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(up());
    host.lines();
    host.reply("1");
    ASSERT_TRUE(host.delivered());
    link.clearAll(); // reads the rejection first: this line is not sent
    EXPECT_TRUE(link.isRejected());
    EXPECT_FALSE(link.hasSocket());
    EXPECT_TRUE(host.closedByPanel());
    EXPECT_EQ(host.lines(), std::vector<std::string> {}) << "a line sent after the rejection";
    link.timerDone(AnnotationConnection::c_timerId);
    EXPECT_FALSE(link.hasSocket()) << "no retry of its own";

    link.penDown(1, 1);
    EXPECT_TRUE(link.hasSocket()) << "a pen-down tries again";
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(up());
    EXPECT_EQ(host.lines(), std::vector<std::string> { "StartAnno-200,100" });
}

TEST_F(AnnotationLink, NothingOpensWithoutAHostOrPort)
{
    link.connect("", host.port());
    EXPECT_FALSE(link.hasSocket());
    link.connect("127.0.0.1", 0);
    EXPECT_FALSE(link.hasSocket());
    EXPECT_FALSE(timers.isTimerRunning(&link, AnnotationConnection::c_timerId));
}

TEST_F(AnnotationLink, AnIdleLinkClosesAfterSixtyTicksAndIsReusedBefore)
{
    link.connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.accept());
    ASSERT_TRUE(up());
    host.lines();
    link.disable();
    for (int i = 0; i < 30; ++i)
        link.timerDone(AnnotationConnection::c_timerId);
    link.connect("127.0.0.1", host.port()); // the same host again: the socket stays
    EXPECT_TRUE(link.isConnected());
    EXPECT_EQ(owner.told, 1) << "no new start line";

    link.disable();
    for (unsigned i = 0; i < AnnotationConnection::c_idleTicks; ++i)
        link.timerDone(AnnotationConnection::c_timerId);
    EXPECT_TRUE(link.hasSocket());
    link.timerDone(AnnotationConnection::c_timerId);
    EXPECT_FALSE(link.hasSocket());
    EXPECT_TRUE(host.closedByPanel());
    EXPECT_FALSE(timers.isTimerRunning(&link, AnnotationConnection::c_timerId));
}

} // namespace
