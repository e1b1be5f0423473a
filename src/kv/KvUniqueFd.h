// The sole owner of one file descriptor: closed when the owner goes or takes
// another one.
#pragma once

#include <unistd.h>
#include <utility>

class KvUniqueFd {
public:
    KvUniqueFd() = default;
    explicit KvUniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~KvUniqueFd() { reset(); }
    KvUniqueFd(KvUniqueFd&& other) noexcept
        : m_fd(other.release())
    {
    }
    KvUniqueFd& operator=(KvUniqueFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    KvUniqueFd(const KvUniqueFd&) = delete;
    KvUniqueFd& operator=(const KvUniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};
