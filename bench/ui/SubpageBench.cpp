// The subpage layout thread for N viewers of M subpages each: the CPU of one
// 33 ms tick while every viewer is dragged (each finger moves between ticks)
// and while every viewer rests, on a thread driven by hand, with the CPU
// share of a second of ticks as a counter; and the wake-ups per second of the
// program's own thread, idle and while every row animates a long flick.
// Resting viewers must cost no wake-ups at all: the ticks run only while
// something moves.
#include "event/MouseEvent.h"
#include "ui/panel/Page.h"
#include "ui/subpages/Subpage.h"
#include "ui/subpages/SubpageGroup.h"
#include "ui/subpages/SubpageLayoutThread.h"
#include "ui/subpages/SubpageViewerButton.h"
#include "ui/views/SubpageViewerButtonView.h"
#include "ui/widgets/ModelPanelInterface.h"
#include "ui/widgets/State.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class BenchPanel : public ModelPanelInterface {
public:
    SubpageGroup* subpageGroup(uint32_t id) override
    {
        auto found = groups.find(id);
        return found == groups.end() ? nullptr : found->second.get();
    }
    Subpage* subpageById(uint32_t id) override
    {
        auto found = subpages.find(id);
        return found == subpages.end() ? nullptr : found->second.get();
    }
    std::map<uint32_t, std::unique_ptr<Subpage>> subpages;
    std::map<uint32_t, std::unique_ptr<SubpageGroup>> groups;
};

void set(Model& model, int token, const std::string& text)
{
    model.setParameterNoScale(token, text.c_str(), nullptr);
}

// N viewers of 400 x 120 down the screen, each with its own M subpages of
// 120 x 100.
struct Scene {
    Scene(int n, int m, std::shared_ptr<SubpageLayoutThread> thread)
    {
        ModelPanelInterface::set(&panel);
        for (int v = 0; v < n; ++v) {
            auto group = std::make_unique<SubpageGroup>(static_cast<uint32_t>(v + 1), GfString("set"));
            for (int i = 0; i < m; ++i) {
                const auto id = static_cast<uint32_t>(v * 1000 + i + 1);
                auto subpage = std::make_unique<Subpage>();
                set(*subpage, Page::PageName, "p" + std::to_string(id));
                set(*subpage, Page::PageId, std::to_string(id));
                set(*subpage, Page::PageWidth, "120");
                set(*subpage, Page::PageHeight, "100");
                subpage->addState(std::make_unique<State>(subpage.get()), 0);
                panel.subpages[id] = std::move(subpage);
                group->addSubpage(id);
            }
            panel.groups[static_cast<uint32_t>(v + 1)] = std::move(group);
            auto viewer = std::make_unique<SubpageViewerButton>(&page);
            set(*viewer, Model::Top, std::to_string(v * 130));
            set(*viewer, Model::Width, "400");
            set(*viewer, Model::Height, "120");
            set(*viewer, SubpageViewerButton::SetToken, std::to_string(v + 1));
            set(*viewer, SubpageViewerButton::SpacingToken, "10");
            set(*viewer, SubpageViewerButton::AnchorToken, "L/T");
            viewer->addState(std::make_unique<State>(viewer.get()), 0);
            if (thread)
                viewer->useLayoutThread(thread);
            viewer->createView(nullptr);
            static_cast<View*>(dynamic_cast<SubpageViewerButtonView*>(viewer->getView()))->setOnScreen(true);
            viewers.push_back(std::move(viewer));
        }
    }
    ~Scene()
    {
        viewers.clear();
        panel.groups.clear();
        panel.subpages.clear();
        ModelPanelInterface::set(nullptr);
    }
    void touch(uint32_t type, int x, int id = 0)
    {
        for (auto& viewer : viewers) {
            MouseEvent event(type, EventPoint { x, 60, id }, type == Event::TouchRelease ? 0 : 1);
            viewer->handleTouch(&event);
        }
    }

    BenchPanel panel;
    Page page;
    std::vector<std::unique_ptr<SubpageViewerButton>> viewers;
};

// One tick on a thread driven by hand: dragged keeps every finger moving.
void tickCost(benchmark::State& state, bool dragged)
{
    std::atomic<uint64_t> now { 1000000 };
    auto thread = std::make_shared<SubpageLayoutThread>([&now] { return now.load(); }, [](const GfRect&) {}, false);
    {
        Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), thread);
        thread->process();
        for (int i = 0; i < 80; ++i)
            thread->tick();
        int x = 300;
        if (dragged) {
            scene.touch(Event::TouchPress, x);
            thread->process();
        }
        for (auto _ : state) {
            if (dragged) {
                x = x > 0 ? x - 3 : 300;
                scene.touch(Event::TouchMove, x);
                thread->process();
            }
            now += 33000;
            thread->tick();
        }
        // CPU seconds that a second of ticks takes.
        state.counters["cpu_s_per_s"] = benchmark::Counter(
            static_cast<double>(state.iterations()) * 0.033, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ticking"] = thread->needsTick() ? 1 : 0;
    }
}

void BM_LayoutTickDragged(benchmark::State& state)
{
    tickCost(state, true);
}

void BM_LayoutTickResting(benchmark::State& state)
{
    tickCost(state, false);
}

// The program's thread over a window of 300 ms: its wake-ups per second.
void wakeups(benchmark::State& state, bool animating)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), nullptr);
    SubpageLayoutThread* thread = scene.viewers.front()->layoutThread();
    // Let the scroll bar's fade request of coming on screen pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    double perSecond = 0;
    for (auto _ : state) {
        if (animating) {
            // A fast throw: the rows animate for up to 2 s.
            scene.touch(Event::TouchPress, 380);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            scene.touch(Event::TouchMove, 300);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            scene.touch(Event::TouchMove, 150);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            scene.touch(Event::TouchMove, 20);
            scene.touch(Event::TouchRelease, 20);
        }
        const uint64_t before = thread->wakeups();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        perSecond = static_cast<double>(thread->wakeups() - before) / seconds;
    }
    state.counters["wakeups_per_s"] = perSecond;
}

void BM_LayoutWakeupsIdle(benchmark::State& state)
{
    wakeups(state, false);
}

void BM_LayoutWakeupsAnimating(benchmark::State& state)
{
    wakeups(state, true);
}

} // namespace

BENCHMARK(BM_LayoutTickDragged)->ArgsProduct({ { 1, 4, 16 }, { 5, 50 } })->ArgNames({ "viewers", "subpages" });
BENCHMARK(BM_LayoutTickResting)->ArgsProduct({ { 1, 4, 16 }, { 5, 50 } })->ArgNames({ "viewers", "subpages" });
BENCHMARK(BM_LayoutWakeupsIdle)->Args({ 4, 20 })->ArgNames({ "viewers", "subpages" })->Iterations(1)->UseRealTime();
BENCHMARK(BM_LayoutWakeupsAnimating)
    ->Args({ 4, 20 })
    ->ArgNames({ "viewers", "subpages" })
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_MAIN();
