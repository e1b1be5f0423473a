/*
 * Keeps one named image with a count of its users and a flag for the single echo canceller, all
 * under m_imageLock. Mm_Init and Mm_Deinit move the count, while MM_Open and MM_Close hold at most
 * one of those references in m_opened under m_openLock. The echo canceller opens only over a
 * loaded image, and while it is open Mm_Deinit refuses.
 */
#include "audio/MediaImageRegistry.h"

#include "base/Logger.h"

#include <cstring>
#include <strings.h>

namespace {

void say(const char* line)
{
    Logger::Instance()->Log(LogCat::Debug, LogLevel::Error, "%s", line);
}

} // namespace

MediaImageRegistry& MediaImageRegistry::process()
{
    static MediaImageRegistry registry;
    return registry;
}

mmh* MediaImageRegistry::Mm_Init(const char* imageName, int& error)
{
    if (imageName == nullptr) {
        say("Mm_Init: no image name");
        error = -1;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(m_imageLock);
    // A name is what the handle keeps of it: a longer one is compared by
    // its first 128 characters, so its second load is the same image.
    if (!m_handle.loaded) {
        // strncpy writes no terminator when the name has 128 characters or more, so the next line
        // sets one.
        std::strncpy(m_handle.imageName, imageName, mmh::c_nameLength);
        m_handle.imageName[mmh::c_nameLength] = '\0';
        m_handle.loaded = true;
        m_handle.refCount = 1;
    } else if (::strncasecmp(m_handle.imageName, imageName, mmh::c_nameLength) == 0) {
        ++m_handle.refCount;
    } else {
        say("Error: Trying to load different image");
        say("when DSP is already loaded, First unload the DSP Image");
        say(" using Mm_Deinit function and then load the image");
        error = -2;
        return nullptr;
    }
    error = 0;
    return &m_handle;
}

int MediaImageRegistry::Mm_Deinit(mmh* handle)
{
    std::lock_guard<std::mutex> guard(m_imageLock);
    // The handle is compared by address, so null or another registry's handle answers -8 before
    // anything changes.
    if (handle != &m_handle || !m_handle.loaded) {
        say("Mm_Deinit: no image loaded by this handle");
        return -8;
    }
    if (m_echoOpen) {
        say("Error: AEC codec still open please close this");
        say("before doing Mm_Deinit");
        return -27;
    }
    // The count drops before it is tested, so -6 still gives the reference back: from 2 users the
    // first call leaves 1 and answers -6, the second reaches 0 and clears the handle.
    if (--m_handle.refCount > 0) {
        say("Error: Some application still using Media Manager");
        say("Please close that application");
        return -6;
    }
    m_handle = mmh();
    return 0;
}

int MediaImageRegistry::MM_Open(const char* imageName)
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_opened != nullptr)
        return 0;
    int error = 0;
    // A refused load returns null, so m_opened stays empty and the next MM_Open tries again.
    m_opened = Mm_Init(imageName, error);
    return error;
}

int MediaImageRegistry::MM_Close()
{
    std::lock_guard<std::mutex> guard(m_openLock);
    if (m_opened == nullptr)
        return 0;
    const int result = Mm_Deinit(m_opened);
    // Refused while the echo canceller is open, the reference is still
    // ours; still used by others, it was given back all the same.
    if (result != -27)
        m_opened = nullptr;
    return result;
}

int MediaImageRegistry::openEchoCanceller()
{
    std::lock_guard<std::mutex> guard(m_imageLock);
    if (m_echoOpen) {
        say("Error: AEC Already opened");
        say("Only one instance of AEC Codec is supported");
        return -9;
    }
    if (!m_handle.loaded) {
        say("Error: Media Manager not loaded dsp image");
        return -10;
    }
    m_echoOpen = true;
    return 0;
}

void MediaImageRegistry::closeEchoCanceller()
{
    std::lock_guard<std::mutex> guard(m_imageLock);
    m_echoOpen = false;
}
