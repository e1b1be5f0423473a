/*
 * Routes messages by category to the kv loggers and passes finished lines on. ConfigureRootLogger
 * installs zevLogPrinter, which hands lines to PrintLine for the debug pipe, standard error and
 * the subscriber. A thread that set a receiver with holdLines has its messages go there instead of
 * to the loggers. SIGUSR1 reaches a rotation thread through a pipe, and that thread enables one
 * more category per signal. The ring is separate: WriteLog fills it, Log does not, and the
 * GetLogEntry methods read it.
 */
#include "base/Logger.h"

#include "kv/KvDebugManagerInterface.h"
#include "kv/kvThread.h"
#include "kv/kvTimeStamp.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Indexed by the LogCat values, so the order must match theirs. The extra last entry, "all", is no
// category with a logger of its own; it serves rotate and GetObjectName.
const char* const c_categoryNames[LogCat::Count + 1]
    = { "unknown", "memory", "vorp", "dispatcher", "configurationdata", "vorpfiletransfer", "misc", "cache", "graphic",
          "xml", "command", "border", "setup", "channel", "level", "page", "button", "bargraph", "textarea", "phal",
          "input", "telnet", "power", "card", "network", "desktop", "sip", "debug", "all" };

constexpr const char* c_prefix = "zev.";
constexpr int c_defaultRing = 1000;
constexpr int c_headerSize = 128;

// Set while this thread hands a line to the subscriber.
thread_local bool t_handingOver = false;
// Where this thread's lines go instead of the loggers.
thread_local LoggerHeldLines* t_heldLines = nullptr;

// The message of a held line, formatted as the log core would.
void holdLine(int category, int level, const char* format, va_list args)
{
    char text[1024];
    va_list again;
    // The first vsnprintf uses up args, so a second pass for a long message needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    // A length of 1024 or more means the text was cut: a message of 1500 characters is formatted
    // again into 1501 bytes.
    if (length >= 0 && static_cast<std::size_t>(length) >= sizeof text) {
        std::string longer(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(longer.data(), longer.size(), format, again);
        t_heldLines->heldLine(category, level, longer.c_str());
    } else {
        t_heldLines->heldLine(category, level, length < 0 ? "" : text);
    }
    va_end(again);
}

// The SIGUSR1 pipe: written by the handler, read by the rotation thread.
std::atomic<int> g_signalWrite { -1 };

KvLogger* zevLogger(const char* name)
{
    return kvLogGetLogger((std::string(c_prefix) + name).c_str());
}

} // namespace

std::atomic<Logger*> Logger::m_LoggerInstance { nullptr };

Logger* Logger::Instance()
{
    return Instance(c_defaultRing);
}

// The ring size counts only in the call that creates the Logger; later calls get the existing
// instance whatever they pass. The object is not deleted here, so loggers, ring and rotation
// thread may keep using it.
Logger* Logger::Instance(int ringSize)
{
    if (Logger* l = m_LoggerInstance.load())
        return l;
    static std::once_flag once;
    std::call_once(once, [ringSize] {
        auto* logger = new Logger(ringSize);
        m_LoggerInstance.store(logger);
        // Started once the instance is there: the start logs its own line.
        logger->startRotation();
    });
    return m_LoggerInstance.load();
}

// Unlike Instance, this creates nothing and returns null before the Logger exists.
Logger* Logger::Existing()
{
    return m_LoggerInstance.load();
}

void Logger::ConfigureRootLogger()
{
    KvLogger* root = kvLogGetLogger("");
    kvLogAddPrinter(root, "zev_printer", zevLogPrinter);
    kvLogSetLevel(root, 2);
    kvLogSetFormat(root, "ZEV  %t [%p] (%n/%l) %s");
}

Logger::Logger(int ringSize)
    : m_ring(ringSize)
{
    int fds[2];
    // The pipe is ready before the handler is registered, so that a signal arriving at once finds
    // its write end.
    if (pipe2(fds, O_CLOEXEC) == 0) {
        fcntl(fds[1], F_SETFL, O_NONBLOCK); // the handler never blocks on a full pipe
        g_signalWrite.store(fds[1]);
        m_rotationRead = fds[0];
    }
    struct sigaction action { };
    action.sa_handler = &Logger::SignalHandler;
    // Blocking system calls that the signal interrupts are resumed where the system allows it,
    // rather than failing with EINTR throughout the program.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    bool registered = sigaction(SIGUSR1, &action, nullptr) == 0;

    for (int c = 0; c < LogCat::Count; ++c)
        m_loggers[c] = zevLogger(c_categoryNames[c]);
    // Print logs to this category at level 5, so its level is raised to match before Print is
    // first used.
    kvLogSetLevel(m_loggers[LogCat::Debug], 5);
    if (!registered)
        Print("Error registering signal handler: %s", std::strerror(errno));
}

