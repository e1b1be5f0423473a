// Helpers of the blitter back-end tests: a printer into a string and the
// words of a console line.
#pragma once

#include "kv/KvCLIPrinter.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace c2dtest {

class StringPrinter : public KvCLIPrinter {
public:
    int print(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        char text[512];
        int n = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out += text;
        return n;
    }
    std::string out;
};

} // namespace c2dtest
