/*
 * Drives the page transition thread through its message queue and checks what its callers and the
 * frame buffer see. The static helpers that turn names, durations and frame rates into settings
 * are checked without a thread. Some lifecycle tests skip init, so that messages stay queued and
 * can be counted; the TransitionThread tests use a rig whose clock the test sets, and take a
 * transition through begin, frameAt and end. Closing the frame buffer's gate holds the thread
 * inside a copy, which lets a test fill the queue or keep a caller waiting at a known point.
 */
#include "TransitionRig.h"

#include "support/Eventually.h"
#include "support/LineCollector.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct NameRow {
    // Only labels the test, since gtest allows no blanks in a test name; the string under test is
    // text.
    const char* name;
    const char* text;
    int effect;
};

class TransitionNames : public ::testing::TestWithParam<NameRow> { };

TEST_P(TransitionNames, SelectTheEffect)
{
    EXPECT_EQ(OpenGLControlThread::effectOf(GfString(GetParam().text)), GetParam().effect);
}

using E = OpenGLControlThread;
// Matching ignores case and takes whole names only. Some effects have several spellings, with or
// without a single blank, but each has to be listed: "Zoom In" is known while "spin in" is not.
// Whatever is not listed becomes Fade, so a misspelt effect still gives a transition.
INSTANTIATE_TEST_SUITE_P(Names, TransitionNames,
    ::testing::Values(NameRow { "wipe", "wipe", E::Wipe }, NameRow { "zoomin", "zoomin", E::ZoomIn },
        NameRow { "zoomInSpaced", "Zoom In", E::ZoomIn }, NameRow { "zoomout", "ZOOMOUT", E::ZoomOut },
        NameRow { "slide", "Slide", E::Slide }, NameRow { "sldbounce", "SldBounce", E::SlideBounce },
        NameRow { "slideBounceMixedCase", "sLiDe BoUnCe", E::SlideBounce },
        NameRow { "slidebounce", "slidebounce", E::SlideBounce }, NameRow { "pgcurl", "pgcurl", E::PageCurl },
        NameRow { "pageCurl", "Page Curl", E::PageCurl }, NameRow { "squish", "squish", E::Squish },
        NameRow { "slats", "slats", E::Slats }, NameRow { "flipCard", "flip card", E::FlipCard },
        NameRow { "cntrdrfade", "cntrdrfade", E::CenterDoorFade }, NameRow { "cntrdr", "cntrdr", E::CenterDoorFade },
        NameRow { "centerDoor", "center door", E::CenterDoorFade }, NameRow { "door", "door", E::DoorFade },
        NameRow { "doorFade", "door fade", E::DoorFade }, NameRow { "tumble", "tumble", E::TumbleIn },
        NameRow { "tumbleIn", "tumble in", E::TumbleIn }, NameRow { "blkglass", "blkglass", E::BlackGlass },
        NameRow { "blackGlass", "black glass", E::BlackGlass }, NameRow { "implode", "implode", E::Implode },
        NameRow { "explode", "explode", E::Explode }, NameRow { "spinin", "spinin", E::SpinIn },
        NameRow { "spinout", "spinout", E::SpinOut }, NameRow { "waves", "waves", E::Waves },
        NameRow { "fade", "fade", E::Fade }, NameRow { "twoBlanksFade", "slide  bounce", E::Fade },
        NameRow { "aLetterAddedFades", "slides", E::Fade }, NameRow { "noPrefixMatch", "zoom", E::Fade },
        NameRow { "spinInSpacedIsNotANameFades", "spin in", E::Fade },
        NameRow {
            "cutToSixtyThreeFades", "slide                                                              x", E::Fade }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TransitionTiming, DurationsInTenths)
{
    // 0 stands for "not given" and takes the default of 15 tenths, so it must be told apart before
    // clamping. Other values are held to 3 to 30: 1 becomes 3 and 45 becomes 30.
    EXPECT_EQ(OpenGLControlThread::clampDuration(0), 15u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(1), 3u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(2), 3u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(3), 3u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(29), 29u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(30), 30u);
    EXPECT_EQ(OpenGLControlThread::clampDuration(45), 30u);
}

TEST(TransitionTiming, FramePeriods)
{
    // The period is 1000 / rate in whole milliseconds, rounded down: 30 gives 33 and 45 gives 22.
    // A rate below 1 or above 45 falls back to 25 ms and not to the nearest limit, so 46 is slower
    // than 45; this also keeps 0 out of the division.
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(0), 25u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(46), 25u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(1000), 25u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(-3), 25u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(30), 33u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(45), 22u);
    EXPECT_EQ(OpenGLControlThread::framePeriodOf(1), 1000u);
}

