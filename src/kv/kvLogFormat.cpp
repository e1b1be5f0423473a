// Formatting of one log line. Each line is built in buffers of its own call, so
// a printer that logs on the logger it serves (the logger's mutex is recursive)
// cannot overwrite the line that the outer call is still handing out.
#include "kv/KvLoggerRecord.h"
#include "kv/kvFastFormat.h"
#include "kv/kvTimeStamp.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {

constexpr size_t c_lineSize = 512;
constexpr int c_maxDepth = 4;

thread_local int t_depth = 0;

class Depth {
public:
    Depth() { ++t_depth; }
    ~Depth() { --t_depth; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
};

// The calling thread's id as text, made once per thread.
const char* threadText()
{
    thread_local char text[24] = {};
    if (text[0] == '\0')
        *std::to_chars(text, text + sizeof text - 1, static_cast<long>(pthread_self())).ptr = '\0';
    return text;
}

// Appends text behind pos, cut to the line; returns the new end.
size_t insert(char* line, size_t pos, const char* text)
{
    size_t n = strnlen(text, c_lineSize - 1 - pos);
    std::memcpy(line + pos, text, n);
    line[pos + n] = '\0';
    return pos + n;
}

// The message is formatted straight into its place in the line.
void build(char* line, const KvLogger* logger, int priority, const char* format, va_list args)
{
    size_t pos = 0;
    line[0] = '\0';
    for (const char* f = logger->format; *f && pos < c_lineSize - 1; ++f) {
        if (*f != '%' || !f[1]) {
            // The run of plain text up to the next conversion, at once.
            const char* mark = f + 1;
            while (*mark != '\0' && *mark != '%')
                ++mark;
            const size_t run = static_cast<size_t>(mark - f);
            const size_t n = std::min(run, c_lineSize - 1 - pos);
            std::memcpy(line + pos, f, n);
            pos += n;
            line[pos] = '\0';
            f += run - 1;
            continue;
        }
        char scratch[3];
        const char* text = scratch;
        switch (*++f) {
        case 't':
            pos += static_cast<size_t>(kvTimeStamp(line + pos, c_lineSize - pos));
            continue;
        case 'p':
            text = threadText();
            break;
        case 'n':
            text = logger->name.empty() ? "(NULL)" : logger->name.c_str();
            break;
        case 'l':
            text = kvLogPriorityName(priority);
            break;
        case 's': {
            va_list copy;
            va_copy(copy, args);
            const int n = kvFormat(line + pos, c_lineSize - pos, format ? format : "", copy);
            va_end(copy);
            pos += std::min(n > 0 ? static_cast<size_t>(n) : 0, c_lineSize - 1 - pos);
            continue;
        }
        default:
            scratch[0] = '%';
            scratch[1] = *f;
            scratch[2] = '\0';
            break;
        }
        pos = insert(line, pos, text);
    }
}

} // namespace

const char* kvLogPriorityName(int priority)
{
    switch (priority) {
    case 1:
        return "FATAL";
    case 2:
        return "ERROR";
    case 3:
        return "WARN";
    case 4:
        return "info";
    case 5:
        return "debug";
    default:
        return "???";
    }
}

void doLog(KvLogger* logger, int priority, const char* format, va_list args)
{
    if (!logger || t_depth >= c_maxDepth)
        return;
    Depth depth;
    char line[c_lineSize];

    kvMutexLock(logger->mutex, -1, "common/kvLog", __LINE__, "doLog", "");
    if (logger->format[0])
        build(line, logger, priority, format, args);
    else
        kvFormat(line, sizeof line, format ? format : "", args);
    if (!logger->printers) {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
    }
    for (KvLogPrinter* p = logger->printers; p; p = p->next) {
        if (p->level < priority)
            continue;
        if (p->kind == KvLogContextPrinter) {
            if (p->contextFunction)
                p->contextFunction(p->context, line);
        } else if (p->function) {
            p->function(line);
        }
    }
    kvMutexUnlock(logger->mutex);
}

void kvLogV(KvLogger* logger, int priority, const char* format, va_list args)
{
    if (!logger || priority > logger->level.load(std::memory_order_relaxed))
        return;
    doLog(logger, priority, format, args);
}

#define KV_LOG_SHORT(name, priority)                                                                                   \
    void name(KvLogger* logger, const char* format, ...)                                                               \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        kvLogV(logger, priority, format, args);                                                                        \
        va_end(args);                                                                                                  \
    }
KV_LOG_SHORT(kvLogError, 2)
KV_LOG_SHORT(kvLogWarn, 3)
KV_LOG_SHORT(kvLogInfo, 4)
KV_LOG_SHORT(kvLogDebug, 5)
