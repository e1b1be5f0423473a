#include "kv/KvFileReplacer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KvFileReplacer::KvFileReplacer(std::string hostPath)
    : m_path(std::move(hostPath))
{
    std::string tmpl = m_path + ".tmpXXXXXX";
    m_fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (m_fd >= 0)
        m_tempPath = tmpl;
}

KvFileReplacer::~KvFileReplacer()
{
    if (m_fd >= 0) {
        close(m_fd);
        unlink(m_tempPath.c_str());
    }
}

bool KvFileReplacer::write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (ok() && size > 0) {
        ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return ok();
}

bool KvFileReplacer::commit(mode_t modeWhenNew)
{
    if (!ok())
        return false;
    struct stat old;
    if (stat(m_path.c_str(), &old) == 0)
        fchmod(m_fd, old.st_mode & 07777);
    else
        fchmod(m_fd, modeWhenNew);
    bool done = fsync(m_fd) == 0;
    done = close(m_fd) == 0 && done;
    m_fd = -1;
    if (done && rename(m_tempPath.c_str(), m_path.c_str()) == 0)
        return true;
    unlink(m_tempPath.c_str());
    return false;
}
