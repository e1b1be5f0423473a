// What a user feels of the running program: zev of this build on the demo's
// system root (laid out by tools/demo-root), a finger put on the doorbell of
// the power-up page through the touch device (a FIFO at "/dev/input/event0"
// that takes the kernel's input_event records), and the time until the
// button's pressed look is on the page the emulated frame buffer shows (the
// "/dev/fb0" file at the pan offset of "/dev/fb0.var", rewritten by rename on
// every pan). The finger is lifted and the button let come back to rest
// between runs. Median and 99th percentile over the runs, beside a 60 Hz frame
// (16.7 ms) and the 30 ms up to which touch feedback feels instant.
#include "BenchOutput.h"
#include "platform/FbEmulatedState.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <linux/input.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int c_runs = 60;
constexpr double c_frameMs = 16.7;
constexpr double c_instantMs = 30.0;
constexpr auto c_deadline = std::chrono::seconds(5); // one change on the screen, at most

// The doorbell of the demo's "Home" page.
struct Area {
    int left, top, width, height;
};
constexpr Area c_doorbell{280, 222, 240, 110};

void spawnAndWait(std::vector<std::string> args, const std::string& messages)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error(args[0] + ": " + std::strerror(spawned));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed, see " + messages);
}

// zev on a fresh demo root with a touch device, ended with the bench.
class Panel {
public:
    Panel()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-latency-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
        m_scratch = pattern;
        m_root = m_scratch + "/demo";
        ::setenv("P7_FB_SIZE", "800x480", 1);
        spawnAndWait({std::string(ZEV_SOURCE_DIR) + "/tools/demo-root", m_root}, m_scratch + "/demo-root.log");
        ::setenv("GST_REGISTRY", (m_scratch + "/gst-registry.bin").c_str(), 1);
        gst_init(nullptr, nullptr);
        std::filesystem::create_directories(m_root + "/dev/input");
        const std::string device = m_root + "/dev/input/event0";
        if (::mkfifo(device.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + device + ": " + std::strerror(errno));
        // Held open all along: records wait in the FIFO until zev reads them.
        m_touch = ::open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_touch < 0 || m_inotify < 0 || ::inotify_add_watch(m_inotify, (m_root + "/dev").c_str(), IN_MOVED_TO) < 0)
            throw std::runtime_error("touch device or inotify: " + std::string(std::strerror(errno)));
        start();
    }
    ~Panel()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        ::close(m_touch);
        ::close(m_inotify);
        std::error_code ignored;
        std::filesystem::remove_all(m_scratch, ignored);
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // One contact of the multi-touch protocol with slots: down at (x, y), or up.
    void touch(int x, int y, bool down)
    {
        std::vector<input_event> records;
        auto put = [&](uint16_t type, uint16_t code, int32_t value) {
            input_event record{};
            record.type = type;
            record.code = code;
            record.value = value;
            records.push_back(record);
        };
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_TRACKING_ID, down ? 1 : -1);
        if (down) {
            put(EV_ABS, ABS_MT_POSITION_X, x);
            put(EV_ABS, ABS_MT_POSITION_Y, y);
            put(EV_ABS, ABS_MT_TOUCH_MAJOR, 10);
        }
        put(EV_SYN, SYN_REPORT, 0);
        const size_t bytes = records.size() * sizeof(input_event);
        if (::write(m_touch, records.data(), bytes) != static_cast<ssize_t>(bytes))
            throw std::runtime_error("touch device: " + std::string(std::strerror(errno)));
    }

    // The area's pixels on the page shown now; empty before the first pan.
    std::vector<uint32_t> shown(const Area& area) const
    {
        FbEmulatedState state;
        if (!state.load(m_root + "/dev/fb0.var") || state.bitsPerPixel != 32)
            return {};
        std::ifstream in(m_root + "/dev/fb0", std::ios::binary);
        std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height);
        for (int y = 0; y < area.height; ++y) {
            const size_t at = static_cast<size_t>(state.lineLength) * (state.yoffset + area.top + y) +
                              (static_cast<size_t>(state.xoffset) + area.left) * 4;
            in.seekg(static_cast<std::streamoff>(at));
            if (!in.read(reinterpret_cast<char*>(&pixels[static_cast<size_t>(y) * area.width]), area.width * 4))
                return {};
        }
        for (uint32_t& p : pixels)
            p &= 0x00FFFFFFu; // the glass shows no alpha
        return pixels;
    }

    // Waits for a pan (or 2 ms) and gives the area then; throws when zev ended.
    std::vector<uint32_t> next(const Area& area)
    {
        pollfd fd{m_inotify, POLLIN, 0};
        ::poll(&fd, 1, 2);
        alignas(inotify_event) char buffer[4096];
        while (::read(m_inotify, buffer, sizeof buffer) > 0) {
        }
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("zev ended (its log: " + m_scratch + "/zev.log)");
        }
        return shown(area);
    }

    // The area once it stayed the same for quiet, not the given picture.
    std::vector<uint32_t> settle(const Area& area, std::chrono::milliseconds quiet, std::chrono::seconds limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        std::vector<uint32_t> last = next(area);
        Clock::time_point since = Clock::now();
        while (Clock::now() < end) {
            std::vector<uint32_t> now = next(area);
            if (now != last) {
                last = std::move(now);
                since = Clock::now();
            } else if (!last.empty() && Clock::now() - since >= quiet) {
                return last;
            }
        }
        throw std::runtime_error("the screen never came to rest");
    }

