// What a user feels of the running program: zev of this build on the demo's
// system root (laid out by tools/demo-root), a finger put on the doorbell of
// the power-up page through the touch device (a FIFO at "/dev/input/event0"
// that takes the kernel's input_event records), and the time until the
// button's pressed look is on the page the emulated frame buffer shows (the
// "/dev/fb0" file at the pan offset of "/dev/fb0.var", rewritten by rename on
// every pan). The finger is lifted and the button let come back to rest
// between runs. A press on a button is held back for the touch routing's hit
// delay (150 ms, so that a drag can still scroll its container): that part
// of the figure is the design's, and the table shows it as the bound.
//
// The master simulator (tests/peers/master/vorp_master.py) is the panel's
// control system on loopback: from its channel feedback for the fan button
// to the button's on look, and from its "PAGE-" command to the other page on
// the glass (a full page flip, there and back).
//
// Median and 99th percentile over the runs, beside a 60 Hz frame (16.7 ms)
// and the 30 ms up to which touch feedback feels instant.
#include "BenchOutput.h"
#include "DemoPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_runs = 60;
constexpr double c_frameMs = 16.7;
constexpr double c_instantMs = 30.0;
constexpr auto c_deadline = std::chrono::seconds(5); // one change on the screen, at most

constexpr double c_hitDelayMs = 150.0;
constexpr int c_system = 1;
constexpr int c_device = 10001;

// The doorbell (port 1, channel 4, momentary) and the fan (port 1, channel
// 2, channel feedback) of the demo's power-up page "Home", and the part of
// the screen below the title where "Home" and "Lights" differ.
constexpr ScreenArea c_doorbell { 280, 222, 240, 110 };
constexpr ScreenArea c_fan { 536, 96, 240, 110 };
constexpr ScreenArea c_pageBody { 0, 96, 800, 384 };

std::string hex(const std::string& text)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One panel for every figure, ended with the bench.
std::unique_ptr<DemoPanel> g_panel;

DemoPanel& panel()
{
    if (!g_panel)
        g_panel = std::make_unique<DemoPanel>(c_device, c_system);
    return *g_panel;
}

struct Figures {
    std::vector<double> ms;
    double at(double fraction) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t i
            = std::min(sorted.size() - 1, static_cast<size_t>(fraction * static_cast<double>(sorted.size())));
        return sorted[i];
    }
};

Figures g_touch;
Figures g_feedback;
Figures g_flip;

// The flip's way through the program, from the program's own step marks:
// each step from the one before it (the first from the bench's send), the
// last from the pan (the emulated device's state file rewritten, which the
// bench waits on) to the bench's look at the whole page complete.
constexpr const char* c_flipSteps[]
    = { "received", "parsed", "flip", "drawn", "composed", "woken", "copied", "panned" };
constexpr std::size_t c_flipStepCount = std::size(c_flipSteps);
Figures g_flipStep[c_flipStepCount + 1];

// The first chain of marks after start, its figures kept when asked; false
// when a step is missing.
bool flipSteps(const std::vector<std::pair<std::string, Clock::time_point>>& marks, Clock::time_point start,
    Clock::time_point end, bool keep = false)
{
    double ms[c_flipStepCount + 1];
    Clock::time_point last = start;
    std::size_t step = 0;
    for (const auto& [name, at] : marks) {
        if (step == c_flipStepCount)
            break;
        if (at < last || name != c_flipSteps[step])
            continue;
        ms[step++] = std::chrono::duration<double, std::milli>(at - last).count();
        last = at;
    }
    if (step != c_flipStepCount)
        return false;
    ms[c_flipStepCount] = std::chrono::duration<double, std::milli>(end - last).count();
    if (!keep)
        return true;
    for (std::size_t i = 0; i <= c_flipStepCount; ++i)
        g_flipStep[i].ms.push_back(ms[i]);
    return true;
}

