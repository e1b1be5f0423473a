// The EGL side of the page transitions: an OpenGL ES 2 context current on the
// calling thread with a surface of the display's size. On this host it is
// Mesa's surfaceless platform (llvmpipe) with a pbuffer, so a frame is read
// back (readFrame) for the frame buffer to show; each failing step is logged
// with the EGL error and the next step is tried regardless.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <vector>

class GlContext {
public:
    GlContext() = default;
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // A surface of width x height; true when the context is current.
    bool create(int width, int height);
    bool isUsable() const { return m_usable; }
    int surfaceWidth() const { return m_surfaceWidth; }
    int surfaceHeight() const { return m_surfaceHeight; }
    EGLDisplay display() const { return m_display; }
    void swapBuffers();
    // Rows y..y+height-1 of the surface, counted from its bottom, as 32-bit
    // BGRA words, top row first (the way a screen is stored).
    void readFrame(int y, int width, int height, uint32_t* out);
    void destroy();

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    bool m_usable = false;
    bool m_bgraRead = false;
    std::vector<uint32_t> m_rows;
};
