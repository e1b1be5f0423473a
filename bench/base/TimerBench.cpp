// The timer service against the usual ways of doing its job: the jitter of a
// 20 ms timer on the real threads against a thread sleeping until each
// deadline, and, on a clock the benchmark moves, the loop's cost with a
// thousand and ten thousand armed timers (a 1 s one among them) against a
// min-heap scheduler.
#include "base/TimerInterface.h"
#include "base/TimerManager.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <queue>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int c_fires = 26;

// Thread records go to a root of the benchmark's own, never the host's /var/log.
class BenchRoot {
public:
    BenchRoot()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zev-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) {
            m_root = tmpl;
            std::filesystem::create_directories(m_root + "/var/log");
            setenv("P7_SYSROOT", m_root.c_str(), 1);
        }
    }
    ~BenchRoot()
    {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }

private:
    std::string m_root;
};

void reportJitter(benchmark::State& state, const std::vector<Steady::time_point>& fires, double periodMs)
{
    double sum = 0, worst = 0;
    for (std::size_t i = 1; i < fires.size(); ++i) {
        double ms = std::chrono::duration<double, std::milli>(fires[i] - fires[i - 1]).count();
        double off = std::fabs(ms - periodMs);
        sum += off;
        worst = std::max(worst, off);
    }
    state.counters["jitter_mean_ms"]
        = benchmark::Counter(sum / double(fires.size() - 1), benchmark::Counter::kAvgIterations);
    state.counters["jitter_max_ms"] = benchmark::Counter(worst, benchmark::Counter::kAvgIterations);
}

class Recorder : public TimerInterface {
public:
    explicit Recorder(TimerManager& manager)
        : TimerInterface(manager)
    {
        fires.reserve(c_fires);
    }
    ~Recorder() override { timerStopAll(); }
    void timerDone(int) override
    {
        if (count.load() < c_fires) {
            fires.push_back(Steady::now());
            ++count;
        }
    }
    std::vector<Steady::time_point> fires;
    std::atomic<int> count { 0 };
};

void TimerJitter20ms(benchmark::State& state)
{
    TimerManager manager;
    manager.startThreads();
    for (auto _ : state) {
        Recorder r(manager);
        r.timerStart(20, 0, 1);
        while (r.count.load() < c_fires)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r.timerStop(1);
        reportJitter(state, r.fires, 20);
    }
}

void SleepUntilJitter20ms(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<Steady::time_point> fires;
        std::thread t([&] {
            Steady::time_point next = Steady::now();
            for (int i = 0; i < c_fires; ++i) {
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
                fires.push_back(Steady::now());
            }
        });
        t.join();
        reportJitter(state, fires, 20);
    }
}

// Periodic timers: one of 1 s, the rest of 200 ms to 5 s.
uint32_t periodOf(int id)
{
    return id == 0 ? 1000u : 200u + static_cast<uint32_t>(id * 37 % 4800);
}
constexpr uint64_t c_simulatedMs = 10000;

std::atomic<uint64_t> g_now { 0 };
uint64_t manualClock()
{
    return g_now.load(std::memory_order_relaxed);
}

class Counter : public TimerInterface {
public:
    explicit Counter(TimerManager& manager)
        : TimerInterface(manager)
    {
    }
    ~Counter() override { timerStopAll(); }
    void timerDone(int id) override
    {
        ++fired;
        if (id == 0) {
            ++seconds;
            error += std::llabs(static_cast<long long>(g_now.load() - start) - 1000LL * seconds);
        }
    }
    uint64_t fired = 0;
    uint64_t start = 0;
    long long seconds = 0;
    long long error = 0;
};

// One turn of both service loops on the manual clock: every due timer fires,
// then the clock moves on to the next due time.
void loopStep(TimerManager& manager)
{
    while (manager.slowThread().fireNext() || manager.fastThread().fireNext()) { }
    uint64_t wait = std::min(manager.slowThread().nextWait(), manager.fastThread().nextWait());
    g_now += wait ? wait : 1;
}

void timerLoop(benchmark::State& state, int timers)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_now = 1000;
        TimerManager manager(manualClock);
        Counter c(manager);
        c.start = g_now;
        for (int id = 0; id < timers; ++id)
            c.timerStart(periodOf(id), 0, id);
        state.ResumeTiming();
        uint64_t end = g_now + c_simulatedMs;
        while (g_now < end)
            loopStep(manager);
        state.counters["fires"] = double(c.fired);
        state.counters["error_1s_ms"] = double(c.error);
        state.PauseTiming();
        for (int id = 0; id < timers; ++id) // quietly, unlike the stop-all calls
            c.timerStop(id);
        state.ResumeTiming();
    }
}

void TimerLoop1kTimers(benchmark::State& state)
{
    timerLoop(state, 1000);
}

void TimerLoop10kTimers(benchmark::State& state)
{
    timerLoop(state, 10000);
}

// What the loop of TimerLoop1kTimers costs without a search: one timer of the
// minimum period, due at every step, fired as many times as the thousand fire
// there. Each fire still takes the list lock, reads the clock, hands the
// callback state over and counts; each step asks both threads for the next
// sleep. The least TimerLoop1kTimers can take.
void TimerLoopOneTimerSameFires(benchmark::State& state)
{
    constexpr int c_fires = 6390;
    for (auto _ : state) {
        state.PauseTiming();
        g_now = 1000;
        TimerManager manager(manualClock);
        Counter c(manager);
        c.start = g_now;
        c.timerStart(TimerThread::c_minimumPeriod, 0, 1);
        state.ResumeTiming();
        while (c.fired < c_fires)
            loopStep(manager);
        state.counters["fires"] = double(c.fired);
        state.PauseTiming();
        c.timerStop(1);
        state.ResumeTiming();
    }
}

void heapScheduler(benchmark::State& state, int timers)
{
    struct Due {
        uint64_t due;
        int id;
        bool operator>(const Due& o) const { return due > o.due; }
    };
    for (auto _ : state) {
        std::priority_queue<Due, std::vector<Due>, std::greater<Due>> queue;
        uint64_t now = 1000, fired = 0;
        for (int id = 0; id < timers; ++id)
            queue.push({ now + periodOf(id), id });
        uint64_t end = now + c_simulatedMs;
        while (now < end) {
            while (queue.top().due <= now) {
                Due d = queue.top();
                queue.pop();
                ++fired;
                queue.push({ d.due + periodOf(d.id), d.id });
            }
            now = queue.top().due;
        }
        benchmark::DoNotOptimize(fired);
        state.counters["fires"] = double(fired);
    }
}

void HeapScheduler1kTimers(benchmark::State& state)
{
    heapScheduler(state, 1000);
}

void HeapScheduler10kTimers(benchmark::State& state)
{
    heapScheduler(state, 10000);
}

} // namespace

BENCHMARK(TimerJitter20ms)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SleepUntilJitter20ms)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TimerLoop1kTimers)->Unit(benchmark::kMillisecond);
BENCHMARK(HeapScheduler1kTimers)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerLoop10kTimers)->Unit(benchmark::kMillisecond);
BENCHMARK(HeapScheduler10kTimers)->Unit(benchmark::kMillisecond);
BENCHMARK(TimerLoopOneTimerSameFires)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchRoot root;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
