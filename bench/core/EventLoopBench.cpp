// Event loop: throughput and post-to-dispatch latency of App's queue and
// "EventLoop" with eight handlers, with and without the heartbeat file, beside
// a plain loop (a deque under a std::mutex with a condition variable, the same
// eight virtual handlers) in the same run.
#include "core/App.h"
#include "event/EventHandler.h"
#include "event/MouseEvent.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int c_handlers = 8;
constexpr int c_batch = 1000;

// Goes up by one for each event that reaches the last handler of the running loop. It is never
// reset, so a wait aims at the present value plus the events about to be posted; this holds only
// while one loop runs at a time.
std::atomic<long> g_delivered { 0 };

// Every handler reads the event into its sum, but only the one built with last set counts it, so
// eight calls add one. The count stands for a full dispatch only if that handler is also called
// last.
class BenchHandler : public EventHandler {
public:
    explicit BenchHandler(bool last)
        : m_last(last)
    {
    }
    void event(Event* event) override
    {
        m_sum += event->getType();
        if (m_last)
            g_delivered.fetch_add(1, std::memory_order_release);
    }

private:
    bool m_last;
    uint64_t m_sum = 0;
};

// The acquire load pairs with the handlers' release add. It yields instead of blocking, so no
// wake-up of the waiting thread enters the figure. The event may still be undeleted when this
// returns.
void waitDelivered(long target)
{
    while (g_delivered.load(std::memory_order_acquire) < target)
        std::this_thread::yield();
}

Event* newEvent()
{
    return new MouseEvent(Event::TouchMove, { 1, 2, 0 }, 1);
}

struct AppLoop {
    explicit AppLoop(bool heartbeat)
    {
        for (int i = 0; i < c_handlers; ++i)
            handlers.push_back(std::make_unique<BenchHandler>(i == c_handlers - 1));
        app.setHeartbeatEnabled(heartbeat);
        app.startEventLoopThread();
    }
    // The loop's end is awaited before the handlers go, so that none is destroyed during a
    // dispatch.
    ~AppLoop()
    {
        app.exitP7("benchmark over");
        app.waitForEventLoopEnd();
        handlers.clear();
    }
    void post(Event* event) { app.postEvent(event); }

    App app;
    std::vector<std::unique_ptr<BenchHandler>> handlers;
};

// The well-known way: lock, push, notify; the loop pops one, unlocks, dispatches.
class PlainHandler {
public:
    virtual ~PlainHandler() = default;
    virtual void event(Event* event) = 0;
};

class PlainBenchHandler : public PlainHandler {
public:
    explicit PlainBenchHandler(bool last)
        : m_last(last)
    {
    }
    void event(Event* event) override
    {
        m_sum += event->getType();
        if (m_last)
            g_delivered.fetch_add(1, std::memory_order_release);
    }

private:
    bool m_last;
    uint64_t m_sum = 0;
};

struct PlainLoop {
    PlainLoop()
    {
        for (int i = 0; i < c_handlers; ++i)
            handlers.push_back(std::make_unique<PlainBenchHandler>(i == c_handlers - 1));
        // Started once the handlers are complete, since loop() walks them without the lock.
        thread = std::thread([this] { loop(); });
    }
    // loop() returns on stop even with events queued. Those are deleted here, after the join, when
    // no other thread uses the queue.
    ~PlainLoop()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        ready.notify_one();
        thread.join();
        for (Event* event : queue)
            delete event;
    }
    void post(Event* event)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(event);
        }
        ready.notify_one();
    }
    void loop()
    {
        for (;;) {
            Event* event;
            {
                std::unique_lock lock(mutex);
                // The predicate covers spurious wake-ups and a notify sent while the loop was busy
                // dispatching.
                ready.wait(lock, [this] { return stop || !queue.empty(); });
                if (stop)
                    return;
                event = queue.front();
                queue.pop_front();
            }
            // Runs unlocked, so post() is not held up by handlers. An event whose type has its low
            // 32 bits all zero reaches no handler and is not counted.
            for (auto& handler : handlers)
                if (event->getType() & 0xFFFFFFFFu)
                    handler->event(event);
            delete event;
        }
    }

    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Event*> queue;
    bool stop = false;
    std::vector<std::unique_ptr<PlainHandler>> handlers;
    std::thread thread;
};

// Each iteration posts a batch and waits until it is through: from a count of 3000 the target is
// 4000. Fifty iterations report 50000 items.
template <class Loop> void throughput(benchmark::State& state, Loop& loop)
{
    for (auto _ : state) {
        long target = g_delivered.load() + c_batch;
        for (int i = 0; i < c_batch; ++i)
            loop.post(newEvent());
        waitDelivered(target);
    }
    state.SetItemsProcessed(state.iterations() * c_batch);
}

// One event is in flight at a time, so the figure takes in its allocation, the post, the loop's
// wake-up and all eight handlers.
template <class Loop> void latency(benchmark::State& state, Loop& loop)
{
    for (auto _ : state) {
        long target = g_delivered.load() + 1;
        loop.post(newEvent());
        waitDelivered(target);
    }
}

void BM_AppThroughput(benchmark::State& state)
{
    AppLoop loop(state.range(0) != 0);
    throughput(state, loop);
}
// Wall time is used because the dispatching happens on another thread, whose CPU time the
// benchmark thread's own clock would not show.
BENCHMARK(BM_AppThroughput)->ArgName("heartbeat")->Arg(0)->Arg(1)->UseRealTime();

void BM_PlainThroughput(benchmark::State& state)
{
    PlainLoop loop;
    throughput(state, loop);
}
BENCHMARK(BM_PlainThroughput)->UseRealTime();

void BM_AppLatency(benchmark::State& state)
{
    AppLoop loop(state.range(0) != 0);
    latency(state, loop);
}
BENCHMARK(BM_AppLatency)->ArgName("heartbeat")->Arg(0)->Arg(1)->UseRealTime();

void BM_PlainLatency(benchmark::State& state)
{
    PlainLoop loop;
    latency(state, loop);
}
BENCHMARK(BM_PlainLatency)->UseRealTime();

} // namespace

// The heartbeat and the thread record go to a system root of the run's own.
int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the unique name over the X's in place, so root then holds the real path.
    std::string root = (fs::temp_directory_path() / "zev-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    fs::create_directories(root + "/var/log");
    // Set before the benchmarks run, as each of them builds its own App.
    setenv("P7_SYSROOT", root.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // With an error code, a failed removal does not throw and leaves the exit status alone.
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
