// IMXC2dFrameBuffer: rectangles on their way to the glass - copyToScreen, the
// vsync pass, and the texture buffers of the page-transition thread.
#include "imx/IMXC2dFrameBuffer.h"

#include "base/Logger.h"
#include "graphics/GfGraphic.h"
#include "graphics/OpenGLControlThread.h"
#include "graphics/OpenGLMsg.h"
#include "imx/C2dBuffer.h"
#include "imx/C2dInterface.h"
#include "imx/IMXC2dCursor.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvStepTrace.h"
#include "platform/FbDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr const char* c_name = "IMXC2dFrameBuffer";

C2dRect toC2d(const GfRect& rect)
{
    return { rect.left, rect.top, rect.width(), rect.height() };
}

C2dRect bounding(const C2dRect& a, const C2dRect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return { left, top, right - left, bottom - top };
}

} // namespace

C2dRect IMXC2dFrameBuffer::deviceRect(const GfRect& rect, int rotation, int width, int height)
{
    const int w = rect.width();
    const int h = rect.height();
    switch (rotation) {
    case 90:
        return { rect.top, height - (rect.right + 1), h, w };
    case 180:
        return { width - (rect.right + 1), height - (rect.bottom + 1), w, h };
    case 270:
        return { width - (rect.bottom + 1), rect.left, h, w };
    default:
        return { rect.left, rect.top, w, h };
    }
}

void IMXC2dFrameBuffer::copyToScreen(const GfRect& rect, const GfBuffer* source)
{
    Logger* log = Logger::Instance();
    if (!m_active) {
        log->Print("%s: fb_active = 0", "virtual void IMXC2dFrameBuffer::copyToScreen(const GfRect&, const GfBuffer*)");
        return;
    }
    // Only a blitter buffer can be blitted from.
    auto* from = dynamic_cast<C2dBuffer*>(const_cast<GfBuffer*>(source));
    if (from == nullptr) {
        log->Print("%s: source buffer is invalid %p", "copyToScreen", static_cast<const void*>(source));
        return;
    }
    if (rect.isEmpty())
        return;
    kvStepMark(KvStep::Drawn);
    if (m_composeBuffer == nullptr)
        getBuffer();
    C2dBuffer* compose = m_composeBuffer;

    C2dRect src = toC2d(rect);
    C2dRect dst = deviceRect(rect, m_rotation, m_screenWidth, m_screenHeight);
    const bool cursorShown = m_cursor != nullptr && GfGraphic::getInstance()->isCursorShown();
    C2dRect cursorSrc { 0, 0, IMXCursor::c_width, IMXC2dCursor::c_pictureHeight };
    C2dRect cursorDst {};
    if (cursorShown)
        cursorDst = deviceRect(m_cursor->getRect(), m_rotation, m_screenWidth, m_screenHeight);

    KvMutexLocker pending = lockPending("IMXC2dFrameBuffer::copyToScreen");
    if (m_passPending) {
        m_pendingSrc = bounding(m_pendingSrc, src);
        m_pendingDst = bounding(m_pendingDst, dst);
    } else {
        m_pendingSrc = src;
        m_pendingDst = dst;
    }
    {
        // Given in the reverse order: the compose buffer, then the source.
        C2dBufferHeld source(*from);
        C2dBufferHeld composing(*compose);
        C2dInterface::getInstance()->drawBlit(from->surface(), &m_pendingSrc, compose->surface(), &m_pendingSrc,
            &m_pendingSrc, 0, 255, C2D_ALPHA_BLEND_NONE, nullptr, nullptr);
    }
    m_pendingCursorSrc = cursorSrc;
    m_pendingCursorDst = cursorDst;
    m_cursorPending = cursorShown;
    m_passPending = true;
    m_drawIdle = false;
    pending.unlock();
    kvStepMark(KvStep::Composed);

    if (m_openGL != nullptr && m_openGL->isAnimating()) {
        TextureRect texture { static_cast<uint16_t>(rect.left), static_cast<uint16_t>(rect.top),
            static_cast<uint16_t>(rect.height()), static_cast<uint16_t>(rect.width()) };
        m_openGL->addMsg(new OpenGLMsg(OpenGLMsg::RectChanged, &texture, sizeof texture));
    } else {
        kvSemGive(m_vsyncSem.get());
    }
}

