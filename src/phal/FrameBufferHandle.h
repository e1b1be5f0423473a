// The platform's handle of the frame buffer. The frame buffer is a type of
// the graphics library, above the platform; the concrete platform makes it,
// and the graphics library converts the handle back (GfFrameBuffer::of).
#pragma once

class FrameBufferHandle {
protected:
    ~FrameBufferHandle() = default;
};
