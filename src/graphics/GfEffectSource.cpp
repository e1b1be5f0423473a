/*
 * Holds one process-wide source pointer; the release store paired with the acquire load shows
 * other threads a fully built source.
 */
#include "graphics/GfEffectSource.h"

#include <atomic>

namespace {

std::atomic<const GfEffectSource*> s_source { nullptr };

} // namespace

void GfEffectSource::install(const GfEffectSource* source)
{
    s_source.store(source, std::memory_order_release);
}

const GfEffectSource* GfEffectSource::installed()
{
    return s_source.load(std::memory_order_acquire);
}
