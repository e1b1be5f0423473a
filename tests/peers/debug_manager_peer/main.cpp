// A scripted stand-in for the debug manager process. It reads the frames the
// program writes to the shared data pipe and writes frames to one instance's
// control pipe, following a script, one command a line:
//
//   next control <name> <value>    the next frame is a control frame
//   next log <text>                the next frame is a log frame with that text
//   await control <name> <value>   skip frames until such a control frame
//   await log <text>               skip frames until a log frame containing text
//   send control <name> <value>    a control frame with the peer's own sequence
//   send raw <hex> <hex> ...       raw bytes (garbage, half frames)
//   quiet <ms>                     no frame arrives for that long
//   sleep <ms>
//   loglen <n>                     the last log frame carried n bytes
//
// The frame on the wire: ':' sequence type length payload. The peer checks that
// the program's sequence numbers start at 1 and rise by one (modulo 256).
// Usage: debug_manager_peer <pipe folder> <instance name> <script file>.
// Exit 0 when every command held; 1 with the reason on standard error.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int c_waitMs = 10000;

struct Frame {
    uint8_t sequence;
    uint8_t type;
    std::string payload;
};

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "debug_manager_peer: %s\n", why.c_str());
    std::exit(1);
}

int openFifo(const std::string& path)
{
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST)
        fail("mkfifo " + path + ": " + std::strerror(errno));
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail("open " + path + ": " + std::strerror(errno));
    return fd;
}

class Peer {
public:
    Peer(const std::string& folder, const std::string& instance)
        : m_data((std::filesystem::create_directories(folder), openFifo(folder + "/debug_data_pipe")))
        , m_control(openFifo(folder + "/debug_control_pipe_" + instance))
    {
    }

    // The next frame within ms, or nothing.
    std::optional<Frame> next(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (auto f = take())
                return f;
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return std::nullopt;
            pollfd p { m_data, POLLIN, 0 };
            if (::poll(&p, 1, left) > 0) {
                uint8_t buf[512];
                ssize_t n = ::read(m_data, buf, sizeof buf);
                if (n > 0)
                    m_pending.insert(m_pending.end(), buf, buf + n);
            }
        }
    }

    void write(const std::vector<uint8_t>& bytes)
    {
        if (::write(m_control, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            fail("short write to the control pipe");
    }

    void sendControl(const std::string& name, int value)
    {
        std::vector<uint8_t> f
            = { ':', ++m_sequence, 2, static_cast<uint8_t>(name.size() + 1), static_cast<uint8_t>(value) };
        f.insert(f.end(), name.begin(), name.end());
        write(f);
    }

private:
    std::optional<Frame> take()
    {
        if (m_pending.empty())
            return std::nullopt;
        if (m_pending[0] != ':')
            fail("data pipe: frame does not start with ':'");
        if (m_pending.size() < 4 || m_pending.size() < 4u + m_pending[3])
            return std::nullopt;
        Frame f { m_pending[1], m_pending[2],
            std::string(m_pending.begin() + 4, m_pending.begin() + 4 + m_pending[3]) };
        m_pending.erase(m_pending.begin(), m_pending.begin() + 4 + m_pending[3]);
        uint8_t expected = static_cast<uint8_t>(m_lastSequence + 1);
        if (f.sequence != expected)
            fail("sequence " + std::to_string(f.sequence) + " where " + std::to_string(expected) + " was due");
        m_lastSequence = f.sequence;
        std::printf("frame seq=%u type=%u payload=%zu\n", f.sequence, f.type, f.payload.size());
        return f;
    }

    int m_data;
    int m_control;
    std::vector<uint8_t> m_pending;
    uint8_t m_lastSequence = 0;
    uint8_t m_sequence = 0;
};

bool isControl(const Frame& f, const std::string& name, int value)
{
    return f.type == 2 && f.payload.size() == name.size() + 1 && static_cast<uint8_t>(f.payload[0]) == value
        && f.payload.compare(1, std::string::npos, name) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail("usage: debug_manager_peer <pipe folder> <instance name> <script file>");
    std::ifstream script(argv[3]);
    if (!script)
        fail(std::string("cannot read ") + argv[3]);
    Peer peer(argv[1], argv[2]);
    size_t lastLog = 0;
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
        std::istringstream words(line);
        std::string verb, what;
        words >> verb >> what;
        std::string rest;
        std::getline(words >> std::ws, rest);
        const std::string where = "line " + std::to_string(number) + " (" + line + "): ";
        if (verb.empty() || verb[0] == '#')
            continue;
        if (verb == "next" || verb == "await") {
            std::istringstream r(rest);
            std::string name;
            int value = 0;
            if (what == "control")
                r >> name >> value;
            for (;;) {
                auto f = peer.next(c_waitMs);
                if (!f)
                    fail(where + "no such frame came");
                bool hit = what == "control" ? isControl(*f, name, value)
                                             : f->type == 1
                        && (verb == "next" ? f->payload == rest : f->payload.find(rest) != std::string::npos);
                if (f->type == 1)
                    lastLog = f->payload.size();
                if (hit)
                    break;
                if (verb == "next")
                    fail(where + "another frame came first (type " + std::to_string(f->type) + ")");
            }
        } else if (verb == "send" && what == "control") {
            std::istringstream r(rest);
            std::string name;
            int value = 0;
            r >> name >> value;
            peer.sendControl(name, value);
        } else if (verb == "send" && what == "raw") {
            std::vector<uint8_t> bytes;
            std::istringstream r(rest);
            std::string hex;
            while (r >> hex)
                bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
            peer.write(bytes);
        } else if (verb == "quiet") {
            if (auto f = peer.next(std::stoi(what)))
                fail(where + "a frame came (type " + std::to_string(f->type) + ")");
        } else if (verb == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(what)));
        } else if (verb == "loglen") {
            if (lastLog != std::stoul(what))
                fail(where + "the last log frame carried " + std::to_string(lastLog) + " bytes");
        } else {
            fail(where + "unknown command");
        }
    }
    return 0;
}
