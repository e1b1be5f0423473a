// The far end's picture of a video call: a button whose stream URL is
// "rtp://host:port". udpsrc on the port, RTP H.264 caps (payload type 96, the
// 90 kHz clock), depayloader, the platform's H.264 decoder, the video sink
// without clock synchronisation (frames show as they arrive).
//
// The host names the peer. A multicast host is the group the socket joins; a
// unicast host is never set as a group: the socket listens on the port and
// only datagrams whose sender is the host pass, so nobody else can put a
// picture into the call. Without a host (a URL without port) nothing passes.
#pragma once

#include "media/IMXDecoder.h"

#include <atomic>
#include <cstdint>
#include <netinet/in.h>

class IMXVideoComDecoder : public IMXDecoder {
public:
    static constexpr uint16_t c_defaultPort = 9008;

    explicit IMXVideoComDecoder(const char* url);
    ~IMXVideoComDecoder() override;

    int start() override;
    void updateLocation() override;

    uint16_t getPort() const { return m_port; }
    const GfString& getHost() const { return m_host; }
    bool isMulticast() const { return m_multicast; }
    // Datagrams dropped because they came from elsewhere than the peer.
    uint32_t getRejected() const { return m_rejected.load(); }
    // The filter of the receive socket: true for a datagram the call takes.
    bool acceptsSender(const sockaddr_in& sender) const;

private:
    static GstPadProbeReturn filterSender(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    uint16_t m_port = c_defaultPort;
    GfString m_host;
    bool m_multicast = false;
    // The peer's address (network order); 0 when unknown.
    in_addr_t m_peer = 0;
    std::atomic<uint32_t> m_rejected { 0 };
};
