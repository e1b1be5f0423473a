// The decoder of network streams and clips ("rtsp://", "udp://", "file://"):
// one playbin whose video goes to the platform video sink in the button's
// window and whose audio goes to the panel's current audio output. The video
// expansion box's own UDP stream is tuned apart and the box is told to send.
#pragma once

#include "core/ServiceRef.h"
#include "media/IMXDecoder.h"

class SoundManagerInterface;

class IMXGenericDecoder : public IMXDecoder {
public:
    // sound: the sound manager whose current output is a headset's or not.
    IMXGenericDecoder(const char* url, ServiceRef<SoundManagerInterface> sound);
    ~IMXGenericDecoder() override;

    int start() override;

private:
    ServiceRef<SoundManagerInterface> m_sound;
};
