// What the SIP stack holds, for the poll thread's "SIP stats" line: its live
// allocations (every block it took from the heap and has not given back) and
// its live dialogs and transactions. A count that keeps rising over quiet
// periods is a leak in the stack, which a panel that runs for months shows
// only this way.
//
// The stack takes and gives back its memory through these three calls only.
#pragma once

#include <cstddef>

void* ztsip_calloc(size_t count, size_t size);
void* ztsip_malloc(size_t size);
// Null is ignored, as free(3) ignores it.
void ztsip_free(void* block);

// The live allocations now.
long ztsip_stats_memory();
