// The logger record shared by the two halves of the log core (the tree of
// loggers and the line formatting). Not for users of the log core.
#pragma once

#include "kv/KvMutex.h"
#include "kv/kvLog.h"

#include <atomic>
#include <string>

struct KvLogger {
    std::atomic<int> level { 4 };
    std::string name; // fixed at creation
    char format[513] = {}; // under mutex
    KvMutex* mutex = nullptr; // the logger's own
    KvLogPrinter* printers = nullptr; // changed under the list mutex and mutex, read under mutex
    KvLogger* next = nullptr; // fixed once the logger is in the list
};

const char* kvLogPriorityName(int priority);