// The time from act() until the area shows something else than before.
double until(DemoPanel& p, const ScreenArea& area, const std::vector<uint32_t>& before,
    const std::function<void()>& act, const char* what)
{
    const Clock::time_point start = Clock::now();
    act();
    const Clock::time_point end = start + c_deadline;
    std::vector<uint32_t> now;
    do
        now = p.next(area);
    while ((now.empty() || now == before) && Clock::now() < end);
    if (now.empty() || now == before)
        throw std::runtime_error(std::string("never shown: ") + what);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Until the area shows rest again (the press stays on for at least the
// button's momentary time), and a little more.
void backTo(DemoPanel& p, const ScreenArea& area, const std::vector<uint32_t>& rest)
{
    const Clock::time_point end = Clock::now() + c_deadline;
    while (p.next(area) != rest)
        if (Clock::now() > end)
            throw std::runtime_error("the screen never came back to rest");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void report(benchmark::State& state, Figures& figures, double ms)
{
    state.SetIterationTime(ms / 1000);
    figures.ms.push_back(ms);
}

void summary(benchmark::State& state, const Figures& figures)
{
    if (figures.ms.empty())
        return;
    state.counters["median_ms"] = figures.at(0.5);
    state.counters["p99_ms"] = figures.at(0.99);
}

void BM_TouchToPixels(benchmark::State& state)
{
    try {
        DemoPanel& p = panel();
        const int x = c_doorbell.left + c_doorbell.width / 2;
        const int y = c_doorbell.top + c_doorbell.height / 2;
        const std::vector<uint32_t> idle
            = p.settle(c_doorbell, std::chrono::milliseconds(500), std::chrono::seconds(60));
        for (auto _ : state) {
            report(state, g_touch,
                until(
                    p, c_doorbell, idle, [&] { p.touch(x, y, true); }, "the doorbell's press"));
            p.touch(x, y, false);
            backTo(p, c_doorbell, idle);
        }
        summary(state, g_touch);
        state.counters["bound_ms"] = c_hitDelayMs;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_FeedbackToPixels(benchmark::State& state)
{
    try {
        DemoPanel& p = panel();
        p.master().send("OutputChannelOFF_MD", "channel=2");
        const std::vector<uint32_t> off = p.settle(c_fan, std::chrono::milliseconds(300), std::chrono::seconds(10));
        for (auto _ : state) {
            report(state, g_feedback,
                until(
                    p, c_fan, off, [&] { p.master().send("OutputChannelON_MD", "channel=2"); }, "the fan's on look"));
            p.master().send("OutputChannelOFF_MD", "channel=2");
            backTo(p, c_fan, off);
        }
        summary(state, g_feedback);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_PageFlip(benchmark::State& state)
{
    try {
        DemoPanel& p = panel();
        const auto page = [&p](const char* name) {
            p.master().send("Command_MD", "text_type=1 text=" + hex(std::string("PAGE-") + name));
        };
        page("Home");
        std::vector<uint32_t> home = p.settle(c_pageBody, std::chrono::milliseconds(300), std::chrono::seconds(10));
        page("Lights");
        std::vector<uint32_t> lights = p.settle(c_pageBody, std::chrono::milliseconds(300), std::chrono::seconds(10));
        if (home == lights)
            throw std::runtime_error("\"PAGE-Lights\" changed nothing on the screen");
        bool toHome = true;
        p.steps();
        int unmarked = 0;
        for (auto _ : state) {
            const std::vector<uint32_t>& from = toHome ? lights : home;
            const std::vector<uint32_t>& to = toHome ? home : lights;
            const Clock::time_point start = Clock::now();
            page(toHome ? "Home" : "Lights");
            // The flip is over when the whole body is the other page's.
            std::vector<uint32_t> now;
            do
                now = p.next(c_pageBody);
            while (now != to && Clock::now() < start + c_deadline);
            if (now != to)
                throw std::runtime_error("the page never came whole");
            (void)from;
            const Clock::time_point end = Clock::now();
            report(state, g_flip, std::chrono::duration<double, std::milli>(end - start).count());
            // The program marks the pan once the call returns, after the
            // bench may have seen it: its marks are awaited, not timed.
            auto marks = p.steps();
            const Clock::time_point wait = Clock::now() + std::chrono::milliseconds(500);
            while (!flipSteps(marks, start, end) && Clock::now() < wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                auto more = p.steps();
                marks.insert(marks.end(), more.begin(), more.end());
            }
            unmarked += !flipSteps(marks, start, end, true);
            toHome = !toHome;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        summary(state, g_flip);
        static constexpr const char* c_counters[] = { "receive_ms", "parse_ms", "to_flip_ms", "draw_ms", "compose_ms",
            "wake_ms", "copy_ms", "pan_ms", "look_ms" };
        for (std::size_t i = 0; i <= c_flipStepCount; ++i)
            if (!g_flipStep[i].ms.empty())
                state.counters[c_counters[i]] = g_flipStep[i].at(0.5);
        state.counters["unmarked"] = unmarked;
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// The goal of a page flip in the running program: the whole page on the
// glass within 2 ms of the master's command.
void BM_FlipBudget2(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(0.002);
}

// A page transition as the master starts it ("^AFP-", a fade of 1.5 s): the
// time between the frames the display shows (the platform's 30 frames a
// second make 33.3 ms) and from the command to the first frame (within one
// frame), beside the frame of 30 Hz ("BM_FrameBudget30").
constexpr int c_transitions = 10;
std::vector<double> g_firstFrames;

void BM_TransitionFrameInterval(benchmark::State& state)
{
    try {
        DemoPanel& p = panel();
        const auto send
            = [&p](const std::string& text) { p.master().send("Command_MD", "text_type=1 text=" + hex(text)); };
        send("PAGE-Home");
        p.settle(c_pageBody, std::chrono::milliseconds(300), std::chrono::seconds(10));
        // The first transition makes the GL ready: it is not one of the runs.
        send("^AFP-Lights,fade,0,15");
        p.pans(std::chrono::milliseconds(2500));
        std::vector<double> intervals;
        bool toLights = false;
        for (auto _ : state) {
            const Clock::time_point sent = Clock::now();
            send(std::string("^AFP-") + (toLights ? "Lights" : "Home") + ",fade,0,15");
            const std::vector<Clock::time_point> pans = p.pans(std::chrono::milliseconds(2500));
            if (pans.size() < 10)
                throw std::runtime_error("the transition showed " + std::to_string(pans.size()) + " frames");
            g_firstFrames.push_back(std::chrono::duration<double, std::milli>(pans.front() - sent).count());
            std::vector<double> these;
            for (std::size_t i = 1; i < pans.size(); ++i)
                these.push_back(std::chrono::duration<double, std::milli>(pans[i] - pans[i - 1]).count());
            // The last pans are the transition's end and the page drawn whole again.
            these.resize(these.size() - 2);
            std::sort(these.begin(), these.end());
            state.SetIterationTime(these[these.size() / 2] / 1000);
            intervals.insert(intervals.end(), these.begin(), these.end());
            toLights = !toLights;
        }
        std::sort(intervals.begin(), intervals.end());
        state.counters["frame_median_ms"] = intervals[intervals.size() / 2];
        state.counters["frame_p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_TransitionFirstFrame(benchmark::State& state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        if (g_firstFrames.empty()) {
            state.SkipWithError("no transition ran");
            return;
        }
        state.SetIterationTime(g_firstFrames[i++ % g_firstFrames.size()] / 1000);
    }
}

void BM_FrameBudget30(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(1.0 / 30.0);
}

BENCHMARK(BM_TouchToPixels)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackToPixels)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageFlip)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipBudget2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_panel.reset();
    std::fprintf(benchOut(),
        "\nLatency of the running program, median and 99th percentile (goal: median under 16 ms, "
        "99th percentile under 33 ms; a 60 Hz frame is %.1f ms, touch feedback feels instant up "
        "to %.0f ms)\n",
        c_frameMs, c_instantMs);
    const auto line = [](const char* what, const Figures& f, const char* note) {
        if (!f.ms.empty())
            std::fprintf(benchOut(), "  %-32s median %6.1f ms  p99 %6.1f ms  over %zu runs%s\n", what, f.at(0.5),
                f.at(0.99), f.ms.size(), note);
    };
    line("touch record -> pressed pixels", g_touch, "  (150 ms of it the hit delay)");
    line("channel feedback -> pixels", g_feedback, "");
    line("\"PAGE-\" -> the whole page", g_flip, "");
    static constexpr const char* c_stepLines[] = { "  sent -> frame received", "  -> \"PAGE-\" parsed",
        "  -> the panel's flip", "  -> the body drawn", "  -> in the composition buffer", "  -> the vsync pass",
        "  -> copied onto the page", "  -> panned", "  -> the bench's whole look" };
    for (std::size_t i = 0; i <= c_flipStepCount; ++i)
        line(c_stepLines[i], g_flipStep[i], "");
    return 0;
}
BENCHMARK(BM_TransitionFrameInterval)->Iterations(c_transitions)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransitionFirstFrame)->Iterations(c_transitions)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameBudget30)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
