/*
 * Sets three environment variables to paths inside the active system root, leaving alone those
 * that are already present.
 */
#include "program/ProgramLibraryCaches.h"

#include "kv/kvSysRoot.h"

#include <cstdlib>

namespace {

void setUnlessSet(const char* name, const char* path)
{
    // A variable set to the empty string is present too.
    if (std::getenv(name) == nullptr)
        ::setenv(name, kvSysPath(path).c_str(), 1);
}

} // namespace

void ProgramLibraryCaches::pointIntoSysRoot()
{
    if (!kvSysRootActive())
        return;
    setUnlessSet("ALSA_CONFIG_PATH", "/etc/asound.conf");
    // Mesa makes its "mesa_shader_cache" directory in this one.
    setUnlessSet("MESA_SHADER_CACHE_DIR", "/tmp");
    setUnlessSet("GST_REGISTRY", "/tmp/gst-registry.bin");
}
