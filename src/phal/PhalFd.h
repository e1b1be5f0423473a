// Owner of one file descriptor: closed when the owner goes.
#pragma once

#include <unistd.h>
#include <utility>

class PhalFd {
public:
    // An empty owner holds -1; descriptor 0 counts as valid, as the tests against 0 show.
    PhalFd() = default;
    explicit PhalFd(int fd)
        : m_fd(fd)
    {
    }
    ~PhalFd() { reset(); }
    // The source is left at -1, so that only the new owner closes the descriptor.
    PhalFd(PhalFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    PhalFd& operator=(PhalFd&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    PhalFd(const PhalFd&) = delete;
    PhalFd& operator=(const PhalFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes the old descriptor first, so fd must not be the one already held.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
