// Log core of the operating-system layer: named loggers in a dotted hierarchy,
// each with a level, a line format and printers.
// (Interim interface: the full log core replaces the bodies; signatures stay.)
#pragma once

#include <cstdarg>

struct KvLogger;

KvLogger* kvLogGetLogger(const char* name);
void kvLogSetLevel(KvLogger* logger, int level);
void kvLogV(KvLogger* logger, int priority, const char* format, va_list args);
void kvLogError(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogWarn(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogInfo(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void kvLogDebug(KvLogger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
