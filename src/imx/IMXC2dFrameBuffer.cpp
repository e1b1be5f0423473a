/*
 * Sets up the frame-buffer device with three display pages, two off-screen buffers and a cursor
 * image, all laid out in the device's own memory and described to the blitter as caller memory.
 * Construction runs from mode to mapping, geometry and surfaces and starts the vsync thread last;
 * destruction stops the threads first and unmaps last. The draw buffer, composition buffer and
 * painter are made on first request. Two mutexes divide the shared state: the frame-buffer mutex
 * guards the screen, the compose mutex the pending-work flags and the creation of buffers, and a
 * semaphore wakes the vsync thread.
 */
#include "imx/IMXC2dFrameBuffer.h"

#include "base/Logger.h"
#include "base/ThreadInfo.h"
#include "graphics/GfGraphic.h"
#include "graphics/OpenGLControlThread.h"
#include "graphics/OpenGLMsg.h"
#include "imx/C2dBuffer.h"
#include "imx/C2dInterface.h"
#include "imx/C2dPainter.h"
#include "imx/IMXC2dCursor.h"
#include "kv/KvMutex.h"
#include "kv/KvSem.h"
#include "kv/kvSysRoot.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "platform/FbDevice.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* c_name = "IMXC2dFrameBuffer";
constexpr const char* c_devicePath = "/dev/fb0";
constexpr GfRgb c_black = 0xFF000000;
// Transparent pixels let the video plane beneath show through.
constexpr uint32_t c_alphaInPixel = 1;