void IMXC2dFrameBuffer::blitPending(
    int page, const C2dRect& src, const C2dRect& dst, bool cursor, const C2dRect& cursorSrc, const C2dRect& cursorDst)
{
    C2dInterface* c2d = C2dInterface::getInstance();
    C2dBuffer* compose = m_composeBuffer;
    C2dRect from = src;
    C2dRect to = dst;
    c2d->drawBlit(compose->surface(), &from, &m_pageSurface[page], &to, &to, static_cast<unsigned>(m_rotation), 255,
        C2D_ALPHA_BLEND_NONE, nullptr, nullptr);
    if (cursor) {
        C2dRect cursorFrom = cursorSrc;
        C2dRect cursorTo = cursorDst;
        c2d->drawBlit(m_cursor->surface(), &cursorFrom, &m_pageSurface[page], &cursorTo, &cursorTo,
            static_cast<unsigned>(m_rotation), 255, C2D_ALPHA_BLEND_SRCOVER, nullptr, nullptr);
    }
}

int IMXC2dFrameBuffer::run()
{
    Logger* log = Logger::Instance();
    for (;;) {
        kvSemTake(m_vsyncSem.get(), -1);
        if (m_vsyncState == StopRequested) {
            m_vsyncState = Stopped;
            return 0;
        }
        // Nothing was drawn yet, or the frame buffer is going away.
        if (m_composeBuffer == nullptr)
            continue;
        // A page transition (or anyone else) owns the screen: what is
        // pending flips once giveFrameBufferMutex wakes this thread again.
        KvMutexLocker screen = lockScreen(0);
        if (!screen.locked())
            continue;

        KvMutexLocker pending = lockPending("IMXC2dFrameBuffer::run");
        // Wake-ups outnumber passes (copies merged into one pass, the kick
        // of giveFrameBufferMutex): one that finds nothing pending is spent,
        // but for the rest it may have to tell.
        if (!m_passPending) {
            noteRestLocked();
            continue;
        }
        const C2dRect src = m_pendingSrc;
        const C2dRect dst = m_pendingDst;
        const bool cursor = m_cursorPending;
        const C2dRect cursorSrc = m_pendingCursorSrc;
        const C2dRect cursorDst = m_pendingCursorDst;
        m_passPending = false;
        kvStepMark(KvStep::Woken);
        C2dBuffer* compose = m_composeBuffer;
        C2dBufferHeld composing(*compose);

        const int shown = m_displayedPage;
        int next = shown == 1 ? 0 : shown + 1;
        if (m_offsetMoved) {
            fb_var_screeninfo current {};
            if (m_device->getVarInfo(&current) != 0) {
                log->Print("%s FBIOGET_VSCREENINFO failed", "run");
            } else {
                log->Print("%s egl yoffset was -> %d", "run", current.yoffset);
                next = current.yoffset == 0 ? 1 : 0;
            }
        }
        m_varInfo.yoffset = static_cast<uint32_t>(next * m_alignedHeight);
        if (m_pageSurface[next] != nullptr)
            blitPending(next, src, dst, cursor, cursorSrc, cursorDst);
        C2dInterface::getInstance()->finish();
        kvStepMark(KvStep::Copied);
        if (m_device->pan(&m_varInfo) != 0) {
            const int error = errno;
            log->Print("%s !!!! Error switching buffers !!!! ret=%d (%s)", "run", -1, std::strerror(error));
        }
        kvStepMark(KvStep::Panned);
        m_displayedPage = next;
        // The page just left may stay on the glass until the next vertical
        // blank: only then is it drawn into.
        m_device->waitForVsync();
        const int left = next == 0 ? 1 : 0;
        if (m_pageSurface[left] != nullptr)
            blitPending(left, src, dst, cursor, cursorSrc, cursorDst);

        composing.release();
        m_offsetMoved = false;
        ++m_flipCount;
        m_restUntold = true;
        noteRestLocked();
        // The compose mutex, then the frame-buffer mutex, as the scope ends:
        // not giveFrameBufferMutex, as a copy made meanwhile has woken this
        // thread itself.
    }
}

