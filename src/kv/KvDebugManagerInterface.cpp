#include "kv/KvDebugManagerInterface.h"

#include "kv/kvSysRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t c_lineMax = 512;
constexpr size_t c_payloadMax = 251;
constexpr size_t c_nameMax = 32;
constexpr uint8_t c_typeLog = 1;
constexpr uint8_t c_typeControl = 2;
constexpr long c_receiveSeconds = 10;

// Logger names from outside: printable text without blanks.
bool plausibleName(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F)
            return false;
    return true;
}

} // namespace

KvDebugManagerInterface::KvDebugManagerInterface(const char* name)
    : m_mutex(makeKvMutex())
    , m_debugLogger(kvLogGetLogger("kvutil.debug"))
{
    m_name = name ? std::string(name) : std::to_string(kvThreadSelf());
    if (m_name.size() > c_nameMax)
        m_name.resize(c_nameMax);
    m_dataPath = kvSysPath("/opt/tools/pipes/debug_data_pipe");
    m_controlPath = kvSysPath("/opt/tools/pipes/debug_control_pipe_") + m_name;
    m_wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    start("KvDebug", -1, 64000);
    kvLogInfo(m_debugLogger, "KvDebugManagerInterface::KvDebugManagerInterface %s", m_name.c_str());
}

KvDebugManagerInterface::~KvDebugManagerInterface()
{
    // The thread first: it still reads the control pipe.
    stop();
    closePipe();
}

void KvDebugManagerInterface::onStopRequest()
{
    uint64_t one = 1;
    ssize_t ignored = ::write(m_wakeFd.get(), &one, sizeof one);
    (void)ignored;
}

int KvDebugManagerInterface::openPipe(const char* path)
{
    KvMutexLocker lock(m_mutex.get());
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (::mkfifo(path, 0600) != 0 && errno != EEXIST) {
        std::printf("KvDebugManagerInterface::openPipe Error creating pipe %s: errno=0x%08x (%s)\n", path,
            static_cast<unsigned>(errno), std::strerror(errno));
        return -1;
    }
    std::printf("KvDebugManagerInterface::openPipe Fifo [%s] created successfully, about to open....\n", path);
    // Read-write, so that the open does not wait for a partner and reads never see end of file.
    int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("KvDebugManagerInterface::openPipe ERROR opening pipe: %s\n", std::strerror(errno));
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        std::printf("KvDebugManagerInterface::openPipe ERROR opening pipe: %s is no FIFO\n", path);
        ::close(fd);
        return -1;
    }
    return fd;
}

void KvDebugManagerInterface::closePipe()
{
    KvMutexLocker lock(m_mutex.get());
    for (KvUniqueFd* fd : { &m_dataFd, &m_controlFd }) {
        if (!fd->valid())
            continue;
        kvLogDebug(m_debugLogger, "KvDebugManagerInterface::closeAckPipe Closing pipe (fd=%d)", fd->get());
        fd->reset();
    }
}

int KvDebugManagerInterface::sendMsg(const uint8_t* frame, uint8_t length)
{
    KvMutexLocker lock(m_mutex.get());
    if (!m_dataFd.valid())
        m_dataFd.reset(openPipe(m_dataPath.c_str()));
    if (!m_dataFd.valid())
        return -1;
    return static_cast<int>(::write(m_dataFd.get(), frame, length));
}

int KvDebugManagerInterface::sendFrame(uint8_t type, const uint8_t* payload, size_t length)
{
    uint8_t frame[4 + c_payloadMax];
    if (length > c_payloadMax)
        length = c_payloadMax;
    KvMutexLocker lock(m_mutex.get()); // the sequence follows the order of the writes
    frame[0] = ':';
    frame[1] = ++m_sequence;
    frame[2] = type;
    frame[3] = static_cast<uint8_t>(length);
    std::memcpy(frame + 4, payload, length);
    return sendMsg(frame, static_cast<uint8_t>(4 + length));
}

int KvDebugManagerInterface::sendLogLine(const char* line)
{
    if (!line)
        return -1;
    size_t length = std::strlen(line);
    if (!m_started.load())
        return static_cast<int>(length);
    if (length > c_lineMax)
        return -1;
    return sendFrame(c_typeLog, reinterpret_cast<const uint8_t*>(line), length);
}

