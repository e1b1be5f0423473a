#include "kv/KvSystemCallProxyInterface.h"

#include "kv/KvMutex.h"
#include "kv/SystemCallProxyMessageAck.h"
#include "kv/SystemCallProxyMessageGeneric.h"
#include "kv/SystemCallProxyMessageNetwork.h"
#include "kv/SystemCallProxyMessageTools.h"
#include "kv/kvLog.h"
#include "kv/kvPipeWrite.h"
#include "kv/kvSysRoot.h"
#include "kv/kvTimeScale.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a helper that has its FIFO but is not reading it is waited for
// before the request runs natively.
constexpr int64_t c_readerGraceMs = 1000;
// How long a request that does not fit the FIFO waits for room.
constexpr int64_t c_writeRoomMs = 5000;
// Once the first bytes of an answer are there, the rest follows at once.
constexpr int64_t c_restOfMessageMs = 200;
// A wait without limit checks this often that the helper is still there.
constexpr int64_t c_helperProbeMs = 1000;
// A descriptor that cannot be queued on the socket at once.
constexpr int64_t c_socketRoomMs = 1000;

KvLogger* logger()
{
    return kvLogGetLogger("comps.kv");
}

// The exchange's reports go to standard output, not to the log core: they
// show whatever the log levels are, also in a process that never set them.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int pollFor(int fd, short events, int64_t deadlineMs)
{
    for (;;) {
        int64_t left = std::max<int64_t>(0, deadlineMs - nowMs());
        struct pollfd p = { fd, events, 0 };
        int r = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1 << 30)));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 ? p.revents : 0;
    }
}

// Reads up to want bytes from a non-blocking descriptor until the deadline.
size_t readFor(int fd, uint8_t* buffer, size_t want, int64_t deadlineMs)
{
    size_t got = 0;
    while (got < want) {
        ssize_t n = read(fd, buffer + got, want - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        if (nowMs() >= deadlineMs || !(pollFor(fd, POLLIN, deadlineMs) & POLLIN))
            break;
    }
    return got;
}

void sleepUntil(int64_t deadlineMs)
{
    for (int64_t left; (left = deadlineMs - nowMs()) > 0;) {
        struct timespec pause = { static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L };
        nanosleep(&pause, nullptr);
    }
}

// After a broken message the FIFO is emptied, so the next one starts clean.
void discardPending(int fd)
{
    uint8_t scrap[512];
    while (read(fd, scrap, sizeof scrap) > 0) { }
}

bool validInterfaceName(const char* name, const char* caller)
{
    size_t n = name ? std::strlen(name) : 0;
    bool ok = n >= 1 && n <= 15 && name[0] != '-';
    for (size_t i = 0; ok && i < n; ++i) {
        char c = name[i];
        ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
            || c == ':' || c == '-';
    }
    if (!ok)
        kvLogError(
            logger(), "KvSystemCallProxyInterface::%s: refusing interface name [%s]", caller, name ? name : "(null)");
    return ok;
}

// The code field holds 6 characters; a longer code is cut there, and what
// goes out is checked.
bool validRadioCode(const char* code)
{
    size_t n = code ? strnlen(code, SystemCallProxyMessageRadio::c_codeLength) : 0;
    bool ok = n >= 1;
    for (size_t i = 0; ok && i < n; ++i) {
        char c = code[i];
        ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    if (!ok)
        kvLogError(logger(), "KvSystemCallProxyInterface::radio: refusing code [%s]", code ? code : "(null)");
    return ok;
}

bool present(const char* argument, const char* caller)
{
    if (argument && *argument)
        return true;
    kvLogError(logger(), "KvSystemCallProxyInterface::%s: called without an argument", caller);
    return false;
}

} // namespace

KvSystemCallProxyInterface* KvSystemCallProxyInterface::getInstance()
{
    // Lives until the process ends; never destroyed under a thread using it.
    static KvSystemCallProxyInterface* instance = new KvSystemCallProxyInterface();
    return instance;
}

KvSystemCallProxyInterface::KvSystemCallProxyInterface()
    : m_mutex(makeKvMutex())
{
    std::memset(m_ackBuffer, 0, sizeof m_ackBuffer);
    std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
}

KvSystemCallProxyInterface::~KvSystemCallProxyInterface()
{
    closeAckPipe();
    if (m_socketFd >= 0)
        close(m_socketFd);
}

int KvSystemCallProxyInterface::sendProxyMsg(SystemCallProxyMessage* msg, long timeoutSeconds)
{
    if (!msg) {
        say("KvSystemCallProxyInterface::sendProxyMsg ERROR: called with NULL message\n");
        return -1;
    }
    KvMutexLocker lock(m_mutex.get());

    uint32_t length = msg->getLength();
    if (length > SystemCallProxyMessage::c_maxLength) {
        say("KvSystemCallProxyInterface::sendProxyMsg Length [%d] exceeds max [%d]\n", static_cast<int>(length),
            static_cast<int>(SystemCallProxyMessage::c_maxLength));
        return -1;
    }

    int fd = openRequestPipe();
    if (fd < 0)
        return nativeFallback(msg, errno);

    // The helper takes the descriptor before it reads the request naming it.
    if (msg->hasFd() && msg->fd() > 0)
        sendFd(msg->fd());
    // The answer FIFO is there before the helper can answer.
    if (msg->wantsAck())
        ensureAckPipe();
    dropLateAnswers();

    std::memset(m_sendBuffer, 0, sizeof m_sendBuffer);
    msg->encode(m_sendBuffer);
    int result = writeRequest(fd, length);
    if (result == 0 && msg->wantsAck())
        result = waitForAnswer(timeoutSeconds);
    close(fd);
    return result;
}

int KvSystemCallProxyInterface::openRequestPipe()
{
    std::string path = kvSysPath(c_requestPipe);
    const int64_t deadline = nowMs() + kvScaledMs(c_readerGraceMs);
    for (;;) {
        // Non-blocking: a FIFO nobody reads must not hold the caller (and the
        // lock) until a reader appears.
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_DSYNC | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info;
            if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
                return fd;
            close(fd);
            errno = EINVAL;
            return -1;
        }
        if (errno == EINTR)
            continue;
        if (errno != ENXIO || nowMs() >= deadline)
            return -1;
        struct timespec pause = { 0, 10 * 1000000L };
        nanosleep(&pause, nullptr);
    }
}

