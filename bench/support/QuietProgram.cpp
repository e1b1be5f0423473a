#include "BenchOutput.h"

#include <ext/stdio_sync_filebuf.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace {

// Constant-initialised: set by quietProgram, which runs before the dynamic
// initialisers of this file.
FILE* g_out = nullptr;
FILE* g_err = nullptr;

// Before any static constructor of the program's libraries, which may
// already log; the C++ streams exist by then (the standard library is set
// up before the program).
__attribute__((constructor(101))) void quietProgram()
{
    const int out = ::dup(STDOUT_FILENO);
    const int err = ::dup(STDERR_FILENO);
    const char* path = std::getenv("ZEV_BENCH_LOG");
    const int log = ::open(path && *path ? path : "/dev/null", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0 || err < 0 || log < 0)
        return; // everything stays on the terminal
    g_out = ::fdopen(out, "w");
    g_err = ::fdopen(err, "w");
    if (!g_out || !g_err) {
        g_out = g_err = nullptr;
        return;
    }
    std::setvbuf(g_err, nullptr, _IONBF, 0);
    // Never destroyed: the streams flush them at the very end, after every
    // static object of the program is gone.
    auto* outBuf = new __gnu_cxx::stdio_sync_filebuf<char>(g_out);
    auto* errBuf = new __gnu_cxx::stdio_sync_filebuf<char>(g_err);
    std::cout.rdbuf(outBuf);
    std::cerr.rdbuf(errBuf);
    std::clog.rdbuf(errBuf);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);
}

} // namespace

FILE* benchOut()
{
    return g_out ? g_out : stdout;
}

FILE* benchErr()
{
    return g_err ? g_err : stderr;
}
