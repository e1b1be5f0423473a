// What a remote viewer feels of the running program: zev of this build on the
// demo's system root with 1 and 4 VNC viewers (libvncclient) on its
// web-control server. Two figures: the time for a full (non-incremental)
// update of the 800x480 screen to reach every viewer, and the time from the
// master's "PAGE-" command to the viewers' update that carries the other
// page. Beside the goals ("BM_UpdateGoal", "BM_FlipGoal"): an update under
// 10 ms and a flip reaching the viewers within the 16.7 ms frame. Each viewer reads on its own
// thread, as a real viewer does; the bench only waits for them.
#include "BenchOutput.h"
#include "DemoPanel.h"

#include <benchmark/benchmark.h>
#include <rfb/rfbclient.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double c_frameMs = 16.7;
constexpr double c_updateGoalMs = 10.0;
constexpr double c_flipGoalMs = c_frameMs;
constexpr auto c_deadline = std::chrono::seconds(5);
constexpr int c_system = 1;
constexpr int c_device = 10002;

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

std::unique_ptr<DemoPanel> g_panel;

DemoPanel& panel()
{
    if (!g_panel)
        g_panel = std::make_unique<DemoPanel>(c_device, c_system);
    return *g_panel;
}

// One libvncclient viewer on its own reading thread; counts the updates it
// finished and keeps a checksum of the page body it shows.
class Viewer {
public:
    explicit Viewer(int port)
    {
        m_client = rfbGetClient(8, 3, 4);
        m_client->serverHost = strdup("127.0.0.1");
        m_client->serverPort = port;
        m_client->FinishedFrameBufferUpdate = finished;
        rfbClientSetClientData(m_client, &c_tag, this);
        if (!rfbInitClient(m_client, nullptr, nullptr)) {
            m_client = nullptr; // rfbInitClient frees it on failure
            throw std::runtime_error("a viewer could not connect to the web control");
        }
        m_thread = std::thread([this] { run(); });
    }
    ~Viewer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_client)
            rfbClientCleanup(m_client);
    }
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    int width() const { return m_client->width; }
    int height() const { return m_client->height; }
    int updates()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_updates;
    }
    uint64_t bodySum()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bodySum;
    }
    // Waits until the viewer finished more than `count` updates.
    bool waitPast(int count, Clock::time_point end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, end, [&] { return m_updates > count; });
    }
    bool waitBody(uint64_t sum, Clock::time_point end)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_until(lock, end, [&] { return m_bodySum == sum; });
    }
    void requestFull() { request(false); }
    void requestIncremental() { request(true); }

private:
    static inline int c_tag = 0;

    void request(bool incremental)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        SendFramebufferUpdateRequest(m_client, 0, 0, m_client->width, m_client->height, incremental ? TRUE : FALSE);
    }
    static void finished(rfbClient* client)
    {
        auto* self = static_cast<Viewer*>(rfbClientGetClientData(client, &c_tag));
        // The page below the title, as the latency bench looks at it.
        uint64_t sum = 0;
        const auto* pixels = reinterpret_cast<const uint32_t*>(client->frameBuffer);
        for (int y = 96; y < client->height; y += 4)
            for (int x = 0; x < client->width; x += 4)
                sum = sum * 31 + (pixels[y * client->width + x] & 0xFFFFFF);
        {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            ++self->m_updates;
            self->m_bodySum = sum;
        }
        self->m_changed.notify_all();
    }
    void run()
    {
        while (!m_stop) {
            const int ready = WaitForMessage(m_client, 20000);
            if (ready < 0)
                break;
            if (ready > 0 && !HandleRFBServerMessage(m_client))
                break;
        }
    }

    rfbClient* m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    std::mutex m_sendMutex;
    std::condition_variable m_changed;
    int m_updates = 0;
    uint64_t m_bodySum = 0;
};

