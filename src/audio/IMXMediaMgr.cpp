/*
 * Keeps the encoder and the decoder of one speech session open or closed as a pair and passes
 * frames between the caller and SpeechMedia. getInstance takes the media image before it builds
 * the object, and the destructor gives it back. SpeechInit must succeed before SpeechRead or
 * SpeechWrite, which check an atomic flag for their own half and refuse when it is down. Failures
 * of the media layer are logged here and mostly reach the caller as a plain -1.
 */
#include "audio/IMXMediaMgr.h"

#include "base/Logger.h"
#include "core/App.h"
#include "core/SoundManagerInterface.h"
#include "phal/PHAL.h"
#include "phal/PHALInfo.h"
#include "phal/PHALKeeper.h"

#include <mutex>
#include <string>

namespace {

Logger* log()
{
    return Logger::Instance();
}

// Asks the sound manager anew at each opening, so a change of audio device takes effect at the
// next SpeechInit. No application, no sound manager and an empty name all end in "default".
std::string voipDevice(bool capture)
{
    App* app = App::m_pInstance;
    SoundManagerInterface* sound = app != nullptr ? app->getSoundManager() : nullptr;
    GfString name;
    if (sound != nullptr)
        name = capture ? sound->getVoipCaptureDevice(SoundDeviceCurrent)
                       : sound->getVoipPlaybackDevice(SoundDeviceCurrent);
    return name.empty() ? std::string("default") : std::string(name.c_str());
}

// A function-local static is built on first use, so the lock is ready even if another static
// initialiser asks for the instance.
std::mutex& instanceLock()
{
    static std::mutex lock;
    return lock;
}

// Without a platform or its info the type is 0, which SpeechInit treats as a board with capture
// gain 0.
int boardType()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    PHALInfo* info = phal != nullptr ? phal->getPhalInfo() : nullptr;
    return info != nullptr ? info->getBoardType() : 0;
}

} // namespace

IMXMediaMgr* IMXMediaMgr::m_pInstance = nullptr;

IMXMediaMgr* IMXMediaMgr::getInstance()
{
    // Held across MM_Open and the construction, so two threads arriving together open the image
    // once and get the same object.
    std::lock_guard<std::mutex> guard(instanceLock());
    if (m_pInstance != nullptr)
        return m_pInstance;
    const int result = MediaImageRegistry::process().MM_Open(MediaImageRegistry::c_imageName);
    if (result != 0) {
        log()->Log(LogCat::Debug, LogLevel::Error, "IMXMediaMgr: %s", SpeechMedia::errorString(result));
        return nullptr;
    }
    m_pInstance = new IMXMediaMgr();
    return m_pInstance;
}

IMXMediaMgr::IMXMediaMgr()
    : m_media(MediaImageRegistry::process())
{
    log()->Log(LogCat::Debug, LogLevel::Info, "IMXMediaMgr CTR");
}

IMXMediaMgr::~IMXMediaMgr()
{
    log()->Log(LogCat::Debug, LogLevel::Info, "IMXMediaMgr DTR");
    {
        // The lock covers the pointer alone and is released before the image is closed and the
        // result logged.
        std::lock_guard<std::mutex> guard(instanceLock());
        if (m_pInstance == this)
            m_pInstance = nullptr;
    }
    const int result = MediaImageRegistry::process().MM_Close();
    if (result < 0)
        log()->Log(LogCat::Debug, LogLevel::Error, "IMXMediaMgr: %s", SpeechMedia::errorString(result));
}