// With the frame timer off, ticks come from the tests alone. The null frame buffer makes a start
// that reaches the thread be refused.
OpenGLControlThread::Options idleOptions()
{
    OpenGLControlThread::Options o;
    o.framesPerSecond = 30;
    o.frameTimer = false;
    o.frameBuffer = [] { return static_cast<GfFrameBuffer*>(nullptr); };
    return o;
}

// Made before the screen exists: nothing is spawned, nothing waits.
TEST(TransitionLifecycle, BeforeInitEverythingReturnsAtOnce)
{
    LineCollector lines;
    OpenGLControlThread gl(idleOptions());
    EXPECT_FALSE(gl.isAnimating());
    gl.startAnimation(nullptr, GfString("slide"), 0, 10);
    EXPECT_FALSE(lines.with("no transition thread: page flips without slide").empty());
    gl.sendMouseEvent(0x100, 1, 1);
    gl.tick();
    // With no thread to take messages out, a posted one would still be counted here, so 0 shows
    // that neither the start, the mouse event nor the tick was queued.
    EXPECT_EQ(gl.waitingCount(), 0u);
    // An empty name posts nothing at all.
    gl.startAnimation(nullptr, GfString(), 0, 10);
    EXPECT_EQ(gl.waitingCount(), 0u);
}

// init registers the system sounds' "pageflip.wav" with the sound manager
// and keeps its id; without a sound manager the id stays 0.
TEST(TransitionLifecycle, InitRegistersThePageFlipSound)
{
    TestHost host;
    RecordingSoundManager sound;
    // The switch is static and so holds for the whole process. It is off only while the two init
    // calls run, and has to be turned on again because later tests need the thread.
    OpenGLControlThread::setSpawnThread(false);
    OpenGLControlThread without(idleOptions());
    without.init(32, 20, 128, 0, 0);
    EXPECT_EQ(without.getPageFlipSound(), 0);
    // Set only after the first init, so the host has no sound manager when that one looks for it.
    host.m_sound = &sound;
    OpenGLControlThread gl(idleOptions());
    gl.init(32, 20, 128, 0, 0);
    OpenGLControlThread::setSpawnThread(true);
    // Compares the whole list: the second init must load the file exactly once. Loading must not
    // play it either, as the last check shows.
    EXPECT_EQ(sound.loaded(), std::vector<GfString> { GfString("/sounds/pageflip.wav") });
    EXPECT_EQ(gl.getPageFlipSound(), 1);
    EXPECT_TRUE(sound.played().empty());
}

TEST(TransitionLifecycle, TheQueueHoldsFifteenAndKeepsWhatMustNotBeLost)
{
    LineCollector lines;
    // Without init nothing drains the queue, so the counts below are exact.
    OpenGLControlThread gl(idleOptions());
    for (int i = 0; i < 15; ++i)
        gl.addMsg(new OpenGLMsg(OpenGLMsg::Tick));
    EXPECT_EQ(gl.waitingCount(), 15u);
    // The sixteenth and seventeenth messages find the queue full. A tick and a changed rectangle
    // may both be dropped, each with its own log line, and the count stays at 15.
    gl.addMsg(new OpenGLMsg(OpenGLMsg::Tick));
    gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
    EXPECT_EQ(gl.waitingCount(), 15u);
    EXPECT_EQ(lines.with("addMsg(2634):Exceeded msg queue limit. Deleting").size(), 2u);
    // The end of a transition, a start, a quit and a release always queue.
    gl.addMsg(new OpenGLMsg(OpenGLMsg::End));
    gl.addMsg(new OpenGLMsg(OpenGLMsg::Quit));
    // The event type fills the first four bytes of the mouse data; 0x80 makes it a release. With
    // the End and the Quit before it, the queue goes past its limit to 15 + 3 = 18.
    char release[12] = {};
    const uint32_t type = 0x80;
    std::memcpy(release, &type, sizeof type);
    gl.addMsg(new OpenGLMsg(OpenGLMsg::Mouse, release, sizeof release));
    EXPECT_EQ(gl.waitingCount(), 18u);
    gl.clearMsgs();
}

