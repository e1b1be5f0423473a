/*
 * Receives a call's H.264 video over RTP and lets through only datagrams from the expected peer.
 * The constructor splits the URL into host and port and resolves the host once; start() builds the
 * pipeline and puts a probe on the UDP source's output. The probe, filterSender, runs on the
 * streaming thread for each datagram and asks acceptsSender, which reads only members fixed by the
 * constructor and so needs no lock. The sender addresses it judges are present because start()
 * asks the source to attach them.
 */
#include "media/IMXVideoComDecoder.h"

#include "base/GfStringOps.h"
#include "base/Logger.h"

#include <gst/net/gstnetaddressmeta.h>

#include <arpa/inet.h>
#include <cstring>
#include <gio/gio.h>
#include <netdb.h>

namespace {

constexpr int c_lockMs = 1000;
constexpr const char* c_rtpCaps
    = "application/x-rtp, media=(string)video, clock-rate=(int)90000, encoding-name=(string)H264, payload=(int)96";
constexpr int c_codecH264 = 2;

// The IPv4 address of a host text (numeric or a name); 0 when it has none.
in_addr_t addressOf(const GfString& host)
{
    if (host.empty())
        return 0;
    in_addr address {};
    // A numeric address is taken directly, without the resolver, whose lookup can block the
    // caller.
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1)
        return address.s_addr;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return 0;
    // Only the first address found counts, so a name with several addresses admits datagrams from
    // just that one. It is copied out before the list is freed.
    const in_addr_t result = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return result;
}

} // namespace

IMXVideoComDecoder::IMXVideoComDecoder(const char* url)
    : IMXDecoder(url)
{
    const GfString rest(std::strlen(m_server) > 6 ? m_server + 6 : "");
    const std::size_t colon = rest.find(':');
    if (colon == GfString::npos) {
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error, "Malformed RTP url");
    } else {
        m_host = rest.substr(0, colon);
        m_port = static_cast<uint16_t>(GfStringOps::toInt(rest.substr(colon + 1), nullptr, 10));
    }
    m_peer = addressOf(m_host);
    // IN_MULTICAST expects host byte order while m_peer is in network order, hence the ntohl. A
    // first byte from 224 to 239 makes a multicast group.
    m_multicast = m_peer != 0 && IN_MULTICAST(ntohl(m_peer));
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "IMXVideoComDecoder::IMXVideoComDecoder server[%s], port[%d]",
        m_host.c_str(), static_cast<int>(m_port));
    if (!m_multicast && m_peer == 0)
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Error,
            "IMXVideoComDecoder no peer address in %s: no video is taken", shownServer());
}

IMXVideoComDecoder::~IMXVideoComDecoder()
{
    cleanup();
    // The probe holds a bare pointer to this object. Going to NULL stops the streaming thread, so
    // filterSender is no longer called once the members are destroyed.
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        Logger::Instance()->Print("IMXVideoComDecoder::~IMXVideoComDecoder clean up pipeline");
    }
    Logger::Instance()->Print("IMXVideoComDecoder::~IMXVideoComDecoder!");
}

bool IMXVideoComDecoder::acceptsSender(const sockaddr_in& sender) const
{
    // Datagrams sent to a group carry the sender's own address, not the group's, so there is
    // nothing to compare them with. For a unicast peer only the address is compared; the sender's
    // port does not matter.
    if (m_multicast)
        return true;
    return m_peer != 0 && sender.sin_family == AF_INET && sender.sin_addr.s_addr == m_peer;
}

