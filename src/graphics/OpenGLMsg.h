// A message to the page-transition thread: a code and a body. The frame
// buffer sends FrameBufferGone when it is destroyed and RectChanged with a
// TextureRect (x, y, height, width) for each rectangle handed to the screen
// while a transition runs.
#pragma once

#include "kv/KvMsg.h"

#include <cstdint>

class OpenGLMsg : public KvMsg {
public:
    enum Code : uint32_t { FrameBufferGone = 2, RectChanged = 4 };
    static constexpr uint16_t c_defaultBody = 256;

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

    uint32_t getCode() const { return m_code; }

private:
    uint32_t m_code;
};
