// The device input's figures: the latency from a multi-touch report with 3
// contacts written to an event device to the third touch event queued by
// App::postEvent (through the device wrangler's poll loop, mtdev and the
// touch path), against a bare poll-and-read of the same records; the cost
// of one USB scan pass over the 32 event device numbers; and the CPU the
// idle input threads (poll loop, scan) take per second.
//
// The device is a FIFO under a system root of the benchmark's own; where the
// kernel has uinput the latency would include the kernel's evdev queue too.
#include "core/App.h"
#include "input/DeviceWrangler.h"
#include "input/InputDevice.h"
#include "input/InputPacketSink.h"
#include "input/MtTouchHandler.h"
#include "input/USBInputManager.h"
#include "kv/kvSysRoot.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A system root of the benchmark's own: its device nodes never meet a
// caller's.
class BenchRoot {
public:
    BenchRoot()
    {
        if (const char* previous = std::getenv("P7_SYSROOT"))
            m_previous = previous, m_hadPrevious = true;
        char name[] = "/tmp/zev-bench-input-XXXXXX";
        if (!mkdtemp(name))
            return;
        m_root = name;
        std::filesystem::create_directories(m_root + "/dev/input");
        std::filesystem::create_directories(m_root + "/var/log");
        setenv("P7_SYSROOT", m_root.c_str(), 1);
    }
    ~BenchRoot()
    {
        if (m_hadPrevious)
            setenv("P7_SYSROOT", m_previous.c_str(), 1);
        else
            unsetenv("P7_SYSROOT");
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    std::string path(const std::string& system) const { return m_root + system; }

private:
    std::string m_root;
    std::string m_previous;
    bool m_hadPrevious = false;
};

class TouchSink : public InputPacketSink {
public:
    explicit TouchSink(MtTouchHandler& handler)
        : m_handler(handler)
    {
    }
    bool parse(const uint8_t*) override { return false; }
    bool processTouchPacket(const uint8_t* packet) override { return m_handler.processTouchPacket(packet); }

private:
    MtTouchHandler& m_handler;
};

std::vector<input_event> contacts(bool down, int step)
{
    std::vector<input_event> records;
    auto put = [&](uint16_t type, uint16_t code, int32_t value) {
        input_event e {};
        e.type = type, e.code = code, e.value = value;
        records.push_back(e);
    };
    for (int slot = 0; slot < 3; ++slot) {
        put(EV_ABS, ABS_MT_SLOT, slot);
        put(EV_ABS, ABS_MT_TRACKING_ID, down ? 100 + slot : -1);
        if (down) {
            put(EV_ABS, ABS_MT_POSITION_X, 100 + 150 * slot + step % 50);
            put(EV_ABS, ABS_MT_POSITION_Y, 200 + step % 50);
            put(EV_ABS, ABS_MT_TOUCH_MAJOR, 8);
        }
    }
    put(EV_SYN, SYN_REPORT, 0);
    return records;
}

void drain(App& app)
{
    while (app.queuedEventCount() > 0)
        delete app.getNextEvent();
}

void BM_ThreeContactsToPostEvent(benchmark::State& state)
{
    BenchRoot root;
    App app;
    App::m_pInstance = &app;
    const std::string node = "/dev/input/event1";
    mkfifo(root.path(node).c_str(), 0600);
    const int writer = ::open(root.path(node).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    MtTouchHandler handler("/dev/input/event9");
    handler.setGeometrySource([] { return TouchGeometry { 800, 480, 0, 0, 0 }; });
    TouchSink sink(handler);
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::MultiTouch, node } });
    std::thread loop([&] { wrangler.manage(); });
    int step = 0;
    for (auto _ : state) {
        const auto records = contacts((step & 1) == 0, step);
        ++step;
        const auto start = std::chrono::steady_clock::now();
        if (::write(writer, records.data(), records.size() * sizeof(input_event)) < 0)
            state.SkipWithError("write");
        while (app.queuedEventCount() < 3)
            std::this_thread::yield();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        drain(app);
    }
    wrangler.stop();
    loop.join();
    ::close(writer);
    drain(app);
    App::m_pInstance = nullptr;
}
BENCHMARK(BM_ThreeContactsToPostEvent)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: the same records through one poll and one read on a thread.
void BM_PlainPollReadLatency(benchmark::State& state)
{
    BenchRoot root;
    const std::string fifo = root.path("/dev/input/event1");
    mkfifo(fifo.c_str(), 0600);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    std::atomic<int> seen { 0 };
    std::atomic<bool> stop { false };
    std::thread loop([&] {
        std::vector<input_event> buffer(64);
        while (!stop.load()) {
            pollfd p { reader, POLLIN, 0 };
            if (::poll(&p, 1, 50) > 0 && ::read(reader, buffer.data(), buffer.size() * sizeof(input_event)) > 0)
                seen.fetch_add(1);
        }
    });
    int step = 0;
    for (auto _ : state) {
        const auto records = contacts((step & 1) == 0, step);
        ++step;
        const int before = seen.load();
        const auto start = std::chrono::steady_clock::now();
        if (::write(writer, records.data(), records.size() * sizeof(input_event)) < 0)
            state.SkipWithError("write");
        while (seen.load() == before)
            std::this_thread::yield();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stop.store(true);
    loop.join();
    ::close(reader);
    ::close(writer);
}
BENCHMARK(BM_PlainPollReadLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One pass over event0 to event31: state.range(0) of them are FIFOs that no
// name or capability describes (each opened, asked and closed), the rest
// absent.
void BM_UsbScanPass(benchmark::State& state)
{
    BenchRoot root;
    for (int n = 0; n < state.range(0); ++n)
        mkfifo(root.path("/dev/input/event" + std::to_string(n)).c_str(), 0600);
    USBInputManager usb;
    for (auto _ : state)
        usb.scanOnce();
}
BENCHMARK(BM_UsbScanPass)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The input threads at rest for 200 ms: the poll loop on an idle device and
// the hot scan thread in its pause. Reported as CPU seconds per second.
void BM_IdleInputThreads(benchmark::State& state)
{
    BenchRoot root;
    App app;
    App::m_pInstance = &app;
    const std::string node = "/dev/input/event1";
    mkfifo(root.path(node).c_str(), 0600);
    const int writer = ::open(root.path(node).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    MtTouchHandler handler("/dev/input/event9");
    TouchSink sink(handler);
    DeviceWrangler wrangler(&sink);
    wrangler.setup({ { InputDevice::MultiTouch, node } });
    std::thread loop([&] { wrangler.manage(); });
    USBInputManager usb;
    usb.startScanDevicesThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cpu += processCpuSeconds() - before;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["cpu_per_s"] = wall > 0 ? cpu / wall : 0;
    usb.stop();
    wrangler.stop();
    loop.join();
    ::close(writer);
    App::m_pInstance = nullptr;
}
BENCHMARK(BM_IdleInputThreads)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
