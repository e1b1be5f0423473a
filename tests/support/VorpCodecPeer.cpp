/*
 * Runs a child process as a line server over two pipes. ask() writes one request line, readLine()
 * collects bytes in m_pending up to a newline, and the reply is split into key=value fields.
 * Replies are matched to requests by order alone and nothing is locked, so one thread at a time
 * may ask. When spawn() cannot set up the child, m_pid stays at or below zero and ask() answers
 * with an error.
 */
#include "support/VorpCodecPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

const std::string& VorpCodecPeer::Answer::operator[](const std::string& key) const
{
    // Static, so the returned reference stays valid after the call.
    static const std::string missing = "<missing>";
    auto it = fields.find(key);
    return it == fields.end() ? missing : it->second;
}

long VorpCodecPeer::Answer::number(const std::string& key) const
{
    // A missing key yields 0, since its placeholder text has no leading digits; "12ab" yields 12.
    return std::strtol((*this)[key].c_str(), nullptr, 10);
}

VorpCodecPeer::VorpCodecPeer(const char* script)
{
    spawn({ "python3", script, "--serve" });
}

VorpCodecPeer::VorpCodecPeer(const std::vector<std::string>& argv)
{
    spawn(argv);
}

void VorpCodecPeer::spawn(const std::vector<std::string>& argv)
{
    // A codec that dies must fail the request, not end the test binary.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec matters for the codec's end: if it inherited in[1], it would hold its own
    // input open and never see it close.
    if (argv.empty() || pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    // Built before the fork, so the child has only dup2, execvp and _exit left to call.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execvp(args[0], args.data());
        // A failed exec shows up later as a failed request; running() still says true, as the fork
        // succeeded.
        _exit(127);
    }
    // The parent drops the child's ends; while it held out[1], reading could not report end of
    // file after the codec died.
    close(in[0]);
    close(out[1]);
    m_toPeer = in[1];
    m_fromPeer = out[0];
    if (m_pid < 0) {
        close(m_toPeer);
        close(m_fromPeer);
        // Reset so the destructor does not close the same descriptors again.
        m_toPeer = m_fromPeer = -1;
    }
}

VorpCodecPeer::~VorpCodecPeer()
{
    if (m_toPeer >= 0)
        close(m_toPeer);
    if (m_fromPeer >= 0)
        close(m_fromPeer);
    if (m_pid > 0) {
        // Closing its input ends the codec; a hung one is killed.
        for (int i = 0; i < 50; ++i) {
            // Up to 50 polls 10 ms apart, so about half a second of grace before the kill.
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            usleep(10000);
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool VorpCodecPeer::readLine(std::string& line)
{
    // One deadline covers the whole line, so a codec that trickles bytes cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testDeadlineMs(10000));
    for (;;) {
        if (auto nl = m_pending.find('\n'); nl != std::string::npos) {
            line = m_pending.substr(0, nl);
            // Bytes after the newline stay for the next call: "ok a=1\nok" returns "ok a=1" and
            // keeps "ok".
            m_pending.erase(0, nl + 1);
            return true;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p { m_fromPeer, POLLIN, 0 };
        if (poll(&p, 1, int(left.count())) <= 0)
            return false;
        char buf[4096];
        const ssize_t n = read(m_fromPeer, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_pending.append(buf, size_t(n));
    }
}

VorpCodecPeer::Answer VorpCodecPeer::ask(const std::string& request)
{
    Answer answer;
    if (m_pid <= 0) {
        answer.error = "codec not running";
        return answer;
    }
    const std::string line = request + "\n";
    if (write(m_toPeer, line.data(), line.size()) != ssize_t(line.size())) {
        answer.error = "codec write failed";
        return answer;
    }
    std::string reply;
    if (!readLine(reply)) {
        answer.error = "no answer from codec";
        return answer;
    }
    std::istringstream words(reply);
    std::string status;
    words >> status;
    if (status != "ok") {
        answer.error = reply;
        return answer;
    }
    answer.ok = true;
    for (std::string token; words >> token;) {
        const auto eq = token.find('=');
        std::string value = token.substr(eq + 1);
        // "ok n=3 s=-" gives n as "3" and s as empty; "-" is also how hex() spells no bytes.
        // Values cannot contain spaces, because tokens are split at them.
        answer.fields[token.substr(0, eq)] = value == "-" ? "" : value;
    }
    return answer;
}

std::string VorpCodecPeer::hex(const uint8_t* data, size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    // Bytes 0x0a, 0xff give "0aff". Empty data gives "-", so that it still occupies a word in a
    // request line.
    return out.empty() ? "-" : out;
}

std::string VorpCodecPeer::hex(const std::string& text)
{
    return hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::vector<uint8_t> VorpCodecPeer::bytes(const std::string& hex)
{
    std::vector<uint8_t> out;
    // Takes whole pairs only: "0aff" gives two bytes, while "-" is too short for a pair and gives
    // none. A pair with no leading hex digit makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
