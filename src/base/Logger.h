// The program-wide logging front end. Every subsystem logs through
// Logger::Instance()->Log(category, level, ...) or Print(...).
//
// Each of the 28 categories is a log-core logger named "zev." plus the
// category's name, made when the Logger is first used, so it inherits the root
// logger's printer, level and format as they are then: the start-up calls
// ConfigureRootLogger() first. Levels run opposite to the core's priorities:
// level 0 Diag .. 4 FATAL becomes priority 5 - level, so at the start-up level
// 2 only ERROR and FATAL pass; Print() logs on zev.debug (level 5) and always
// appears unless that category is disabled.
//
// Every line of every logger that carries the root's printer ends in
// PrintLine(): the debug pipe (while the debug manager asks for lines),
// standard error and the one live subscriber.
//
// SIGUSR1 turns one more category to full detail per signal, in category
// order, and then all of them ("Now logging <name>"). The handler only writes
// a byte to a pipe; a thread of the Logger does the step.
#pragma once

#include "base/LogRing.h"
#include "base/LoggerHeldLines.h"
#include "base/LoggerSubscriber.h"
#include "base/NamedThread.h"
#include "kv/kvLog.h"
#include "kv/kvThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>

class KvDebugManagerInterface;

namespace LogCat {
enum : int {
    Unknown = 0,
    Memory,
    Vorp,
    Dispatcher,
    ConfigurationData,
    VorpFileTransfer,
    Misc,
    Cache,
    Graphic,
    Xml,
    Command,
    Border,
    Setup,
    Channel,
    Level,
    Page,
    Button,
    Bargraph,
    TextArea,
    Phal,
    Input,
    Telnet,
    Power,
    Card,
    Network,
    Desktop,
    Sip,
    Debug,
    Count
};
}

namespace LogLevel {
enum : int { Diag = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };
}

class Logger {
public:
    // Constructed on first use with a ring of 1000 entries (or ringSize, when
    // this is the first use). Lives for the whole process.
    static Logger* Instance();
    static Logger* Instance(int ringSize);
    // The instance when it exists already, else null; never constructs.
    static Logger* Existing();

    // The start-up's first step: the root logger gets the printer "zev_printer",
    // level 2 and the format "ZEV  %t [%p] (%n/%l) %s".
    static void ConfigureRootLogger();

    void Log(int category, int level, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintLine(const char* line);

    // The calling thread's lines go to receiver (null: printed again) until
    // the next call; returns the receiver held before.
    static LoggerHeldLines* holdLines(LoggerHeldLines* receiver);
    // Logs a line that holdLines kept back, as Log would have.
    void logHeld(int category, int level, const char* text) { Log(category, level, "%s", text); }

    // A category name, or anything beginning with "all" (Enable) or exactly
    // "all" (Disable) for every category. Other names set the logger "zev."
    // plus the name, created when missing.
    void Enable(const char* name);
    void Disable(const char* name);

    // Hands SIGUSR1 to the rotation thread; safe in signal context.
    static void SignalHandler(int signal);

    // The sink towards the outside debug manager, an instance named "ZEV".
    void CreateDebugPipe();
    KvDebugManagerInterface* debugPipe() const { return m_debugPipe.load(); }

    void WriteLog(int category, int level, time_t time, const char* text);
    int GetLogEntryCount();
    // buffer holds 1024 bytes; the text's length, 0 when there is no entry n.
    int GetLogEntryText(char* buffer, int n);
    // buffer holds 128 bytes; the header's length, 0 when there is no entry n.
    int GetLogEntryHeader(char* buffer, int n);

    // The current time "%02d/%02d %02d:%02d:%02d.%02ld" into buffer, or into a
    // buffer of the calling thread when buffer or size is 0.
    char* GetTimestamp(char* buffer, size_t size);
    static const char* GetLoggerPrefix();
    static const char* GetDayName(int day);
    static const char* GetLevelName(int level);
    static const char* GetObjectName(int category);

    // Returns once no other thread is still handing a line to the subscriber
    // it replaces, so that the caller may destroy that one.
    void setSubscriber(LoggerSubscriber* subscriber);
    LoggerSubscriber* subscriber() const { return m_subscriber.load(); }
    uint32_t debugFlags() const { return m_debugFlags.load(); }
    void setDebugFlags(uint32_t flags) { m_debugFlags.store(flags); }
    KvLogger* categoryLogger(int category) const;

private:
    explicit Logger(int ringSize);
    ~Logger() = delete; // never destroyed: threads may log until the process ends
    void setAll(int level);
    void rotate();
    void startRotation();
    void runRotation();

    static std::atomic<Logger*> m_LoggerInstance;

    std::atomic<LoggerSubscriber*> m_subscriber { nullptr };
    // Lines being handed to a subscriber now, on any thread.
    std::atomic<int> m_handingOver { 0 };
    LogRing m_ring;
    std::atomic<uint32_t> m_debugFlags { 0 };
    std::atomic<KvDebugManagerInterface*> m_debugPipe { nullptr };
    KvLogger* m_loggers[LogCat::Count];
    int m_rotation = 0; // only the rotation thread
    int m_rotationRead = -1;
    // Never joined: it serves until the process ends.
    NamedThread m_rotationThread;
};

// The plain printer "zev_printer" of the root logger.
void zevLogPrinter(const char* line);
