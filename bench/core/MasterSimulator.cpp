/*
 * Runs a Python script as a child process and drives it over two pipes, one text line per request
 * and one per answer. The constructor starts the child, and ask() is the blocking round trip on
 * the pipes. listen() has the child open a loopback port, and send() has it pass a message on to
 * the device. The destructor asks the child to quit and makes sure it is reaped.
 */
#include "MasterSimulator.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// Binding to port 0 lets the kernel pick a port, which getsockname reads back. The socket is
// closed again, so the port is only likely to be free; 0 means failure.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

} // namespace

MasterSimulator::MasterSimulator(const std::string& errors, int device, int system)
    : m_device(device)
    , m_system(system)
{
    int in[2], out[2];
    // Close-on-exec leaves the child just the duplicates on its descriptors 0 and 1. If it kept a
    // write end of its own input, it would never see end of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    std::string python = "python3";
    std::string script = std::string(ZEV_SOURCE_DIR) + "/tests/peers/master/vorp_master.py";
    std::string serve = "--serve";
    char* argv[] = { python.data(), script.data(), serve.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The error comes back as the return value, not in errno.
    const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    m_to = ::fdopen(in[1], "w");
    m_from = ::fdopen(out[0], "r");
    if (spawned != 0 || !m_to || !m_from)
        throw std::runtime_error("the master simulator: " + std::string(std::strerror(spawned)));
}

MasterSimulator::~MasterSimulator()
{
    std::fputs("quit\n", m_to);
    std::fclose(m_to);
    std::fclose(m_from);
    int status = 0;
    // Gives the child about a second (100 waits of 10 ms) to quit by itself.
    for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives 0 only while the child still runs; once reaped above, it gives -1 and the kill is
    // skipped.
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
}

std::string MasterSimulator::ask(const std::string& request)
{
    std::fprintf(m_to, "%s\n", request.c_str());
    // A pipe stream is fully buffered, so without the flush the request would stay here while
    // fgets waits.
    std::fflush(m_to);
    char line[65536];
    if (!std::fgets(line, sizeof line, m_from))
        throw std::runtime_error("no answer from the master simulator to: " + request);
    return line;
}

void MasterSimulator::send(const std::string& name, const std::string& fields)
{
    if (!ok("net-send cmd=" + name + " device=" + std::to_string(m_device)
            + " port=1 system=" + std::to_string(m_system) + " " + fields))
        throw std::runtime_error("the master could not send " + name);
}

int MasterSimulator::listen()
{
    // Another program may take the port between the probe and the listen.
    for (int i = 0; i < 5; ++i) {
        const int port = freePort();
        if (port != 0 && ok("master-reset system=" + std::to_string(m_system) + " assign=10")
            && ok("net-tcp-listen addr=127.0.0.1 port=" + std::to_string(port)))
            return port;
    }
    return 0;
}
