#include "telnet/TelnetSession.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "kv/kvHostAction.h"
#include "telnet/TelnetHost.h"
#include "telnet/TelnetSvrBase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint8_t c_iac = 255;
constexpr uint8_t c_will = 251;
constexpr uint8_t c_wont = 252;
constexpr uint8_t c_do = 253;
constexpr uint8_t c_dont = 254;
constexpr uint8_t c_sb = 250;
constexpr uint8_t c_se = 240;
constexpr uint8_t c_echo = 1;
constexpr uint8_t c_suppressGoAhead = 3;

// A client that went away only fails the write: no SIGPIPE.
void writeAll(int fd, const std::string& text)
{
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK)
        n = ::write(fd, text.data(), text.size());
}

// Sessions are made by a server that started, and only one with a host
// starts: the session runs on the host's timers.
TimerManager& timersOf(TelnetSvrBase* server)
{
    return server->host()->timers();
}

} // namespace

TelnetSession::TelnetSession(
    int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services)
    : TelnetSession(socket, index, peerAddress, server, services, DeferStart {})
{
    startThread();
}

TelnetSession::TelnetSession(
    int socket, int index, uint32_t peerAddress, TelnetSvrBase* server, const TelnetServices& services, DeferStart)
    : TimerInterface(timersOf(server))
    , m_socket(socket)
    , m_index(index)
    , m_peerAddress(peerAddress)
    , m_server(server)
    , m_host(server ? server->host() : nullptr)
    , m_services(services)
    , m_network(*this, services.setup)
{
    // An eventfd in place of a signal: a wake-up written before the thread
    // waits is not lost.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_delayFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TelnetSession::~TelnetSession()
{
    Logger::Instance()->Print("TelnetSession::~TelnetSession");
    if (m_tId != KV_NO_THREAD && m_tId == kvThreadSelf()) {
        setExitState(StopRequested);
        disconnect();
    } else {
        stopThread();
    }
    // After the thread: its last command may have armed the logout again.
    timerStopAll();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_delayFd >= 0)
        ::close(m_delayFd);
}

uint8_t TelnetSession::exitState()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bExitRun;
}

void TelnetSession::setExitState(uint8_t state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (state != StopRequested || m_bExitRun == Running)
        m_bExitRun = state;
}

void TelnetSession::startThread()
{
    setExitState(Running);
    char name[16];
    std::snprintf(name, sizeof name, "Telnet%u", static_cast<unsigned>(m_socket.load()));
    m_thread = NamedThread(name, "Telnet", LogCat::Telnet, [this] { run(); });
    m_tId = m_thread.started() ? m_thread.tid() : KV_NO_THREAD;
    if (m_tId == KV_NO_THREAD) {
        setExitState(Ended);
        disconnect();
    }
}

void TelnetSession::stopThread()
{
    // Each destructor of a session class asks again: once is enough.
    if (m_tId == KV_NO_THREAD && exitState() == Ended)
        return;
    Logger* log = Logger::Instance();
    log->Print("TelnetSession::stopThread m_bExitRun=%d, m_tId=[%d]", exitState(), static_cast<int>(m_tId));
    setExitState(StopRequested);
    log->Print("TelnetSession::stopThread unlock m_bExitRun=%d, m_tId=[%d]", exitState(), static_cast<int>(m_tId));
    disconnect();
    if (m_tId != KV_NO_THREAD) {
        m_thread.join();
        m_tId = KV_NO_THREAD;
    }
    log->Print("TelnetSession::stopThread EXITING....");
}