int KvDebugManagerInterface::sendControl(const char* name, uint8_t value)
{
    if (!name)
        return -1;
    size_t length = std::strlen(name);
    if (length >= c_lineMax || length + 1 > c_payloadMax)
        return -1;
    kvLogDebug(m_debugLogger, "KvDebugManagerInterface::sendControl %s/%i", name, value);
    uint8_t payload[c_payloadMax];
    payload[0] = value;
    std::memcpy(payload + 1, name, length);
    return sendFrame(c_typeControl, payload, length + 1);
}

void KvDebugManagerInterface::receiveData(long seconds)
{
    if (!m_controlFd.valid())
        m_controlFd.reset(openPipe(m_controlPath.c_str()));
    const int control = m_controlFd.get();
    fd_set readable;
    FD_ZERO(&readable);
    int top = -1;
    for (int fd : { control, m_wakeFd.get() }) {
        if (fd >= 0) {
            FD_SET(fd, &readable);
            top = fd > top ? fd : top;
        }
    }
    timeval wait { seconds, 0 };
    int n = ::select(top + 1, &readable, nullptr, nullptr, &wait);
    if (n <= 0 || control < 0 || !FD_ISSET(control, &readable)) {
        if (n <= 0)
            kvLogDebug(m_debugLogger,
                "KvDebugManagerInterface::receiveData TIMED OUT after [%ld] seconds; errno=%d (%s)...", seconds, errno,
                std::strerror(errno));
        return;
    }
    kvLogDebug(m_debugLogger,
        "KvDebugManagerInterface::receiveData Incoming message detected from Battery Manager (fd=%d)!!!!", control);
    ssize_t got = ::read(control, m_buffer + m_fill, sizeof m_buffer - m_fill);
    if (got > 0)
        m_fill = static_cast<uint16_t>(m_fill + got);
}

int KvDebugManagerInterface::parseData(uint8_t* frame)
{
    size_t skip = 0;
    while (skip < m_fill && m_buffer[skip] != ':') {
        kvLogWarn(m_debugLogger, "KvDebugManagerInterface::parseData discarding %i", m_buffer[skip]);
        ++skip;
    }
    if (skip) {
        std::memmove(m_buffer, m_buffer + skip, m_fill - skip);
        m_fill = static_cast<uint16_t>(m_fill - skip);
    }
    if (m_fill < 4 || m_fill < m_buffer[3] + 4u)
        return -1;
    int length = m_buffer[3] + 4;
    std::memcpy(frame, m_buffer, static_cast<size_t>(length));
    std::memmove(m_buffer, m_buffer + length, m_fill - static_cast<size_t>(length));
    m_fill = static_cast<uint16_t>(m_fill - length);
    kvLogDebug(m_debugLogger, "KvDebugManagerInterface::parseData message found length:%i ", length);
    return length;
}

void KvDebugManagerInterface::handleFrame(const uint8_t* frame, int length)
{
    const uint8_t type = frame[2];
    const bool control = type == c_typeControl && length > 4;
    const uint8_t value = control ? frame[4] : 0;
    std::string name = control ? std::string(reinterpret_cast<const char*>(frame) + 5, static_cast<size_t>(length - 5))
                               : std::string();
    kvLogDebug(m_debugLogger, "KvDebugManagerInterface::run received message %i, %s, %i", type, name.c_str(), value);
    if (type == c_typeControl && !control)
        kvLogError(m_debugLogger, "KvDebugManagerInterface::run control frame without value dropped");
    if (!control)
        return;
    if (name.compare(0, 5, "KvDeb") != 0) {
        if (!plausibleName(name)) {
            kvLogError(m_debugLogger, "KvDebugManagerInterface::run bad logger name dropped (%zu bytes)", name.size());
            return;
        }
        kvLogInfo(m_debugLogger, "KvDebugManagerInterface::run setting log %s to level %i", name.c_str(), value);
        kvLogSetLevel(kvLogGetLogger(name.c_str()), value);
        return;
    }
    if (value == 0) {
        if (m_started.exchange(false))
            kvLogInfo(m_debugLogger, "KvDebugManagerInterface::run stop received");
    } else if (!m_started.exchange(true)) {
        kvLogInfo(m_debugLogger, "KvDebugManagerInterface::run start received");
    }
}

void KvDebugManagerInterface::run()
{
    sendControl(m_name.c_str(), 0); // the announcement
    uint8_t frame[4 + 255];
    while (!stopRequested()) {
        receiveData(c_receiveSeconds);
        for (int length = parseData(frame); length > 0; length = parseData(frame))
            handleFrame(frame, length);
    }
}
