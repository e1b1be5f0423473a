// Interim log core: one level for all loggers, lines on standard error.
#include "kv/kvLog.h"

#include <cstdio>

struct KvLogger {
    int level = 4;
};

namespace {
KvLogger g_logger;
}

KvLogger* kvLogGetLogger(const char*) { return &g_logger; }
void kvLogSetLevel(KvLogger* logger, int level)
{
    if (logger)
        logger->level = level;
}

void kvLogV(KvLogger* logger, int priority, const char* format, va_list args)
{
    if (!logger || priority > logger->level)
        return;
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

#define KV_LOG_SHORT(name, prio)                                                                                       \
    void name(KvLogger* logger, const char* format, ...)                                                               \
    {                                                                                                                  \
        va_list ap;                                                                                                    \
        va_start(ap, format);                                                                                          \
        kvLogV(logger, prio, format, ap);                                                                              \
        va_end(ap);                                                                                                    \
    }
KV_LOG_SHORT(kvLogError, 2)
KV_LOG_SHORT(kvLogWarn, 3)
KV_LOG_SHORT(kvLogInfo, 4)
KV_LOG_SHORT(kvLogDebug, 5)
