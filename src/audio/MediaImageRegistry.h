// The call audio's media image: the speech media layer is loaded by name
// before it may open an echo canceller, and counts the users of what it
// loaded. Every user names the same image ("./mediaMgrDsp.out"; no file is
// read, the name only tells the users apart); a different name while one is
// loaded is refused, and the image goes only with its last user, never while
// the echo canceller is open. The process has one (process()); its session
// (IMXMediaMgr) takes its one reference through MM_Open and gives it back
// through MM_Close, however often it asks.
//
// Results are the speech media layer's error numbers (SpeechMedia::
// errorString); refusals are logged in the debug category.
//
// Locks: m_openLock, then m_imageLock. The speech media layer asks for its
// echo canceller under its own layer lock, which comes before both.
#pragma once

#include <mutex>

// The media manager handle: the loaded image's name (128 characters at
// most), whether one is loaded and how many users hold it.
struct mmh {
    static constexpr int c_nameLength = 128;

    char imageName[c_nameLength + 1] = {};
    bool loaded = false;
    int refCount = 0;
};

class MediaImageRegistry {
public:
    static constexpr const char* c_imageName = "./mediaMgrDsp.out";

    MediaImageRegistry() = default;
    MediaImageRegistry(const MediaImageRegistry&) = delete;
    MediaImageRegistry& operator=(const MediaImageRegistry&) = delete;

    static MediaImageRegistry& process();

    // Loads the image, or counts one more user of the same name in any
    // letter case: the handle with error 0. Another name: null and -2.
    mmh* Mm_Init(const char* imageName, int& error);
    // One user less: 0, or -6 while others still hold it. -27 (nothing
    // changed) while the echo canceller is open, -8 for a handle that is
    // not this registry's loaded one.
    int Mm_Deinit(mmh* handle);
    // One reference for the whole process: the first call loads, later
    // ones answer 0 until MM_Close.
    int MM_Open(const char* imageName);
    int MM_Close();

    // The single echo canceller: 0 when it may be opened (it then counts as
    // open), -9 while one is, -10 before an image is loaded.
    int openEchoCanceller();
    void closeEchoCanceller();

private:
    std::mutex m_imageLock;
    mmh m_handle;
    bool m_echoOpen = false;

    std::mutex m_openLock;
    mmh* m_opened = nullptr;
};
