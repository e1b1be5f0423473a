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
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/inotify.h>
#include <sys/socket.h>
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

constexpr double c_hitDelayMs = 150.0;
constexpr int c_system = 1;
constexpr int c_device = 10001;

struct Area {
    int left, top, width, height;
};
// The doorbell (port 1, channel 4, momentary) and the fan (port 1, channel
// 2, channel feedback) of the demo's power-up page "Home", and the part of
// the screen below the title where "Home" and "Lights" differ.
constexpr Area c_doorbell{280, 222, 240, 110};
constexpr Area c_fan{536, 96, 240, 110};
constexpr Area c_pageBody{0, 96, 800, 384};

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

// The master simulator in its line-server mode: one request, one answer.
class Master {
public:
    Master(const std::string& errors)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
        std::string python = "python3";
        std::string script = std::string(ZEV_SOURCE_DIR) + "/tests/peers/master/vorp_master.py";
        std::string serve = "--serve";
        char* argv[] = {python.data(), script.data(), serve.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_to = ::fdopen(in[1], "w");
        m_from = ::fdopen(out[0], "r");
        if (spawned != 0 || !m_to || !m_from)
            throw std::runtime_error("the master simulator: " + std::string(std::strerror(spawned)));
    }
    ~Master()
    {
        std::fputs("quit\n", m_to);
        std::fclose(m_to);
        std::fclose(m_from);
        int status = 0;
        for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    std::string ask(const std::string& request)
    {
        std::fprintf(m_to, "%s\n", request.c_str());
        std::fflush(m_to);
        char line[65536];
        if (!std::fgets(line, sizeof line, m_from))
            throw std::runtime_error("no answer from the master simulator to: " + request);
        return line;
    }
    bool ok(const std::string& request) { return ask(request).rfind("ok", 0) == 0; }
    void send(const std::string& name, const std::string& fields)
    {
        if (!ok("net-send cmd=" + name + " device=" + std::to_string(c_device) + " port=1 system=" +
                std::to_string(c_system) + " " + fields))
            throw std::runtime_error("the master could not send " + name);
    }

private:
    pid_t m_pid = -1;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
};

// A free loopback port for the master to listen on.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// The settings key set in the root's "local.leq" (added when missing).
void setKey(std::string& settings, const std::string& key, const std::string& value)
{
    const std::string open = "<" + key + ">", close = "</" + key + ">";
    const size_t at = settings.find(open);
    if (at != std::string::npos) {
        const size_t end = settings.find(close, at);
        settings.replace(at + open.size(), end - at - open.size(), value);
    } else {
        settings.insert(settings.find("</localInfo>"), open + value + close + "\n");
    }
}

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
        m_master = std::make_unique<Master>(m_scratch + "/master.err");
        int port = 0;
        for (int i = 0; i < 5 && port == 0; ++i) {
            port = freePort();
            if (!m_master->ok("master-reset system=" + std::to_string(c_system) + " assign=10") ||
                !m_master->ok("net-tcp-listen addr=127.0.0.1 port=" + std::to_string(port)))
                port = 0;
        }
        if (port == 0)
            throw std::runtime_error("the master simulator found no port to listen on");
        const std::string settingsPath = m_root + "/opt/qel/local.leq";
        std::ifstream in(settingsPath);
        std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        setKey(settings, "masterMode", "2"); // URL: the panel connects to the master
        setKey(settings, "masterIp", "127.0.0.1");
        setKey(settings, "masterPort", std::to_string(port));
        setKey(settings, "masterSystem", std::to_string(c_system));
        setKey(settings, "deviceNumber", std::to_string(c_device));
        std::ofstream(settingsPath) << settings;
        start();
        bool online = false;
        for (int i = 0; i < 60 && !online; ++i) {
            online = m_master->ok("net-wait timeout=500 phase=online");
            int status = 0;
            if (!online && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                throw std::runtime_error("zev ended (its log: " + m_scratch + "/zev.log)");
            }
        }
        if (!online)
            throw std::runtime_error("zev never registered with the master");
    }

    Master& master() { return *m_master; }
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
        m_master.reset();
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
    std::unique_ptr<Master> m_master;
};

// One panel for every figure, ended with the bench.
std::unique_ptr<Panel> g_panel;

Panel& panel()
{
    if (!g_panel)
        g_panel = std::make_unique<Panel>();
    return *g_panel;
}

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
Figures g_feedback;
Figures g_flip;

// The time from act() until the area shows something else than before.
double until(Panel& p, const Area& area, const std::vector<uint32_t>& before, const std::function<void()>& act,
             const char* what)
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
void backTo(Panel& p, const Area& area, const std::vector<uint32_t>& rest)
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
        Panel& p = panel();
        const int x = c_doorbell.left + c_doorbell.width / 2;
        const int y = c_doorbell.top + c_doorbell.height / 2;
        const std::vector<uint32_t> idle = p.settle(c_doorbell, std::chrono::milliseconds(500), std::chrono::seconds(60));
        for (auto _ : state) {
            report(state, g_touch, until(p, c_doorbell, idle, [&] { p.touch(x, y, true); }, "the doorbell's press"));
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
        Panel& p = panel();
        p.master().send("OutputChannelOFF_MD", "channel=2");
        const std::vector<uint32_t> off = p.settle(c_fan, std::chrono::milliseconds(300), std::chrono::seconds(10));
        for (auto _ : state) {
            report(state, g_feedback,
                   until(p, c_fan, off, [&] { p.master().send("OutputChannelON_MD", "channel=2"); }, "the fan's on look"));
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
        Panel& p = panel();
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
            report(state, g_flip, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            toHome = !toHome;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        summary(state, g_flip);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

BENCHMARK(BM_TouchToPixels)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FeedbackToPixels)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageFlip)->Iterations(c_runs)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_panel.reset();
    std::fprintf(benchOut(), "\nLatency of the running program, median and 99th percentile (goal: median under 16 ms, "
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
    return 0;
}