// Tells when the transition thread's own objects go, at its very end.
struct ThreadEndWatch {
    // Set before the thread is started. A caller's thread that reads the clock gets a watch of its
    // own, and the destructor must ignore that one.
    static inline std::thread::id s_test;
    static inline std::atomic<bool> s_ended { false };
    static inline std::atomic<bool> s_joinReturned { false };
    // Runs when the thread's thread_local objects are destroyed, which is after the thread's
    // function has returned. That makes it later than anything the thread could signal from its
    // own code.
    ~ThreadEndWatch()
    {
        if (std::this_thread::get_id() == s_test)
            return;
        // Held until the join has returned, or for a second: a join that does
        // not wait for the thread's end returns meanwhile.
        eventually([] { return s_joinReturned.load(); }, std::chrono::seconds(1));
        s_ended = true;
    }
};

// A join that has returned leaves nothing of the thread: its per-thread
// buffers (the dynamic loader's among them) are gone too, so the leak
// checker at the process's end finds none of them.
TEST(TransitionLifecycle, JoinReturnsOnceTheThreadHasEnded)
{
    ThreadEndWatch::s_test = std::this_thread::get_id();
    TransitionFrameBuffer fb(64, 40);
    OpenGLControlThread::Options o;
    o.framesPerSecond = 30;
    o.frameTimer = false;
    // The watch is made the first time a thread reads the clock, and goes when that thread ends.
    // The time itself never moves.
    o.clock = [] {
        thread_local ThreadEndWatch watch;
        return TransitionRig::c_base;
    };
    o.frameBuffer = [&fb] { return static_cast<GfFrameBuffer*>(&fb); };
    OpenGLControlThread gl(o);
    gl.init(64, 40, 64 * 4, 0, 0);
    gl.startAnimation(nullptr, GfString("fade"), 0, 10); // the thread reads the clock
    EXPECT_TRUE(fb.held());
    gl.stop();
    const bool joined = gl.join(10000);
    // Read before s_joinReturned is set. The other way round, a destructor still waiting could
    // finish in between and set s_ended, and a join that returned too early would go unnoticed.
    const bool ended = ThreadEndWatch::s_ended.load();
    ThreadEndWatch::s_joinReturned = true;
    EXPECT_TRUE(joined);
    EXPECT_TRUE(ended) << "the join returned while the thread was still ending";
}

class TransitionThread : public ::testing::Test {
protected:
    TransitionRig rig { 64, 40 };
};

TEST_F(TransitionThread, AStartHoldsTheScreenUntilTheEnd)
{
    ASSERT_TRUE(rig.begin("slide", 3, 0));
    EXPECT_TRUE(rig.m_gl.isAnimating());
    EXPECT_EQ(rig.m_gl.getDurationMs(), 1500) << "duration 0 is 1.5 s";
    EXPECT_EQ(rig.m_gl.getDirection(), 3);
    rig.frameAt(0.5f);
    EXPECT_EQ(rig.m_gl.getState(), OpenGLControlThread::Running);
    rig.end();
    EXPECT_FALSE(rig.m_gl.isAnimating());
    // One take and one give: the screen is held throughout, not taken anew for each frame.
    EXPECT_EQ(rig.m_fb.takes(), 1);
    EXPECT_EQ(rig.m_fb.gives(), 1);
}

TEST_F(TransitionThread, DirectionTenIsRefusedAndTheFlipGoesOn)
{
    LineCollector lines;
    rig.m_gl.startAnimation(nullptr, GfString("slide"), 10, 10);
    EXPECT_FALSE(lines.with("beginAnimation: Error - Invalid direction parameter!").empty());
    EXPECT_FALSE(rig.m_gl.isAnimating());
    // The direction is refused before the screen is taken, so there is nothing to give back.
    EXPECT_EQ(rig.m_fb.takes(), 0);
}

TEST_F(TransitionThread, DirectionMinusOneIsAccepted)
{
    ASSERT_TRUE(rig.begin("wipe", -1));
    EXPECT_EQ(rig.m_gl.getDirection(), -1);
    rig.end();
}

TEST_F(TransitionThread, TheClockStartsWithTheFirstPieceOfTheNewPage)
{
    rig.m_clock = TransitionRig::c_base;
    rig.m_gl.startAnimation(nullptr, GfString("fade"), 0, 10);
    // startAnimation returns once the thread has answered, so the state can be read without
    // polling. Begun means that the old page is held and the new one has not arrived.
    EXPECT_EQ(rig.m_gl.getState(), OpenGLControlThread::Begun);
    // Ticks while begun draw nothing.
    rig.m_gl.tick();
    // The transition lasts 10 tenths, 1000 ms. Had its time run from the start, the first frame
    // would stand at 400 / 1000 = 0.4 and no longer look like the old page.
    rig.m_clock = TransitionRig::c_base + 400;
    const uint16_t rect[4] = { 0, 0, 40, 64 }; // the whole screen, as left, top, height, width
    // The new page must be in the back buffer before the message is posted, as the thread may copy
    // it as soon as the message is queued.
    rig.m_fb.setBack(rig.m_new);
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged, rect, sizeof rect));
    ASSERT_TRUE(rig.waitState(OpenGLControlThread::Running));
    const std::vector<uint32_t> first = rig.frame();
    // Just one frame in all, so the tick sent while begun drew nothing.
    EXPECT_EQ(rig.m_fb.frames(), 1u);
    EXPECT_GE(TransitionRig::likeness(first, rig.m_old), 0.99) << "t is 0 when the new page arrives";
    rig.end();
}