std::vector<std::unique_ptr<Viewer>> connect(int count)
{
    std::vector<std::unique_ptr<Viewer>> viewers;
    for (int i = 0; i < count; ++i)
        viewers.push_back(std::make_unique<Viewer>(panel().webPort()));
    // The first update of each, so that the figures start from a full screen.
    for (auto& viewer : viewers) {
        viewer->requestFull();
        if (!viewer->waitPast(0, Clock::now() + c_deadline))
            throw std::runtime_error("a viewer never got its first update");
    }
    return viewers;
}

struct Figures {
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

void summary(benchmark::State& state, const Figures& figures, double goal)
{
    state.counters["median_ms"] = figures.median();
    state.counters["frame_ms"] = c_frameMs;
    state.counters["goal_ms"] = goal;
}

void BM_FullUpdate(benchmark::State& state)
{
    try {
        auto viewers = connect(static_cast<int>(state.range(0)));
        Figures figures;
        for (auto _ : state) {
            std::vector<int> before;
            for (auto& viewer : viewers)
                before.push_back(viewer->updates());
            const Clock::time_point start = Clock::now();
            for (auto& viewer : viewers)
                viewer->requestFull();
            for (size_t i = 0; i < viewers.size(); ++i)
                if (!viewers[i]->waitPast(before[i], start + c_deadline))
                    throw std::runtime_error("a full update never arrived");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            state.SetIterationTime(ms / 1000);
            figures.ms.push_back(ms);
        }
        summary(state, figures, c_updateGoalMs);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_FlipToViewer(benchmark::State& state)
{
    try {
        DemoPanel& p = panel();
        auto viewers = connect(static_cast<int>(state.range(0)));
        const auto page = [&p](const char* name) {
            p.master().send("Command_MD", "text_type=1 text=" + hex(std::string("PAGE-") + name));
        };
        // Each page's body as the viewers see it, once it has settled.
        const auto settled = [&](const char* name) {
            page(name);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int before = viewers[0]->updates();
            viewers[0]->requestFull();
            if (!viewers[0]->waitPast(before, Clock::now() + c_deadline))
                throw std::runtime_error("no update of the settled page");
            return viewers[0]->bodySum();
        };
        const uint64_t home = settled("Home");
        const uint64_t lights = settled("Lights");
        if (home == lights)
            throw std::runtime_error("\"PAGE-Lights\" changed nothing a viewer sees");
        Figures figures;
        bool toHome = true;
        for (auto _ : state) {
            // An incremental request outstanding at each viewer, as viewers keep one.
            for (auto& viewer : viewers)
                viewer->requestIncremental();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const uint64_t target = toHome ? home : lights;
            const Clock::time_point start = Clock::now();
            page(toHome ? "Home" : "Lights");
            for (auto& viewer : viewers) {
                while (!viewer->waitBody(target, Clock::now() + std::chrono::milliseconds(100))) {
                    if (Clock::now() > start + c_deadline)
                        throw std::runtime_error("the flip never reached a viewer");
                    viewer->requestIncremental();
                }
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            state.SetIterationTime(ms / 1000);
            figures.ms.push_back(ms);
            toHome = !toHome;
        }
        summary(state, figures, c_flipGoalMs);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// libvncclient's own messages stay out of the bench's output.
void quiet(const char*, ...) { }

void goal(benchmark::State& state, double ms)
{
    for (auto _ : state)
        state.SetIterationTime(ms / 1000);
}

void BM_UpdateGoal(benchmark::State& state)
{
    goal(state, c_updateGoalMs);
}

void BM_FlipGoal(benchmark::State& state)
{
    goal(state, c_flipGoalMs);
}

BENCHMARK(BM_FullUpdate)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipToViewer)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlipGoal)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// libvncclient keeps some of a client's allocations past rfbClientCleanup;
// under the leak checker of a sanitizer build they are not this program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvncclient.so\n";
}

int main(int argc, char** argv)
{
    std::fprintf(benchOut(),
        "zev web control with 1 and 4 libvncclient viewers: a full update of the screen and a page flip to the "
        "viewers, beside the 16.7 ms frame (goals: update under 10 ms, flip under 20 ms)\n");
    std::fflush(benchOut());
    rfbClientLog = quiet;
    rfbClientErr = quiet;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_panel.reset();
    return 0;
}
