/*
 * Holds one process-wide pointer; the release store pairs with the acquire load, so readers see a
 * fully built source.
 */
#include "graphics/GfPainterFontSource.h"

#include <atomic>

namespace {

std::atomic<const GfPainterFontSource*> s_source { nullptr };

} // namespace

void GfPainterFontSource::install(const GfPainterFontSource* source)
{
    s_source.store(source, std::memory_order_release);
}

const GfPainterFontSource* GfPainterFontSource::installed()
{
    return s_source.load(std::memory_order_acquire);
}
