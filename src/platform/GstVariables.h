// The variables of GStreamer's core that its macros read (GST_TYPE_FRACTION,
// GST_TYPE_INT_RANGE, GST_TYPE_BUFFER, and the debug macros' threshold and
// default category), read where the library keeps them once it is opened
// (GstLibrary.h): the program links no GStreamer library, so these names
// are taken over here. Included after GStreamer's headers; without the
// library they read zero (no type, no debug output).
#pragma once

#include <gst/gst.h>

namespace GstVariables {
GType& fractionType();
GType& intRangeType();
GType& bufferType();
GstDebugLevel& debugMin();
GstDebugCategory*& defaultCategory();
} // namespace GstVariables

#define _gst_fraction_type (GstVariables::fractionType())
#define _gst_int_range_type (GstVariables::intRangeType())
#define _gst_buffer_type (GstVariables::bufferType())
#define _gst_debug_min (GstVariables::debugMin())
#define GST_CAT_DEFAULT (GstVariables::defaultCategory())
