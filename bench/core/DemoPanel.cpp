/*
 * Runs the panel program zev in a scratch folder, feeds it touches and watches its screen.
 * Construction builds the root, opens the touch FIFO and the inotify watch, and has the simulated
 * master listen before its port goes into the settings and zev is started; it returns once zev is
 * online. Touches go in as input records, and pictures come back from a mapping of the emulated
 * frame buffer, located through its state file. Renames in the root's /dev signal changes. next(),
 * and settle() through it, drain the same event queue as pans(), so an event read by one is gone
 * for the other.
 */
#include "DemoPanel.h"

#include "platform/FbEmulatedState.h"

#include <gst/gst.h>
#include <linux/input.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Blocks until the program ends and throws unless it exits with 0. The first argument has to be a
// path, since posix_spawn does not search PATH.
void spawnAndWait(std::vector<std::string> args, const std::string& messages)
{
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after the open of descriptor 1, so that errors land in the same file as normal output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0)
        throw std::runtime_error(args[0] + ": " + std::strerror(spawned));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " failed, see " + messages);
}

// The settings key set in a "local.leq" text (added when missing).
void setKey(std::string& settings, const std::string& key, const std::string& value)
{
    const std::string open = "<" + key + ">", close = "</" + key + ">";
    const size_t at = settings.find(open);
    if (at != std::string::npos) {
        const size_t end = settings.find(close, at);
        // Replaces only the text between the tags. In "<webPort>80</webPort>" the opening tag has
        // 9 characters and the closing one starts 11 after it began, so 2 characters are
        // exchanged.
        settings.replace(at + open.size(), end - at - open.size(), value);
    } else {
        settings.insert(settings.find("</localInfo>"), open + value + close + "\n");
    }
}

// A loopback port nobody listens on at the moment of asking.
int freeTcpPort()
{
    // The zeroed sin_port makes bind pick a free port, and getsockname then tells which one. The
    // socket never listens and is closed before the number is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    // Zero stands for a failure of any of the three socket calls.
    if (port == 0)
        throw std::runtime_error("no free port for the web control");
    return port;
}

} // namespace

