// The telephone's services in slots of a test's own, apart from the
// application's registry: what the part is handed is what it uses.
#pragma once

#include "sip/SipServices.h"

#include <atomic>

struct SipServiceSlots {
    std::atomic<SoundManagerInterface*> sound { nullptr };
    std::atomic<IRtpStreamManager*> callAudio { nullptr };
    std::atomic<IntercomInterface*> intercom { nullptr };

    SipServices services() const
    {
        return { ServiceRef<SoundManagerInterface>(sound), ServiceRef<IRtpStreamManager>(callAudio),
            ServiceRef<IntercomInterface>(intercom) };
    }
};
