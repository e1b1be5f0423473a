#include "platform/VpuDecoderElement.h"
#include "platform/GstVariables.h"

namespace {

constexpr int c_codecH264 = 2;
constexpr int c_codecMjpeg = 7;

struct VpuDecoder {
    GstBin parent;
    GstPad* sinkPad;
    GstPad* srcPad;
    GstElement* chain[2];
    int codec;
    gboolean framedrop;
};

struct VpuDecoderClass {
    GstBinClass parent;
};

enum { PropCodecType = 1, PropFramedrop };

G_DEFINE_TYPE(VpuDecoder, vpu_decoder, GST_TYPE_BIN)

VpuDecoder* self(gpointer object)
{
    return reinterpret_cast<VpuDecoder*>(object);
}

GstStaticPadTemplate s_sinkTemplate
    = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate s_srcTemplate
    = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw"));

void dropChain(VpuDecoder* decoder)
{
    gst_ghost_pad_set_target(GST_GHOST_PAD(decoder->sinkPad), nullptr);
    gst_ghost_pad_set_target(GST_GHOST_PAD(decoder->srcPad), nullptr);
    for (GstElement*& element : decoder->chain)
        if (element) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(decoder), element);
            element = nullptr;
        }
}

// The standard elements that do the codec's work: a parser in front of the
// H.264 decoder, so that byte streams and packetised streams both decode.
void buildChain(VpuDecoder* decoder, int codec)
{
    dropChain(decoder);
    decoder->codec = codec;
    if (codec == c_codecMjpeg) {
        decoder->chain[0] = gst_element_factory_make("jpegdec", nullptr);
    } else if (codec == c_codecH264) {
        decoder->chain[0] = gst_element_factory_make("h264parse", nullptr);
        decoder->chain[1] = gst_element_factory_make("avdec_h264", nullptr);
    }
    if (!decoder->chain[0] || (codec == c_codecH264 && !decoder->chain[1])) {
        GST_ELEMENT_ERROR(decoder, CORE, MISSING_PLUGIN, ("no decoder for codec type %d", codec), (nullptr));
        for (GstElement*& element : decoder->chain)
            if (element) {
                gst_object_unref(element);
                element = nullptr;
            }
        return;
    }
    GstElement* last = decoder->chain[0];
    gst_bin_add(GST_BIN(decoder), decoder->chain[0]);
    if (decoder->chain[1]) {
        gst_bin_add(GST_BIN(decoder), decoder->chain[1]);
        gst_element_link(decoder->chain[0], decoder->chain[1]);
        last = decoder->chain[1];
    }
    GstPad* in = gst_element_get_static_pad(decoder->chain[0], "sink");
    GstPad* out = gst_element_get_static_pad(last, "src");
    gst_ghost_pad_set_target(GST_GHOST_PAD(decoder->sinkPad), in);
    gst_ghost_pad_set_target(GST_GHOST_PAD(decoder->srcPad), out);
    gst_object_unref(in);
    gst_object_unref(out);
    for (GstElement* element : decoder->chain)
        if (element)
            gst_element_sync_state_with_parent(element);
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    VpuDecoder* decoder = self(object);
    switch (id) {
    case PropCodecType:
        if (g_value_get_int(value) != decoder->codec)
            buildChain(decoder, g_value_get_int(value));
        break;
    case PropFramedrop:
        decoder->framedrop = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    VpuDecoder* decoder = self(object);
    switch (id) {
    case PropCodecType:
        g_value_set_int(value, decoder->codec);
        break;
    case PropFramedrop:
        g_value_set_boolean(value, decoder->framedrop);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

void vpu_decoder_class_init(VpuDecoderClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        object, PropCodecType, g_param_spec_int("codec-type", "", "", 0, 16, c_codecMjpeg, flags));
    g_object_class_install_property(object, PropFramedrop, g_param_spec_boolean("framedrop", "", "", TRUE, flags));
    gst_element_class_set_static_metadata(
        element, "Video decoder", "Codec/Decoder/Video", "Decodes motion JPEG and H.264", "zev");
    gst_element_class_add_static_pad_template(element, &s_sinkTemplate);
    gst_element_class_add_static_pad_template(element, &s_srcTemplate);
}

void vpu_decoder_init(VpuDecoder* decoder)
{
    decoder->chain[0] = decoder->chain[1] = nullptr;
    decoder->codec = 0;
    decoder->framedrop = TRUE;
    GstPadTemplate* sinkTemplate = gst_static_pad_template_get(&s_sinkTemplate);
    GstPadTemplate* srcTemplate = gst_static_pad_template_get(&s_srcTemplate);
    decoder->sinkPad = gst_ghost_pad_new_no_target_from_template("sink", sinkTemplate);
    decoder->srcPad = gst_ghost_pad_new_no_target_from_template("src", srcTemplate);
    gst_object_unref(sinkTemplate);
    gst_object_unref(srcTemplate);
    gst_element_add_pad(GST_ELEMENT(decoder), decoder->sinkPad);
    gst_element_add_pad(GST_ELEMENT(decoder), decoder->srcPad);
    buildChain(decoder, c_codecMjpeg);
}

} // namespace

GType vpuDecoderElementGetType()
{
    return vpu_decoder_get_type();
}
