// The speech session of a call over the speech media layer: SpeechInit opens
// the encoder, then the decoder, of the call's law (u-law unless asked), on the current audio device's VoIP
// PCMs (the sound manager's names; "default" without one); SpeechRead and
// SpeechWrite move one frame; SpeechShutdown closes both. One per process.
#pragma once

#include "audio/SpeechMedia.h"

#include <atomic>
#include <cstdint>

class IMXMediaMgr {
public:
    static IMXMediaMgr* getInstance();

    int SpeechInit(bool alaw = false);
    // 0 with the byte count in outLength, or -1.
    int SpeechRead(uint8_t* buffer, int samples, int& outLength);
    int SpeechWrite(const uint8_t* payload, int length, uint16_t sequence, uint32_t timestamp);
    void SpeechShutdown();

    SpeechMedia& media() { return m_media; }

private:
    IMXMediaMgr() = default;

    SpeechMedia m_media;
    std::atomic<bool> m_bSphEncActive { false };
    std::atomic<bool> m_bSphDecActive { false };
    uint16_t m_previousSequence = 0;
};
