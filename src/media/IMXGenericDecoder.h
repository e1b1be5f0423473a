// The decoder of network streams and clips ("rtsp://", "udp://", "file://"):
// one playbin whose video goes to the platform video sink in the button's
// window and whose audio goes to the panel's current audio output. The video
// expansion box's own UDP stream is tuned apart and the box is told to send.
#pragma once

#include "media/IMXDecoder.h"

class IMXGenericDecoder : public IMXDecoder {
public:
    explicit IMXGenericDecoder(const char* url);
    ~IMXGenericDecoder() override;

    int start() override;
};