KvLogger* Logger::categoryLogger(int category) const
{
    return category >= 0 && category < LogCat::Count ? m_loggers[category] : nullptr;
}

void Logger::Log(int category, int level, const char* format, ...)
{
    KvLogger* logger = categoryLogger(category);
    // This check comes before the one for held lines, so a bad category is reported through Print
    // even on a thread that holds its lines.
    if (!logger) {
        Print("Logger::Log category %d out of range", category);
        return;
    }
    va_list args;
    va_start(args, format);
    // The kv loggers count the other way round: level 3, "ERROR" in GetLevelName, becomes 2, and
    // level 0, "Diag", becomes 5.
    if (t_heldLines)
        holdLine(category, level, format, args);
    else
        kvLogV(logger, 5 - level, format, args);
    va_end(args);
}

void Logger::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (t_heldLines)
        holdLine(LogCat::Debug, LogLevel::Diag, format, args);
    else
        kvLogV(m_loggers[LogCat::Debug], 5, format, args);
    va_end(args);
}

// Affects the calling thread only. The former receiver is returned so that nested holders can put
// it back; null sends lines to the loggers again. The receiver must outlive its time here, as only
// a bare pointer is kept.
LoggerHeldLines* Logger::holdLines(LoggerHeldLines* receiver)
{
    LoggerHeldLines* before = t_heldLines;
    t_heldLines = receiver;
    return before;
}

void Logger::CreateDebugPipe()
{
    static std::once_flag once;
    // The pointer is published after construction, so PrintLine on another thread sees either null
    // or a finished object.
    std::call_once(once, [this] { m_debugPipe.store(new KvDebugManagerInterface("ZEV")); });
}

void Logger::PrintLine(const char* line)
{
    if (KvDebugManagerInterface* pipe = m_debugPipe.load())
        pipe->sendLogLine(line);
    std::fprintf(stderr, "%s\n", line);
    // Without a subscriber the line skips the counting below.
    if (m_subscriber.load() == nullptr)
        return;
    // Counted before the subscriber is read: setSubscriber, which stores
    // first and reads the count after, either keeps this line from the old
    // subscriber or waits for it.
    t_handingOver = true;
    m_handingOver.fetch_add(1);
    // Read again because the subscriber may have been removed since the test above.
    if (LoggerSubscriber* s = m_subscriber.load())
        s->logLine(line);
    m_handingOver.fetch_sub(1);
    t_handingOver = false;
}

// Once this returns after the wait, no thread is still inside the old subscriber's logLine, so its
// owner may destroy it. The caller must not hold a lock that logLine needs, or the wait would not
// end.
void Logger::setSubscriber(LoggerSubscriber* subscriber)
{
    // This store must come before the count is read, in the atomics' default sequential order.
    // With a weaker order both sides could miss each other, and a line could still reach the old
    // subscriber after the return.
    m_subscriber.store(subscriber);
    // A subscriber replaced from inside its own logLine cannot wait for it.
    if (t_handingOver)
        return;
    while (m_handingOver.load() != 0)
        std::this_thread::yield();
}

