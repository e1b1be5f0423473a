// The demo's "Annotate" page holds an annotation button. The master points
// it at the test's annotation host with "^BNT-", which also gives it the
// input focus: the link opens and the view sends its settings; a stroke on
// the button arrives as "Down-"/"Move-"/"Up-" lines, the page's Undo button
// (a palette channel on port 0) as "UndoAnno", "^TNB-" changes the pen, and
// "?TNB-" answers the master with event 1501. The pen colour shows on the
// colour picker popup, whose "Use" button hands that colour back to the pen
// and to the master (event 1101).
#include "ZevPanelTest.h"
#include "support/AnnotationHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

class ZevAnnotation : public ZevPanelTest {
protected:
    // Lines until one equals want; all of them for the message.
    bool receive(const std::string& want, int ms, std::vector<std::string>& seen)
    {
        return host.receive(want, ms, seen);
    }
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    // Until the area's picture is steady and no longer before.
    bool changes(const Area& area, const std::vector<GfRgb>& before)
    {
        return !steady(
            std::chrono::milliseconds(100), testDeadlineMs(10000), [&] { return shootArea(m_shot, area); },
            [&](const auto& pixels) {
                return pixels != before;
            }).empty();
    }

    Host host;
    std::string m_shot = sysroot.path("/tmp/annotate.png");
};

TEST_F(ZevAnnotation, TheButtonMirrorsStrokesAndSettingsToItsHost)
{
    ZevLinkDeadline deadline(std::chrono::milliseconds(120000));
    startOnline(deadline);
    ASSERT_FALSE(HasFatalFailure());
    // The page is on screen once its Undo button shows where the power-up
    // page has none: only a view on screen takes the host.
    const Area undo { 656, 400, 128, 56 };
    const std::vector<GfRgb> home = steady(
        std::chrono::milliseconds(100), testDeadlineMs(30000), [&] { return shootArea(m_shot, undo); },
        [](const auto&) { return true; });
    ASSERT_FALSE(home.empty()) << "no steady power-up page\n" << output();
    command("PAGE-Annotate");
    ASSERT_TRUE(changes(undo, home)) << "the annotation page did not come\n" << output();
    command("^BNT-50," + std::to_string(host.port()));
    ASSERT_TRUE(host.accept(testDeadlineMs(15000))) << "no connection\n" << output();
    std::vector<std::string> seen;
    ASSERT_TRUE(receive("SetMode-0", testDeadlineMs(15000), seen)) << joined(seen) << output();
    EXPECT_EQ(seen,
        (std::vector<std::string> {
            "StartAnno-640,480", "SetOpacity-255", "SetPen-0,0,0,255,4,0", "SetFontSize-12", "SetMode-0" }));

    seen.clear();
    touch(100, 120, true);
    // The press reaches the view after its hit delay; a drag before that
    // would be taken for a scroll.
    ASSERT_TRUE(receive("Down-100,120", testDeadlineMs(10000), seen)) << joined(seen) << output();
    touch(130, 150, true);
    touch(130, 150, false);
    ASSERT_TRUE(receive("Up-", testDeadlineMs(10000), seen)) << joined(seen) << output();
    EXPECT_EQ(seen.front(), "Down-100,120") << joined(seen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Move-130,150"), seen.end()) << joined(seen);

    // The page's Undo button pushes palette channel 362 on port 0.
    seen.clear();
    touch(720, 428, true);
    touch(720, 428, false);
    EXPECT_TRUE(receive("UndoAnno", testDeadlineMs(10000), seen)) << joined(seen) << output();

    seen.clear();
    command("^TNB-50,PENWIDTH,9");
    EXPECT_TRUE(receive("SetPen-0,0,0,255,9,0", testDeadlineMs(10000), seen)) << joined(seen) << output();
    command("?TNB-50,PENWIDTH");
    ASSERT_TRUE(waitMaster("log=rx:Custom_DM", testDeadlineMs(10000))) << output();
    auto reply = ask("master-last name=Custom_DM");
    EXPECT_EQ(reply.number("event_type"), 1501);
    EXPECT_EQ(reply.number("value1"), 9);
    EXPECT_EQ(reply["text"], hexOf("PenWidth"));

    seen.clear();
    // A command's colour loses its lowest bit (the drawing code's mark).
    command("^TNB-50,PENCOLOR,#0000FFFF");
    ASSERT_TRUE(receive("SetPen-0,0,254,255,9,0", testDeadlineMs(10000), seen)) << joined(seen) << output();
    // "__colorPicker" stands at (100, 20); its "Use" button at (180, 340).
    const Area use { 280, 360, 180, 48 };
    const std::vector<GfRgb> before = shootArea(m_shot, use);
    // The picker slides in: until it is in place a touch goes to the page
    // under it, so the press waits for it, not for a changed picture.
    ASSERT_TRUE(openedOnScreen(
        "__colorPicker", [&] { command("@PPN-__colorPicker"); }, testDeadlineMs(10000)))
        << "the colour picker did not open\n"
        << output();
    ASSERT_TRUE(changes(use, before)) << "the colour picker did not open\n" << output();
    seen.clear();
    touch(370, 384, true);
    touch(370, 384, false);
    // The picker shows that blue, not its own red.
    EXPECT_TRUE(receive("SetPen-0,0,254,255,9,0", testDeadlineMs(10000), seen)) << joined(seen) << output();
    const auto end = Clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    while (ask("master-last name=Custom_DM").number("event_type") != 1101 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reply = ask("master-last name=Custom_DM");
    EXPECT_EQ(reply.number("event_type"), 1101);
    EXPECT_EQ(reply["text"], hexOf("#0000FEFF"));
}

} // namespace
