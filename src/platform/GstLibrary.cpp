/*
 * Defines the GStreamer functions the program uses under their own names, so that an ordinary call
 * lands here and is passed on to a library opened at first use. The list of each library is
 * expanded twice, once for its table of bound calls and once for the functions that forward to
 * that table. The core's variables take a path of their own: they are bound together as pointers
 * and read through the accessors that the macros of GstVariables.h call. Variadic functions cannot
 * pass their arguments on, so they are rebuilt on listed calls. GStreamer's own order still holds,
 * with gst_init or gst_init_check first.
 */
#include "platform/GstLibrary.h"
#include "platform/GstVariables.h"

#include "base/LazyCalls.h"
#include "base/Logger.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstdarg>

// Each call the program makes of a library: name, result, parameters and the
// arguments passed on. The variadic calls are made below from the calls of
// the lists with a va_list.
#define ZEV_GST_CORE(X)                                                                                                \
    X(gst_bin_add, gboolean, (GstBin * a0, GstElement * a1), (a0, a1))                                                 \
    X(gst_bin_get_by_name, GstElement*, (GstBin * a0, const gchar* a1), (a0, a1))                                      \
    X(gst_bin_get_type, GType, (), ())                                                                                 \
    X(gst_bin_new, GstElement*, (const gchar* a0), (a0))                                                               \
    X(gst_bin_recalculate_latency, gboolean, (GstBin * a0), (a0))                                                      \
    X(gst_bin_remove, gboolean, (GstBin * a0, GstElement * a1), (a0, a1))                                              \
    X(gst_buffer_fill, gsize, (GstBuffer * a0, gsize a1, gconstpointer a2, gsize a3), (a0, a1, a2, a3))                \
    X(gst_buffer_get_meta, GstMeta*, (GstBuffer * a0, GType a1), (a0, a1))                                             \
    X(gst_buffer_get_size, gsize, (GstBuffer * a0), (a0))                                                              \
    X(gst_buffer_map, gboolean, (GstBuffer * a0, GstMapInfo * a1, GstMapFlags a2), (a0, a1, a2))                       \
    X(gst_buffer_new_allocate, GstBuffer*, (GstAllocator * a0, gsize a1, GstAllocationParams * a2), (a0, a1, a2))      \
    X(gst_buffer_unmap, void, (GstBuffer * a0, GstMapInfo * a1), (a0, a1))                                             \
    X(gst_bus_set_sync_handler, void, (GstBus * a0, GstBusSyncHandler a1, gpointer a2, GDestroyNotify a3),             \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_caps_append_structure, void, (GstCaps * a0, GstStructure * a1), (a0, a1))                                    \
    X(gst_caps_from_string, GstCaps*, (const gchar* a0), (a0))                                                         \
    X(gst_caps_get_size, guint, (const GstCaps* a0), (a0))                                                             \
    X(gst_caps_get_structure, GstStructure*, (const GstCaps* a0, guint a1), (a0, a1))                                  \
    X(gst_caps_new_empty, GstCaps*, (), ())                                                                            \
    X(gst_caps_to_string, gchar*, (const GstCaps* a0), (a0))                                                           \
    X(gst_core_error_quark, GQuark, (), ())                                                                            \
    X(gst_debug_bin_to_dot_file_with_ts, void, (GstBin * a0, GstDebugGraphDetails a1, const gchar* a2), (a0, a1, a2))  \
    X(gst_debug_log_valist, void,                                                                                      \
        (GstDebugCategory * a0, GstDebugLevel a1, const gchar* a2, const gchar* a3, gint a4, GObject* a5,              \
            const gchar* a6, va_list a7),                                                                              \
        (a0, a1, a2, a3, a4, a5, a6, a7))                                                                              \
    X(gst_element_add_pad, gboolean, (GstElement * a0, GstPad * a1), (a0, a1))                                         \
    X(gst_element_call_async, void, (GstElement * a0, GstElementCallAsyncFunc a1, gpointer a2, GDestroyNotify a3),     \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_element_class_add_static_pad_template, void, (GstElementClass * a0, GstStaticPadTemplate * a1), (a0, a1))    \
    X(gst_element_class_set_static_metadata, void,                                                                     \
        (GstElementClass * a0, const gchar* a1, const gchar* a2, const gchar* a3, const gchar* a4),                    \
        (a0, a1, a2, a3, a4))                                                                                          \
    X(gst_element_factory_make, GstElement*, (const gchar* a0, const gchar* a1), (a0, a1))                             \
    X(gst_element_get_bus, GstBus*, (GstElement * a0), (a0))                                                           \
    X(gst_element_get_state, GstStateChangeReturn, (GstElement * a0, GstState * a1, GstState * a2, GstClockTime a3),   \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_element_get_static_pad, GstPad*, (GstElement * a0, const gchar* a1), (a0, a1))                               \
    X(gst_element_get_type, GType, (), ())                                                                             \
    X(gst_element_link, gboolean, (GstElement * a0, GstElement * a1), (a0, a1))                                        \
    X(gst_element_message_full, void,                                                                                  \
        (GstElement * a0, GstMessageType a1, GQuark a2, gint a3, gchar * a4, gchar * a5, const gchar* a6,              \
            const gchar* a7, gint a8),                                                                                 \
        (a0, a1, a2, a3, a4, a5, a6, a7, a8))                                                                          \
    X(gst_element_register, gboolean, (GstPlugin * a0, const gchar* a1, guint a2, GType a3), (a0, a1, a2, a3))         \
    X(gst_element_send_event, gboolean, (GstElement * a0, GstEvent * a1), (a0, a1))                                    \
    X(gst_element_set_state, GstStateChangeReturn, (GstElement * a0, GstState a1), (a0, a1))                           \
    X(gst_element_state_change_return_get_name, const gchar*, (GstStateChangeReturn a0), (a0))                         \
    X(gst_element_state_get_name, const gchar*, (GstState a0), (a0))                                                   \
    X(gst_element_sync_state_with_parent, gboolean, (GstElement * a0), (a0))                                           \
    X(gst_format_get_name, const gchar*, (GstFormat a0), (a0))                                                         \
    X(gst_ghost_pad_get_type, GType, (), ())                                                                           \
    X(gst_ghost_pad_new, GstPad*, (const gchar* a0, GstPad* a1), (a0, a1))                                             \
    X(gst_ghost_pad_new_no_target_from_template, GstPad*, (const gchar* a0, GstPadTemplate* a1), (a0, a1))             \
    X(gst_ghost_pad_set_target, gboolean, (GstGhostPad * a0, GstPad * a1), (a0, a1))                                   \
    X(gst_init, void, (int* a0, char*** a1), (a0, a1))                                                                 \
    X(gst_init_check, gboolean, (int* a0, char*** a1, GError** a2), (a0, a1, a2))                                      \
    X(gst_is_initialized, gboolean, (), ())                                                                            \
    X(gst_message_parse_buffering, void, (GstMessage * a0, gint * a1), (a0, a1))                                       \
    X(gst_message_parse_error, void, (GstMessage * a0, GError * *a1, gchar * *a2), (a0, a1, a2))                       \
    X(gst_message_parse_qos, void,                                                                                     \
        (GstMessage * a0, gboolean * a1, guint64 * a2, guint64 * a3, guint64 * a4, guint64 * a5),                      \
        (a0, a1, a2, a3, a4, a5))                                                                                      \
    X(gst_message_parse_qos_stats, void, (GstMessage * a0, GstFormat * a1, guint64 * a2, guint64 * a3),                \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_message_parse_qos_values, void, (GstMessage * a0, gint64 * a1, gdouble * a2, gint * a3), (a0, a1, a2, a3))   \
    X(gst_message_parse_state_changed, void, (GstMessage * a0, GstState * a1, GstState * a2, GstState * a3),           \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_message_parse_warning, void, (GstMessage * a0, GError * *a1, gchar * *a2), (a0, a1, a2))                     \
    X(gst_message_type_get_name, const gchar*, (GstMessageType a0), (a0))                                              \
    X(gst_mini_object_unref, void, (GstMiniObject * a0), (a0))                                                         \
    X(gst_object_ref_sink, gpointer, (gpointer a0), (a0))                                                              \
    X(gst_object_unref, void, (gpointer a0), (a0))                                                                     \
    X(gst_pad_add_probe, gulong,                                                                                       \
        (GstPad * a0, GstPadProbeType a1, GstPadProbeCallback a2, gpointer a3, GDestroyNotify a4),                     \
        (a0, a1, a2, a3, a4))                                                                                          \
    X(gst_pad_get_current_caps, GstCaps*, (GstPad * a0), (a0))                                                         \
    X(gst_pad_is_linked, gboolean, (GstPad * a0), (a0))                                                                \
    X(gst_pad_link, GstPadLinkReturn, (GstPad * a0, GstPad * a1), (a0, a1))                                            \
    X(gst_pad_query_caps, GstCaps*, (GstPad * a0, GstCaps * a1), (a0, a1))                                             \
    X(gst_parse_launch, GstElement*, (const gchar* a0, GError** a1), (a0, a1))                                         \
    X(gst_pipeline_new, GstElement*, (const gchar* a0), (a0))                                                          \
    X(gst_plugin_register_static, gboolean,                                                                            \
        (gint a0, gint a1, const gchar* a2, const gchar* a3, GstPluginInitFunc a4, const gchar* a5, const gchar* a6,   \
            const gchar* a7, const gchar* a8, const gchar* a9),                                                        \
        (a0, a1, a2, a3, a4, a5, a6, a7, a8, a9))                                                                      \
    X(gst_sample_get_buffer, GstBuffer*, (GstSample * a0), (a0))                                                       \
    X(gst_sample_get_caps, GstCaps*, (GstSample * a0), (a0))                                                           \
    X(gst_static_pad_template_get, GstPadTemplate*, (GstStaticPadTemplate * a0), (a0))                                 \
    X(gst_structure_free, void, (GstStructure * a0), (a0))                                                             \
    X(gst_structure_get_int, gboolean, (const GstStructure* a0, const gchar* a1, gint* a2), (a0, a1, a2))              \
    X(gst_structure_has_name, gboolean, (const GstStructure* a0, const gchar* a1), (a0, a1))                           \
    X(gst_structure_new_valist, GstStructure*, (const gchar* a0, const gchar* a1, va_list a2), (a0, a1, a2))           \
    X(gst_structure_set_valist, void, (GstStructure * a0, const gchar* a1, va_list a2), (a0, a1, a2))                  \
    X(gst_structure_to_string, gchar*, (const GstStructure* a0), (a0))

