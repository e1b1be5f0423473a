// Page transitions on Mesa's llvmpipe: the time of one frame of each effect
// (drawn, read back and handed to the frame buffer) at 800x480 and 1280x800
// beside the 16.7 ms of a 60 Hz frame ("BM_FrameBudget"), and the CPU time
// of a whole transition of 1.5 s at 30 frames a second, with the upload of
// a full new page.
#include "TransitionRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

namespace {

struct Size {
    int width;
    int height;
};

constexpr Size c_sizes[] = { { 800, 480 }, { 1280, 800 } };
constexpr const char* c_effects[]
    = { "fade", "wipe", "zoomin", "zoomout", "slide", "slidebounce", "pagecurl", "squish", "slats", "flipcard",
          "centerdoorfade", "doorfade", "tumblein", "blackglass", "implode", "explode", "spinin", "spinout", "waves" };
// 1.5 s at the panel's 30 frames a second.
constexpr int c_framesPerTransition = 45;

TransitionRig& rig(const Size& size)
{
    static std::unique_ptr<TransitionRig> rigs[2];
    const int i = size.width == 800 ? 0 : 1;
    if (!rigs[i])
        rigs[i] = std::make_unique<TransitionRig>(size.width, size.height);
    return *rigs[i];
}

void BM_Frame(benchmark::State& state, const char* effect, Size size)
{
    TransitionRig& r = rig(size);
    if (!r.begin(effect, 0, 15)) {
        state.SkipWithError("no transition");
        return;
    }
    // Frames at evenly spaced points of one transition, which ends once its
    // time is up: after the last point it is started afresh, off the clock,
    // whatever the iteration count.
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.frameAt(static_cast<float>(frame) / c_framesPerTransition));
        if (++frame == c_framesPerTransition) {
            frame = 0;
            state.PauseTiming();
            r.end();
            const bool again = r.begin(effect, 0, 15);
            state.ResumeTiming();
            if (!again) {
                state.SkipWithError("no transition");
                return;
            }
        }
    }
    r.end();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Everything a transition costs: the start (old page copied), the new page
// uploaded whole, the frames, the end.
void BM_Transition(benchmark::State& state, const char* effect, Size size)
{
    TransitionRig& r = rig(size);
    for (auto _ : state) {
        if (!r.begin(effect, 0, 15)) {
            state.SkipWithError("no transition");
            return;
        }
        for (int i = 0; i < c_framesPerTransition; ++i)
            benchmark::DoNotOptimize(r.frameAt(static_cast<float>(i) / (c_framesPerTransition - 1)));
        r.end();
    }
}

void BM_FrameBudget(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(1.0 / 60.0);
}

[[maybe_unused]] const bool c_registered = [] {
    for (const Size& size : c_sizes) {
        const std::string dims = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (const char* effect : c_effects) {
            benchmark::RegisterBenchmark(
                ("BM_Frame/" + std::string(effect) + "/" + dims).c_str(), BM_Frame, effect, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                ("BM_Transition/" + std::string(effect) + "/" + dims).c_str(), BM_Transition, effect, size)
                ->Unit(benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("BM_FrameBudget/" + dims).c_str(), BM_FrameBudget)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
