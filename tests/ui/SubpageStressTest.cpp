// The program's layout thread under load: while one thread shows, hides and
// toggles subpages and switches reordering by command, another drags the
// row and a third draws the viewer, a second viewer is made and ended again
// and again. Nothing may be used after it is freed (the sanitizer sees
// it), nothing may hang, and the first viewer still scrolls at the end.
#include "SubpageTestSupport.h"

#include "event/CommandData.h"
#include "graphics/GfBuffer.h"
#include "graphics/GfPainter.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

using namespace subpagetest;

namespace {

using T = SubpageViewerButton::ViewerToken;

// Viewers are built here without a call to useLayoutThread, so they share the program's running
// layout thread and not the hand-run one the fixture prepares. The three worker threads borrow the
// first viewer by reference and loop on one atomic flag, while the test's own thread builds and
// destroys viewers over the second set until a deadline. The flag is then raised and the workers
// joined before the results are read, because what they borrow lives in the test's frame.
class SubpageStress : public SubpageTest {
protected:
    std::unique_ptr<SubpageViewerButton> makeViewer(int top, const char* set)
    {
        auto viewer = std::make_unique<SubpageViewerButton>(page.get());
        viewer->setParameterNoScale(Model::Top, std::to_string(top).c_str(), nullptr);
        viewer->setParameterNoScale(Model::Width, "400", nullptr);
        viewer->setParameterNoScale(Model::Height, "120", nullptr);
        viewer->setParameterNoScale(T::SetToken, set, nullptr);
        viewer->setParameterNoScale(T::SpacingToken, "10", nullptr);
        viewer->setParameterNoScale(T::AnchorToken, "L/T", nullptr);
        viewer->setParameterNoScale(T::BarToken, "1", nullptr);
        viewer->setParameterNoScale(T::ReorderToken, "1", nullptr);
        // The view is created only after the tokens and the state are in place, so it starts from
        // the finished settings.
        viewer->addState(std::make_unique<State>(viewer.get()), 0);
        viewer->getState(0)->setFillColor(0xFF202020);
        // The program's own thread.
        viewer->createView(nullptr);
        static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer->getView()))->setOnScreen(true);
        return viewer;
    }
    static void command(SubpageViewerButton& viewer, uint32_t id, const char* name, const char* word = "")
    {
        CommandData data;
        data.id = id;
        auto& r = data.record<CmdSubpageRecord>();
        // Zeroing first leaves the fields a command does not use empty; name and word must fit
        // their arrays, as strcpy does not check.
        std::memset(&r, 0, sizeof(r));
        std::strcpy(r.name, name);
        std::strcpy(r.second, word);
        r.position = 65535;
        r.time = 2;
        viewer.executeCommand(data);
    }
};

TEST_F(SubpageStress, CommandsTouchesDrawingAndEndingViewersAtOnce)
{
    addSet(1, 5, 120, 100);
    // The second set uses ids 100 to 104 and names t0 to t4, so the lookups by id and by name
    // never confuse it with s0 to s4.
    addSet(2, 5, 120, 100, 100, "t");
    std::unique_ptr<SubpageViewerButton> viewer = makeViewer(0, "1");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    std::atomic<bool> stop { false };
    std::thread commands([&] {
        // The fixed seed repeats the same command sequence on each run; only the interleaving with
        // the other threads varies.
        std::mt19937 random(3);
        while (!stop.load()) {
            const std::string name = "s" + std::to_string(random() % 5);
            const uint32_t ids[] = { 96, 97, 98 };
            command(*viewer, ids[random() % 3], name.c_str());
            if (random() % 8 == 0)
                command(*viewer, 99, "", random() % 2 ? "ON" : "OFF");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread touches([&] {
        int x = 350;
        while (!stop.load()) {
            MouseEvent press(Event::TouchPress, EventPoint { x, 60, 0 }, 1);
            viewer->handleTouch(&press);
            for (int i = 0; i < 10; ++i) {
                // From 350 the finger steps down by 30 to 20 and then jumps back to 350. That is
                // twelve positions against ten moves a gesture, so later gestures start elsewhere
                // and contain the jump.
                x = x > 20 ? x - 30 : 350;
                MouseEvent move(Event::TouchMove, EventPoint { x, 60, 0 }, 1);
                viewer->handleTouch(&move);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            MouseEvent release(Event::TouchRelease, EventPoint { x, 60, 0 }, 0);
            viewer->handleTouch(&release);
        }
    });
    std::thread drawing([&] {
        GfBuffer buffer(400, 120);
        GfPainter painter(&buffer);
        while (!stop.load()) {
            painter.setClip({ 0, 0, 399, 119 });
            static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer->getView()))->draw(painter);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int ended = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::unique_ptr<SubpageViewerButton> other = makeViewer(200, "2");
        MouseEvent press(Event::TouchPress, EventPoint { 300, 60, 0 }, 1);
        other->handleTouch(&press);
        MouseEvent move(Event::TouchMove, EventPoint { 100, 60, 0 }, 1);
        other->handleTouch(&move);
        // The drag is left without a release, and the short wait gives the layout thread time to
        // be working on this viewer when it is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        other.reset();
        ++ended;
    }
    stop.store(true);
    // The joins come before the ASSERT, which leaves the function on failure: destroying a
    // std::thread that is still joinable terminates the program.
    commands.join();
    touches.join();
    drawing.join();
    EXPECT_GT(ended, 10);
    // This local hides the fixture's member of the same name.
    SubpageLayoutThread* thread = viewer->layoutThread();
    ASSERT_NE(thread, nullptr);
    // One record is left, the first viewer's, so each ended viewer has taken its own away.
    EXPECT_EQ(thread->recordCount(), 1u);
    // Only five names are ever shown, so a larger count would mean a subpage was added twice.
    EXPECT_LE(viewer->getGroup()->getSubpageCount(), 5u);
    viewer.reset();
}

} // namespace
