// What the telephone reaches of the application, handed by its maker: the
// sound manager that plays the ringers, the call audio path that carries a
// call's streams, and the intercom that carries a media call made without
// SIP.
#pragma once

#include "core/ServiceRef.h"

class IntercomInterface;
class IRtpStreamManager;
class SoundManagerInterface;

struct SipServices {
    ServiceRef<SoundManagerInterface> sound;
    ServiceRef<IRtpStreamManager> callAudio;
    ServiceRef<IntercomInterface> intercom;
};
