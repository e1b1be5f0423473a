// Holds one of the program's codec locks (GfImage::jpegMutex, pngMutex) for a
// decode, and the decoder's file until it returns: every return closes the
// file and gives the lock back.
#pragma once

#include "graphics/GfImage.h"
#include "kv/KvMutex.h"

#include <cstdio>
#include <memory>
#include <source_location>

class GfCodecLock {
public:
    enum Codec { Jpeg, Png };

    GfCodecLock(Codec codec, FILE* file, std::source_location where = std::source_location::current())
        : m_file(file, &closeFile)
    {
        m_mutex = mutexOf(codec);
        m_locked = kvMutexLock(m_mutex, -1, "", where) == 0;
    }
    ~GfCodecLock()
    {
        m_file.reset();
        if (m_locked)
            kvMutexUnlock(m_mutex);
    }
    GfCodecLock(const GfCodecLock&) = delete;
    GfCodecLock& operator=(const GfCodecLock&) = delete;

private:
    static KvMutex* mutexOf(Codec codec) { return codec == Jpeg ? GfImage::jpegMutex() : GfImage::pngMutex(); }
    static void closeFile(FILE* file)
    {
        if (file)
            std::fclose(file);
    }

    std::unique_ptr<FILE, void (*)(FILE*)> m_file;
    KvMutex* m_mutex = nullptr;
    bool m_locked = false;
};
