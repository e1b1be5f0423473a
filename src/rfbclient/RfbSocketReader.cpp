/*
 * Delivers exact byte counts from a socket, buffering small reads and waiting in poll with a time
 * limit. readCounted takes from the buffer and calls receive when it is empty; receive also
 * watches a pipe through which the connection can be told to end. The first failure is remembered,
 * and later receives return 0 at once until reset is called.
 */
#include "rfbclient/RfbSocketReader.h"

#include "base/Logger.h"
#include "kv/kvTimeScale.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Drops bytes still buffered from the previous socket, so they cannot be read as data of the new
// one. A negative socket starts out failed.
void RfbSocketReader::reset(int socket, int pipe, char* pipeText)
{
    m_socket = socket;
    m_pipe = pipe;
    m_pipeText = pipeText;
    m_failed = socket < 0;
    m_idle = false;
    m_count = m_pos = 0;
}

// Returns fewer than n only when receive fails. With 5 bytes buffered and 12 wanted, it copies the
// 5, refills, then copies 7 and leaves the rest for the next call.
int RfbSocketReader::readCounted(uint8_t* out, int n)
{
    int done = 0;
    while (done < n) {
        if (m_pos >= m_count) {
            m_pos = m_count = 0;
            // A remainder at least as large as the buffer goes straight to the caller's memory,
            // which saves a copy.
            if (n - done >= c_bufferSize) {
                const int got = receive(out + done, n - done);
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            m_count = receive(m_buffer, c_bufferSize);
            if (m_count == 0)
                break;
        }
        const int take = std::min(n - done, m_count - m_pos);
        std::memcpy(out + done, m_buffer + m_pos, size_t(take));
        m_pos += take;
        done += take;
    }
    // The missing tail is zeroed so that the caller never parses uninitialised bytes.
    if (done < n)
        std::memset(out + done, 0, size_t(n - done));
    return done;
}

int RfbSocketReader::receive(uint8_t* into, int capacity)
{
    if (m_failed || m_socket < 0)
        return 0;
    const int fd = m_socket;
    ssize_t got = 0;
    int ready = 0;
    for (;;) {
        pollfd waits[2] = { { fd, POLLIN, 0 }, { m_pipe, POLLIN, 0 } };
        ready = ::poll(waits, m_pipe >= 0 ? 2 : 1, static_cast<int>(kvScaledMs(c_idleMs)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // The first timeout only sets the flag and waits again; a second in a row ends the
            // connection. Any other poll result clears the flag.
            if (!m_idle) {
                m_idle = true;
                Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag,
                    "RfbTcp::getMoreData --Timed out waiting for something to read; socket[%d], origSocket[%d]; "
                    "setting socket idle flag--",
                    fd, fd);
                continue;
            }
            m_idle = false;
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error,
                "RfbTcp::getMoreData --SOCKET CONNECTION LOST socket[%d], origSocket[%d]--", fd, fd);
            break;
        }
        m_idle = false;
        if (ready < 0) {
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error,
                "RfbTcp::getMoreData Socket select error; iSelectResult=[%d], errno=[%d], error=[%s]", ready, errno,
                std::strerror(errno));
            break;
        }
        // The pipe first: a connection that streams without pause must still
        // end when the manager asks.
        if (m_pipe >= 0 && (waits[1].revents & POLLIN) != 0) {
            const ssize_t n = ::read(m_pipe, m_pipeText, c_pipeTextSize);
            m_pipeText[n > 0 ? n : 0] = '\0';
            Logger::Instance()->Log(LogCat::Desktop, LogLevel::Diag,
                "RfbTcp::getMoreData Read data from pipe fd[%d], data[%s] (connection terminating)", m_pipe,
                m_pipeText);
            break;
        }
        // Hang-up and error also lead to a read, which still returns data that arrived before the
        // close and otherwise reports the end or the error.
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            do
                got = ::read(fd, into, size_t(capacity));
            while (got < 0 && errno == EINTR);
            if (got > 0)
                return static_cast<int>(got);
            break;
        }
        Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error,
            "RfbTcp::getMoreData Critical error: socket [%d] not in set (origSocket=%d)", fd, fd);
        break;
    }
    // Saved first, because logging may change errno.
    const int saved = errno;
    Logger::Instance()->Log(LogCat::Desktop, LogLevel::Error,
        "RfbTcp::getMoreData --error-- iRead=[%d], iSelectResult=[%d], error=[%d:%s]", int(got), ready, saved,
        std::strerror(saved));
    m_failed = true;
    return 0;
}