// Works for any non-zero unit, not just powers of two: 1080 with unit 128 gives 1207 / 128 * 128 =
// 1152, while an exact multiple stays as it is.
std::size_t roundUp(std::size_t value, std::size_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// sysconf reports failure as -1, and a zero or negative unit would break roundUp, hence the fixed
// fallback.
std::size_t systemPage()
{
    long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// A bus address for the surface definitions. It must not be dereferenced here; the CPU uses the
// mapped address stored beside it.
void* physical(unsigned long base, std::size_t offset)
{
    return reinterpret_cast<void*>(base + offset);
}

} // namespace

IMXC2dFrameBuffer::IMXC2dFrameBuffer()
    : IMXC2dFrameBuffer(0)
{
}

// The order matters: setUpGeometry, reached through setUpDevice, needs the rotation; connectScreen
// needs the off-screen size computed there; and the thread comes last so that it finds the object
// set up. The semaphore starts empty, so a wait on it blocks until somebody gives it.
IMXC2dFrameBuffer::IMXC2dFrameBuffer(int extraLines)
    : m_extraLines(extraLines)
    , m_composeMutex(makeKvMutex())
    , m_vsyncSem(makeKvSem(0))
    , m_frameBufferMutex(makeKvMutex())
{
    if (PHAL* phal = PHALKeeper::getInstance()->phal())
        m_rotation = phal->getDisplayRotation();
    setUpDevice();
    connectScreen(m_offscreenWidth, m_offscreenHeight);
    startVsyncThread();
}

// Only a device that cannot be opened ends the set-up early. Other failures are logged and the
// set-up goes on with the values at hand, and the display is unblanked at the end even when the
// memory could not be mapped.
void IMXC2dFrameBuffer::setUpDevice()
{
    Logger* log = Logger::Instance();
    m_device = FbDevice::open(kvSysPath(c_devicePath));
    if (m_device == nullptr) {
        log->Print("%s: Failed to open device %s", c_name, c_devicePath);
        return;
    }
    // The display stays blank until the end of the set-up, so the mode change and the clearing of
    // the pages are not seen.
    if (m_device->blank(FB_BLANK_NORMAL) != 0)
        log->Print("%s: ioctl call to blank display failed", c_name);
    if (m_device->getFixedInfo(&m_fixInfo) != 0)
        log->Print("\n%s: Failed to get fixed screen info", c_name);
    if (m_device->getVarInfo(&m_varInfo) != 0)
        log->Print("%s: Failed to get variable screen info", c_name);
    log->Print("%s: Default Screen settings %dx%d, %dbpp, xoffset=%d, yoffset=%d, line_length=%d", c_name,
        m_varInfo.xres, m_varInfo.yres, m_varInfo.bits_per_pixel, m_varInfo.xoffset, m_varInfo.yoffset,
        m_fixInfo.line_length);

    m_alignedHeight = static_cast<int>(roundUp(m_varInfo.yres, c_rowAlign));
    // Every surface here is 32 bits a pixel and the flips pan through three
    // pages: a device that is already at 32 bits still needs its
    // triple-height virtual screen, or the first pan fails.
    const uint32_t virtualHeight = static_cast<uint32_t>(m_alignedHeight) * c_pages;
    // The mode is written only when something differs. After a successful write it is read back,
    // because a driver may adjust the values it was given.
    if (m_varInfo.bits_per_pixel != 32 || m_varInfo.xres_virtual != m_varInfo.xres
        || m_varInfo.yres_virtual != virtualHeight || m_varInfo.xoffset != 0 || m_varInfo.yoffset != 0) {
        m_varInfo.bits_per_pixel = 32;
        m_varInfo.xres_virtual = m_varInfo.xres;
        m_varInfo.yres_virtual = virtualHeight;
        m_varInfo.xoffset = 0;
        m_varInfo.yoffset = 0;
        if (m_device->putVarInfo(&m_varInfo) != 0)
            log->Print("%s: ioctl call to set var info failed", c_name);
        else if (m_device->getVarInfo(&m_varInfo) != 0)
            log->Print("%s: ioctl call to get var info failed", c_name);
    }

    // Read a second time because the line length depends on the mode that may just have been set;
    // page offsets and strides are computed from it.
    if (m_device->getFixedInfo(&m_fixInfo) != 0)
        log->Print("%s: Failed to get fixed screen info", c_name);
    m_deviceWidth = static_cast<int>(m_varInfo.xres);
    m_deviceHeight = static_cast<int>(m_varInfo.yres);
    m_lineLength = static_cast<int>(m_fixInfo.line_length);
    m_screenWidth = m_deviceWidth;
    // The extra lines are taken off the drawable height only. The pages keep the full device
    // height.
    m_screenHeight = m_deviceHeight - m_extraLines;
    m_pageMemoryLength = static_cast<std::size_t>(m_alignedHeight) * m_lineLength * c_pages;
    log->Print("%s: FB resolution: smem_start=0x%lx smem_len=%d width=%d height=%d bpp=%d size=%zu vwidth=%d "
               "vheight=%d line_length=%d",
        c_name, m_fixInfo.smem_start, m_fixInfo.smem_len, m_deviceWidth, m_deviceHeight, m_varInfo.bits_per_pixel,
        m_pageMemoryLength, m_varInfo.xres_virtual, m_varInfo.yres_virtual, m_lineLength);

    // Geometry and surfaces are built on the mapped page addresses, so they are skipped when the
    // mapping fails.
    if (setUpMemory()) {
        FbLocalAlpha alpha { 1, c_alphaInPixel, 0, 0 };
        if (m_device->setLocalAlpha(alpha) != 0)
            log->Print("Set local alpha failed\n");
        log->Print("%s: The framebuffer device is mapped to memory successfully", c_name);
        setUpGeometry();
        setUpSurfaces();
    }
    if (m_device->blank(FB_BLANK_UNBLANK) != 0)
        log->Print("%s: ioctl call to unblank display failed", c_name);
    if (m_device->noteDisplayRotation(m_rotation) != 0)
        log->Print("%s: the device refused the display rotation %d", c_name, m_rotation);
}

// The range check uses the length really needed, the mapping the page-rounded one, which the later
// unmap must repeat. Failure is always null, so callers need not know MAP_FAILED.
void* IMXC2dFrameBuffer::mapArea(std::size_t offset, std::size_t length, std::size_t mapLength)
{
    // Past the device memory a mapping of the device would either fail or,
    // on the emulated device, fault on first touch.
    if (length == 0 || offset + length > m_fixInfo.smem_len)
        return nullptr;
    void* address = m_device->map(offset, mapLength);
    return address == MAP_FAILED ? nullptr : address;
}

bool IMXC2dFrameBuffer::setUpMemory()
{
    m_pageMemoryMapLength = roundUp(m_pageMemoryLength, systemPage());
    m_pageMemory = static_cast<unsigned char*>(mapArea(0, m_pageMemoryLength, m_pageMemoryMapLength));
    if (m_pageMemory == nullptr) {
        // A range refused by mapArea makes no system call and leaves errno alone, so an errno of 0
        // is reported as ENOMEM.
        Logger::Instance()->Print(
            "%s: Failed to map framebuffer device to memory: %s", c_name, std::strerror(errno != 0 ? errno : ENOMEM));
        return false;
    }
    return true;
}

// Lays out the device memory as pages, off-screen buffer 0, off-screen buffer 1, cursor. Each area
// starts at a multiple of the system page, which mmap demands of an offset. With off-screen
// buffers of 5120 x 800 = 4096000 bytes, exactly 1000 pages of 4096, buffer 1 starts 4096000 bytes
// after buffer 0 and the cursor 8192000 bytes after it.
void IMXC2dFrameBuffer::setUpGeometry()
{
    Logger* log = Logger::Instance();
    switch (m_rotation) {
    case 0:
    case 180:
        m_offscreenWidth = m_screenWidth;
        m_offscreenHeight = m_screenHeight;
        m_offscreenStride = m_lineLength;
        break;
    case 90:
    case 270:
        // A quarter turn swaps the sides: a 1280 x 800 screen is drawn as 800 wide and 1280 high.
        // The stride comes from the device height, not the screen height, so with 20 extra lines
        // the width is 780 but a row still has room for 800 pixels.
        m_offscreenWidth = m_screenHeight;
        m_offscreenHeight = m_screenWidth;
        m_offscreenStride
            = static_cast<int>(roundUp(static_cast<std::size_t>(m_deviceHeight) * 4, c_rotatedStrideAlign));
        break;
    default:
        log->Print("%s: rotation %d is not supported", c_name, m_rotation);
        break;
    }

    const unsigned long base = m_fixInfo.smem_start;
    for (int i = 0; i < c_pages; ++i) {
        // Pages are spaced by the aligned height while their definitions give the real one, so any
        // padding rows lie between pages and are not part of a surface.
        const std::size_t offset = static_cast<std::size_t>(i) * m_alignedHeight * m_lineLength;
        m_pageAddress[i] = m_pageMemory + offset;
        m_pageDef[i] = { C2D_COLOR_ARGB8888, static_cast<uint32_t>(m_deviceWidth),
            static_cast<uint32_t>(m_deviceHeight), static_cast<uint32_t>(m_lineLength), physical(base, offset),
            m_pageAddress[i], C2dInterface::c_callerMemoryFlags };
    }

    const std::size_t page = systemPage();
    m_offscreenLength = static_cast<std::size_t>(m_offscreenHeight) * m_offscreenStride;
    m_offscreenMapLength = roundUp(m_offscreenLength, page);
    m_cursorMapLength = roundUp(c_cursorLength, page);
    for (int i = 0; i < 2; ++i) {
        const std::size_t offset = m_pageMemoryMapLength + i * m_offscreenMapLength;
        // A null result is kept, not treated as an error: getBuffer then makes that buffer without
        // device memory.
        m_offscreenMemory[i] = static_cast<unsigned char*>(mapArea(offset, m_offscreenLength, m_offscreenMapLength));
        m_offscreenDef[i] = { C2D_COLOR_ARGB8888, static_cast<uint32_t>(m_offscreenWidth),
            static_cast<uint32_t>(m_offscreenHeight), static_cast<uint32_t>(m_offscreenStride), physical(base, offset),
            m_offscreenMemory[i], C2dInterface::c_callerMemoryFlags };
    }

    // The cursor follows both off-screen areas, counted by their mapped lengths, even if one of
    // them failed to map.
    const std::size_t cursorOffset = m_pageMemoryMapLength + 2 * m_offscreenMapLength;
    m_cursorMemory = static_cast<unsigned char*>(mapArea(cursorOffset, c_cursorLength, m_cursorMapLength));
    m_cursorDef = { C2D_COLOR_ARGB8888, static_cast<uint32_t>(IMXCursor::c_width),
        static_cast<uint32_t>(IMXC2dCursor::c_pictureHeight), 128, physical(base, cursorOffset), m_cursorMemory,
        C2dInterface::c_callerMemoryFlags };
    // Without its memory there is no pointer to show rather than a surface
    // over an address that does not exist.
    if (m_cursorMemory != nullptr)
        m_cursor = std::make_unique<IMXC2dCursor>(m_cursorDef);
    else
        log->Print("%s: Failed to map the cursor memory", c_name);
}

// A page whose surface cannot be made is left null and the others are still set up; users of the
// page surfaces must test for null.
void IMXC2dFrameBuffer::setUpSurfaces()
{
    Logger* log = Logger::Instance();
    C2dInterface* c2d = C2dInterface::getInstance();
    for (int i = 0; i < c_pages; ++i) {
        if (c2d->createSurface(&m_pageSurface[i], &m_pageDef[i]) != C2D_STATUS_OK) {
            m_pageSurface[i] = nullptr;
            log->Print("%s:create dest surface[%d] error", c_name, i);
            continue;
        }
        // Clears the full device height, extra lines included; m_fullScreen below leaves those
        // lines out.
        C2dRect whole { 0, 0, m_deviceWidth, m_deviceHeight };
        c2d->drawRect(&m_pageSurface[i], &whole, c_black, 255, C2D_ALPHA_BLEND_NONE);
        log->Print("%s:create dest surface[%d] surface=%p", c_name, i, m_pageSurface[i]);
    }
    m_fullScreen = { 0, 0, m_screenWidth, m_screenHeight };
    // Set after the surfaces and the full-screen rectangle, because blankScreen relies on both
    // once this flag is true.
    m_active = true;
    m_openGL = OpenGLControlThread::getInstance();
    m_openGL->init(static_cast<uint16_t>(m_offscreenWidth), static_cast<uint16_t>(m_offscreenHeight),
        static_cast<uint16_t>(m_offscreenStride), m_rotation, m_extraLines);
}

// The state becomes Running before the thread exists, so that a state the new thread writes is not
// overwritten here. If no thread was made, Stopped lets stopVsyncThread return at once.
void IMXC2dFrameBuffer::startVsyncThread()
{
    m_vsyncState = Running;
    m_vsyncTid = ThreadInfo::instance()->spawnThread(
        "FbVsyncThread", LogCat::Phal, &IMXC2dFrameBuffer::vsyncThread, reinterpret_cast<KvArg>(this));
    if (m_vsyncTid == KV_NO_THREAD)
        m_vsyncState = Stopped;
}

// The semaphore is given after the request is stored, so a sleeping thread wakes and finds it. The
// wait has no time limit: returning earlier would let the destructor free memory the thread still
// uses.
void IMXC2dFrameBuffer::stopVsyncThread()
{
    if (m_vsyncTid == KV_NO_THREAD || m_vsyncState == Stopped)
        return;
    m_vsyncState = StopRequested;
    kvSemGive(m_vsyncSem.get());
    while (m_vsyncState != Stopped)
        ::usleep(1000);
}

IMXC2dFrameBuffer::~IMXC2dFrameBuffer()
{
    if (m_openGL != nullptr)
        m_openGL->addMsg(new OpenGLMsg(OpenGLMsg::FrameBufferGone));
    // The drawing thread paints through this frame buffer only when it is
    // the engine's: then it must end before the buffers go.
    GfGraphic* graphic = GfGraphic::getInstance();
    // When another frame buffer is the engine's, its drawing thread is left running.
    if (graphic->getFrameBuffer() == this) {
        graphic->stopThread();
        graphic->detachFrameBuffer(this);
    }
    stopVsyncThread();
    ::usleep(100 * 1000);
    // Needs the page surfaces for blanking, so it comes before releaseMemory. The qualified name
    // states that this class's version runs, as it would in a destructor anyway.
    IMXC2dFrameBuffer::disconnect();
    releaseMemory();
}

// Releases users before what they use: surfaces, painter, buffers and the cursor go while their
// memory is still mapped, then the areas are unmapped, and the device is closed last. Pointers are
// set to null as they go, so later null tests hold.
void IMXC2dFrameBuffer::releaseMemory()
{
    C2dInterface* c2d = C2dInterface::getInstance();
    for (int i = 0; i < c_pages; ++i) {
        if (m_pageSurface[i] != nullptr)
            c2d->destroySurface(&m_pageSurface[i]);
        m_pageSurface[i] = nullptr;
        m_pageAddress[i] = nullptr;
    }
    m_painter.reset();
    delete m_drawBuffer.exchange(nullptr);
    delete m_composeBuffer.exchange(nullptr);
    for (C2dBuffer*& texture : m_textures) {
        delete texture;
        texture = nullptr;
    }
    // The cursor's destructor destroys its blitter surface, which lies over the cursor memory
    // unmapped below.
    m_cursor.reset();
    for (unsigned char*& memory : m_offscreenMemory) {
        if (memory != nullptr)
            FbDevice::unmap(memory, m_offscreenMapLength);
        memory = nullptr;
    }
    if (m_cursorMemory != nullptr)
        FbDevice::unmap(m_cursorMemory, m_cursorMapLength);
    m_cursorMemory = nullptr;
    if (m_pageMemory != nullptr) {
        Logger::Instance()->Print("Unmapping the framebuffer memory");
        FbDevice::unmap(m_pageMemory, m_pageMemoryMapLength);
    }
    m_pageMemory = nullptr;
    m_device.reset();
}

// The flag is shared with the vsync pass, so it is read under the compose mutex; the answer may be
// out of date once the mutex is released.
bool IMXC2dFrameBuffer::isPassPending()
{
    KvMutexLocker lock(m_composeMutex.get());
    return m_passPending;
}

GfRgb* IMXC2dFrameBuffer::getPageAddress(int page) const
{
    return page >= 0 && page < c_pages ? reinterpret_cast<GfRgb*>(m_pageAddress[page]) : nullptr;
}

void IMXC2dFrameBuffer::connect(int width, int height)
{
    m_bytesPerPixel = 4;
    m_stride = width * 4;
    m_width = width;
    m_height = height;
}

// The requested size is ignored: drawing always has the off-screen size, which already takes
// rotation and extra lines into account.
void IMXC2dFrameBuffer::connectScreen(int, int)
{
    connect(m_offscreenWidth, m_offscreenHeight);
}

// Blanks the screen and forgets the buffer format, but frees nothing; mappings and surfaces last
// until releaseMemory.
void IMXC2dFrameBuffer::disconnect()
{
    Logger::Instance()->Print("IMXC2dFrameBuffer::disconnect()");
    blankScreen();
    m_bytesPerPixel = 0;
    m_stride = 0;
    m_width = 0;
    m_height = 0;
}

void IMXC2dFrameBuffer::blankScreen()
{
    if (!m_active)
        return;
    Logger::Instance()->Print("IMXC2dFrameBuffer::blankScreen()");
    C2dInterface* c2d = C2dInterface::getInstance();
    for (int i = 0; i < 2; ++i)
        if (m_pageSurface[i] != nullptr)
            c2d->drawRect(&m_pageSurface[i], &m_fullScreen, c_black, 255, C2D_ALPHA_BLEND_NONE);
}

void IMXC2dFrameBuffer::displayOff()
{
    Logger::Instance()->Print("IMXC2dFrameBuffer::displayOff\n");
    blankScreen();
}

void IMXC2dFrameBuffer::showCursor()
{
    Logger::Instance()->Print("Showing cursor");
    // Marking the cursor's rectangle invalid has it redrawn, and the pointer is blended in during
    // that flip. hideCursor makes the same call, and there the redraw leaves the pointer out.
    if (m_cursor != nullptr)
        GfGraphic::getInstance()->AddInvalid(m_cursor->getRect(), false);
}

void IMXC2dFrameBuffer::hideCursor()
{
    if (m_cursor != nullptr)
        GfGraphic::getInstance()->AddInvalid(m_cursor->getRect(), false);
    Logger::Instance()->Print("Hiding cursor");
}

GfBuffer* IMXC2dFrameBuffer::getBuffer()
{
    // The quick path takes no lock. It is enough to test the draw buffer, since that pointer is
    // stored last.
    if (C2dBuffer* buffer = m_drawBuffer)
        return buffer;
    // Made once, under the compose mutex: the vsync pass looks for the
    // composition buffer under it too.
    KvMutexLocker lock(m_composeMutex.get());
    // Read again under the mutex, as another thread may have made the buffers since the first
    // test; one that exists is kept.
    C2dBuffer* made[2] = { m_drawBuffer, m_composeBuffer };
    for (int i = 0; i < 2; ++i) {
        if (made[i] != nullptr)
            continue;
        if (m_offscreenMemory[i] != nullptr)
            made[i] = new C2dBuffer(m_offscreenDef[i], m_offscreenWidth, m_offscreenHeight);
        else
            made[i] = new C2dBuffer(m_offscreenWidth, m_offscreenHeight);
    }
    // The composition buffer is stored first: whoever sees a draw buffer on the quick path can
    // then count on both.
    m_composeBuffer = made[1];
    m_drawBuffer = made[0];
    return made[0];
}

GfPainter* IMXC2dFrameBuffer::getPainter()
{
    // getBuffer may take the compose mutex itself, so it is called before the lock here. The
    // painter stays bound to this buffer, which is why releaseMemory drops it before deleting the
    // buffer.
    GfBuffer* buffer = getBuffer();
    KvMutexLocker lock(m_composeMutex.get());
    if (m_painter == nullptr)
        m_painter = std::make_unique<C2dPainter>(buffer);
    return m_painter.get();
}

namespace {

// Where a wait for the frame-buffer mutex reports, whoever takes it.
constexpr const char* c_screenLockFile = "src/imx/IMXC2dFrameBuffer";
constexpr int c_screenLockLine = 118;
constexpr const char* c_screenLockFunction = "virtual int IMXC2dFrameBuffer::takeFrameBufferMutex(int)";

} // namespace

// Returns the status of the lock call. A successful take is paired with giveFrameBufferMutex,
// which also records whether the offset moved and wakes the vsync thread if work is waiting;
// lockScreen takes the same mutex for a scope instead.
int IMXC2dFrameBuffer::takeFrameBufferMutex(int timeoutMs)
{
    return kvMutexLock(
        m_frameBufferMutex.get(), timeoutMs, c_screenLockFile, c_screenLockLine, c_screenLockFunction, "");
}

KvMutexLocker IMXC2dFrameBuffer::lockScreen(int timeoutMs)
{
    return KvMutexLocker(
        m_frameBufferMutex.get(), c_screenLockFile, c_screenLockLine, c_screenLockFunction, "", timeoutMs);
}

// The location is that of the caller when the argument is left to its default, so a long wait is
// reported against the method that asked for the lock.
KvMutexLocker IMXC2dFrameBuffer::lockPending(const char* description, std::source_location where)
{
    return KvMutexLocker(
        m_composeMutex.get(), where.file_name(), static_cast<int>(where.line()), where.function_name(), description);
}

void IMXC2dFrameBuffer::giveFrameBufferMutex(bool offsetMoved)
{
    // Written while the mutex is still held, so the next holder sees the value that belongs to
    // this release.
    m_offsetMoved = offsetMoved;
    kvMutexUnlock(m_frameBufferMutex.get());
    // A vsync pass that found the mutex taken has gone back to sleep, and
    // the rectangles it left (or the rest it had to tell) would otherwise
    // wait for the next copyToScreen.
    KvMutexLocker pending = lockPending("IMXC2dFrameBuffer::giveFrameBufferMutex");
    // The flags are copied and the compose mutex released before the semaphore is given, so the
    // woken thread does not run straight into a mutex held here.
    const bool waiting = m_passPending || m_restUntold;
    pending.unlock();
    if (waiting)
        kvSemGive(m_vsyncSem.get());
}

// Records that drawing has come to rest and with which effects, and wakes the vsync thread while
// that rest is untold. Two calls in a row with effects 2 count as one change: the second wakes the
// thread only if the first has not been told yet.
void IMXC2dFrameBuffer::drawPassEnded(int effects)
{
    KvMutexLocker pending = lockPending("IMXC2dFrameBuffer::drawPassEnded");
    const bool changed = !m_drawIdle || effects != m_idleEffects;
    m_drawIdle = true;
    m_idleEffects = effects;
    // An earlier untold change is kept, so a repeated call without a change cannot cancel it.
    m_restUntold = m_restUntold || changed;
    const bool tell = m_restUntold;
    pending.unlock();
    if (tell)
        kvSemGive(m_vsyncSem.get());
}

// The thread's entry point: startVsyncThread passes the object as the first argument, and the
// other arguments are there to fit the thread signature. The object must outlive the thread, which
// the destructor ensures by stopping it first.
int IMXC2dFrameBuffer::vsyncThread(KvArg self, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg, KvArg)
{
    return reinterpret_cast<IMXC2dFrameBuffer*>(self)->run();
}
