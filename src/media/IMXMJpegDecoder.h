// Motion JPEG from an HTTP camera (a multipart response of JPEG pictures):
// the HTTP source and the multipart demultiplexer, then, once the first
// picture's pad appears, the parser, the platform video decoder and the video
// sink, shown unsynchronised. The credentials go to the camera's own host
// only: the URL's user information never travels in the location, and the
// source follows no redirect while it carries them.
#pragma once

#include "media/IMXDecoder.h"

class IMXMJpegDecoder : public IMXDecoder {
public:
    IMXMJpegDecoder(const char* url, const char* userId, const char* password);
    ~IMXMJpegDecoder() override;

    int start() override;
    void updateLocation() override;

    static void decoder_pad_added(GstElement* demux, GstPad* pad, void* decoder);
    static GstBusSyncReply defaultBusHandlerMjpg(GstBus* bus, GstMessage* message, void* decoder);
};
