#include "kv/net/kvNetDiag.h"

#include "kv/kvLog.h"
#include "kv/kvPipeWrite.h"
#include "kv/kvSysRoot.h"
#include "kv/net/kvNetGuard.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

KvLogger* logger()
{
    static KvLogger* const log = kvLogGetLogger("comps.kv");
    return log;
}

} // namespace

void kvPing(int outputFd, char* destination)
{
    assert(destination && "pDest");
    std::string text(destination);
    size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        kvLogError(logger(), "kvPing: no destination");
        return;
    }
    std::string word = text.substr(start, text.find_first_of(" \t\r\n", start) - start);
    if (word[0] == '-') {
        kvLogError(logger(), "kvPing: refused destination [%s]", word.c_str());
        return;
    }
    kvNetNoShell("/bin/ping -c 1 -q " + word, 10, outputFd);
}

int kvShellRun(const char* command)
{
    if (!command)
        return 1;
    if (kvNetReach(CLONE_NEWNET) == KvNetReach::Held) {
        kvNetRecord(command);
        return 0;
    }
    return kvNetRunHere({ "/bin/sh", "-c", command }, 0);
}

int kvPipeWriteRecord(const char* fifoPath, char code, const char* text)
{
    std::string path = kvSysPath(fifoPath ? fifoPath : "");
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_DSYNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        kvLogError(logger(), "Error opening pipe");
        return 1;
    }
    // Fixed width: the code and up to 6 bytes of text, unterminated when full.
    char record[7] = { code };
    if (text)
        std::memcpy(record + 1, text, ::strnlen(text, sizeof record - 1));
    if (kvWriteNoSigpipe(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record))
        kvLogError(logger(), "kvPipeWriteRecord: short write to %s: %s", path.c_str(), std::strerror(errno));
    ::close(fd);
    return 0;
}

int kvPipeWriteDown(const char* fifoPath, const char* text)
{
    return kvPipeWriteRecord(fifoPath, 'd', text);
}

int kvPipeWriteUp(const char* fifoPath, const char* text)
{
    return kvPipeWriteRecord(fifoPath, 'u', text);
}
