// The RTP media of a SIP call as the SIP telephony drives it: start the
// streams of a negotiated call, switch its audio on ("TALK", "LISTEN"),
// change levels and mute, send DTMF, end the streams. The call audio
// implements it; the application's registry holds it as its DSP sound
// object (App::setDspSound / App::getDspSound).
#pragma once

#include <cstdint>

class IRtpStreamManager {
public:
    virtual ~IRtpStreamManager() = default;

    // remoteAddress: IPv4 in network byte order; ports in host order;
    // direction 0 receive only, 1 send only, 2 both; callId at most 128
    // characters. 0, or -1 when the call cannot start.
    virtual int startStream(
        uint32_t remoteAddress, int remotePort, int localPort, int direction, int streamNumber, const char* callId)
        = 0;
    // True when callId was the current call.
    virtual bool EndStream(const char* callId) = 0;
    // "TALK", "LISTEN", "MUTEMIC", "SPEAKERLEVEL", "MICLEVEL".
    virtual void modifyCommand(const char* command, int value, int device, int a, int b, int c) = 0;
    // event 0..15, volume (16 from the SIP side), duration in timestamp
    // units (milliseconds x 8).
    virtual void DtmfSend(int event, int volume, int duration) = 0;
    virtual bool isCallActive() = 0;
};