TEST_F(TransitionThread, ANewStartEndsTheRunningTransitionFirst)
{
    ASSERT_TRUE(rig.begin("slide", 0));
    rig.frameAt(0.3f);
    ASSERT_TRUE(rig.begin("fade", 0));
    // The screen is given back before it is taken again: one give and two takes while the second
    // transition runs.
    EXPECT_EQ(rig.m_fb.gives(), 1) << "the first handed the screen back";
    EXPECT_EQ(rig.m_fb.takes(), 2);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::Fade);
    rig.end();
}

TEST_F(TransitionThread, WithoutANewPageTheScreenIsGivenBack)
{
    LineCollector lines;
    rig.m_gl.startAnimation(nullptr, GfString("slide"), 0, 10);
    ASSERT_TRUE(rig.m_fb.held());
    // One millisecond past the limit. No rectangle is sent, and the tick makes the thread notice
    // the time, so the test need not really wait.
    rig.m_clock = TransitionRig::c_base + OpenGLControlThread::c_newPageWaitMs + 1;
    rig.m_gl.tick();
    EXPECT_TRUE(rig.m_fb.waitReleased());
    EXPECT_FALSE(lines.with("no new page after").empty());
}

TEST_F(TransitionThread, ALostTickNeverLosesTheEnd)
{
    ASSERT_TRUE(rig.begin("fade", 0));
    rig.frameAt(0.2f);
    // Hold the thread in a texture copy while the queue overflows.
    rig.m_fb.setGate(false);
    // This message keeps the thread busy at the closed gate. The 30 ticks then overrun the limit
    // of 15 and some are dropped, but the End is queued all the same and is reached once the gate
    // opens.
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
    for (int i = 0; i < 30; ++i)
        rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::Tick));
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::End));
    rig.m_fb.setGate(true);
    EXPECT_TRUE(rig.m_fb.waitReleased());
    EXPECT_FALSE(rig.m_gl.isAnimating());
}

TEST_F(TransitionThread, ATickWithMoreThanFourWaitingDrawsNothing)
{
    ASSERT_TRUE(rig.begin("fade", 0));
    rig.frameAt(0.1f);
    const unsigned frames = rig.m_fb.frames();
    const uint64_t dropped = rig.m_gl.getDroppedTicks();
    rig.m_fb.setGate(false);
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
    // Six ticks stay well below the queue's limit, so none is lost in addMsg and the only drop is
    // the one made by the thread.
    for (int i = 0; i < 6; ++i)
        rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::Tick));
    rig.m_fb.setGate(true);
    // Five still wait behind the first tick, four behind the second.
    ASSERT_TRUE(rig.m_fb.waitFrame(frames + 4));
    // The first tick has five messages behind it and is skipped; the other five have four down to
    // none behind them and draw. Hence one more dropped tick and five more frames.
    EXPECT_EQ(rig.m_gl.getDroppedTicks(), dropped + 1);
    EXPECT_EQ(rig.m_fb.frames(), frames + 5);
    rig.end();
}

TEST_F(TransitionThread, QuitDuringATransitionGivesTheScreenBack)
{
    ASSERT_TRUE(rig.begin("slide", 0));
    // No End is sent: the thread has to give the screen back on its way out. The join comes before
    // the check, so nothing needs polling.
    rig.m_gl.stop();
    EXPECT_TRUE(rig.m_gl.join(10000));
    EXPECT_FALSE(rig.m_fb.held());
}

TEST_F(TransitionThread, QueuedAnimationBeginsWithoutWaiting)
{
    // Returns without waiting for the begin. The rectangle posted below still finds a transition,
    // because the queue keeps the two in order.
    rig.m_gl.queueAnimation(GfString("Explode"), 0, 5);
    rig.m_fb.setBack(rig.m_new);
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
    ASSERT_TRUE(rig.waitState(OpenGLControlThread::Running));
    rig.frameAt(0.5f);
    EXPECT_EQ(rig.m_gl.getEffect(), OpenGLControlThread::Explode);
    EXPECT_EQ(rig.m_gl.getDurationMs(), 500);
    rig.end();
}

