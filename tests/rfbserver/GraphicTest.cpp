#include "base/ThreadInfo.h"
#include "event/KeyboardEvent.h"
#include "rfbserver/SrfbGraphic.h"
#include "rfbserver/SrfbServerHost.h"
#include "support/CategoryLogLines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class QuietHost : public SrfbServerHost {
public:
    void screenSize(int& w, int& h) const override { w = 64, h = 32; }
    bool copyScreen(const GfRect&, const rfbColorMode&, uint8_t*, size_t) override { return true; }
    void pointerEvent(int, int, int, int) override { }
    void postKeyEvent(KeyboardEvent* event) override { delete event; }
    void notifyMaster(const std::string&) override { }
    void connectCount(int) override { }
    void setUpdateObserver(GraphicUpdateInterface*) override { }
};

} // namespace

// The copier's thread is one of the program's named threads: its priority and
// stack come from the thread option table and its start says what it got.
TEST(SrfbGraphic, ThreadStartsWithItsOptionAndStopsLogged)
{
    CategoryLogLines lines("desktop");
    ThreadInfo::instance()->setOption("SrfbGraphic", -1, 70000);
    QuietHost host;
    {
        SrfbGraphic copier(&host);
        copier.start(nullptr);
        EXPECT_TRUE(lines.contains("Started thread[SrfbGraphic], tid["));
        // The stack it really got: about the figure (the system rounds it to
        // pages and keeps the thread's own block at its top).
        const std::string text = lines.text();
        const size_t at = text.find("], priority[-1], stack size[");
        ASSERT_NE(at, std::string::npos);
        const long stack = std::stol(text.substr(at + 28));
        EXPECT_GT(stack, 70000 - 4096);
        EXPECT_LT(stack, 70000 + 65536);
        EXPECT_EQ(copier.getInvalidCount(), 1); // the whole screen, queued by the start
        EXPECT_FALSE(lines.contains("SrfbGraphic::stopThread done"));
        copier.stopThread();
        EXPECT_TRUE(lines.contains("SrfbGraphic::stopThread done"));
    }
    ThreadInfo::instance()->setOption("SrfbGraphic", -1, 0);
}
