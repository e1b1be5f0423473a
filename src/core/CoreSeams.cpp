#include "core/CoreSeams.h"

#include "kv/kvTimeStamp.h"

namespace coreseam {

ThreadOption threadOption(const char*)
{
    return {};
}

char* logTimestamp(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return nullptr;
    kvTimeStamp(buffer, size);
    return buffer;
}

void timersStart() { }
void timersStopAll() { }

} // namespace coreseam