int IMXMediaMgr::SpeechInit(bool alaw)
{
    if (!m_bSphEncActive) {
        const int type = boardType();
        log()->Log(LogCat::Sip, LogLevel::Info, "IMXMediaMgr::SpeechInit deviceType = %d", type);
        // Board types 4 to 8 capture with gain 3, all others with 0. It is set before the encoder
        // opens.
        m_media.setCaptureGain(type >= 4 && type <= 8 ? 3 : 0);
        const int result
            = m_media.encoderOpen(alaw ? SpeechMedia::c_codecEncAlaw : SpeechMedia::c_codecEncUlaw, voipDevice(true));
        if (result != 0) {
            log()->Log(LogCat::Sip, LogLevel::Error, "IMXMediaMgr1[SpeechInit]: %s", SpeechMedia::errorString(result));
            return -1;
        }
        m_bSphEncActive = true;
        log()->Log(LogCat::Sip, LogLevel::Info, "MM_AudioEnc_Open is successful. Speech encoding is active");
    } else {
        // An encoder that is already open keeps the law and device it was opened with; alaw has no
        // effect on it, and the call goes on to the decoder.
        log()->Log(LogCat::Sip, LogLevel::Warn, "IMXediaMgr::SpeechInit m_bSphEncActive=true, already open!!!");
    }
    if (!m_bSphDecActive) {
        const int result
            = m_media.decoderOpen(alaw ? SpeechMedia::c_codecDecAlaw : SpeechMedia::c_codecDecUlaw, voipDevice(false));
        if (result != 0) {
            // The encoder is closed again, even one opened by an earlier call, so a failed
            // SpeechInit leaves neither half open and the next one starts from the beginning.
            m_media.encoderClose();
            m_bSphEncActive = false;
            log()->Log(LogCat::Sip, LogLevel::Error, "IMXMediaMgr2[SpeechInit]: %s", SpeechMedia::errorString(result));
            return -1;
        }
        m_bSphDecActive = true;
        log()->Log(LogCat::Sip, LogLevel::Info, "MM_AudioDec_Open is successful. Speech decoding is active");
    }
    return 0;
}

int IMXMediaMgr::SpeechRead(uint8_t* buffer, int samples, int& outLength)
{
    if (!m_bSphEncActive) {
        log()->Log(LogCat::Debug, LogLevel::Warn, "IMXMediaMgr[SpeechRead]: Speech Encoder is not active");
        return -1;
    }
    const int result = m_media.encoderRead(buffer, samples);
    // A read of 0 bytes counts as a failure too, so a successful return means at least one byte;
    // outLength is left untouched on failure.
    if (result <= 0) {
        log()->Log(LogCat::Debug, LogLevel::Warn, "IMXMediaMgr[SpeechRead]: %s", SpeechMedia::errorString(result));
        return -1;
    }
    outLength = result;
    return 0;
}

int IMXMediaMgr::SpeechWrite(const uint8_t* payload, int length, uint16_t sequence, uint32_t /*timestamp*/)
{
    if (!m_bSphDecActive) {
        log()->Log(LogCat::Debug, LogLevel::Warn, "IMXMediaMgr[SpeechWrite]: Speech Decoder is not active");
        return -1;
    }
    // A gap or a reordering in the caller's packets, worth a line when the
    // speech breaks up.
    if (sequence != static_cast<uint16_t>(m_previousSequence + 1))
        log()->Log(LogCat::Debug, LogLevel::Diag, "rtpSeqNum = %d, preRtpSeqNum = %d", sequence, m_previousSequence);
    // The number is used for the log line above only; a frame out of order still goes to the
    // decoder. The cast in the comparison makes 0 the successor of 65535, where plain int
    // arithmetic would expect 65536.
    m_previousSequence = sequence;
    const int result = m_media.decoderWrite(payload, length, sequence);
    if (result < 0) {
        log()->Log(LogCat::Debug, LogLevel::Warn, "IMXMediaMgr[SpeechWrite]: %s", SpeechMedia::errorString(result));
        return -1;
    }
    return 0;
}

void IMXMediaMgr::SpeechShutdown()
{
    log()->Log(LogCat::Sip, LogLevel::Info, "IMXMediaMgr::SpeechShutdown m_bSphDecActive=%d m_bSphEncActive=%d",
        m_bSphDecActive.load() ? 1 : 0, m_bSphEncActive.load() ? 1 : 0);
    // exchange clears the flag and tells whether it was set in one step, so a repeated shutdown
    // closes nothing twice.
    if (m_bSphDecActive.exchange(false))
        m_media.decoderClose();
    if (m_bSphEncActive.exchange(false))
        m_media.encoderClose();
}