bool KvSystemCallProxyInterface::helperListening() const
{
    std::string path = kvSysPath(c_requestPipe);
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

int KvSystemCallProxyInterface::nativeFallback(SystemCallProxyMessage* msg, int error)
{
    std::string path = kvSysPath(c_requestPipe);
    say("KvSystemCallProxyInterface::sendProxyMsg ERROR opening pipe to Proxy [%s], errno=%d (%s)\n", path.c_str(),
        error, std::strerror(error));
    say("\n\n!!!!!! WARNING: SYSTEM CALL PROXY MAY NEED TO BE ADDED TO BUILD TO AVOID RUNTIME "
        "PROBLEMS !!!!!!\n\n");
    int result = msg->execNative();
    int e = errno;
    say("KvSystemCallProxyInterface::sendProxyMsg Fallback to native sys call, returned [%d], errno[%d:%s]\n", result,
        e, std::strerror(e));
    return result;
}

int KvSystemCallProxyInterface::writeRequest(int fd, uint32_t length)
{
    const int64_t deadline = nowMs() + kvScaledMs(c_writeRoomMs);
    ssize_t written;
    for (;;) {
        // One message is smaller than the FIFO's atomic size: all or nothing.
        written = kvWriteNoSigpipe(fd, m_sendBuffer, length);
        if (written >= 0 || errno != EAGAIN || nowMs() >= deadline)
            break;
        pollFor(fd, POLLOUT, deadline);
    }
    if (written == static_cast<ssize_t>(length))
        return 0;
    int e = errno;
    say("KvSystemCallProxyInterface::sendProxyMsg Only wrote [%d] of [%d] bytes to Proxy Pipe, errno=%d (%s)\n",
        static_cast<int>(std::max<ssize_t>(written, 0)), static_cast<int>(length), e, std::strerror(e));
    return -1;
}

int KvSystemCallProxyInterface::openAckPipe()
{
    KvMutexLocker lock(m_mutex.get());
    std::string path = kvSysPath(c_ackPipe);
    if (mkfifo(path.c_str(), 0755) == 0) {
        say("KvSystemCallProxyInterface::openAckPipe Fifo [%s] created successfully, about to open....\n",
            path.c_str());
    } else if (errno != EEXIST) {
        say("KvSystemCallProxyInterface::openAckPipe Error creating pipe to receive acks: errno=0x%08x (%s)\n",
            static_cast<unsigned>(errno), std::strerror(errno));
        m_ackFd = -1;
        return -1;
    }
    // Read-write, so the open does not wait for a writer; kept open from now
    // on, so an answer is never lost for want of a reader.
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        say("KvSystemCallProxyInterface::openAckPipe Error opening pipe: %s\n", path.c_str());
        m_ackFd = -1;
        return -1;
    }
    m_ackFd = fd;
    m_ackDev = info.st_dev;
    m_ackIno = info.st_ino;
    return fd;
}