TEST_F(TransitionThread, AfterAQueuedTransitionAStartStillWaitsForItsOldPage)
{
    // No caller waits for a queued begin, so its answer must not be left lying about: the next
    // start would take it for its own and return too soon.
    rig.m_gl.queueAnimation(GfString("fade"), 0, 5);
    rig.m_fb.setBack(rig.m_new);
    rig.m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
    ASSERT_TRUE(rig.waitState(OpenGLControlThread::Running));
    rig.end();

    // The next start's begin is held inside the copy of its old page.
    rig.m_fb.setBack(rig.m_old);
    rig.m_fb.setGate(false);
    std::atomic<bool> returned { false };
    // The start runs on a thread of its own because it blocks while the gate is closed, and the
    // test must go on to open it.
    std::thread starter([&] {
        rig.m_gl.startAnimation(nullptr, GfString("slide"), 0, 10);
        returned = true;
    });
    // The queued transition made the first take, so the second shows that the new begin has
    // reached the frame buffer.
    ASSERT_TRUE(eventually([&] { return rig.m_fb.takes() == 2; }));
    // Waits for either outcome, so that a start which returns too early is caught by the next
    // check and not by a timeout.
    EXPECT_TRUE(eventually([&] { return returned.load() || rig.m_gl.getWaitingStarts() == 1; }));
    EXPECT_FALSE(returned.load()) << "the start returned before its old page was copied";
    // Must come before the join, since the start is waiting for the copy held at the gate.
    rig.m_fb.setGate(true);
    starter.join();
    EXPECT_TRUE(rig.m_fb.held());
    rig.end();
}

TEST(TransitionLifecycle, AnAnswerThatCameTooLateIsNotTakenForTheNextStart)
{
    LineCollector lines;
    TransitionFrameBuffer fb(64, 40);
    OpenGLControlThread::Options o;
    o.framesPerSecond = 30;
    o.frameTimer = false;
    o.clock = [] { return TransitionRig::c_base; };
    o.frameBuffer = [&fb] { return static_cast<GfFrameBuffer*>(&fb); };
    // The caller gives up after 1 ms. With the gate closed no answer can come in that time, so the
    // timeout does not depend on the machine's speed.
    o.startWaitMs = 1;
    OpenGLControlThread gl(std::move(o));
    gl.init(64, 40, 64 * 4, 0, 0);
    const char* const timedOut = "did not answer";

    // A begin held in the copy of its old page past its caller's wait; it
    // answers once let go, and is ended.
    fb.setGate(false);
    gl.startAnimation(nullptr, GfString("fade"), 0, 10);
    ASSERT_EQ(lines.with(timedOut).size(), 1u);
    fb.setGate(true);
    gl.addMsg(new OpenGLMsg(OpenGLMsg::End));
    // Once the screen is given back, the first transition is over and its late answer is already
    // out, which is the state the second start has to cope with.
    ASSERT_TRUE(eventually([&] { return fb.gives() == 1; }));

    // The next start, held the same way, gets no answer of its own in time.
    fb.setGate(false);
    gl.startAnimation(nullptr, GfString("slide"), 0, 10);
    // Had the second start accepted the old answer, it would have returned without a timeout and
    // the count would still be 1.
    EXPECT_EQ(lines.with(timedOut).size(), 2u) << "the late answer of the first start was taken for the second's";
    fb.setGate(true);
    gl.addMsg(new OpenGLMsg(OpenGLMsg::End));
    EXPECT_TRUE(eventually([&] { return fb.gives() == 2; }));
    gl.stop();
    EXPECT_TRUE(gl.join(10000));
}

TEST(TransitionWithoutGl, NoFrameBufferRefusesTheStart)
{
    LineCollector lines;
    OpenGLControlThread::Options o = idleOptions();
    OpenGLControlThread gl(std::move(o));
    // The thread does run here, unlike in the tests without init: it takes the start, gets no
    // frame buffer and refuses. The caller must still return, and the thread must still stop when
    // told to.
    gl.init(32, 20, 128, 0, 0);
    gl.startAnimation(nullptr, GfString("fade"), 0, 10);
    EXPECT_FALSE(gl.isAnimating());
    EXPECT_FALSE(lines.with("Unable to obtain FrameBuffer class pointer!").empty());
    gl.stop();
    EXPECT_TRUE(gl.join(10000));
}

} // namespace