DemoPanel::DemoPanel(int device, int system)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zev-latency-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    m_scratch = pattern;
    m_root = m_scratch + "/demo";
    ::setenv("P7_FB_SIZE", "800x480", 1);
    // The script inherits the environment, and with it the screen size set just before.
    spawnAndWait({ std::string(ZEV_SOURCE_DIR) + "/tools/demo-root", m_root }, m_scratch + "/demo-root.log");
    // The plug-in registry is made here, once, as on a panel before the start.
    ::setenv("GST_REGISTRY", (m_scratch + "/gst-registry.bin").c_str(), 1);
    // Has to follow the setting of GST_REGISTRY. start() passes that variable on, so zev uses the
    // same registry file.
    gst_init(nullptr, nullptr);
    std::filesystem::create_directories(m_root + "/dev/input");
    const std::string touch = m_root + "/dev/input/event0";
    // The root's script makes the board's input FIFOs itself.
    struct stat info { };
    const bool fifo = ::stat(touch.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    if (!fifo && ::mkfifo(touch.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + touch + ": " + std::strerror(errno));
    // Held open all along: records wait in the FIFO until zev reads them.
    m_touch = ::open(touch.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The folder is watched, not fb0.var itself: a rename puts a new file under that name, and a
    // watch on the old one would not follow. The watch exists before zev starts, so its first
    // renames are caught too.
    if (m_touch < 0 || m_inotify < 0 || ::inotify_add_watch(m_inotify, (m_root + "/dev").c_str(), IN_MOVED_TO) < 0)
        throw std::runtime_error("touch device or inotify: " + std::string(std::strerror(errno)));
    m_master = std::make_unique<MasterSimulator>(m_scratch + "/master.err", device, system);
    const int port = m_master->listen();
    if (port == 0)
        throw std::runtime_error("the master simulator found no port to listen on");
    configure(port, device, system);
    start();
    bool online = false;
    // Up to 60 waits of 500 ms, about 30 s in all. Between waits, waitpid notices a zev that has
    // already ended, so the failure is reported at once.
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

DemoPanel::~DemoPanel()
{
    // The check matters because kill with a pid of -1 would signal every process the user may
    // signal; -1 marks a child already reaped.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // Gives zev up to 500 times 10 ms, about 5 s, to end by itself. The loop also stops when
        // waitpid has collected it.
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Zero means still running. If the loop above has reaped the child, this call returns -1
        // and SIGKILL is not sent.
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    m_master.reset();
    unmapScreen();
    ::close(m_touch);
    ::close(m_inotify);
    // With an error code remove_all reports failures through it instead of throwing a filesystem
    // error out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
}

// URL mode (2): the panel connects to the master's address and port.
void DemoPanel::configure(int port, int device, int system)
{
    const std::string path = m_root + "/opt/qel/local.leq";
    // The whole file is read before the output stream at the end opens the same path and truncates
    // it.
    std::ifstream in(path);
    std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    setKey(settings, "masterMode", "2");
    setKey(settings, "masterIp", "127.0.0.1");
    setKey(settings, "masterPort", std::to_string(port));
    setKey(settings, "masterSystem", std::to_string(system));
    setKey(settings, "deviceNumber", std::to_string(device));
    // The web-control server on a port of its own, free now.
    m_webPort = freeTcpPort();
    setKey(settings, "webPort", std::to_string(m_webPort));
    setKey(settings, "webMaxConnect", "4");
    std::ofstream(path) << settings;
}

void DemoPanel::start()
{
    std::vector<std::string> env { "P7_SYSROOT=" + m_root, "P7_ETH=lo", "P7_FB_SIZE=800x480",
        "ZEV_STEP_TRACE=" + m_scratch + "/steps" };
    // The caller's own P7_ variables are left out so that they cannot compete with the values
    // above, and KV_TIME_SCALE does not reach zev. The other variables are passed on.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "P7_", 3) != 0 && std::strncmp(*e, "KV_TIME_SCALE=", 14) != 0)
            env.emplace_back(*e);
    // Collected only when env is complete, because a growing vector may move its strings and leave
    // these pointers dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = std::string(ZEV_BIN_DIR) + "/zev";
    char* argv[] = { program.data(), nullptr };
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

// Writes one contact in slot 0 of the multi-touch protocol: tracking id 1 starts it and -1 lifts
// it. A release carries no position, so x and y are ignored then.
void DemoPanel::touch(int x, int y, bool down)
{
    std::vector<input_event> records;
    auto put = [&](uint16_t type, uint16_t code, int32_t value) {
        input_event record {};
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
    // Closes the group; a reader applies the records before it as one change.
    put(EV_SYN, SYN_REPORT, 0);
    const size_t bytes = records.size() * sizeof(input_event);
    // One write for the whole group. A press is 6 records, 144 bytes at 24 bytes each on a 64-bit
    // system, well below the size up to which a FIFO write is atomic, so no partial group gets in.
    if (::write(m_touch, records.data(), bytes) != static_cast<ssize_t>(bytes))
        throw std::runtime_error("touch device: " + std::string(std::strerror(errno)));
}

bool DemoPanel::mapScreen(size_t length) const
{
    const int fd = ::open((m_root + "/dev/fb0").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info { };
    void* mapped = MAP_FAILED;
    // A file shorter than asked for is refused, since reading mapped pages beyond its end would
    // raise SIGBUS.
    if (::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= length)
        mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return false;
    // The old mapping goes only when the new one has succeeded. The new one stays valid although
    // its descriptor is closed.
    unmapScreen();
    m_screen = static_cast<const unsigned char*>(mapped);
    m_screenLength = static_cast<size_t>(info.st_size);
    return true;
}

void DemoPanel::unmapScreen() const
{
    if (m_screen != nullptr)
        ::munmap(const_cast<unsigned char*>(m_screen), m_screenLength);
    // Clearing both fields makes a second call harmless, and the zero length makes shown() map the
    // file again.
    m_screen = nullptr;
    m_screenLength = 0;
}

std::vector<uint32_t> DemoPanel::shown(const ScreenArea& area) const
{
    // Loaded on every call because the offsets move when the display pans. An empty result means
    // the picture could not be read or the area is empty.
    FbEmulatedState state;
    if (!state.load(m_root + "/dev/fb0.var") || state.bitsPerPixel != 32 || area.width <= 0 || area.height <= 0)
        return {};
    // Straight from a mapping of the device file: a read a row would add the
    // observer's own time (some hundred system calls) to every figure.
    const size_t first = static_cast<size_t>(state.lineLength) * (state.yoffset + area.top)
        + (static_cast<size_t>(state.xoffset) + area.left) * 4;
    const size_t rowBytes = static_cast<size_t>(area.width) * 4;
    // One past the last byte needed; the last row counts only its own part. With lines of 3200
    // bytes, no offsets and an area of 10 by 2 at left 5, top 3, first is 9620 and end is 9620 +
    // 3200 + 40 = 12860.
    const size_t end = first + static_cast<size_t>(state.lineLength) * (area.height - 1) + rowBytes;
    if (end > m_screenLength && !mapScreen(end))
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * area.width],
            m_screen + first + static_cast<size_t>(y) * state.lineLength, rowBytes);
    for (uint32_t& p : pixels)
        p &= 0x00FFFFFFu; // the glass shows no alpha
    return pixels;
}

// Waits at most 2 ms for an event and then reads the screen in either case, so drawing that comes
// without a rename is seen as well.
std::vector<uint32_t> DemoPanel::next(const ScreenArea& area)
{
    pollfd fd { m_inotify, POLLIN, 0 };
    ::poll(&fd, 1, 2);
    alignas(inotify_event) char buffer[4096];
    // Empties the non-blocking queue, so that the next poll waits for new events and does not wake
    // for old ones.
    while (::read(m_inotify, buffer, sizeof buffer) > 0) { }
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        // The child is reaped, so the destructor must not signal this pid again.
        m_pid = -1;
        throw std::runtime_error("zev ended (its log: " + m_scratch + "/zev.log)");
    }
    return shown(area);
}

// Rest means that successive pictures were identical for the quiet time. Any difference restarts
// that time, and the limit bounds the whole wait.
std::vector<uint32_t> DemoPanel::settle(
    const ScreenArea& area, std::chrono::milliseconds quiet, std::chrono::seconds limit)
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

std::vector<std::chrono::steady_clock::time_point> DemoPanel::pans(std::chrono::milliseconds window)
{
    std::vector<Clock::time_point> times;
    const Clock::time_point end = Clock::now() + window;
    alignas(inotify_event) char buffer[4096];
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        pollfd fd { m_inotify, POLLIN, 0 };
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        // The time left is cut to whole milliseconds, so 0.4 ms would become 0 and the loop would
        // spin; at least 1 ms is waited instead.
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0)
            continue;
        // Taken right after the wake-up, before the events are read, so all events of one batch
        // share this time.
        const Clock::time_point seen = Clock::now();
        ssize_t n;
        while ((n = ::read(m_inotify, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, "fb0.var") == 0)
                    times.push_back(seen);
                // Records vary in length: the header is followed by len bytes of name, padding
                // included.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
    }
    return times;
}

std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> DemoPanel::steps()
{
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> out;
    std::ifstream in(m_scratch + "/steps");
    // The file is opened anew on each call and read on from the end of the last whole line taken.
    in.seekg(static_cast<std::streamoff>(m_stepsRead));
    std::string line;
    // A line not yet whole stays for the next call.
    while (std::getline(in, line) && !in.eof()) {
        // The extra 1 is the newline that getline removes. Lines without a space are counted as
        // well, so they are not read again.
        m_stepsRead += line.size() + 1;
        const std::size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        // A line "draw 1500000" gives the name "draw" and a point 1.5 ms after the steady clock's
        // epoch. On Linux that clock is common to all processes, so these times can be set against
        // those from pans().
        const long long ns = std::atoll(line.c_str() + space + 1);
        out.emplace_back(line.substr(0, space), std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns)));
    }
    return out;
}
