// The speech session of a call over the speech media layer: SpeechInit opens
// the encoder, then the decoder, of the call's law (u-law unless asked), on the current audio device's VoIP
// PCMs (the sound manager's names; "default" without one); SpeechRead and
// SpeechWrite move one frame; SpeechShutdown closes both. One per process,
// made on first use once it holds the process's media image (MM_Open); none
// while another image is loaded. It gives the image back when it goes.
#pragma once

#include "audio/SpeechMedia.h"

#include <atomic>
#include <cstdint>

class IMXMediaMgr {
public:
    // Null, with the refusal logged, when the media image cannot be taken;
    // a later call asks again.
    static IMXMediaMgr* getInstance();
    virtual ~IMXMediaMgr();
    IMXMediaMgr(const IMXMediaMgr&) = delete;
    IMXMediaMgr& operator=(const IMXMediaMgr&) = delete;

    int SpeechInit(bool alaw = false);
    // 0 with the byte count in outLength, or -1.
    int SpeechRead(uint8_t* buffer, int samples, int& outLength);
    int SpeechWrite(const uint8_t* payload, int length, uint16_t sequence, uint32_t timestamp);
    void SpeechShutdown();

    SpeechMedia& media() { return m_media; }

private:
    IMXMediaMgr();

    static IMXMediaMgr* m_pInstance;

    SpeechMedia m_media;
    std::atomic<bool> m_bSphEncActive { false };
    std::atomic<bool> m_bSphDecActive { false };
    uint16_t m_previousSequence = 0;
};
