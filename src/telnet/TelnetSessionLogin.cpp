// The waits between tries of the console's passcode.
#include "telnet/TelnetSession.h"

#include "base/Logger.h"
#include "kv/kvFd.h"
#include "telnet/TelnetLoginDelay.h"
#include "telnet/TelnetSvrBase.h"

#include <arpa/inet.h>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

std::string dotted(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = "?";
    in_addr in { htonl(address) };
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

} // namespace

bool TelnetSession::waitLoginTurn()
{
    TelnetLoginDelay* delay = m_server ? m_server->loginDelay() : nullptr;
    if (!delay || m_delayFd < 0)
        return true;
    bool told = false;
    for (;;) {
        const uint64_t wait = delay->remainingMs(m_peerAddress, timerNow());
        if (wait == 0)
            return true;
        // Armed before the client hears of it: the wait has begun by then.
        timerStart(static_cast<uint32_t>(wait), 1, c_loginDelayTimer);
        if (!told) {
            Logger::Instance()->Log(LogCat::Telnet, LogLevel::Warn,
                "TelnetSession::waitLoginTurn %s waits %llu ms after %d wrong passwords", dotted(m_peerAddress).c_str(),
                static_cast<unsigned long long>(wait), delay->failures(m_peerAddress));
            kvFdPrintf(m_socket.load(), "\r\n  Too many invalid passwords: wait %llu s",
                static_cast<unsigned long long>((wait + 999) / 1000));
            told = true;
        }
        pollfd fds[2] = { { m_delayFd, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int ready = ::poll(fds, m_wakeFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (m_wakeFd >= 0 && (fds[1].revents & POLLIN)) || exitState() != Running) {
            timerStop(c_loginDelayTimer);
            return false;
        }
        uint64_t count;
        while (::read(m_delayFd, &count, sizeof count) > 0) { }
    }
}

void TelnetSession::noteLoginTry(bool unlocked)
{
    TelnetLoginDelay* delay = m_server ? m_server->loginDelay() : nullptr;
    if (!delay)
        return;
    if (unlocked)
        delay->succeeded(m_peerAddress);
    else
        delay->failed(m_peerAddress, timerNow());
}
