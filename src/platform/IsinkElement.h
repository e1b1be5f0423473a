// The video sink "mfw_isink" (see PlatformVideoElements.h).
#pragma once

#include <gst/gst.h>

GType isinkElementGetType();
