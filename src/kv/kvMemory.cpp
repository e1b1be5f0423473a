#include "kv/kvMemory.h"

#include <cstdlib>

void* kvMalloc(size_t size)
{
    return std::calloc(1, size ? size : 1);
}

void* kvRealloc(void* memory, size_t size)
{
    return std::realloc(memory, size ? size : 1);
}

void kvFree(void* memory)
{
    std::free(memory);
}
