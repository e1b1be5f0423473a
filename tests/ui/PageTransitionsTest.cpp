#include "ui/panel/PageTransitions.h"

#include "graphics/OpenGLControlThread.h"

#include "support/LineCollector.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// A transition thread that was never started: each start it is given logs
// its effect's name and returns, which is what these tests count.
class PageTransitionsTest : public ::testing::Test {
protected:
    static OpenGLControlThread::Options options()
    {
        OpenGLControlThread::Options o;
        o.framesPerSecond = 30;
        o.frameTimer = false;
        return o;
    }
    std::size_t starts(const char* effect) const
    {
        return lines.with(std::string("page flips without ") + effect).size();
    }
    LineCollector lines;
    OpenGLControlThread thread { options() };
    PageTransitions transitions { &thread };
    int view = 0;
};

TEST_F(PageTransitionsTest, TheViewSwitchStartsTheRequestOnce)
{
    EXPECT_TRUE(transitions.enabled());
    transitions.request(GfString("slide"), 3, 20, false);
    transitions.startRequested(&view);
    EXPECT_EQ(starts("slide"), 1u);
    // A flip from inside the first one switches views again: no second start.
    transitions.startRequested(&view);
    EXPECT_EQ(starts("slide"), 1u);
}

TEST_F(PageTransitionsTest, NothingStartsWithoutAnEffectAnOldPageOrAfterCancel)
{
    transitions.request(GfString(), 0, 15, false);
    transitions.startRequested(&view);
    transitions.request(GfString("fade"), 0, 15, false);
    transitions.startRequested(nullptr); // the first page: nothing to animate from
    transitions.request(GfString("wipe"), 0, 15, false);
    transitions.cancel();
    transitions.startRequested(&view);
    EXPECT_EQ(starts(""), 0u);
}

TEST_F(PageTransitionsTest, ARequestBelongsToTheThreadThatMadeIt)
{
    transitions.request(GfString("waves"), 0, 15, false);
    std::thread other([this] { transitions.startRequested(&view); });
    other.join();
    EXPECT_EQ(starts("waves"), 0u);
    transitions.startRequested(&view);
    EXPECT_EQ(starts("waves"), 1u);
}

TEST(PageTransitionsDisabled, WithoutAThreadNothingIsRequested)
{
    PageTransitions none(nullptr);
    EXPECT_FALSE(none.enabled());
    none.request(GfString("slide"), 0, 15, false);
    none.startRequested(&none);
    none.pointer(0x100, 1, 1);
}

} // namespace
