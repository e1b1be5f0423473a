// The layer's allocation functions for its plain records (spawn records,
// command tables): zero-filled memory from the C library.
#pragma once

#include <cstddef>

void* kvMalloc(size_t size);
void* kvRealloc(void* memory, size_t size);
void kvFree(void* memory); // null is ignored
