// The video decoder "mfw_vpudecoder" (see PlatformVideoElements.h).
#pragma once

#include <gst/gst.h>

GType vpuDecoderElementGetType();
