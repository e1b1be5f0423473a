// The Bluetooth tests' peers: a private dbus-daemon whose socket is the system
// bus's under the test's system root (a session-style configuration written
// there, so the host's bus is never reached), the scripted BlueZ stand-in of
// tests/peers/bluetooth on it, and dbus-monitor watching the calls to it.
#pragma once

#include "support/Eventually.h"
#include "support/TempSysRoot.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs helper programs as child processes and lets a test follow them through their printed
// output. One class spawns the child, feeds its input and gathers its output on a thread; the bus,
// the scripted peer and the monitor each wrap one such child and become ready when an expected
// text appears. The searches go over everything printed since the start, so a text from an earlier
// step still matches. Construct the bus first, as the other two take its address; declared in that
// order, they also end before it.
extern char** environ;

namespace bttest {

// A child with its standard input a pipe and its standard output collected
// by a thread; ended with SIGTERM (SIGKILL after 3 s) when the object goes.
class Process {
public:
    // Taken by value because posix_spawnp wants writable char pointers; argv points into these
    // strings, which live until the constructor returns.
    explicit Process(std::vector<std::string> args)
    {
        int in[2];
        int out[2];
        // Close-on-exec keeps the child from inheriting the parent's pipe ends. Were it to hold
        // the write end of its own input, closing m_input would never give it end of file. The
        // dup2 copies on 0 and 1 do not carry the flag.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        // The parent drops the child's ends. With out[1] still open here, the reader's read()
        // would never return 0 and the join in the destructor would hang. After a failed spawn no
        // writer is left, so the reader ends at once with empty output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        m_reader = std::thread([this, fd = out[0]] {
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                std::lock_guard<std::mutex> hold(m_lock);
                m_output.append(buffer, static_cast<size_t>(n));
            }
            ::close(fd);
        });
    }
    ~Process()
    {
        // Closing the input first lets a child that reads to end of file finish by itself. The
        // reader is joined last, since its loop ends only when the write end of the output pipe is
        // closed.
        if (m_input >= 0)
            ::close(m_input);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // WNOHANG gives 0 while the child still runs; its pid or an error ends the loop, so
            // the child is reaped here or after SIGKILL.
            while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > end) {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (m_reader.joinable())
            m_reader.join();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool running() const { return m_pid > 0; }
    void write(const std::string& line)
    {
        const std::string text = line + "\n";
        if (::write(m_input, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "cannot write to the peer: " << line;
    }
    std::string output() const
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_output;
    }
    // Occurrences do not overlap: "aa" is found twice in "aaaa". The text must not be empty,
    // because the search advances by its length. It works on a copy, so the reader thread is not
    // held up.
    size_t count(const std::string& text) const
    {
        const std::string all = output();
        size_t n = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size()))
            ++n;
        return n;
    }
    bool waitCount(const std::string& text, size_t n, int ms) const
    {
        return eventually(
            [&] { return count(text) >= n; }, std::chrono::milliseconds(ms), std::chrono::milliseconds(10));
    }
    bool waitFor(const std::string& text, int ms) const { return waitCount(text, 1, ms); }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    // Started in the constructor's body, when m_lock and m_output already exist, and joined before
    // they are destroyed.
    std::thread m_reader;
    mutable std::mutex m_lock;
    std::string m_output;
};

inline constexpr const char* c_systemBusSocket = "/var/run/dbus/system_bus_socket";

class PrivateBus {
public:
    explicit PrivateBus(const TempSysRoot& root)
        : m_socket(root.path(c_systemBusSocket))
    {
        std::filesystem::create_directories(std::filesystem::path(m_socket).parent_path());
        const std::string config = root.path("/tmp/bluetooth-bus.conf");
        root.write("/tmp/bluetooth-bus.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
                + m_socket
                + "</listen>\n  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        // With --nofork the daemon stays the direct child, so the SIGTERM reaches it. The address
        // it prints is what the wait below looks for.
        m_daemon = std::make_unique<Process>(std::vector<std::string> {
            "dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--nosyslog", "--print-address" });
        m_ready = m_daemon->waitFor("unix:", 10000) && std::filesystem::exists(m_socket);
    }
    bool ready() const { return m_ready; }
    std::string address() const { return "unix:path=" + m_socket; }

private:
    std::string m_socket;
    std::unique_ptr<Process> m_daemon;
    bool m_ready = false;
};

// The BlueZ stand-in: each command returns once the peer has carried it out.
class MockBluez {
public:
    explicit MockBluez(const PrivateBus& bus)
        : m_peer({ "/usr/bin/python3", BLUEZ_MOCK, bus.address() })
    {
        m_ready = m_peer.waitFor("ready\n", 15000);
    }
    bool ready() const { return m_ready; }
    bool command(const std::string& line)
    {
        // Counted before the command is written: with two "done " so far it waits for the third.
        // Counted afterwards, a quick reply could already be included and the wait would run out.
        const size_t done = m_peer.count("done ");
        m_peer.write(line);
        return m_peer.waitCount("done ", done + 1, 10000);
    }
    bool waitFor(const std::string& text, int ms = 10000) const { return m_peer.waitFor(text, ms); }
    // For a text that may have appeared before, take count() first and wait here for one more;
    // waitFor would return at once.
    bool waitCountFor(const std::string& text, size_t n, int ms = 10000) const { return m_peer.waitCount(text, n, ms); }
    size_t count(const std::string& text) const { return m_peer.count(text); }
    std::string output() const { return m_peer.output(); }

private:
    Process m_peer;
    bool m_ready = false;
};

// dbus-monitor on the bus, watching the method calls to BlueZ and from it.
class CallMonitor {
public:
    explicit CallMonitor(const PrivateBus& bus)
        : m_monitor({ "dbus-monitor", "--address", bus.address(), "type='method_call'" })
    {
        // Its own Hello and AddMatch show it is listening.
        m_ready = m_monitor.waitFor("member=", 10000);
    }
    bool ready() const { return m_ready; }
    bool waitFor(const std::string& text, int ms = 10000) const { return m_monitor.waitFor(text, ms); }
    std::string output() const { return m_monitor.output(); }

private:
    Process m_monitor;
    bool m_ready = false;
};

} // namespace bttest
