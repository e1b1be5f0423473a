// Log core of the operating-system layer: named loggers in a dotted hierarchy
// ("comps.vorp.transport" lies below "comps.vorp", which lies below the root,
// whose name is empty), each with a level, a line format and printers.
//
// A log call names a logger and a priority (1 FATAL, 2 ERROR, 3 WARN, 4 info,
// 5 debug). When the priority is at most the logger's level (0 = off, 5 = all),
// one line is formatted by the logger's format and handed to every printer
// whose own level admits the priority; a logger without printers writes the
// line on standard output. Format directives: %t time stamp, %p thread id,
// %n logger name ("(NULL)" for the root), %l priority name, %s the message;
// any other "%x" stands as it is. Lines hold at most 511 characters.
//
// A new logger copies level, format and printers of its nearest existing
// ancestor once, when it is created; later changes of the ancestor do not reach
// it, except printers added or removed through the ancestor, which reach every
// logger below it.
//
// Lines of one logger never mix: its own mutex is held while the line is
// formatted and its printers run, on the logging thread. Printers must not add
// or remove printers. A printer may log again (each line is formatted in its
// own buffer), but only a few levels deep: deeper lines are dropped.
#pragma once

#include <cstdarg>

struct KvLogger;

using KvLogPrintFunction = void (*)(const char* line);
using KvLogContextPrintFunction = void (*)(void* context, const char* line);

enum KvLogPrinterKind : int { KvLogPlainPrinter = 0, KvLogContextPrinter = 1 };

// A printer record. Loggers keep their own copies; `next` is theirs.
struct KvLogPrinter {
    int kind = KvLogPlainPrinter;
    int level = 5;
    void* context = nullptr;
    KvLogPrintFunction function = nullptr;
    KvLogContextPrintFunction contextFunction = nullptr;
    char name[129] = {};
    KvLogPrinter* next = nullptr;
};

// The logger of exactly that name, created on first use (null or "" = root).
KvLogger* kvLogGetLogger(const char* name);
// Exact lookup only; null when missing, except that the root is created.
KvLogger* getLogger(const char* name);
// The nearest existing ancestor of a name.
KvLogger* getParentLogger(const char* name);

void kvLogSetLevel(KvLogger* logger, int level); // null logger ignored
int kvLogGetLevel(const KvLogger* logger); // -1 for null
void kvLogSetFormat(KvLogger* logger, const char* format); // at most 512 characters

void kvLogAddPrinter(KvLogger* logger, const char* name, KvLogPrintFunction function);
void kvLogAddContextPrinter(KvLogger* logger, const char* name, void* context, KvLogContextPrintFunction function);
void kvLogRemovePrinter(KvLogger* logger, const char* name);
void kvLogRemoveContextPrinter(KvLogger* logger, const char* name, void* context);
// Change the first matching printer of that logger only.
void kvLogSetPrinterLevel(KvLogger* logger, const char* name, int level);
void kvLogSetContextPrinterLevel(KvLogger* logger, const char* name, void* context, int level);
// One logger only: push a copy at the head, or remove the first printer of the
// same kind, name (and context).
void kvLogInsertPrinter(KvLogger* logger, const KvLogPrinter* printer);
void kvLogDeletePrinter(KvLogger* logger, const KvLogPrinter* printer);

// Whether b lies below a.
bool kvLogIsDescendant(const KvLogger* a, const KvLogger* b);

void kvLogV(KvLogger* logger, int priority, const char* format, va_list args);
void kvLogError(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogWarn(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogInfo(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogDebug(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats and prints one line without the level test of the logger.
void doLog(KvLogger* logger, int priority, const char* format, va_list args);

// Every logger and printer on standard output.
void kvLogDump();
// Frees every logger and printer. Only for a process that no longer logs.
void kvLogDestroyAll();