// A list belongs to one library, since all its names are looked up in the file named beside it
// below, so an entry goes where GStreamer defines the call. The get_type entries here and in the
// other lists serve GStreamer's cast and type macros: GST_BASE_SINK(x), for one, calls
// gst_base_sink_get_type although the calling code does not spell that name.
#define ZEV_GST_BASE(X)                                                                                                \
    X(gst_base_sink_get_type, GType, (), ())                                                                           \
    X(gst_base_sink_set_sync, void, (GstBaseSink * a0, gboolean a1), (a0, a1))

// The crop entry serves a macro too: gst_buffer_get_video_crop_meta(b) expands to
// gst_buffer_get_meta, which is in the core's list, with the type that
// gst_video_crop_meta_api_get_type returns. Both entries are needed for that one macro. A frame
// that gst_video_frame_map answered TRUE for must be given back with gst_video_frame_unmap.
#define ZEV_GST_VIDEO(X)                                                                                               \
    X(gst_video_crop_meta_api_get_type, GType, (), ())                                                                 \
    X(gst_video_event_new_upstream_force_key_unit, GstEvent*, (GstClockTime a0, gboolean a1, guint a2), (a0, a1, a2))  \
    X(gst_video_frame_map, gboolean, (GstVideoFrame * a0, const GstVideoInfo* a1, GstBuffer* a2, GstMapFlags a3),      \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_video_frame_unmap, void, (GstVideoFrame * a0), (a0))                                                         \
    X(gst_video_info_from_caps, gboolean, (GstVideoInfo * a0, const GstCaps* a1), (a0, a1))