void KvSystemCallProxyInterface::closeAckPipe()
{
    KvMutexLocker lock(m_mutex.get());
    if (m_ackFd >= 0)
        close(m_ackFd);
    m_ackFd = -1;
}

bool KvSystemCallProxyInterface::ackPipeCurrent() const
{
    if (m_ackFd < 0)
        return false;
    std::string path = kvSysPath(c_ackPipe);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_dev == m_ackDev && info.st_ino == m_ackIno;
}

int KvSystemCallProxyInterface::waitForAck(long timeoutSeconds)
{
    KvMutexLocker lock(m_mutex.get());
    return waitForAnswer(timeoutSeconds);
}

int KvSystemCallProxyInterface::readMessage(int64_t deadlineMs, uint32_t& type, uint32_t& length)
{
    uint8_t header[SystemCallProxyMessage::c_headerLength];
    size_t n = readFor(m_ackFd, header, 4, deadlineMs);
    if (n == 0)
        return 0;
    if (n < 4) {
        say("KvSystemCallProxyInterface::waitForAck Only read [%d] bytes of [%d] for type; exiting...\n",
            static_cast<int>(n), 4);
        discardPending(m_ackFd);
        return -1;
    }
    n = readFor(m_ackFd, header + 4, 4, nowMs() + c_restOfMessageMs);
    if (n < 4) {
        say("KvSystemCallProxyInterface::waitForAck Only read [%d] bytes of [%d] for length; exiting...\n",
            static_cast<int>(n), 4);
        discardPending(m_ackFd);
        return -1;
    }
    type = SystemCallProxyMessage::getU32(header);
    length = SystemCallProxyMessage::getU32(header + 4);
    if (length > SystemCallProxyMessage::c_maxLength) {
        say("KvSystemCallProxyInterface::waitForAck Message cannot exceed [%d] bytes (%d bytes requested); "
            "exiting...\n",
            static_cast<int>(SystemCallProxyMessage::c_maxLength), static_cast<int>(length));
        discardPending(m_ackFd);
        return -1;
    }
    if (length <= SystemCallProxyMessage::c_headerLength)
        return -1;
    std::memset(m_ackBuffer, 0, sizeof m_ackBuffer);
    size_t payload = length - SystemCallProxyMessage::c_headerLength;
    n = readFor(m_ackFd, m_ackBuffer, payload, nowMs() + c_restOfMessageMs);
    if (n < payload) {
        say("KvSystemCallProxyInterface::waitForAck Only read [%d] bytes out of expected [%d]; exiting...\n",
            static_cast<int>(n), static_cast<int>(length));
        discardPending(m_ackFd);
        return -1;
    }
    return 1;
}

