/*
 * Wraps one speex echo state, made in the constructor and freed in the destructor. A null state
 * selects pass-through for the object's whole life.
 */
#include "audio/EchoCanceller.h"

#include <speex/speex_echo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

EchoCanceller::EchoCanceller()
{
    const char* mode = std::getenv("ZEV_AEC");
    if (mode != nullptr && std::strcmp(mode, "off") == 0)
        return;
    // Without the library no state is made and the call is heard unfiltered
    // (logged once).
    m_state = speex_echo_state_init(c_frame, c_tail);
    if (m_state == nullptr)
        return;
    int rate = 8000;
    speex_echo_ctl(m_state, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
}

EchoCanceller::~EchoCanceller()
{
    if (m_state != nullptr)
        speex_echo_state_destroy(m_state);
}

void EchoCanceller::process(const int16_t* near, const int16_t* far, int16_t* out)
{
    if (m_state == nullptr) {
        std::copy(near, near + c_frame, out);
        return;
    }
    // The state adapts from frame to frame, so frames must arrive in order, each with its matching
    // far frame.
    speex_echo_cancellation(m_state, near, far, out);
}
