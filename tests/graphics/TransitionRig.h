// A page-transition thread of its own for a test: a TransitionFrameBuffer, a
// clock the test moves, no frame timer (the test ticks), and two page
// pictures that tell old from new and top from bottom at a glance. The
// thread is stopped and joined at the end.
#pragma once

#include "TransitionFrameBuffer.h"
#include "graphics/OpenGLControlThread.h"
#include "graphics/OpenGLMsg.h"
#include "support/Eventually.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

class TransitionRig {
public:
    static constexpr int64_t c_base = 100000;

    TransitionRig(int width, int height, int rotation = 0)
        : m_width(width)
        , m_height(height)
        , m_fb(width, height)
        , m_gl(options())
    {
        m_old = page(width, height, false);
        m_new = page(width, height, true);
        m_fb.setBack(m_old);
        m_gl.init(
            static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint16_t>(width * 4), rotation, 0);
    }
    ~TransitionRig()
    {
        m_gl.stop();
        m_gl.join(10000);
    }

    // Old page: blue, a yellow top-left quarter, a white bar low down. New
    // page: red, a green bottom-right quarter, a dark bar high up.
    static std::vector<uint32_t> page(int width, int height, bool fresh)
    {
        std::vector<uint32_t> p(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t c;
                if (!fresh)
                    c = (x < width / 2 && y < height / 2) ? 0xFFF0E040 : 0xFF2040C0;
                else
                    c = (x >= width / 2 && y >= height / 2) ? 0xFF40C060 : 0xFFD04020;
                const int bar = fresh ? height / 5 : height * 3 / 4;
                if (y >= bar && y < bar + height / 16)
                    c = fresh ? 0xFF302010 : 0xFFFFFFFF;
                p[static_cast<std::size_t>(y) * width + x] = c;
            }
        return p;
    }

    // Starts a transition of a second and hands over the whole new page at
    // the base time. False when the thread did not take the screen.
    bool begin(const char* name, int direction, uint32_t tenths = 10)
    {
        m_clock = c_base;
        m_fb.setBack(m_old);
        m_gl.startAnimation(nullptr, GfString(name), static_cast<uint32_t>(direction), tenths);
        if (!m_fb.held())
            return false;
        m_fb.setBack(m_new);
        m_gl.addMsg(new OpenGLMsg(OpenGLMsg::RectChanged));
        return waitState(OpenGLControlThread::Running);
    }
    // The thread takes its messages in its own time.
    bool waitState(int state)
    {
        return eventually([&] { return m_gl.getState() == state; });
    }
    // The frame at progress t (of the transition's duration).
    std::vector<uint32_t> frameAt(float t)
    {
        m_clock = c_base + static_cast<int64_t>(t * static_cast<float>(m_gl.getDurationMs()));
        return frame();
    }
    // The frame at the clock as it stands.
    std::vector<uint32_t> frame()
    {
        std::vector<uint32_t> out;
        const unsigned before = m_fb.frames();
        m_gl.tick();
        m_fb.waitFrame(before, &out);
        return out;
    }
    void end()
    {
        m_gl.addMsg(new OpenGLMsg(OpenGLMsg::End));
        m_fb.waitReleased();
    }

    // The share of pixels within tolerance of a page.
    static double likeness(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& page, int tolerance = 40)
    {
        if (frame.size() != page.size() || frame.empty())
            return 0;
        std::size_t same = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) {
            bool close = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((frame[i] >> shift) & 0xFF);
                const int b = static_cast<int>((page[i] >> shift) & 0xFF);
                close = close && std::abs(a - b) <= tolerance;
            }
            same += close ? 1 : 0;
        }
        return static_cast<double>(same) / static_cast<double>(frame.size());
    }

    int m_width;
    int m_height;
    std::atomic<int64_t> m_clock { c_base };
    TransitionFrameBuffer m_fb;
    OpenGLControlThread m_gl;
    std::vector<uint32_t> m_old;
    std::vector<uint32_t> m_new;

private:
    OpenGLControlThread::Options options()
    {
        OpenGLControlThread::Options o;
        o.framesPerSecond = 30;
        o.frameTimer = false;
        o.clock = [this] { return m_clock.load(); };
        o.frameBuffer = [this] { return &m_fb; };
        return o;
    }
};
