/*
 * Sets up an EGL display, an off-screen surface and an OpenGL ES 2 context, and copies drawn
 * pixels back to memory. create comes first: it makes the context current on the calling thread,
 * where the GL calls of readFrame need it. It also records whether the driver can read BGRA
 * directly, which decides how readFrame converts. destroy releases the surface and context and
 * resets the handles, so it may run more than once, and the destructor relies on it.
 */
#include "graphics/GlContext.h"

#include "base/Logger.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace {

constexpr const char* c_where = "InitializeEgl";

// False (after logging) when the last EGL call failed.
bool checked(const char* format)
{
    // eglGetError also resets the stored error, so this has to follow each EGL step directly for
    // the log to name the right one.
    const EGLint error = eglGetError();
    if (error == EGL_SUCCESS)
        return true;
    Logger::Instance()->Print(format, c_where, static_cast<unsigned>(error));
    return false;
}

EGLDisplay openDisplay()
{
    // A display that needs no window system and no device node: Mesa's
    // surfaceless platform, which falls back to llvmpipe without a GPU.
    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Asking without a display gives the client extensions, or null where EGL does not support
    // that query. The name is looked for as well because eglGetProcAddress may return a pointer
    // for a function that the platform cannot serve.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay != nullptr && extensions != nullptr
        && std::strstr(extensions, "EGL_MESA_platform_surfaceless") != nullptr)
        return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

GlContext::~GlContext()
{
    destroy();
}

// Overwrites the handles without releasing them, so destroy goes before a second create. After a
// failure the handles obtained so far stay set for destroy to release.
bool GlContext::create(int width, int height)
{
    Logger* log = Logger::Instance();
    m_display = openDisplay();
    if (m_display == EGL_NO_DISPLAY) {
        log->Print("%s ERROR - eglDisplay() Failed! %X\n", c_where, static_cast<unsigned>(eglGetError()));
        return false;
    }
    bool ok = eglInitialize(m_display, nullptr, nullptr) == EGL_TRUE;
    // checked stands to the left of ok so that it runs, and clears the EGL error, even after an
    // earlier step failed.
    ok = checked("%s ERROR - eglInitialize() Failed! %X\n") && ok;
    eglBindAPI(EGL_OPENGL_ES_API);
    ok = checked("%s ERROR - eglBindAPI() Failed! %X\n") && ok;

    const EGLint attributes[] = { EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_SAMPLES,
        0, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_DEPTH_SIZE, 16, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(m_display, attributes, &config, 1, &count);
    // Finding no matching config is not an EGL error, so count has to be tested separately.
    ok = checked("%s ERROR - eglChooseConfig() Failed! %X\n") && ok && count > 0;

    const EGLint surfaceAttributes[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
    m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttributes);
    ok = checked("%s ERROR - eglCreateWindowSurface() Failed! %X\n") && ok && m_surface != EGL_NO_SURFACE;
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttributes);
    ok = checked("%s ERROR - eglCreateContext() Failed! %X\n") && ok && m_context != EGL_NO_CONTEXT;
    eglMakeCurrent(m_display, m_surface, m_surface, m_context);
    ok = checked("%s ERROR - eglMakeCurrent() Failed! %X\n") && ok;

    if (m_surface != EGL_NO_SURFACE) {
        eglQuerySurface(m_display, m_surface, EGL_WIDTH, &m_surfaceWidth);
        eglQuerySurface(m_display, m_surface, EGL_HEIGHT, &m_surfaceHeight);
    }
    if (ok) {
        // glGetString needs a current context, so this waits until every step has succeeded.
        const char* glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        m_bgraRead = glExtensions != nullptr && std::strstr(glExtensions, "GL_EXT_read_format_bgra") != nullptr;
        log->Log(LogCat::Graphic, LogLevel::Info, "GlContext::create %s, %s",
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
            reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    }
    m_usable = ok;
    return ok;
}

// EGL defines a swap as having no effect on a pbuffer; the pixels leave through readFrame.
void GlContext::swapBuffers()
{
    if (m_display != EGL_NO_DISPLAY && m_surface != EGL_NO_SURFACE)
        eglSwapBuffers(m_display, m_surface);
}

// Reads from column 0, and out must hold width * height words. GL delivers the bottom row first,
// so with height 3 the first output row comes from row 2 of the buffer.
void GlContext::readFrame(int y, int width, int height, uint32_t* out)
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t words = static_cast<std::size_t>(width) * height;
    // A member buffer, so repeated frames of one size reuse its memory.
    m_rows.resize(words);
    std::vector<uint32_t>& rows = m_rows;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (m_bgraRead) {
        glReadPixels(0, y, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, rows.data());
    } else {
        // The loop below swaps red and blue and keeps green and alpha: on a little-endian machine
        // the bytes 11 22 33 44 read as 0x44332211 and become 0x44112233.
        glReadPixels(0, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // RGBA bytes into the screen's BGRA words.
        for (uint32_t& p : rows)
            p = (p & 0xFF00FF00) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
    }
    // GL counts rows from the bottom.
    for (int row = 0; row < height; ++row)
        std::memcpy(out + static_cast<std::size_t>(row) * width,
            rows.data() + static_cast<std::size_t>(height - 1 - row) * width, sizeof(uint32_t) * width);
}

void GlContext::destroy()
{
    if (m_display == EGL_NO_DISPLAY)
        return;
    // EGL puts off destroying a context or surface while it is current, so both are unbound first.
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Either handle may be unset after a create that failed part way.
    if (m_context != EGL_NO_CONTEXT)
        eglDestroyContext(m_display, m_context);
    if (m_surface != EGL_NO_SURFACE)
        eglDestroySurface(m_display, m_surface);
    // The display stays initialised: terminating it unloads the driver,
    // and a later context of the process would load it anew.
    eglReleaseThread();
    m_display = EGL_NO_DISPLAY;
    m_surface = EGL_NO_SURFACE;
    m_context = EGL_NO_CONTEXT;
    m_usable = false;
}
