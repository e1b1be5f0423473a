// The HTTP servers of the dynamic-image tests, each started for one test and
// ended with it: nginx with a configuration and prefix of its own under a
// temporary folder on a free loopback port, and the scripted server of
// tests/peers/http (which ends when its standard input closes). Also the JPEG
// files they serve, made with cjpeg.
#pragma once

#include "support/Eventually.h"
#include "support/LoopbackPort.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace httptest {

// A w x h JPEG written to path, each pixel's colour 0xRRGGBB from
// colour(x, y); false when cjpeg fails.
template <class Colour> bool makeJpeg(const std::string& path, int w, int h, Colour colour)
{
    const std::string ppm = path + ".ppm";
    {
        // The enclosing block ends the stream's life, so the whole file is flushed and closed
        // before cjpeg opens it.
        std::ofstream out(ppm, std::ios::binary);
        // The maximum of 255 in the header makes each channel one byte, so a pixel takes three
        // bytes.
        out << "P6\n" << w << " " << h << "\n255\n";
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned rgb = colour(x, y);
                // The casts keep the low eight bits: 0x123456 is written as 0x12, 0x34, 0x56.
                out.put(static_cast<char>(rgb >> 16)).put(static_cast<char>(rgb >> 8)).put(static_cast<char>(rgb));
            }
    }
    // The quotes let the path hold spaces; it must not hold a single quote itself.
    const std::string line = "cjpeg -quality 95 '" + ppm + "' > '" + path + "'";
    const bool ok = std::system(line.c_str()) == 0;
    std::filesystem::remove(ppm);
    return ok;
}

// One colour all over.
inline bool makeJpeg(const std::string& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    // For example 255, 128, 0 becomes 0xFF8000.
    const unsigned rgb = (unsigned(r) << 16) | (unsigned(g) << 8) | b;
    return makeJpeg(path, w, h, [rgb](int, int) { return rgb; });
}

// Succeeds as soon as something listens on the port; the connection is closed at once with no
// request sent, so it leaves nothing for hits() to count. The address must be a dotted IPv4
// address, not a host name.
inline bool canConnect(const char* address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &peer.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    ::close(fd);
    return ok;
}

