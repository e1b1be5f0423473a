// The page-transition thread as the frame buffer sees it: the geometry it is
// given at start-up, whether a transition is under way, and the queue of
// messages the frame buffer posts to it. The transition renderer (EGL) takes
// the messages and marks the start and end of each transition; while one
// runs it holds the frame-buffer mutex and the frame buffer sends it every
// changed rectangle instead of flipping it itself.
#pragma once

#include "kv/KvMsgQueue.h"

#include <atomic>
#include <cstdint>

class OpenGLMsg;

class OpenGLControlThread {
public:
    // More waiting messages than this and a new one is dropped.
    static constexpr std::size_t c_maxWaiting = 14;

    static OpenGLControlThread* getInstance();
    OpenGLControlThread(const OpenGLControlThread&) = delete;
    OpenGLControlThread& operator=(const OpenGLControlThread&) = delete;

    void init(uint16_t width, uint16_t height, uint16_t stride, int rotation, int extraLines);
    bool isAnimating() const { return m_animating.load(); }
    // Takes ownership.
    void addMsg(OpenGLMsg* msg);

    // The renderer's side: the next message (null after ms), and the
    // transition's start and end.
    OpenGLMsg* getMsg(int ms);
    void setAnimating(bool animating) { m_animating.store(animating); }
    void clearMsgs() { m_queue.clear(); }

    uint16_t getWidth() const { return m_width; }
    uint16_t getHeight() const { return m_height; }
    uint16_t getStride() const { return m_stride; }
    int getRotation() const { return m_rotation; }
    int getExtraLines() const { return m_extraLines; }

private:
    OpenGLControlThread() = default;

    std::atomic<bool> m_animating { false };
    KvMsgQueue m_queue;
    std::atomic<uint16_t> m_width { 0 };
    std::atomic<uint16_t> m_height { 0 };
    std::atomic<uint16_t> m_stride { 0 };
    std::atomic<int> m_rotation { 0 };
    std::atomic<int> m_extraLines { 0 };
};
