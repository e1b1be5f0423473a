// A benchmark's own output, apart from the program's. Every benchmark links
// QuietProgram.cpp: from before main the program's standard output and error
// (thread spawns, log lines, image allocations) go to the file named by
// ZEV_BENCH_LOG, or nowhere, while the benchmark library's reports and what a
// benchmark prints through these streams reach the terminal.
#pragma once

#include <cstdio>

// The terminal's standard output and error as they were at the start.
FILE* benchOut();
FILE* benchErr();