void IMXC2dFrameBuffer::noteRestLocked()
{
    // Without a device (none could be opened) there is no one to tell.
    if (!m_drawIdle || !m_restUntold || !m_active || m_device == nullptr)
        return;
    m_restUntold = false;
    // A page transition counts as an effect too: it ends with a redraw.
    const bool transition = m_openGL != nullptr && m_openGL->isAnimating();
    m_device->notePassFinished(static_cast<unsigned>(m_idleEffects + (transition ? 1 : 0)));
}

void IMXC2dFrameBuffer::createTextureBuffer(int index, const EglImageDescription* image)
{
    if (index < 0 || index >= c_textures || image == nullptr)
        return;
    const int width = m_offscreenStride / 4;
    C2dSurfaceDef def { C2D_COLOR_ARGB8888, static_cast<uint32_t>(width), static_cast<uint32_t>(m_offscreenHeight), 0,
        image->physicalAddress(), image->cpuAddress(), C2dInterface::c_callerMemoryFlags };
    delete m_textures[index];
    m_textures[index] = new C2dBuffer(def, width, m_offscreenHeight);
}

void IMXC2dFrameBuffer::copyTextureBuffer(int index, const TextureRect* rect)
{
    C2dBuffer* drawing = static_cast<C2dBuffer*>(getBuffer());
    C2dBufferHeld held(*drawing);
    C2dBuffer* texture = index >= 0 && index < c_textures ? m_textures[index] : nullptr;
    if (texture != nullptr) {
        C2dRect area = rect != nullptr ? C2dRect { rect->x, rect->y, rect->width, rect->height }
                                       : C2dRect { 0, 0, m_offscreenWidth, m_offscreenHeight };
        C2dInterface::getInstance()->drawBlit(drawing->surface(), &area, texture->surface(), &area, nullptr, 0, 255,
            C2D_ALPHA_BLEND_NONE, nullptr, nullptr);
    } else {
        Logger::Instance()->Print(
            "%s: Destination buffer is invalid %p", "copyTextureBuffer", static_cast<void*>(texture));
    }
}

void IMXC2dFrameBuffer::deleteTextureBuffer(int index)
{
    if (index < 0 || index >= c_textures)
        return;
    delete m_textures[index];
    m_textures[index] = nullptr;
}

void IMXC2dFrameBuffer::presentTransitionFrame(const uint32_t* pixels, int width, int height)
{
    if (pixels == nullptr || !m_active)
        return;
    // Double buffered as EGL would on the device: into the page not shown,
    // then pan to it. The vsync pass rereads the offset when it resumes.
    const int shown = m_displayedPage;
    const int next = shown == 0 ? 1 : 0;
    unsigned char* page = m_pageAddress[next];
    if (page == nullptr)
        return;
    const int rows = std::min(height, m_deviceHeight);
    const std::size_t bytes = static_cast<std::size_t>(std::min(width, m_deviceWidth)) * 4;
    for (int y = 0; y < rows; ++y)
        std::memcpy(
            page + static_cast<std::size_t>(y) * m_lineLength, pixels + static_cast<std::size_t>(y) * width, bytes);
    m_varInfo.yoffset = static_cast<uint32_t>(next * m_alignedHeight);
    if (m_device->pan(&m_varInfo) != 0)
        Logger::Instance()->Print("%s !!!! Error switching buffers !!!! ret=%d", "presentTransitionFrame", -1);
    m_displayedPage = next;
}