void KvSystemCallProxyInterface::dropLateAnswers()
{
    if (m_ackFd < 0)
        return;
    if (!ackPipeCurrent()) {
        closeAckPipe();
        return;
    }
    // Whatever waits before the request is written answers an earlier one
    // whose wait has ended.
    uint32_t type = 0, length = 0;
    for (int r; (r = readMessage(nowMs(), type, length)) != 0;) {
        if (r < 0)
            continue;
        if (type != SystemCallProxyType::Ack) {
            say("KvSystemCallProxyInterface::sendProxyMsg dropping a stray message, msgType=[%u]\n", type);
            continue;
        }
        SystemCallProxyMessageAck ack(length, m_ackBuffer);
        say("KvSystemCallProxyInterface::sendProxyMsg dropping a late Ack (msgAcked [%u], errorCode [%d])\n",
            ack.msgAcked(), ack.errorCode());
    }
}

bool KvSystemCallProxyInterface::ensureAckPipe()
{
    if (ackPipeCurrent())
        return true;
    closeAckPipe();
    return openAckPipe() >= 0;
}

int KvSystemCallProxyInterface::waitForAnswer(long timeoutSeconds)
{
    // Without its FIFO no answer can come: the wait still runs its course,
    // so a caller cannot tell it from a helper that does not answer.
    const bool canRead = ensureAckPipe();
    const bool limited = timeoutSeconds > 0;
    const int64_t limitMs = limited ? kvScaledMs(static_cast<int64_t>(timeoutSeconds) * 1000) : 0;
    const int64_t deadline = nowMs() + limitMs;
    int helperMissing = 0;
    for (;;) {
        int64_t until = limited ? deadline : nowMs() + kvScaledMs(c_helperProbeMs);
        uint32_t type = 0, length = 0;
        int r = 0;
        if (canRead)
            r = readMessage(until, type, length);
        else
            sleepUntil(until);
        if (r < 0)
            return -1;
        if (r == 0) {
            int64_t now = nowMs();
            if (limited && now >= deadline) {
                say("KvSystemCallProxyInterface::waitForAck TIMED OUT after [%ld] seconds; errno=%d (%s)...\n",
                    timeoutSeconds, ETIMEDOUT, std::strerror(ETIMEDOUT));
                return -1;
            }
            if (!limited) {
                helperMissing = helperListening() ? 0 : helperMissing + 1;
                if (helperMissing >= 2) {
                    say("KvSystemCallProxyInterface::waitForAck helper is gone; giving up\n");
                    return -1;
                }
            }
            continue;
        }
        if (type != SystemCallProxyType::Ack) {
            say("KvSystemCallProxyInterface::waitForAck Expecting Ack, got msgType=[%d], length=[%d]...\n",
                static_cast<int>(type), static_cast<int>(length));
            return -1;
        }
        // The helper answers one request at a time and the request was
        // written after the FIFO was emptied: this is its answer, whatever
        // request type it names.
        SystemCallProxyMessageAck ack(length, m_ackBuffer);
        return ack.errorCode();
    }
}

int KvSystemCallProxyInterface::openDomainSocket()
{
    KvMutexLocker lock(m_mutex.get());
    if (m_socketFd >= 0)
        close(m_socketFd);
    m_socketFd = -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        say("KvSystemCallProxyInterface::openDomainSocket Failed to create UNIX Domain Socket, errno=%d (%s)\n", errno,
            std::strerror(errno));
        return -1;
    }
    say("KvSystemCallProxyInterface::openDomainSocket Opened Domain Socket, fd=%d!!\n", fd);
    std::string path = kvSysPath(c_domainSocket);
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    int result = -1;
    if (path.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, path.data(), path.size());
        result = connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof address);
    } else {
        errno = ENAMETOOLONG;
    }
    if (result != 0) {
        say("KvSystemCallProxyInterface::openDomainSocket Failed to connect to Domain Socket [%d], errno=%d (%s)\n", fd,
            errno, std::strerror(errno));
        close(fd);
        return -1;
    }
    say("KvSystemCallProxyInterface::openDomainSocket Successfully bound Domain Socket <%s> (fd=%d)!!\n", path.c_str(),
        fd);
    m_socketFd = fd;
    return fd;
}

