/*
 * Keeps one atomic pointer to the registered settings and falls back to a static default object
 * whose answers mean off and whose setters do nothing.
 */
#include "graphics/GfCacheSettings.h"

#include <atomic>

namespace {

GfCacheSettings g_defaults;
std::atomic<GfCacheSettings*> g_registered { nullptr };

} // namespace

GfCacheSettings* GfCacheSettings::get()
{
    GfCacheSettings* s = g_registered.load();
    return s ? s : &g_defaults;
}

GfCacheSettings* GfCacheSettings::set(GfCacheSettings* settings)
{
    // Returns null, not the defaults object, when nothing was registered before.
    return g_registered.exchange(settings);
}

bool GfCacheSettings::isNvCacheEnabled()
{
    return false;
}

uint32_t GfCacheSettings::getNvCacheSize()
{
    return 0;
}

void GfCacheSettings::setNvCacheSize(uint32_t) { }

void GfCacheSettings::updateLocalFile() { }