void zevLogPrinter(const char* line)
{
    // Constructing the Logger here, under the mutex of the logger that prints,
    // could deadlock with a logger being created elsewhere: lines that come
    // before the Logger exists go to standard error alone.
    if (Logger* l = Logger::Existing())
        l->PrintLine(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

void Logger::setAll(int level)
{
    for (KvLogger* l : m_loggers)
        kvLogSetLevel(l, level);
}

void Logger::Enable(const char* name)
{
    if (!name)
        return;
    if (std::strncmp(name, "all", 3) == 0)
        setAll(5);
    else
        kvLogSetLevel(zevLogger(name), 5);
}

void Logger::Disable(const char* name)
{
    if (!name)
        return;
    if (std::strcmp(name, "all") == 0)
        setAll(0);
    else
        kvLogSetLevel(zevLogger(name), 0);
}

// Runs in signal context, where taking a lock or allocating could deadlock. It therefore only
// writes one byte and leaves the logging to the rotation thread.
void Logger::SignalHandler(int signal)
{
    if (signal != SIGUSR1)
        return;
    // write may change errno, which the interrupted code may be about to read.
    int saved = errno;
    int fd = g_signalWrite.load();
    if (fd >= 0) {
        char step = 1;
        // The result is dropped on purpose: when the pipe is full this step is lost, but enough
        // others are waiting.
        ssize_t ignored = write(fd, &step, 1);
        (void)ignored;
    }
    errno = saved;
}

void Logger::startRotation()
{
    if (m_rotationRead >= 0)
        m_rotationThread = NamedThread("LoggerSignal", LogCat::Misc, [this] { runRotation(); });
}

void Logger::runRotation()
{
    char steps[32];
    for (;;) {
        ssize_t n = read(m_rotationRead, steps, sizeof steps);
        // An interrupted read gives -1 with EINTR; the loop below then runs zero times and the
        // read is repeated.
        if (n < 0 && errno != EINTR)
            return;
        // One byte is one signal, so three signals that piled up advance three categories.
        for (ssize_t i = 0; i < n; ++i)
            rotate();
    }
}

// Categories enabled by earlier steps stay on. After the last category comes "all", which raises
// every logger in the table, and the count then returns to 0.
void Logger::rotate()
{
    const char* name = c_categoryNames[m_rotation];
    Enable(name);
    Print("Now logging %s", name);
    m_rotation = (m_rotation + 1) % (LogCat::Count + 1);
}

void Logger::WriteLog(int category, int level, time_t time, const char* text)
{
    m_ring.write(category, level, time, text);
}

int Logger::GetLogEntryCount()
{
    return m_ring.count();
}

// No size is passed, so the buffer must have room for the longest entry, 1023 characters and the
// zero. The entry is copied out of the ring first, so the ring's lock is not held while the buffer
// is filled.
int Logger::GetLogEntryText(char* buffer, int n)
{
    LogEntry e;
    if (!buffer || !m_ring.entry(n, e))
        return 0;
    size_t length = std::strlen(e.text);
    std::memcpy(buffer, e.text, length + 1);
    return static_cast<int>(length);
}

// The buffer must hold c_headerSize bytes, the limit given to snprintf.
int Logger::GetLogEntryHeader(char* buffer, int n)
{
    LogEntry e;
    if (!buffer || !m_ring.entry(n, e))
        return 0;
    tm local {};
    localtime_r(&e.time, &local);
    // Entries are numbered from 1 here, so the newest, n = 0, shows as 1. The date is
    // month-day-year; tm counts months from 0 and years from 1900.
    int length = std::snprintf(buffer, c_headerSize, "%3d: %2.2d-%2.2d-%4.04d %-3s %2.2d:%2.2d:%2.02d %-5s %-22s",
        n + 1, local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, GetDayName(local.tm_wday), local.tm_hour,
        local.tm_min, local.tm_sec, GetLevelName(e.level), GetObjectName(e.category));
    // snprintf returns the length the full text would have had; a cut header reports the 127
    // characters really stored.
    return length < 0 ? 0 : (length < c_headerSize ? length : c_headerSize - 1);
}

char* Logger::GetTimestamp(char* buffer, size_t size)
{
    // The fallback buffer belongs to the thread: its text lasts until the same thread next calls
    // without a buffer.
    thread_local char own[32];
    if (!buffer || size == 0) {
        buffer = own;
        size = sizeof own;
    }
    kvTimeStamp(buffer, size);
    return buffer;
}

const char* Logger::GetLoggerPrefix()
{
    return c_prefix;
}

const char* Logger::GetDayName(int day)
{
    static const char* const names[] = { "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT" };
    return day >= 0 && day < 7 ? names[day] : "???";
}

const char* Logger::GetLevelName(int level)
{
    static const char* const names[] = { "Diag", "Info", "WARN", "ERROR", "FATAL" };
    return level >= 0 && level < 5 ? names[level] : "???";
}

const char* Logger::GetObjectName(int category)
{
    // Count itself is allowed, unlike in categoryLogger, because the name table has the extra
    // entry "all".
    return category >= 0 && category <= LogCat::Count ? c_categoryNames[category] : "???";
}
