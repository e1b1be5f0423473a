// GStreamer's network library and GIO, opened the first time the video
// expansion box's decoder reads a packet's sender (see platform/GstLibrary.h
// for how the calls are passed on).
#include "base/LazyCalls.h"
#include "base/Logger.h"

#include <gio/gio.h>
#include <gst/net/gstnetaddressmeta.h>

#define ZEV_GST_NET(X) X(gst_buffer_get_net_address_meta, GstNetAddressMeta*, (GstBuffer * a0), (a0))
#define ZEV_GIO(X)                                                                                                     \
    X(g_socket_address_to_native, gboolean, (GSocketAddress * a0, gpointer a1, gsize a2, GError * *a3),                \
        (a0, a1, a2, a3))

namespace {

ZEV_LAZY_LIBRARY(Net, ZEV_GST_NET, "GstNetLibrary::get", LogCat::Graphic, "libgstnet-1.0.so.0")
ZEV_LAZY_LIBRARY(Gio, ZEV_GIO, "GstNetLibrary::get", LogCat::Graphic, "libgio-2.0.so.0")

} // namespace

extern "C" {

#define ZEV_NET(...) ZEV_LAZY_FORWARD(NetCalls, __VA_ARGS__)
#define ZEV_GIO_CALL(...) ZEV_LAZY_FORWARD(GioCalls, __VA_ARGS__)
ZEV_GST_NET(ZEV_NET)
ZEV_GIO(ZEV_GIO_CALL)

} // extern "C"
