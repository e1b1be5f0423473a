#include "kv/kvDiagFile.h"

#include "kv/kvSysRoot.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

std::string kvDiagPath(std::string_view fileName)
{
    std::string path = kvSysPath("/var/log");
    path += '/';
    path += fileName;
    return path;
}

void kvDiagWrite(const std::string& path, KvDiagMode mode, std::string_view text, std::string_view more)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == KvDiagMode::Append ? O_APPEND : O_TRUNC);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0)
        return;
    iovec parts[2]
        = { { const_cast<char*>(text.data()), text.size() }, { const_cast<char*>(more.data()), more.size() } };
    ssize_t ignored = ::writev(fd, parts, more.empty() ? 1 : 2);
    (void)ignored;
    ::close(fd);
}
