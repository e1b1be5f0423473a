// A message to the page-transition thread: a code and a body. The codes and
// their bodies are listed in OpenGLControlThread.h; the frame buffer sends
// FrameBufferGone when it is destroyed and RectChanged with a TextureRect
// (x, y, height, width) for each rectangle handed to the screen while a
// transition runs.
#pragma once

#include "kv/KvMsg.h"

#include <cstdint>

class OpenGLMsg : public KvMsg {
public:
    enum Code : uint32_t {
        Tick = 1,
        FrameBufferGone = 2,
        Quit = 2,
        RectChanged = 4,
        Queue = 16,
        Start = 32,
        Mouse = 128,
        End = 1024,
        Prepare = 2048,
    };
    static constexpr uint16_t c_defaultBody = 256;

    OpenGLMsg()
        : KvMsg(c_defaultBody)
        , m_code(0x80008000)
    {
    }
    explicit OpenGLMsg(uint32_t code)
        : KvMsg(c_defaultBody)
        , m_code(code)
    {
    }
    OpenGLMsg(uint32_t code, const void* data, uint16_t length)
        : KvMsg(static_cast<const char*>(data), length)
        , m_code(code)
    {
    }
    explicit OpenGLMsg(const OpenGLMsg* other)
        : KvMsg(other)
        , m_code(other->m_code)
    {
    }

    uint32_t getCode() const { return m_code; }

private:
    uint32_t m_code;
};