private:
    void start()
    {
        std::vector<std::string> env{"P7_SYSROOT=" + m_root, "P7_ETH=lo", "P7_FB_SIZE=800x480"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "P7_", 3) != 0 && std::strncmp(*e, "KV_TIME_SCALE=", 14) != 0)
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = std::string(ZEV_BIN_DIR) + "/zev";
        char* argv[] = {program.data(), nullptr};
        const std::string log = m_scratch + "/zev.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error(program + ": " + std::strerror(spawned));
    }

    std::string m_scratch;
    std::string m_root;
    int m_touch = -1;
    int m_inotify = -1;
    pid_t m_pid = -1;
};

struct Figures {
    std::vector<double> ms;
    double at(double fraction) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(fraction * static_cast<double>(sorted.size())));
        return sorted[i];
    }
};

Figures g_touch;

void BM_TouchToPixels(benchmark::State& state)
{
    try {
        Panel panel;
        const int x = c_doorbell.left + c_doorbell.width / 2;
        const int y = c_doorbell.top + c_doorbell.height / 2;
        const std::vector<uint32_t> idle =
            panel.settle(c_doorbell, std::chrono::milliseconds(500), std::chrono::seconds(60));
        for (auto _ : state) {
            const Clock::time_point put = Clock::now();
            panel.touch(x, y, true);
            const Clock::time_point end = put + c_deadline;
            std::vector<uint32_t> now;
            do
                now = panel.next(c_doorbell);
            while ((now.empty() || now == idle) && Clock::now() < end);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - put).count();
            if (now == idle)
                throw std::runtime_error("the doorbell never showed its press");
            state.SetIterationTime(ms / 1000);
            g_touch.ms.push_back(ms);
            panel.touch(x, y, false);
            const Clock::time_point back = Clock::now() + c_deadline;
            while (panel.next(c_doorbell) != idle && Clock::now() < back) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        state.counters["median_ms"] = g_touch.at(0.5);
        state.counters["p99_ms"] = g_touch.at(0.99);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

BENCHMARK(BM_TouchToPixels)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_touch.ms.empty())
        std::fprintf(benchOut(),
                     "\nLatency of the running program over %zu runs (goal: median under 16 ms, 99th percentile "
                     "under 33 ms)\n"
                     "  touch record -> pressed pixels   median %6.1f ms   p99 %6.1f ms   "
                     "(a 60 Hz frame: %.1f ms; feels instant up to %.0f ms)\n",
                     g_touch.ms.size(), g_touch.at(0.5), g_touch.at(0.99), c_frameMs, c_instantMs);
    return 0;
}
