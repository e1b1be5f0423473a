// An audio call over RTP between panels: the call audio of the platform's SIP
// user agent, registered when the platform supports SIP. The application's
// registry holds it (App::getIntercom / App::setIntercom).
#pragma once

class IntercomInterface {
public:
    virtual ~IntercomInterface() = default;

    // address: dotted IPv4; ports in host order; direction 0 listen only,
    // 1 talk only, 2 both, 3 no call.
    virtual int startCall(const char* address, int remotePort, int localPort, int direction)
    {
        (void)address, (void)remotePort, (void)localPort, (void)direction;
        return 0;
    }
    virtual void endCall() { }
    virtual void endCallNotify() { }
    // "TALK", "LISTEN", "MUTEMIC", "SPEAKERLEVEL", "MICLEVEL".
    virtual void modifyCommand(const char* command, int value, int device, int a, int b, int c)
    {
        (void)command, (void)value, (void)device, (void)a, (void)b, (void)c;
    }
    virtual int enableTestMode() { return 0; }
    virtual int disableTestMode() { return 0; }
    virtual bool isCallActive() { return false; }
    virtual bool isAudioActive() { return false; }
    virtual bool isCallEstablished() { return false; }
    // "MUTEMIC" with a non-zero value mutes the call's microphone: silence
    // is sent in its place.
    virtual bool isMicMuted() { return false; }
};
