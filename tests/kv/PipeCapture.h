// Pipes for the descriptor functions' tests: one that collects what the code
// under test writes, and the reader that drains a descriptor.
#pragma once

#include <stdexcept>
#include <string>
#include <unistd.h>

inline std::string readToEnd(int fd)
{
    std::string out;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    return out;
}

class PipeCapture {
public:
    PipeCapture()
    {
        if (::pipe(m_fds) != 0)
            throw std::runtime_error("pipe");
    }
    ~PipeCapture()
    {
        closeWriteEnd();
        ::close(m_fds[0]);
    }
    PipeCapture(const PipeCapture&) = delete;
    PipeCapture& operator=(const PipeCapture&) = delete;

    int fd() const { return m_fds[1]; }
    // Everything written so far; the write end is closed.
    std::string text()
    {
        closeWriteEnd();
        return readToEnd(m_fds[0]);
    }

private:
    void closeWriteEnd()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    int m_fds[2];
};