// Ownership passes through these calls unchanged: a sample pulled belongs to the caller, who drops
// it through gst_mini_object_unref, and gst_app_src_push_buffer takes over the buffer it is given.
// A zero answer of gst_app_src_push_buffer equals GST_FLOW_OK, so that result alone does not tell
// whether the library is there.
#define ZEV_GST_APP(X)                                                                                                 \
    X(gst_app_sink_get_type, GType, (), ())                                                                            \
    X(gst_app_sink_pull_sample, GstSample*, (GstAppSink * a0), (a0))                                                   \
    X(gst_app_sink_set_callbacks, void, (GstAppSink * a0, GstAppSinkCallbacks * a1, gpointer a2, GDestroyNotify a3),   \
        (a0, a1, a2, a3))                                                                                              \
    X(gst_app_src_get_type, GType, (), ())                                                                             \
    X(gst_app_src_push_buffer, GstFlowReturn, (GstAppSrc * a0, GstBuffer * a1), (a0, a1))

namespace {

// The name Core becomes CoreCalls, which ZEV_CORE uses below. The file name carries the version
// suffix .0 because that is the name installed for running programs; the plain .so name usually
// comes with the development package.
ZEV_LAZY_LIBRARY(Core, ZEV_GST_CORE, "GstLibrary::get", LogCat::Graphic, "libgstreamer-1.0.so.0")

// The core's variables that its macros read (GstVariables.h).
struct Variables {
    // The fields point at the library's variables instead of copying their values. GStreamer fills
    // in its types during gst_init, so a value copied before that would stay zero, while the
    // pointer shows the type as soon as it is set.
    GType* fractionType = nullptr;
    GType* intRangeType = nullptr;
    GType* bufferType = nullptr;
    // The threshold can change while the program runs, when debug levels are set, and reading it
    // through the pointer follows each change.
    GstDebugLevel* debugMin = nullptr;
    // The library's variable is itself a pointer to a category, hence the second star: this field
    // holds the address of that pointer.
    GstDebugCategory** defaultCategory = nullptr;
};

// Binds the variables at the first call and hands out the same struct from then on. The
// initialization of a local static runs once even when several threads arrive together, which
// matters because GStreamer's macros may be used on its streaming threads.
const Variables& variables()
{
    // The static keeps the outcome of the load whatever it is, so a null result is remembered as
    // well and later reads do not try the library again.
    static const Variables* const bound = LazyLibrary::load<Variables>(
        "GstLibrary::get", LogCat::Graphic, "libgstreamer-1.0.so.0", [](LazyLibrary& library, Variables& found) {
            // The chain stops at the first name not found and then answers false; it answers true
            // when all five are bound, so a partly filled struct does not count as success. The
            // names stand in string literals, where the preprocessor replaces nothing; outside
            // quotes the macros of GstVariables.h would turn them into accessor calls.
            return library.bind("_gst_fraction_type", found.fractionType)
                && library.bind("_gst_int_range_type", found.intRangeType)
                && library.bind("_gst_buffer_type", found.bufferType) && library.bind("_gst_debug_min", found.debugMin)
                && library.bind("GST_CAT_DEFAULT", found.defaultCategory);
        });
    // A struct whose pointers are all null stands in for a failed load, so the accessors need no
    // check of their own and orZero settles each field. It is static because a reference to it is
    // returned.
    static const Variables none;
    return bound != nullptr ? *bound : none;
}

// Where a variable is read without the library: zero.
template <typename Value> Value& orZero(Value* variable)
{
    // There is one zero for each Value type, not for each variable: the three GType accessors
    // share one object. The reference is meant for reading, since a value written to it would show
    // up in the other two accessors as well. It is static so that the reference outlives the call.
    static Value zero {};
    return variable != nullptr ? *variable : zero;
}

// Each of these libraries is opened by its own first call, so using the core alone does not open
// them here. They depend on the core themselves, and the loader keeps one copy of a library it has
// already loaded, so they work with the same types and state as the calls above.
ZEV_LAZY_LIBRARY(Base, ZEV_GST_BASE, "GstLibrary::get", LogCat::Graphic, "libgstbase-1.0.so.0")
ZEV_LAZY_LIBRARY(Video, ZEV_GST_VIDEO, "GstLibrary::get", LogCat::Graphic, "libgstvideo-1.0.so.0")
ZEV_LAZY_LIBRARY(App, ZEV_GST_APP, "GstLibrary::get", LogCat::Graphic, "libgstapp-1.0.so.0")

} // namespace