int KvSystemCallProxyInterface::sendFd(int fd)
{
    KvMutexLocker lock(m_mutex.get());
    // A second try on a fresh connection: the helper may have restarted.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_socketFd < 0 && openDomainSocket() < 0) {
            say("KvSystemCallProxyInterface::sendFd() Cannot send FD - No Domain Socket\n");
            return -1;
        }
        char byte = 0;
        struct iovec data = { &byte, 1 };
        union {
            struct cmsghdr header;
            char space[CMSG_SPACE(sizeof(int))];
        } control;
        std::memset(&control, 0, sizeof control);
        struct msghdr message = {};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control.space;
        message.msg_controllen = sizeof control.space;
        struct cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);

        ssize_t sent = sendmsg(m_socketFd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EAGAIN
            && (pollFor(m_socketFd, POLLOUT, nowMs() + kvScaledMs(c_socketRoomMs)) & POLLOUT))
            sent = sendmsg(m_socketFd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0)
            return 0;
        say("KvSystemCallProxyInterface::sendFd() Failed: bytesSent=%d, socket=%d, fd=%d, errno=%d (%s)\n",
            static_cast<int>(sent), m_socketFd, fd, errno, std::strerror(errno));
        close(m_socketFd);
        m_socketFd = -1;
    }
    return -1;
}

int KvSystemCallProxyInterface::ifUp(const char* interfaceName)
{
    return validInterfaceName(interfaceName, "ifUp") ? request<SystemCallProxyMessageIfUp>(interfaceName) : -1;
}

int KvSystemCallProxyInterface::ifDown(const char* interfaceName)
{
    return validInterfaceName(interfaceName, "ifDown") ? request<SystemCallProxyMessageIfDown>(interfaceName) : -1;
}

int KvSystemCallProxyInterface::ifRestart(const char* interfaceName)
{
    return validInterfaceName(interfaceName, "ifRestart") ? request<SystemCallProxyMessageIfRestart>(interfaceName)
                                                          : -1;
}

int KvSystemCallProxyInterface::wirelessRestartLink()
{
    return request<SystemCallProxyMessageWirelessRestartLink>();
}

int KvSystemCallProxyInterface::loadkeys(const char* keymap)
{
    return present(keymap, "loadkeys") ? request<SystemCallProxyMessageLoadkeys>(keymap) : -1;
}

int KvSystemCallProxyInterface::radio(const char* code, const char* interfaceName)
{
    return validRadioCode(code) && validInterfaceName(interfaceName, "radio")
        ? request<SystemCallProxyMessageRadio>(code, interfaceName)
        : -1;
}

int KvSystemCallProxyInterface::miniunzip(const char* archive)
{
    return present(archive, "miniunzip") ? request<SystemCallProxyMessageMiniunzip>(archive) : -1;
}

int KvSystemCallProxyInterface::roamingOff(const char* interfaceName)
{
    return roaming(SystemCallProxyMessageRoaming::Off, interfaceName, "roamingOff");
}

int KvSystemCallProxyInterface::roamingOnBG(const char* interfaceName)
{
    return roaming(SystemCallProxyMessageRoaming::OnBG, interfaceName, "roamingOnBG");
}

int KvSystemCallProxyInterface::roamingOnA(const char* interfaceName)
{
    return roaming(SystemCallProxyMessageRoaming::OnA, interfaceName, "roamingOnA");
}

int KvSystemCallProxyInterface::roaming(uint32_t mode, const char* interfaceName, const char* caller)
{
    return validInterfaceName(interfaceName, caller) ? request<SystemCallProxyMessageRoaming>(mode, interfaceName) : -1;
}

int KvSystemCallProxyInterface::systemCall(const char* command, bool wait, long timeoutSeconds)
{
    if (!present(command, "systemCall"))
        return -1;
    if (wait) {
        SystemCallProxyMessageGenericSync msg(command);
        return sendProxyMsg(&msg, timeoutSeconds);
    }
    SystemCallProxyMessageGenericAsync msg(command);
    return sendProxyMsg(&msg, timeoutSeconds);
}

int KvSystemCallProxyInterface::systemCallNoShell(const char* command, int timeoutSeconds, int outputFd, bool wait)
{
    if (!wait || !present(command, "systemCallNoShell"))
        return -1;
    SystemCallProxyMessageGenericNoShellSync msg(command, timeoutSeconds, outputFd);
    return sendProxyMsg(&msg, timeoutSeconds >= 1 ? timeoutSeconds + 3 : 0);
}