// A file that can't be opened reads as an empty string, so hits() is 0 before there is a log.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A child with its standard input (and optionally output) on pipes.
class Child {
public:
    Child(std::vector<std::string> args, bool readOutput)
    {
        int in[2];
        int out[2] = { -1, -1 };
        // O_CLOEXEC keeps the parent's pipe ends out of this child and others started later. If a
        // child held the write end of its own input, closing it here would never give it an end of
        // file. The copies made by adddup2 on descriptors 0 and 1 do stay open in the child.
        if (::pipe2(in, O_CLOEXEC) != 0 || (readOutput && ::pipe2(out, O_CLOEXEC) != 0))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        if (readOutput)
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The p variant looks the program up in PATH, so callers can pass "nginx" or "python3".
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        m_input = in[1];
        // The parent gives up its write end, or readLine would never see the end of output after
        // the child exits.
        if (readOutput) {
            ::close(out[1]);
            m_output = out[0];
        }
    }
    // Does nothing harmful after an explicit stop, since stop leaves the descriptors and the pid
    // at -1.
    ~Child() { stop(SIGTERM); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Tells that the child was started and not yet stopped. It doesn't ask the system, so a child
    // that has exited by itself still counts.
    bool running() const { return m_pid > 0; }
    // One line of its output, waiting at most ms.
    std::string readLine(int ms)
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Without O_NONBLOCK a silent child would hold read() and the deadline would never be
        // looked at.
        fcntl(m_output, F_SETFL, O_NONBLOCK);
        while (std::chrono::steady_clock::now() < end) {
            char c;
            // Reading one byte at a time takes nothing beyond the newline, so the next call starts
            // at the next line. On end of output or timeout the caller gets whatever part of a
            // line has arrived, possibly none.
            const ssize_t n = ::read(m_output, &c, 1);
            if (n == 1) {
                if (c == '\n')
                    return line;
                line += c;
            } else if (n == 0) {
                break;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return line;
    }
    void stop(int signal)
    {
        // The input is closed before the signal, which lets a child that ends with its input do
        // so.
        if (m_input >= 0)
            ::close(m_input);
        m_input = -1;
        if (m_output >= 0)
            ::close(m_output);
        m_output = -1;
        // This guard matters for more than speed: kill with a pid of -1 would signal every process
        // the test may signal.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        // Up to 300 polls of 10 ms give the child about 3 s to end, then SIGKILL follows. Either
        // way it is reaped before stop returns.
        for (int i = 0; i < 300; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
};

// nginx serving root/www on 127.0.0.1, with /secure/ behind Basic
// authorization (user "cam", empty password).
class Nginx {
public:
    explicit Nginx(const std::string& root)
        : m_root(root)
    {
        namespace fs = std::filesystem;
        fs::create_directories(root + "/www/secure");
        fs::create_directories(root + "/tmp");
        // "cam" with an empty password (crypt of "" with salt "ab").
        std::ofstream(root + "/htpasswd") << "cam:abmF1QH4PEr.E\n";
        // The port has to be chosen before the configuration is written, because the listen line
        // contains it.
        m_port = freeLoopbackTcpPort();
        // "daemon off" keeps the nginx master as the direct child, so that Child's signals and
        // waitpid reach it. The log, pid and temporary paths all lie under root, which keeps tests
        // apart. The unnamed stream closes at the end of the statement, so the file is complete
        // before nginx starts.
        std::ofstream(root + "/nginx.conf")
            << "user root root;\nworker_processes 1;\ndaemon off;\nerror_log " << root << "/error.log;\npid " << root
            << "/nginx.pid;\nevents { worker_connections 256; }\nhttp {\n  access_log " << root
            << "/access.log;\n  client_body_temp_path " << root << "/tmp;\n  proxy_temp_path " << root
            << "/tmp;\n  fastcgi_temp_path " << root << "/tmp;\n  uwsgi_temp_path " << root
            << "/tmp;\n  scgi_temp_path " << root
            << "/tmp;\n  types { image/jpeg jpg; image/png png; }\n  server {\n    listen 127.0.0.1:" << m_port
            << ";\n    root " << root << "/www;\n    location /secure/ { auth_basic \"cam\"; auth_basic_user_file "
            << root << "/htpasswd; }\n  }\n}\n";
        m_child = std::make_unique<Child>(
            std::vector<std::string> { "nginx", "-p", root, "-c", root + "/nginx.conf", "-e", root + "/error.log" },
            false);
        // When nginx fails to start, the constructor still returns after the scaled deadline and
        // ready() is false.
        m_ready = eventually(
            [&] { return canConnect("127.0.0.1", m_port); }, c_eventuallyDeadline, std::chrono::milliseconds(10));
    }
    // SIGQUIT asks nginx for a graceful shutdown. Child's own destructor then finds nothing left
    // to stop.
    ~Nginx()
    {
        if (m_child)
            m_child->stop(SIGQUIT);
    }
    bool ready() const { return m_ready; }
    uint16_t port() const { return m_port; }
    std::string www() const { return m_root + "/www"; }
    // Requests that asked for path, from the access log.
    int hits(const std::string& path) const
    {
        const std::string log = readFile(m_root + "/access.log");
        // The opening quote and the closing space make the match exact: "/a.jpg" counts neither
        // "/a.jpg?x=1" nor "/a.jpg2". Methods other than GET aren't counted.
        const std::string needle = "\"GET " + path + " ";
        int count = 0;
        for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
            ++count;
        return count;
    }

private:
    std::string m_root;
    uint16_t m_port = 0;
    std::unique_ptr<Child> m_child;
    bool m_ready = false;
};

// The scripted server: its port, the requests it read.
class ScriptedServer {
public:
    ScriptedServer(const std::string& script, const std::string& directory, const std::string& image)
        : m_directory(directory)
        , m_child({ "python3", script, directory, image }, true)
    {
        // The first line the script prints is taken as its port. No line within 10 s, or one that
        // isn't a number, gives 0, and ready() is then false. This wait isn't stretched by
        // ZEV_TEST_TIME_SCALE.
        const std::string line = m_child.readLine(10000);
        m_port = static_cast<uint16_t>(std::atoi(line.c_str()));
    }
    bool ready() const { return m_port != 0; }
    uint16_t port() const { return m_port; }
    void release() const { std::ofstream(m_directory + "/release") << "go\n"; }
    // Every request read so far, as raw bytes, with the address it came to.
    std::vector<std::pair<std::string, std::string>> requests() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        // The log is read afresh on each call, so the result is a snapshot; a log that doesn't
        // exist gives an empty list.
        std::ifstream in(m_directory + "/requests.log");
        std::string line;
        while (std::getline(in, line)) {
            const auto field = [&line](const std::string& name) {
                const std::size_t at = line.find("\"" + name + "\": \"");
                // The 5 counts the characters around the name: two quotes, the colon, the space
                // and the value's opening quote. For "raw" the value starts 8 characters after the
                // match. It ends at the next quote, so values must not contain one, and the field
                // must be present on the line.
                const std::size_t start = at + name.size() + 5;
                return line.substr(start, line.find('"', start) - start);
            };
            const std::string hex = field("raw");
            std::string raw;
            // Each pair of digits becomes one byte, so "474554" gives "GET". The bound i + 1 skips
            // a last digit without a partner.
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            out.emplace_back(field("address"), raw);
        }
        return out;
    }

private:
    std::string m_directory;
    Child m_child;
    uint16_t m_port = 0;
};

} // namespace httptest