void TelnetSession::wake()
{
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void TelnetSession::disconnect()
{
    int fd = m_socket.load();
    if (fd == 0)
        return;
    if (m_tId != KV_NO_THREAD && m_tId != kvThreadSelf() && exitState() != Ended) {
        // The session thread may be waiting on the socket: it closes it.
        ::shutdown(fd, SHUT_RDWR);
        wake();
        return;
    }
    if (!m_socket.compare_exchange_strong(fd, 0))
        return;
    if (m_server) {
        m_server->connectionLost(m_index, fd);
    } else {
        Logger::Instance()->Print("TelnetSession::disconnect() Closing socket [%d]...", fd);
        ::close(fd);
    }
}

int TelnetSession::run()
{
    int fd = m_socket.load();
    int nonBlocking = 1;
    if (::ioctl(fd, FIONBIO, &nonBlocking) < 0)
        Logger::Instance()->Log(LogCat::Telnet, LogLevel::Fatal, "Error setting socket to blocking");
    if (m_echo)
        kvFdPrintf(fd, "%c%c%c", c_iac, c_will, c_echo);
    banner();
    if (login()) {
        if (m_echo)
            kvFdPrintf(fd, "%s", c_prompt);
        for (;;) {
            if (exitState() != Running)
                break;
            uint8_t c = 0;
            int got = readChar(&c);
            if (exitState() != Running)
                break;
            if (got <= 0) {
                setExitState(StopRequested);
                break;
            }
            processChar(c);
        }
    }
    setExitState(Ended);
    disconnect();
    return 0;
}

bool TelnetSession::login()
{
    // Where a console passcode is set it is asked before any command.
    if (!m_host || m_host->protectedPasscode().empty())
        return true;
    for (int attempt = 0; attempt < c_loginTries; ++attempt) {
        if (exitState() != Running)
            return false;
        if (checkLogin() == 0)
            return true;
    }
    logOut("Too many invalid passwords");
    return false;
}

void TelnetSession::banner()
{
    GfString name = m_host ? m_host->productName() : GfString();
    GfString version = m_host ? m_host->firmwareVersion() : GfString();
    GfString notice = m_host ? m_host->noticeText() : GfString();
    kvFdPrintf(m_socket.load(), "\r\nWelcome to %s %s %s\r\n", name.c_str(), version.c_str(), notice.c_str());
    m_modeFlags = 0;
    timerStart(m_host ? m_host->inactivityMs() : 900000, 1, 1);
}

void TelnetSession::restartInactivity()
{
    if (m_modeFlags == 0)
        timerStart(m_host ? m_host->inactivityMs() : 900000, 1, 1);
}

void TelnetSession::timerDone(int id)
{
    if (id == c_loginDelayTimer && m_delayFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_delayFd, &one, sizeof one);
        return;
    }
    if (id != 1)
        return;
    setUnlocked(false);
    kvFdPrintf(m_socket.load(), "\r\nThe console has been inactive for %d minutes.  Auto-logout.\r\n",
        static_cast<int>((m_host ? m_host->inactivityMs() : 900000) / 60000));
    logOut(nullptr);
}

void TelnetSession::logOut(const char* message)
{
    if (message)
        kvFdPrintf(m_socket.load(), "\r\n%s\r\n", message);
    setExitState(StopRequested);
    disconnect();
}

