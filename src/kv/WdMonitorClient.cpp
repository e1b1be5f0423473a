#include "kv/WdMonitorClient.h"

#include "kv/kvClock.h"
#include "kv/kvPipeWrite.h"
#include "kv/kvSysRoot.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* c_unnamed = "UNNAMED";
// Names stay short and blank-free, so a line splits into its fields and stays
// far below the FIFO's atomic write size.
constexpr size_t c_maxName = 64;

bool keyCharacter(unsigned char c)
{
    return c >= 0x21 && c <= 0x7E;
}

std::string lineName(const std::string& name)
{
    std::string out;
    for (unsigned char c : name.substr(0, c_maxName))
        out += keyCharacter(c) ? static_cast<char>(c) : '_';
    return out.empty() ? c_unnamed : out;
}

void appendKeyBytes(std::string& key, const unsigned char* bytes, size_t n)
{
    for (size_t i = 0; i < n && key.size() < WdMonitorClient::c_keyLength; ++i)
        if (keyCharacter(bytes[i]))
            key += static_cast<char>(bytes[i]);
}

} // namespace

WdMonitorClient::WdMonitorClient(const std::string& name, int periodSeconds)
    : m_period(periodSeconds)
    , m_key(makeKey())
    , m_name(lineName(name))
{
    registerClient();
}

WdMonitorClient::WdMonitorClient(const std::string& name)
    : WdMonitorClient(name, c_minPeriodSeconds)
{
}

WdMonitorClient::WdMonitorClient(int periodSeconds)
    : WdMonitorClient(c_unnamed, periodSeconds)
{
}

WdMonitorClient::WdMonitorClient()
    : WdMonitorClient(c_unnamed, c_minPeriodSeconds)
{
}

WdMonitorClient::~WdMonitorClient()
{
    if (m_fd > 0) {
        writeKeyLine('D');
        close(m_fd);
    }
}

void WdMonitorClient::registerClient()
{
    if (m_period < c_minPeriodSeconds) {
        m_period = c_minPeriodSeconds;
        m_kickIntervalMs = 5000;
    } else {
        m_kickIntervalMs = (m_period / 4) * 1000;
    }
    m_lastKickMs = 0;
    m_kicked = false;

    if (m_fd > 0)
        close(m_fd);
    m_fd = -1;
    openPipe();
}

void WdMonitorClient::openPipe()
{
    // Non-blocking: with no watchdog reading, the open fails at once instead
    // of holding the caller (the platform's constructor) for ever.
    std::string path = kvSysPath(c_pipePath);
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    if (fd == 0) {
        // Descriptor 0 reads as "not open": move it, or it would leak at
        // every try.
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        close(fd);
        fd = moved;
    }
    if (fd <= 0)
        return;
    m_fd = fd;
    writeLine("A " + m_key + " " + m_name + " " + std::to_string(m_period) + "\n");
}

void WdMonitorClient::kick()
{
    int64_t now = kvCurrentTimeGet();
    if (m_kicked && now - m_lastKickMs <= m_kickIntervalMs)
        return;
    m_kicked = true;
    m_lastKickMs = now;
    writeKeyLine('U');
}

void WdMonitorClient::clearAll()
{
    writeKeyLine('E');
}

void WdMonitorClient::enableWatchdog()
{
    writeKeyLine('W');
}

void WdMonitorClient::disableWatchdog()
{
    writeKeyLine('w');
}

void WdMonitorClient::reportF()
{
    writeKeyLine('F');
}

void WdMonitorClient::reportR()
{
    writeKeyLine('R');
}

void WdMonitorClient::reportP()
{
    writeKeyLine('P');
}

void WdMonitorClient::writeKeyLine(char letter)
{
    writeLine(std::string(1, letter) + " " + m_key + "\n");
}

void WdMonitorClient::writeLine(const std::string& line)
{
    // A watchdog that starts after the client gets its registration with the
    // first line written once it reads, so the open is tried again each time.
    if (m_fd <= 0)
        openPipe();
    // A full FIFO or a vanished watchdog loses the line; nothing is retried.
    // A watchdog that went away makes its FIFO anew when it starts again, so
    // the pipe is opened again at the next line and the registration goes
    // first: a restarted watchdog would otherwise never hear from us.
    if (m_fd > 0 && kvWriteNoSigpipe(m_fd, line.data(), line.size()) < 0 && errno == EPIPE) {
        close(m_fd);
        m_fd = -1;
    }
}

std::string WdMonitorClient::makeKey()
{
    std::string key;
    unsigned char bytes[64];
    std::string path = kvSysPath("/dev/urandom");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // A device gives bytes without end; a short file ends the reading.
        for (int rounds = 0; key.size() < c_keyLength && rounds < 64; ++rounds) {
            ssize_t n = read(fd, bytes, sizeof bytes);
            if (n <= 0)
                break;
            appendKeyBytes(key, bytes, static_cast<size_t>(n));
        }
        close(fd);
    }
    for (int rounds = 0; key.size() < c_keyLength && rounds < 64; ++rounds) {
        ssize_t n = getrandom(bytes, sizeof bytes, GRND_NONBLOCK);
        if (n <= 0)
            break;
        appendKeyBytes(key, bytes, static_cast<size_t>(n));
    }
    // Last resort: still a distinct key, if not an unguessable one.
    uint64_t state = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<uint64_t>(getpid()) << 32) ^ reinterpret_cast<uintptr_t>(&key);
    while (key.size() < c_keyLength) {
        state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        key += static_cast<char>(0x21 + (z ^ (z >> 31)) % (0x7E - 0x21 + 1));
    }
    return key;
}