#undef _gst_fraction_type
#undef _gst_int_range_type
#undef _gst_buffer_type
#undef _gst_debug_min
#undef GST_CAT_DEFAULT

// Returns a reference because the macro takes the place of a plain variable and has to remain
// usable as one. Each call reads through the pointer again: before gst_init the type is 0, and
// afterwards the registered type, with no new binding. In a field list GST_TYPE_FRACTION is
// followed by two ints, as in "framerate", GST_TYPE_FRACTION, 30, 1 for thirty frames a second.
GType& GstVariables::fractionType()
{
    return orZero(variables().fractionType);
}

// Works like fractionType. In a field list GST_TYPE_INT_RANGE also takes two ints, the lowest and
// the highest value, so "width", GST_TYPE_INT_RANGE, 16, 1920 covers both ends.
GType& GstVariables::intRangeType()
{
    return orZero(variables().intRangeType);
}

// GST_TYPE_BUFFER is what GStreamer's buffer checks compare with, such as GST_IS_BUFFER. Zero is
// GLib's invalid type, which no real buffer carries.
GType& GstVariables::bufferType()
{
    return orZero(variables().bufferType);
}

// The debug macros compare a message's level with this value before they call gst_debug_log.
// Without the library it is 0, GST_LEVEL_NONE; an error has level 1, and as 1 is above 0 even
// errors stop at the macro.
GstDebugLevel& GstVariables::debugMin()
{
    return orZero(variables().debugMin);
}

