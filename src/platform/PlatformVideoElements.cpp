/*
 * Registers the sink and the decoder as one static GStreamer plugin and remembers the outcome for
 * later callers.
 */
#include "platform/PlatformVideoElements.h"

#include "platform/IsinkElement.h"
#include "platform/VpuDecoderElement.h"

#include <gst/gst.h>

#include <mutex>

namespace {

gboolean registerElements(GstPlugin* plugin)
{
    // This rank keeps automatic element selection from picking them; pipelines must ask by name.
    return gst_element_register(plugin, "mfw_isink", GST_RANK_NONE, isinkElementGetType())
        && gst_element_register(plugin, "mfw_vpudecoder", GST_RANK_NONE, vpuDecoderElementGetType());
}

} // namespace

bool registerPlatformVideoElements()
{
    // Concurrent callers wait for the first attempt; a failed one is not repeated.
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr))
            return;
        registered = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "zevplatform",
            "The platform's video sink and decoder", registerElements, "1.0", "LGPL", "zev", "zev", "");
    });
    return registered;
}
