// A frame buffer for the page-transition tests: a back buffer the test fills
// with a page picture, texture buffers over the memory the transition thread
// lends, the frame-buffer mutex as a flag (to see that it is given back), a
// gate that can hold the thread inside copyTextureBuffer, and the frames the
// thread presents.
#pragma once

#include "graphics/GfFrameBuffer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

// Two threads meet here: the transition thread calls the overrides, while the test fills the back
// buffer, works the gate and waits for results. Pixels go from the back buffer through
// copyTextureBuffer into the lent texture memory, and come back as a finished frame in
// presentTransitionFrame. One mutex guards the shared state, and one condition variable serves the
// waits for the gate, a frame and the release, so each wait checks its own predicate.
class TransitionFrameBuffer : public GfFrameBuffer {
public:
    TransitionFrameBuffer(int width, int height)
        : m_back(static_cast<std::size_t>(width) * height, 0xFF000000)
    {
        GfBuffer::connect(width, height);
    }

    void connectScreen(int width, int height) override { GfBuffer::connect(width, height); }
    void disconnect() override { }
    GfPainter* getPainter() override { return nullptr; }
    GfBuffer* getBuffer() override { return this; }

    // Only a flag and a count: a second take returns 0 at once instead of blocking.
    int takeFrameBufferMutex(int) override
    {
        std::lock_guard lock(m_mutex);
        ++m_takes;
        m_held = true;
        return 0;
    }
    // The resync flag is stored under the same lock that clears m_held, so a test woken by
    // waitReleased reads the value of that give.
    void giveFrameBufferMutex(bool offsetMoved) override
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_resync = offsetMoved;
        ++m_gives;
        m_changed.notify_all();
    }
    void createTextureBuffer(int index, const EglImageDescription* image) override
    {
        std::lock_guard lock(m_mutex);
        // The address is borrowed, not owned; another index or a null image leaves the slots as
        // they were.
        if (index >= 0 && index < 2 && image != nullptr)
            m_textures[index] = static_cast<uint32_t*>(image->cpuAddress());
    }
    void copyTextureBuffer(int index, const TextureRect* rect) override
    {
        std::unique_lock lock(m_mutex);
        // The wait lets go of m_mutex, so the test can still call setBack or setGate meanwhile. It
        // has no timeout: a closed gate must be opened again. The texture is looked up afterwards,
        // so one deleted during the wait is skipped.
        m_changed.wait(lock, [this] { return m_gateOpen; });
        uint32_t* texture = index >= 0 && index < 2 ? m_textures[index] : nullptr;
        if (texture == nullptr || rect == nullptr)
            return;
        // Both sides use getWidth() as the row length and nothing is clipped, so the rectangle
        // must lie inside the screen. At width 160, x = 10 and y = 2 start at pixel 330 in both.
        for (int y = rect->y; y < rect->y + rect->height; ++y)
            std::memcpy(texture + static_cast<std::size_t>(y) * getWidth() + rect->x,
                m_back.data() + static_cast<std::size_t>(y) * getWidth() + rect->x, sizeof(uint32_t) * rect->width);
        ++m_copies;
    }
    void deleteTextureBuffer(int index) override
    {
        std::lock_guard lock(m_mutex);
        if (index >= 0 && index < 2)
            m_textures[index] = nullptr;
    }
    void presentTransitionFrame(const uint32_t* pixels, int width, int height) override
    {
        std::lock_guard lock(m_mutex);
        m_frame.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
        m_frameWidth = width;
        m_frameHeight = height;
        ++m_frames;
        m_changed.notify_all();
    }

    void setBack(const std::vector<uint32_t>& page)
    {
        std::lock_guard lock(m_mutex);
        m_back = page;
    }
    void setGate(bool open)
    {
        std::lock_guard lock(m_mutex);
        m_gateOpen = open;
        m_changed.notify_all();
    }
    // Waits (up to 10 s) for a frame after the given count; its pixels.
    bool waitFrame(unsigned after, std::vector<uint32_t>* out = nullptr)
    {
        // Take the count before triggering the frame: with after = 4, a fifth frame that has
        // already arrived ends the wait at once. The pixels are those of the latest frame; on a
        // timeout out stays untouched.
        std::unique_lock lock(m_mutex);
        if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_frames > after; }))
            return false;
        if (out != nullptr)
            *out = m_frame;
        return true;
    }
    bool waitReleased()
    {
        std::unique_lock lock(m_mutex);
        // Also true at once when the screen was never taken.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_held; });
    }
    unsigned frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }
    bool held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int takes()
    {
        std::lock_guard lock(m_mutex);
        return m_takes;
    }
    int gives()
    {
        std::lock_guard lock(m_mutex);
        return m_gives;
    }
    bool resync()
    {
        std::lock_guard lock(m_mutex);
        return m_resync;
    }
    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_back;
    uint32_t* m_textures[2] = { nullptr, nullptr };
    std::vector<uint32_t> m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    unsigned m_frames = 0;
    int m_copies = 0;
    int m_takes = 0;
    int m_gives = 0;
    bool m_held = false;
    bool m_resync = false;
    bool m_gateOpen = true;
};
