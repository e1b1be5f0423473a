#include "kv/net/kvNetScratch.h"

#include "kv/KvMutex.h"
#include "kv/kvSysRoot.h"

#include <fcntl.h>
#include <unistd.h>

KvMutex* kvNetScratchMutex()
{
    static KvMutex* const mutex = kvMutexCreate();
    return mutex;
}

std::string kvNetScratchReset()
{
    std::string path = kvSysPath("/var/out");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    return path;
}