// Here orZero works on a pointer type, so without the library the result is a reference to a null
// category. The debug macros do not get as far as using it then, because debugMin is zero in the
// same case.
GstDebugCategory*& GstVariables::defaultCategory()
{
    return orZero(variables().defaultCategory);
}

extern "C" {

// A list hands its X the four parts of an entry and nothing about the library, so each library has
// a small macro that puts its table in front. The parameter and argument parts hold commas but
// stand in parentheses, which keeps each of them one macro argument.
#define ZEV_CORE(...) ZEV_LAZY_FORWARD(CoreCalls, __VA_ARGS__)
#define ZEV_BASE(...) ZEV_LAZY_FORWARD(BaseCalls, __VA_ARGS__)
#define ZEV_VIDEO(...) ZEV_LAZY_FORWARD(VideoCalls, __VA_ARGS__)
#define ZEV_APP(...) ZEV_LAZY_FORWARD(AppCalls, __VA_ARGS__)
// Each entry of the four lists becomes a function definition here. They stand inside extern "C"
// because GStreamer's headers declare the functions with C linkage, and callers refer to those
// unmangled names. A name entered twice, in one list or in two, would be defined twice and not
// compile.
ZEV_GST_CORE(ZEV_CORE)
ZEV_GST_BASE(ZEV_BASE)
ZEV_GST_VIDEO(ZEV_VIDEO)
ZEV_GST_APP(ZEV_APP)

// The variadic calls, as the library makes them of its va_list calls.
void gst_bin_add_many(GstBin* bin, GstElement* element, ...)
{
    // The arguments must end with a null pointer, as nothing else tells the loop where to stop.
    // With (bin, a, b, nullptr) it adds a, then b, reads the null and ends; a null first element
    // adds nothing. The result of gst_bin_add is dropped because this function has none to give.
    va_list more;
    va_start(more, element);
    for (; element != nullptr; element = va_arg(more, GstElement*))
        gst_bin_add(bin, element);
    va_end(more);
}

// Links neighbours pairwise: (a, b, c, nullptr) links a to b and then b to c. It stops at the
// first pair that fails and returns FALSE, while pairs linked before that stay linked. If second
// is null there is nothing to link and the result is TRUE.
gboolean gst_element_link_many(GstElement* first, GstElement* second, ...)
{
    gboolean linked = TRUE;
    va_list more;
    va_start(more, second);
    while (second != nullptr && linked) {
        linked = gst_element_link(first, second);
        first = second;
        // This read is in bounds even after a failed link: second was not null in this round, so
        // at least the closing null still follows it.
        second = va_arg(more, GstElement*);
    }
    va_end(more);
    return linked;
}

// The variable arguments begin after the first field name, which therefore goes to the library
// separately from the list. They run as type, value, next name and so on up to a null name. The
// caller owns the structure returned and frees it or hands it on, for example to caps.
GstStructure* gst_structure_new(const gchar* name, const gchar* field, ...)
{
    va_list values;
    va_start(values, field);
    GstStructure* structure = gst_structure_new_valist(name, field, values);
    // After the call the position of values is undefined, so it may be ended but not read again.
    va_end(values);
    return structure;
}

// Takes the same null-terminated run of name, type and value as gst_structure_new. A field that
// already exists gets the new value, and fields not named keep theirs.
void gst_structure_set(GstStructure* structure, const gchar* field, ...)
{
    va_list values;
    va_start(values, field);
    gst_structure_set_valist(structure, field, values);
    va_end(values);
}

// Builds the caps from one structure: "video/x-raw", "width", G_TYPE_INT, 640, nullptr gives a
// structure named video/x-raw with a single field. The caller owns the caps returned.
GstCaps* gst_caps_new_simple(const char* mediaType, const char* field, ...)
{
    va_list values;
    va_start(values, field);
    GstStructure* structure = gst_structure_new_valist(mediaType, field, values);
    va_end(values);
    // Null comes back without the library or for a name GStreamer does not accept. Returning
    // before the caps are made leaves nothing to release.
    if (structure == nullptr)
        return nullptr;
    GstCaps* caps = gst_caps_new_empty();
    // The caps take over the structure, so it must not be freed here. Appending needs caps with a
    // single reference, which holds because they were created just above.
    gst_caps_append_structure(caps, structure);
    return caps;
}

// The target of GStreamer's debug macros, which supply the file, function and line. The format and
// its values go on unformatted, so the text is composed in the library.
void gst_debug_log(GstDebugCategory* category, GstDebugLevel level, const gchar* file, const gchar* function, gint line,
    GObject* object, const gchar* format, ...)
{
    va_list values;
    va_start(values, format);
    gst_debug_log_valist(category, level, file, function, line, object, format, values);
    va_end(values);
}

// Used by macros such as GST_ELEMENT_ERROR to compose their two texts, which then go to
// gst_element_message_full; that call takes ownership of them. The string is allocated by GLib and
// must be released with g_free.
gchar* _gst_element_error_printf(const gchar* format, ...)
{
    // The macros accept (NULL) for a text that is not given; it has to stay null rather than be
    // formatted.
    if (format == nullptr)
        return nullptr;
    va_list values;
    va_start(values, format);
    gchar* text = g_strdup_vprintf(format, values);
    va_end(values);
    return text;
}

} // extern "C"