int TelnetSession::readChar(uint8_t* c)
{
    int fd = m_socket.load();
    if (fd <= 0)
        return -1;
    for (;;) {
        pollfd fds[2] = { { fd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        int ready = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, -1);
        if (ready < 0)
            return -1;
        if (m_wakeFd >= 0 && (fds[1].revents & POLLIN))
            return -1;
        ssize_t n = ::read(fd, c, 1);
        if (n == 1)
            return 1;
        if (n == 0)
            return 0;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
}

int TelnetSession::waitReadable(int ms)
{
    pollfd fds[2] = { { m_socket.load(), POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
    int ready = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, ms);
    if (ready < 0 || (m_wakeFd >= 0 && (fds[1].revents & POLLIN)))
        return -1;
    return ready == 0 ? 0 : 1;
}

void TelnetSession::processChar(uint8_t c)
{
    int fd = m_socket.load();
    if (m_parser[0] != 0) {
        handleTelnetByte(c);
        return;
    }
    if (m_length > c_maxLine - 1) {
        kvFdPrintf(fd, "\r\nLine too long\r\n");
        m_length = 0;
        return;
    }
    switch (c) {
    case 0:
    case 10:
        break;
    case 8:
    case 127:
        if (m_length > 0) {
            if (m_echo)
                kvFdPrintf(fd, "%c %c", 8, 8);
            --m_length;
        }
        break;
    case 9:
        // The buffer keeps the previous line: tabs bring it back.
        if (m_line[m_length] != '\0') {
            kvFdPrintf(fd, "%c", m_line[m_length]);
            ++m_length;
        }
        break;
    case 27:
        m_length = 0;
        if (m_echo)
            kvFdPrintf(fd, "\r\n%s", c_prompt);
        break;
    case 13: {
        if (m_echo)
            kvFdPrintf(fd, "\r\n");
        // The buffer is not cleared: tabs bring the line back.
        m_line[m_length] = '\0';
        char copy[c_lineSize];
        std::memcpy(copy, m_line, sizeof copy);
        processCommand(copy, 0);
        if (exitState() == Running && m_echo)
            kvFdPrintf(m_socket.load(), "%s", c_prompt);
        m_length = 0;
        break;
    }
    case c_iac:
        m_parser[0] = 1;
        break;
    default:
        m_line[m_length++] = static_cast<char>(c);
        if (m_echo)
            kvFdPrintf(fd, "%c", c);
        break;
    }
}

void TelnetSession::handleTelnetByte(uint8_t b)
{
    int fd = m_socket.load();
    switch (m_parser[0]) {
    case 1:
        m_parser[1] = b;
        m_parser[0] = 2;
        break;
    case 2:
        if (m_parser[1] == c_sb) {
            m_parser[2] = b;
            m_parser[0] = 3;
            break;
        }
        m_parser[2] = b;
        m_parser[0] = 0;
        if (m_parser[1] == c_will) {
            kvFdPrintf(fd, "%c%c%c", c_iac, c_dont, b);
        } else if (m_parser[1] == c_do) {
            if (b == c_suppressGoAhead) {
                kvFdPrintf(fd, "%c%c%c", c_iac, c_will, b);
            } else if (b == c_echo) {
                m_echo = true;
                kvFdPrintf(fd, "%c%c%c", c_iac, c_will, b);
            } else {
                kvFdPrintf(fd, "%c%c%c", c_iac, c_wont, b);
            }
        } else if (m_parser[1] == c_dont) {
            if (b == c_echo)
                m_echo = false;
            kvFdPrintf(fd, "%c%c%c", c_iac, c_wont, b);
        }
        break;
    case 3:
        m_parser[3] = b;
        m_parser[0] = 4;
        break;
    case 4:
        if (b == c_iac)
            m_parser[0] = 5;
        break;
    case 5:
        if (b == c_se)
            m_parser[0] = 0;
        break;
    default:
        m_parser[0] = 0;
        break;
    }
}

int TelnetSession::readLine(char* buffer, int maxLength, bool masked)
{
    int fd = m_socket.load();
    m_echo = true;
    int count = 0;
    buffer[0] = '\0';
    for (;;) {
        uint8_t c = 0;
        if (readChar(&c) <= 0)
            return -2;
        if (m_parser[0] != 0) {
            handleTelnetByte(c);
            continue;
        }
        if (count >= maxLength) {
            kvFdPrintf(fd, "\r\nLine too long\r\n");
            buffer[0] = '\0';
            return -1;
        }
        switch (c) {
        case 13:
            buffer[count] = '\0';
            if (count == 1 && buffer[0] == '.') {
                buffer[0] = '\0';
                return 1;
            }
            return count;
        case 0:
        case 10:
            break;
        case 8:
        case 127:
            if (count > 0) {
                kvFdPrintf(fd, "%c %c", 8, 8);
                buffer[--count] = '\0';
            }
            break;
        case 27:
            buffer[0] = '\0';
            return -1;
        case c_iac:
            m_parser[0] = 1;
            break;
        default:
            // Room for the terminator: the last slot only takes Enter.
            if (count < maxLength - 1)
                buffer[count] = static_cast<char>(c);
            ++count;
            kvFdPrintf(fd, "%c", masked ? '*' : c);
            break;
        }
    }
}

int TelnetSession::checkLogin()
{
    if (isUnlocked())
        return 0;
    GfString passcode = m_host ? m_host->protectedPasscode() : GfString();
    if (passcode.empty())
        return 0;
    int fd = m_socket.load();
    if (!waitLoginTurn())
        return -1;
    kvFdPrintf(fd, "\r\n  Enter protected password: ");
    char entered[c_lineSize] = {};
    int got = readLine(entered, 255, true);
    if (got > 0) {
        GfString fallback = m_host->fallbackAccessCode();
        if (passcode == entered)
            setUnlocked(true);
        else if (m_host->securityProfile() == 0 && !fallback.empty() && fallback == entered)
            setUnlocked(true);
        else
            kvFdPrintf(fd, "\r\n  Invalid password ");
        noteLoginTry(isUnlocked());
    } else if (got != -2) {
        kvFdPrintf(fd, "\r\n  Invalid password ");
    }
    std::memset(entered, 0, sizeof entered);
    kvFdPrintf(fd, "\r\n");
    return isUnlocked() ? 0 : -1;
}

void TelnetSession::printLine(const char* line)
{
    int fd = m_socket.load();
    if (m_msgOn.load() == 1 && fd > 0)
        kvFdPrintf(fd, "%s\n\r", line);
}

void TelnetSession::msgOn(char* filter)
{
    m_modeFlags |= MsgOnFlag;
    timerStop(1);
    while (filter && (*filter == ' ' || *filter == '\t'))
        ++filter;
    int fd = m_socket.load();
    if (filter && *filter) {
        if (m_host)
            m_host->enableLogCategory(filter);
        kvFdPrintf(fd, "Extended diagnostic information messages turned on (filter: %s).\r\n", filter);
    } else {
        kvFdPrintf(fd, "Extended diagnostic information messages turned on (filter: %s).\r\n", "none");
    }
    m_msgOn = 1;
}

void TelnetSession::msgOff()
{
    m_modeFlags &= ~MsgOnFlag;
    restartInactivity();
    m_msgOn = 0;
    kvFdPrintf(m_socket.load(), "Extended diagnostic information messages turned off.\r\n");
}

void TelnetSession::answerLine(bool answer)
{
    m_echo = false;
    if (answer)
        kvFdPrintf(m_socket.load(), "ATA\r");
}

void TelnetSession::notSupported()
{
    kvFdPrintf(m_socket.load(), "\r\nNot supported");
}

void TelnetSession::printHeader(const char* title)
{
    int fd = m_socket.load();
    kvFdPrintf(fd, "\r\n        %s", title);
    kvFdPrintf(fd, "\r\n        ------------------------------------------");
}

int TelnetSession::getIp(char*)
{
    return m_network.getIp();
}

int TelnetSession::setIp(char*)
{
    return m_network.setIp();
}

int TelnetSession::getDns(char*)
{
    return m_network.getDns();
}

int TelnetSession::setDns(char*)
{
    return m_network.setDns();
}

int TelnetSession::unsupported()
{
    kvFdPrintf(m_socket.load(), "This command is not supported.\r\n");
    return 2;
}

bool TelnetSession::shellAllowed()
{
    return m_host && !m_host->protectedPasscode().empty();
}

void TelnetSession::runShell(const char* command, int fd)
{
    // Under a system root the panel's tools must not act on this machine.
    if (kvHostCommandChangesMachine(command)) {
        kvHostActionRecord(command);
        return;
    }
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) < 0)
        return;
    if (::pipe2(output, O_CLOEXEC) < 0) {
        ::close(input[0]);
        ::close(input[1]);
        return;
    }
    pid_t child = ::fork();
    if (child < 0) {
        for (int end : { input[0], input[1], output[0], output[1] })
            ::close(end);
        return;
    }
    if (child == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        ::_exit(1);
    }
    ::close(input[0]);
    ::close(output[1]);
    char chunk[64];
    for (;;) {
        ssize_t n = ::read(output[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::string text;
        for (ssize_t i = 0; i < n; ++i) {
            text += chunk[i];
            if (chunk[i] == '\n')
                text += '\r';
        }
        writeAll(fd, text);
    }
    ::close(output[0]);
    ::close(input[1]);
    // Reaped here, so no finished command stays behind as a zombie.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
}