GstPadProbeReturn IMXVideoComDecoder::filterSender(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* decoder = static_cast<IMXVideoComDecoder*>(self);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstNetAddressMeta* meta = buffer ? gst_buffer_get_net_address_meta(buffer) : nullptr;
    sockaddr_in sender {};
    // A sender that does not fit sockaddr_in, such as an IPv6 one, fails the conversion. The
    // structure is then zeroed, its family no longer matches AF_INET, and a unicast call drops the
    // datagram, as it does when no address is attached.
    if (meta && !g_socket_address_to_native(meta->addr, &sender, sizeof sender, nullptr))
        sender = sockaddr_in {};
    if (decoder->acceptsSender(sender))
        return GST_PAD_PROBE_OK;
    // The old value of the counter is tested, so only the first dropped datagram is logged and a
    // stream of foreign packets cannot flood the log.
    if (decoder->m_rejected++ == 0) {
        char text[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text);
        Logger::Instance()->Log(LogCat::Phal, LogLevel::Warn,
            "IMXVideoComDecoder drops RTP video from %s: not the call's peer %s", text, decoder->m_host.c_str());
    }
    return GST_PAD_PROBE_DROP;
}

int IMXVideoComDecoder::start()
{
    Logger* log = Logger::Instance();
    if (m_pipeline) {
        log->Log(
            LogCat::Phal, LogLevel::Warn, "IMXVideoComDecoder::start ERROR! IMXVideoComDecoder Pipeline exists!\n");
        return play();
    }
    KvMutexLocker held = lockFor(c_lockMs);
    if (!held.locked()) {
        log->Log(LogCat::Phal, LogLevel::Error, "Failed to get lock when starting rtp decoder");
        return GST_STATE_CHANGE_FAILURE;
    }
    GstElement* pipeline = gst_pipeline_new("videocom");
    GstElement* source = gst_element_factory_make("udpsrc", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* depay = gst_element_factory_make("rtph264depay", nullptr);
    GstElement* decoder = gst_element_factory_make("mfw_vpudecoder", nullptr);
    if (!pipeline || !source || !filter || !depay || !decoder) {
        log->Log(LogCat::Phal, LogLevel::Error, "IMXVideoComDecoder::start Cannot create the receive pipeline");
        for (GstElement* element : { pipeline, source, filter, depay, decoder })
            if (element)
                gst_object_unref(element);
        return GST_STATE_CHANGE_FAILURE;
    }
    m_pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    g_object_set(source, "port", static_cast<int>(m_port), "retrieve-sender-address", TRUE, nullptr);
    if (m_multicast)
        g_object_set(source, "address", m_host.c_str(), nullptr);
    GstPad* output = gst_element_get_static_pad(source, "src");
    // The probe sits directly behind the source, where one buffer is still one datagram with its
    // sender. After the depayloader, packets have been merged into video units and could not be
    // judged singly.
    gst_pad_add_probe(output, GST_PAD_PROBE_TYPE_BUFFER, &IMXVideoComDecoder::filterSender, this, nullptr);
    gst_object_unref(output);
    gst_bin_add_many(GST_BIN(m_pipeline), source, depay, filter, decoder, nullptr);
    g_object_set(decoder, "codec-type", c_codecH264, nullptr);
    // UDP carries no format information, so the filter states it for the depayloader. The filter
    // keeps its own reference to the caps, and the local one is released.
    GstCaps* caps = gst_caps_from_string(c_rtpCaps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);

    GstPad* pad = gst_element_get_static_pad(decoder, "src");
    connectVideo(pad);
    if (pad)
        gst_object_unref(pad);
    connectDefaultBusHandler();
    // This sets the path of the data: source, caps filter, depayloader, decoder. The order in
    // gst_bin_add_many above has no bearing on it.
    if (!gst_element_link_many(source, filter, depay, decoder, nullptr))
        log->Print("failed to link the rtp rx elements");
    // The lock covers only the building of the pipeline and is released before play().
    held.unlock();
    log->Log(LogCat::Phal, LogLevel::Diag, "rtp decoder created.  Activating to detect stream");
    return play();
}

void IMXVideoComDecoder::updateLocation()
{
    if (!m_videoSink)
        return;
    IMXDecoder::updateLocation();
    Logger::Instance()->Log(LogCat::Phal, LogLevel::Diag, "Setting IMXVideoComDecoder video sync=false");
    // Set after the base class has done its update, so this value is the one that stands at the
    // end. Without a sink the method has already returned.
    g_object_set(m_videoSink, "sync", FALSE, nullptr);
}
