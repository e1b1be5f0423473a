/*
 * Runs page transitions on a thread of its own: the old and the new page are copied into two
 * textures, an effect routine draws them at each tick, and the frame is read back and handed to
 * the frame buffer. Other threads post messages, which handle() carries out one at a time, so the
 * GL work stays on the thread that made the context. A transition goes from Idle to Begun when
 * beginAnimation has taken the frame buffer mutex, to Running with the first piece of the new
 * page, then to Finished and back to Idle. endAnimation gives the mutex back, and init must come
 * first, as it sets the geometry and starts the thread.
 */
#include "graphics/OpenGLControlThread.h"

#include "base/Logger.h"
#include "graphics/GfFrameBuffer.h"
#include "graphics/GfGraphic.h"
#include "graphics/GlContext.h"
#include "graphics/GlShaderProgram.h"
#include "graphics/GlShaderSources.h"
#include "graphics/OpenGLMsg.h"
#include "kv/KvSem.h"
#include "kv/kvClock.h"
#include "phal/PHAL.h"
#include "phal/PHALKeeper.h"
#include "phal/PhalHost.h"
#include "phal/PhalSoundManager.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Read by init: when cleared beforehand, no thread is started, messages stay in the queue and
// startAnimation returns without waiting.
std::atomic<bool> OpenGLControlThread::s_spawnThread { true };
// The object whose thread the exit handler stops. It is set once a context has been made and
// cleared at the end of run().
std::atomic<OpenGLControlThread*> OpenGLControlThread::s_atExit { nullptr };

namespace {

constexpr const char* c_noFrameBuffer = "%s: Error - Unable to obtain FrameBuffer class pointer!\n";

// The value of supportsOpenGL() serves as the frame rate. Without a platform the result is 0,
// which framePeriodOf turns into its default rate.
int platformFrameRate()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal != nullptr ? phal->supportsOpenGL() : 0;
}

GfFrameBuffer* platformFrameBuffer()
{
    PHAL* phal = PHALKeeper::getInstance()->phal();
    return phal != nullptr ? GfFrameBuffer::of(phal->getOpenGLFrameBuffer()) : nullptr;
}

// Copies bytes instead of casting the pointer, because a char buffer promises no alignment for T
// and access through a cast would break the aliasing rules.
template <class T> void put(char* to, std::size_t at, T value)
{
    std::memcpy(to + at, &value, sizeof value);
}

template <class T> T get(const char* from, std::size_t at)
{
    T value;
    std::memcpy(&value, from + at, sizeof value);
    return value;
}

// Messages that keep the transition's bookkeeping whole: dropping them would
// leave the frame-buffer mutex held or a caller waiting.
bool mustQueue(const OpenGLMsg* msg)
{
    switch (msg->getCode()) {
    case OpenGLMsg::Quit:
    case OpenGLMsg::Queue:
    case OpenGLMsg::Start:
    case OpenGLMsg::End:
        return true;
    case OpenGLMsg::Mouse:
        // Of the mouse messages only type 0x80 must get through: it takes a dragged curl to
        // CurlReleased. A lost 0x100 is made good by the next one, which carries a newer position.
        return msg->getLength() >= 4 && get<uint32_t>(msg->getData(), 0) == 0x80;
    default:
        return false;
    }
}

struct EffectName {
    const char* name;
    int effect;
};

// Names are compared whole after lowering, so each spelling, with or without a space, needs its
// own row. A name longer than c_nameLength could not match, since effectOf cuts its input there.
constexpr EffectName c_effects[] = {
    { "wipe", OpenGLControlThread::Wipe },
    { "zoomin", OpenGLControlThread::ZoomIn },
    { "zoom in", OpenGLControlThread::ZoomIn },
    { "zoomout", OpenGLControlThread::ZoomOut },
    { "zoom out", OpenGLControlThread::ZoomOut },
    { "slide", OpenGLControlThread::Slide },
    { "sldbounce", OpenGLControlThread::SlideBounce },
    { "slidebounce", OpenGLControlThread::SlideBounce },
    { "slide bounce", OpenGLControlThread::SlideBounce },
    { "pgcurl", OpenGLControlThread::PageCurl },
    { "pagecurl", OpenGLControlThread::PageCurl },
    { "page curl", OpenGLControlThread::PageCurl },
    { "squish", OpenGLControlThread::Squish },
    { "slats", OpenGLControlThread::Slats },
    { "flipcard", OpenGLControlThread::FlipCard },
    { "flip card", OpenGLControlThread::FlipCard },
    { "cntrdrfade", OpenGLControlThread::CenterDoorFade },
    { "centerdoorfade", OpenGLControlThread::CenterDoorFade },
    { "center door fade", OpenGLControlThread::CenterDoorFade },
    { "cntrdr", OpenGLControlThread::CenterDoorFade },
    { "centerdoor", OpenGLControlThread::CenterDoorFade },
    { "center door", OpenGLControlThread::CenterDoorFade },
    { "doorfade", OpenGLControlThread::DoorFade },
    { "door fade", OpenGLControlThread::DoorFade },
    { "door", OpenGLControlThread::DoorFade },
    { "tumblein", OpenGLControlThread::TumbleIn },
    { "tumble in", OpenGLControlThread::TumbleIn },
    { "tumble", OpenGLControlThread::TumbleIn },
    { "blkglass", OpenGLControlThread::BlackGlass },
    { "blackglass", OpenGLControlThread::BlackGlass },
    { "black glass", OpenGLControlThread::BlackGlass },
    { "implode", OpenGLControlThread::Implode },
    { "explode", OpenGLControlThread::Explode },
    { "spinin", OpenGLControlThread::SpinIn },
    { "spinout", OpenGLControlThread::SpinOut },
    { "waves", OpenGLControlThread::Waves },
};

} // namespace

OpenGLControlThread* OpenGLControlThread::getInstance()
{
    // Never destroyed: the frame buffer may post to it until the end. The
    // rate is asked again in init, as the platform may not be kept yet.
    static OpenGLControlThread* instance = [] {
        Options options;
        options.framesPerSecond = platformFrameRate();
        auto* made = new OpenGLControlThread(std::move(options));
        // Set for this instance alone, so init asks the platform for the rate again here but
        // leaves a rate given through Options as it is.
        made->m_rateFromPlatform = true;
        return made;
    }();
    return instance;
}

// Rates outside 1 to 45 count as 40. The division drops the remainder: 40 gives 25 ms, 30 gives 33
// ms, and 60 falls back to 25 ms.
uint32_t OpenGLControlThread::framePeriodOf(int framesPerSecond)
{
    if (framesPerSecond < 1 || framesPerSecond > 45)
        framesPerSecond = 40;
    return 1000u / static_cast<uint32_t>(framesPerSecond);
}

// Works in tenths of a second. 0 stands for the default of 1.5 s; other values are held between
// 0.3 s and 3 s, so 1 becomes 3 and 100 becomes 30.
uint32_t OpenGLControlThread::clampDuration(uint32_t tenths)
{
    if (tenths == 0)
        return 15;
    if (tenths < 3)
        return 3;
    return std::min<uint32_t>(tenths, 30);
}

int OpenGLControlThread::effectOf(const GfString& name)
{
    // One byte longer than the longest name kept and zeroed, so the text is terminated even when
    // the name is cut.
    char lower[c_nameLength + 1] = {};
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 0x7F have where char is signed.
    for (std::size_t i = 0; i < c_nameLength && i < name.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    for (const EffectName& e : c_effects)
        if (std::strcmp(lower, e.name) == 0)
            return e.effect;
    // Unknown and empty names end up here, so a misspelt effect still gives a transition.
    return Fade;
}

OpenGLControlThread::OpenGLControlThread(Options options)
    : TimerInterface(options.timers)
    , m_options(std::move(options))
{
    m_framePeriod = framePeriodOf(m_options.framesPerSecond);
    // Starts at 0, so startAnimation blocks until beginAnimation or handle() gives an answer.
    m_startSem = makeKvSem(0);
}

OpenGLControlThread::~OpenGLControlThread()
{
    addMsg(new OpenGLMsg(OpenGLMsg::Quit));
    timerStopAll();
    // A thread still running would use the semaphore and this object: an
    // owner that ends one stops and joins it first.
    if (m_threadRunning.load())
        (void)m_startSem.release();
}

// Asked for at each use and not kept, because the frame buffer can be made anew. The result may be
// null, which each caller has to check.
GfFrameBuffer* OpenGLControlThread::frameBuffer()
{
    return m_options.frameBuffer ? m_options.frameBuffer() : platformFrameBuffer();
}

// Progress and the wait for the new page are both measured with this clock, so a clock given in
// the options steers a whole transition.
int64_t OpenGLControlThread::now() const
{
    return m_options.clock ? m_options.clock() : kvCurrentTimeGet();
}

void OpenGLControlThread::setSpawnThread(bool spawn)
{
    s_spawnThread.store(spawn);
}

void OpenGLControlThread::init(uint16_t width, uint16_t height, uint16_t stride, int rotation, int extraLines)
{
    // A frame buffer made anew (the platform resizing it) finds the thread
    // running on the memory and geometry it has: they stay.
    if (m_threadId != KV_NO_THREAD) {
        if (width != m_screenWidth || height != m_screenHeight || stride / 4 != m_textureWidth
            || rotation != m_rotation)
            Logger::Instance()->Print(
                "%s: the transition thread keeps its geometry %dx%d", "init", m_screenWidth, m_screenHeight);
        return;
    }
    // The stride is in bytes with four to a pixel, and the textures are as wide as the stride, not
    // the picture: a width of 800 with a stride of 3328 gives a texture 832 wide.
    m_textureWidth = stride / 4;
    m_textureHeight = height;
    m_screenWidth = width;
    m_screenHeight = height;
    m_state = Idle;
    m_rotation = rotation;
    m_extraLines = static_cast<uint16_t>(std::max(extraLines, 0));
    Logger::Instance()->Print("%s: Width: %d Height: %d Stride: %d Rotation: %d ExtraLines: %d\n", "init", width,
        height, stride, rotation, extraLines);
    // At other angles the surface has its sides swapped, so an 800x480 screen is drawn on a
    // 480x800 surface. The page textures keep the screen's own orientation.
    if (rotation == 0 || rotation == 180) {
        m_surfaceWidth = width;
        m_surfaceHeight = height;
    } else {
        m_surfaceWidth = height;
        m_surfaceHeight = width;
    }
    // The picture fills just this share of the texture's width, 800 / 832 or about 0.96 in the
    // case above. Drawing up to 1.0 would show the padding at the end of each row.
    m_uMax = m_textureWidth > 0 ? static_cast<float>(width) / static_cast<float>(m_textureWidth) : 1.0f;
    m_quadTexCoords[2] = m_uMax;
    m_quadTexCoords[4] = m_uMax;
    m_projection = glTransitionProjection(rotation);
    if (m_rateFromPlatform)
        m_framePeriod = framePeriodOf(platformFrameRate());
    // Made at this size when the preparation or a transition first needs it.
    for (auto& memory : m_pageMemory)
        memory = {};
    m_frame = {};
    m_memoryMade = false;
    // Forgetting the owner makes attachTextures hand out the new memory, even to a frame buffer
    // that had the old one.
    m_texturesOwner = nullptr;
    // Registered with the sound manager and kept; no transition plays it.
    if (PhalSoundManager* sound = PhalHost::get()->getSoundManager())
        m_pageFlipSound = sound->loadSound(PhalHost::get()->getSoundDirectory() + "pageflip.wav");

    if (m_threadId != KV_NO_THREAD || !s_spawnThread.load())
        return;
    // Set before the thread exists: set afterwards, it could overwrite the false of a thread that
    // had already ended, and startAnimation would then wait for nobody.
    m_threadRunning = true;
    m_thread = NamedThread("openGLThread", LogCat::Graphic, [this] {
        run();
        m_threadRunning = false;
    });
    m_threadId = m_thread.tid();
    // Taken back when the start failed, so that startAnimation and join do not wait for a thread
    // that never ran.
    if (!m_thread.started())
        m_threadRunning = false;
}

int OpenGLControlThread::run()
{
    // Without frameTimer, frames come from whoever calls tick(), and GL is made by the first
    // beginAnimation instead of the prepare timer.
    if (m_options.frameTimer) {
        timerStart(m_framePeriod, 1, c_frameTimerId);
        timerStart(c_prepareDelayMs, 1, c_prepareTimerId);
    }
    while (!m_quit.load()) {
        OpenGLMsg* msg = static_cast<OpenGLMsg*>(m_queue.waitForMsg());
        if (msg == nullptr)
            continue;
        handle(msg);
        delete msg;
    }
    // A transition cut short by the quit still gives the screen back.
    endAnimation();
    // Comes after endAnimation, which still needs a usable context to switch the vertex arrays
    // off.
    tearDown();
    // A failed exchange writes the value it found into its first argument, hence the copy. The
    // exchange clears s_atExit only if it still names this object, so another one's registration
    // survives.
    OpenGLControlThread* self = this;
    s_atExit.compare_exchange_strong(self, nullptr);
    return m_quit.load() ? 1 : 0;
}

// Leaves the message to the caller, which deletes it. Unknown codes are ignored.
void OpenGLControlThread::handle(OpenGLMsg* msg)
{
    const char* data = msg->getData();
    const uint16_t length = msg->getLength();
    switch (msg->getCode()) {
    case OpenGLMsg::Tick:
        // Ticks can still be waiting when a transition ends, and they also arrive in Begun, before
        // there is a new page to draw. Neither may produce a frame.
        if (m_state.load() != Running)
            break;
        // A slow frame must not build a backlog of frames.
        if (m_queue.size() > c_maxWaitingForFrame) {
            ++m_droppedTicks;
            break;
        }
        renderFrame();
        break;
    case OpenGLMsg::Quit:
        m_quit = true;
        break;
    case OpenGLMsg::RectChanged:
        // An empty message (its buffer is not a rectangle) means the whole screen.
        updateTexture(1, length == 8 ? reinterpret_cast<const uint16_t*>(data) : nullptr);
        break;
    // The payload holds the direction at 0, the duration at 4, a flag at 8 and the name from 9.
    // Nobody waits for this one, so a short message is dropped without an answer.
    case OpenGLMsg::Queue:
        if (length >= c_queuePayload)
            beginAnimation(data + 9, get<int32_t>(data, 0), get<uint32_t>(data, 4), false);
        break;
    // The target comes first here, so the fields lie four bytes further on than in Queue. A start
    // that is too short or has no name is answered at once, because its sender is blocked on the
    // semaphore.
    case OpenGLMsg::Start:
        if (length >= c_startPayload && data[13] != '\0')
            beginAnimation(data + 13, get<int32_t>(data, 4), get<uint32_t>(data, 8), true);
        else
            kvSemGive(m_startSem.get());
        break;
    case OpenGLMsg::Mouse:
        handleMouseEvent(msg);
        break;
    case OpenGLMsg::End:
        endAnimation();
        break;
    case OpenGLMsg::Prepare:
        prepareGl();
        break;
    default:
        break;
    }
}

// Does its work once: a context that could not be made is kept as well, so a failure is not tried
// again at each transition. The context has to come first, since the exit handler, textures and
// programs all depend on it.
void OpenGLControlThread::prepareGl()
{
    if (m_context)
        return;
    InitializeEgl();
    endBeforeGlAtExit();
    CreateTransitionTextures();
    createShaderPrograms();
}

void OpenGLControlThread::InitializeEgl()
{
    m_context = std::make_unique<GlContext>();
    // The rows below the picture belong to the surface but not to the
    // screen, as on the panel's frame buffer.
    const bool ok = m_context->create(m_surfaceWidth, m_surfaceHeight + m_extraLines);
    // The context may come out at another size than asked for, so the viewport follows what it
    // reports and a difference is logged.
    const int width = m_context->surfaceWidth();
    const int usable = m_context->surfaceHeight() - m_extraLines;
    if (width != m_surfaceWidth || usable != m_surfaceHeight)
        Logger::Instance()->Print("%s ERROR - Mismatch in EGL surface dimensions: (%d %d) (%d %d)\n", "InitializeEgl",
            width, usable, m_surfaceWidth, m_surfaceHeight);
    // GL counts rows from the bottom, so starting at m_extraLines keeps the picture off the extra
    // rows: with 8 of them and a height of 480, drawing covers rows 8 to 487.
    if (ok)
        glViewport(0, m_extraLines, width, usable);
    // The GL steps that follow check this flag, so without a context the thread goes on answering
    // messages and simply draws nothing.
    m_glUsable = ok;
    if (!ok)
        Logger::Instance()->Print(
            "OpenGLControlThread::InitializeEgl no usable GL context: pages flip without transitions");
}

// The two pages' memory (opaque black) and the frame read back: three
// screens' worth that only transitions use, so the start does not touch it.
void OpenGLControlThread::makeMemory()
{
    // Running twice would paint black over pages that have already been copied.
    if (m_memoryMade)
        return;
    for (auto& memory : m_pageMemory)
        memory.assign(static_cast<std::size_t>(m_textureWidth) * m_textureHeight, 0xFF000000);
    // Sized by the surface and not by the texture: it holds a frame as drawn, with the sides
    // swapped on a turned screen and without padding.
    m_frame.assign(static_cast<std::size_t>(m_surfaceWidth) * m_surfaceHeight, 0);
    m_memoryMade = true;
}

void OpenGLControlThread::CreateTransitionTextures()
{
    if (!m_glUsable.load())
        return;
    makeMemory();
    glGenTextures(2, m_pageTextures);
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_pageTextures[i]);
        // OpenGL ES 2.0 samples a texture whose sides are not powers of two only with clamped
        // edges and a filter without mipmaps; otherwise it reads as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Reserves the texture's storage once; updateTexture later replaces rows in it. BGRA fits
        // words of the form 0xAARRGGBB on a little-endian machine.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, m_textureWidth, m_textureHeight, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
            m_pageMemory[i].data());
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            Logger::Instance()->Print(
                "%s ERROR - glTexImage2D() Failed! %X\n", "CreateTransitionTextures", static_cast<unsigned>(error));
    }
    // A missing frame buffer is no obstacle here, because updateTexture attaches the memory later.
    GfFrameBuffer* fb = frameBuffer();
    if (fb == nullptr)
        Logger::Instance()->Print(c_noFrameBuffer, "CreateTransitionTextures");
    else
        attachTextures(fb);

    // Both ramps are one row of 128 texels. The shading starts at grey 0x80, climbs by 8 a step
    // from 0x60 at index 1 to 0xF8 at index 20, and is white from 21 on.
    uint32_t shading[128];
    uint32_t shadow[128];
    shading[0] = 0xFF808080;
    for (int i = 1; i <= 20; ++i) {
        const uint32_t grey = 0x58 + 8 * i;
        shading[i] = 0xFF000000 | grey << 16 | grey << 8 | grey;
    }
    for (int i = 21; i < 128; ++i)
        shading[i] = 0xFFFFFFFF;
    // The shadow is black throughout and varies in alpha: clear at 0 and 1, 0xD0 at 8 and opaque
    // from 9 on.
    const uint32_t shadowAlpha[9] = { 0, 0, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xD0 };
    for (int i = 0; i < 128; ++i)
        shadow[i] = (i < 9 ? shadowAlpha[i] : 0xFF) << 24;
    glGenTextures(2, m_rampTextures);
    const uint32_t* ramps[2] = { shadow, shading };
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, m_rampTextures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // GL copies the texels during the call, so the arrays on the stack may go when the method
        // returns.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, 128, 1, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, ramps[i]);
    }
}

void OpenGLControlThread::attachTextures(GfFrameBuffer* fb)
{
    // The frame buffer is made while this thread starts, and may be made
    // anew later: a new one learns where the textures' memory is.
    if (fb == m_texturesOwner)
        return;
    // The memory must have its final size first, because the frame buffer is given its address.
    makeMemory();
    for (int i = 0; i < 2; ++i) {
        // The blitter writes the pages straight into this memory; on the
        // panel it is the EGL image's own.
        EglImageDescription image {};
        image.words[0] = m_pageMemory[i].data();
        image.words[3] = nullptr;
        fb->createTextureBuffer(i, &image);
    }
    // Remembered so that tearDown removes the buffers only from the frame buffer that was given
    // them.
    m_texturesOwner = fb;
}

void OpenGLControlThread::createShaderPrograms()
{
    if (!m_glUsable.load())
        return;
    for (auto& program : m_programs)
        program = std::make_unique<GlShaderProgram>();
    // The positions are fixed by selectEffect, which picks its program by index: 0 takes a colour
    // per vertex, 1 a single colour and 2 two textures.
    m_programs[0]->build(gpVertexShaderSource_Txtr00, gpFragmentShaderSource_Txtr00, GlShaderProgram::VertexColour);
    m_programs[1]->build(gpVertexShaderSource_Txtr01, gpFragmentShaderSource_Txtr01, GlShaderProgram::UniformColour);
    m_programs[2]->build(
        gpVertexShaderSource_TwoTextures, gpFragmentShaderSource_TwoTextures, GlShaderProgram::TwoTextures);
}

void OpenGLControlThread::tearDown()
{
    // Waits for the drawing already issued, before the programs and textures it uses are deleted.
    if (m_glUsable.load())
        glFinish();
    for (auto& program : m_programs)
        program.reset();
    m_program = nullptr;
    GfFrameBuffer* fb = frameBuffer();
    if (fb == nullptr) {
        Logger::Instance()->Print(c_noFrameBuffer, "run");
    } else if (fb == m_texturesOwner) {
        fb->deleteTextureBuffer(0);
        fb->deleteTextureBuffer(1);
    }
    m_texturesOwner = nullptr;
    if (m_glUsable.load()) {
        glDeleteTextures(2, m_pageTextures);
        glDeleteTextures(2, m_rampTextures);
    }
    // The context goes after the programs and textures, since deleting those needs it to be
    // current.
    if (m_context)
        m_context->destroy();
    m_glUsable = false;
}

// Meant for other threads: it waits for an answer from the transition thread and would wait in
// vain if called there. An answer means that the old page has been copied or the start refused, so
// the caller may then draw the new page.
void OpenGLControlThread::startAnimation(
    const void* target, const GfString& name, uint32_t direction, uint32_t duration, bool flag)
{
    // Comes before the check of the name, so an empty name also ends a transition still under way.
    if (isAnimating())
        addMsg(new OpenGLMsg(OpenGLMsg::End));
    if (name.empty())
        return;
    Logger* log = Logger::Instance();
    if (!m_threadRunning.load()) {
        log->Print("OpenGLControlThread::startAnimation no transition thread: page flips without %s", name.c_str());
        return;
    }
    char payload[c_startPayload] = {};
    // Cut to 32 bits, so on a 64-bit system it cannot be turned back into a pointer. handle() does
    // not read it.
    put<uint32_t>(payload, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target)));
    put<int32_t>(payload, 4, static_cast<int32_t>(direction));
    put<uint32_t>(payload, 8, duration);
    payload[12] = flag ? 1 : 0;
    // A long name may fill its field without a terminator; beginAnimation limits its reading to
    // the same c_payloadName.
    std::memcpy(payload + 13, name.data(), std::min(name.size(), c_payloadName));
    put<int64_t>(payload, 264, kvCurrentTimeGet());
    addMsg(new OpenGLMsg(OpenGLMsg::Start, payload, sizeof payload));
    // The thread always answers a start; the limit only guards against one
    // that has stopped taking messages.
    const int waitMs = m_options.startWaitMs;
    // An answer that comes after its caller gave up would pass for the answer to the next start.
    // So after one timeout the count is 1, and the next call takes the stale answer, lowers the
    // count to 0 and waits again for its own. If that wait fails too, the count goes back to 1.
    int taken = kvSemTake(m_startSem.get(), waitMs);
    for (; taken == 0 && m_lateAnswers.load() > 0; taken = kvSemTake(m_startSem.get(), waitMs))
        --m_lateAnswers;
    if (taken != 0) {
        ++m_lateAnswers;
        log->Print("OpenGLControlThread::startAnimation the transition thread did not answer in %d ms", waitMs);
    }
}

// Returns without waiting, so the old page is copied when the message gets its turn, not before
// this call ends.
void OpenGLControlThread::queueAnimation(const GfString& name, uint32_t direction, uint32_t duration, bool flag)
{
    char payload[c_queuePayload] = {};
    put<int32_t>(payload, 0, static_cast<int32_t>(direction));
    put<uint32_t>(payload, 4, duration);
    payload[8] = flag ? 1 : 0;
    std::memcpy(payload + 9, name.data(), std::min(name.size(), c_payloadName));
    addMsg(new OpenGLMsg(OpenGLMsg::Queue, payload, sizeof payload));
}

void OpenGLControlThread::beginAnimation(const char* name, int direction, uint32_t duration, bool answer)
{
    Logger* log = Logger::Instance();
    // Every way out of beginAnimation has to call this exactly once: a missing answer holds
    // startAnimation up to its limit, and an extra one would be taken for the answer to a later
    // start.
    const auto reply = [this, answer] {
        if (answer)
            kvSemGive(m_startSem.get());
    };
    // Gives back the mutex of an earlier transition, so that one hold at most is outstanding when
    // it is taken below.
    endAnimation();
    duration = clampDuration(duration);
    if (direction > 9) {
        log->Print("%s: Error - Invalid direction parameter!\n", "beginAnimation");
        reply();
        return;
    }
    const GfString lowered(name, strnlen(name, c_payloadName));
    const int effect = effectOf(lowered);
    // A start may arrive before the prepare timer has fired; GL is then made here.
    prepareGl();
    if (!m_glUsable.load()) {
        log->Print("OpenGLControlThread::beginAnimation no usable GL context: page flips without %s", lowered.c_str());
        reply();
        return;
    }
    GfFrameBuffer* fb = frameBuffer();
    if (fb == nullptr) {
        log->Print(c_noFrameBuffer, "beginAnimation");
        reply();
        return;
    }
    if (fb->takeFrameBufferMutex(-1) != 0) {
        log->Print("%s: Error - Unable to obtain frame buffer mutex!\n", "beginAnimation");
        reply();
        return;
    }
    // endAnimation goes by this flag, so it must be set as soon as the mutex is held. The hold
    // lasts over many messages, until the transition ends.
    m_holdingFrameBuffer = true;
    // Turns tenths of a second into milliseconds: the default of 15 becomes 1500.
    m_durationMs = static_cast<int64_t>(duration) * 100;
    m_direction = direction;
    m_beginTime = now();
    // Must come before updateTexture, which does nothing while the state is Idle.
    m_state = Begun;
    updateTexture(0, nullptr);
    // The old page is saved by now, so the caller can go on while GL is being set up.
    reply();

    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnableVertexAttribArray(GlShaderProgram::c_vertex);
    glEnableVertexAttribArray(GlShaderProgram::c_texCoord0);
    selectEffect(effect);
    // A uniform goes to the program in use and stays with it, so the projection is sent once for a
    // transition and not for every frame. OpenGL ES 2.0 demands GL_FALSE for the transpose
    // argument.
    if (m_program != nullptr && m_program->use())
        glUniformMatrix4fv(m_program->projectionLocation(), 1, GL_FALSE, m_projection.data());
    log->Log(LogCat::Graphic, LogLevel::Info, "OpenGLControlThread::beginAnimation %s effect=%d direction=%d %lld ms",
        lowered.c_str(), effect, direction, static_cast<long long>(m_durationMs));
}

void OpenGLControlThread::selectEffect(int effect)
{
    struct Entry {
        EffectRoutine routine;
        int program;
    };
    GlShaderProgram* vertexColour = m_programs[0].get();
    // The fade is the starting value, so an effect without a case of its own still gets a routine
    // and a matching program.
    Entry entry { &OpenGLControlThread::tfx_fade, 1 };
    switch (effect) {
    case Wipe:
        entry = { &OpenGLControlThread::tfx_wipe, 0 };
        break;
    case ZoomIn:
        entry = { &OpenGLControlThread::tfx_zoomIn, 1 };
        break;
    case ZoomOut:
        entry = { &OpenGLControlThread::tfx_zoomOut, 1 };
        break;
    case Slide:
        entry = { &OpenGLControlThread::tfx_slide, 1 };
        break;
    case SlideBounce:
        entry = { &OpenGLControlThread::tfx_slideBounce, 1 };
        break;
    case PageCurl:
        entry = { &OpenGLControlThread::tfx_pageCurl, 2 };
        break;
    case Squish:
        entry = { &OpenGLControlThread::tfx_squish, 1 };
        break;
    case Slats:
        entry = { &OpenGLControlThread::tfx_slats, 1 };
        break;
    case FlipCard:
        entry = { &OpenGLControlThread::tfx_flipCard, 1 };
        break;
    case CenterDoorFade:
        entry = { &OpenGLControlThread::tfx_centerDoorFade, 1 };
        break;
    case DoorFade:
        entry = { &OpenGLControlThread::tfx_doorFade, 1 };
        break;
    case TumbleIn:
        entry = { &OpenGLControlThread::tfx_tumbleIn, 1 };
        break;
    case BlackGlass:
        entry = { &OpenGLControlThread::tfx_blackGlass, 0 };
        break;
    case Implode:
        entry = { &OpenGLControlThread::tfx_implode, 1 };
        break;
    case Explode:
        entry = { &OpenGLControlThread::tfx_explode, 1 };
        break;
    case SpinIn:
        entry = { &OpenGLControlThread::tfx_spinIn, 1 };
        break;
    case SpinOut:
        entry = { &OpenGLControlThread::tfx_spinOut, 1 };
        break;
    case Waves:
        entry = { &OpenGLControlThread::tfx_waves, 0 };
        break;
    default:
        effect = Fade;
        break;
    }
    // These three use program 0, whose vertex shader reads a colour for each vertex. endAnimation
    // switches the array off again for the next effect.
    if (effect == Wipe || effect == BlackGlass || effect == Waves)
        glEnableVertexAttribArray(GlShaderProgram::c_colour);
    if (effect == PageCurl) {
        glEnableVertexAttribArray(GlShaderProgram::c_texCoord1);
        // An earlier curl let go and cut short must not make this one jump.
        m_curlReleaseFirstFrame = true;
        m_curlLast[0] = 0;
        m_curlLast[1] = 0;
    }
    // Hides faces turned away from the viewer. beginAnimation disables culling at each start, so
    // the setting does not reach the next effect.
    if (effect == Squish || effect == Slats || effect == FlipCard) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    (void)vertexColour;
    m_routine = entry.routine;
    m_program = m_programs[entry.program].get();
    m_effect = effect;
}

// Index 0 is the old page and 1 the new one. The blitter fills the page's memory, and the changed
// rows then go from there to the texture.
void OpenGLControlThread::updateTexture(int index, const uint16_t* rect)
{
    GfFrameBuffer* fb = frameBuffer();
    if (fb == nullptr) {
        Logger::Instance()->Print(c_noFrameBuffer, "updateTexture");
        return;
    }
    const int state = m_state.load();
    if (state == Idle || index < 0 || index > 1)
        return;
    attachTextures(fb);
    // x, y, height, width; the whole screen without one.
    int x = 0;
    int y = 0;
    int width = m_screenWidth;
    int height = m_screenHeight;
    if (rect != nullptr) {
        uint16_t r[4];
        std::memcpy(r, rect, sizeof r);
        x = r[0];
        y = r[1];
        height = r[2];
        width = r[3];
    }
    // A rectangle from outside the screen is cut to it.
    x = std::min(x, m_textureWidth);
    y = std::min(y, m_textureHeight);
    width = std::min(width, m_textureWidth - x);
    height = std::min(height, m_textureHeight - y);
    if (width > 0 && height > 0) {
        TextureRect area { static_cast<uint16_t>(x), static_cast<uint16_t>(y), static_cast<uint16_t>(height),
            static_cast<uint16_t>(width) };
        fb->copyTextureBuffer(index, &area);
        // The screen keeps no alpha: a page is opaque whatever its bytes say.
        std::vector<uint32_t>& memory = m_pageMemory[index];
        for (int row = y; row < y + height; ++row) {
            uint32_t* p = memory.data() + static_cast<std::size_t>(row) * m_textureWidth;
            for (int col = x; col < x + width; ++col)
                p[col] |= 0xFF000000;
        }
        if (m_glUsable.load()) {
            glBindTexture(GL_TEXTURE_2D, m_pageTextures[index]);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // OpenGL ES 2.0 cannot skip part of a source row, so whole rows are sent: a rectangle
            // at y = 100 with height 20 uploads 20 full rows from row 100.
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, m_textureWidth, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                memory.data() + static_cast<std::size_t>(y) * m_textureWidth);
        }
    }
    // The clock starts with the first piece of the new page, so the time spent waiting for it does
    // not shorten the effect. Later pieces find the state Running and leave the clock alone.
    if (index == 1 && state == Begun) {
        m_startTime = now();
        m_state = Running;
    }
}

void OpenGLControlThread::renderFrame()
{
    // Progress from 0 to 1: 375 ms into a transition of 1500 ms gives 0.25. The lower limit of 1
    // avoids a division by zero.
    float t = static_cast<float>(now() - m_startTime) / static_cast<float>(std::max<int64_t>(m_durationMs, 1));
    const int effect = m_effect.load();
    // The last frame is drawn at exactly 1, so the effect ends on its final picture however late
    // the tick is. A curl that is dragged or released does not end by time, and its routine may
    // get a t above 1.
    if (t > 1.0f && effect != CurlDragged && effect != CurlReleased) {
        m_state = Finished;
        t = 1.0f;
    } else if (t < 0.0f) {
        t = 0.0f;
    }
    if (!m_glUsable.load() || m_routine == nullptr)
        return;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    (this->*m_routine)(t);
    m_context->swapBuffers();
    // Leaves out the extra rows below the picture, as the viewport does.
    m_context->readFrame(m_extraLines, m_surfaceWidth, m_surfaceHeight, m_frame.data());
    if (GfFrameBuffer* fb = frameBuffer())
        fb->presentTransitionFrame(m_frame.data(), m_surfaceWidth, m_surfaceHeight);
    ++m_frames;
}

void OpenGLControlThread::tick()
{
    const int state = m_state.load();
    if (state == Idle)
        return;
    if (state == Finished) {
        // Set at once, so the next tick does not post a second End. The Tick posted below then
        // finds the state Idle and draws nothing.
        m_state = Idle;
        addMsg(new OpenGLMsg(OpenGLMsg::End));
    } else if (state == Begun && now() - m_beginTime > c_newPageWaitMs) {
        // No piece of the new page came: hand the screen back.
        Logger::Instance()->Print("OpenGLControlThread::timerDone no new page after %lld ms: transition ended",
            static_cast<long long>(c_newPageWaitMs));
        addMsg(new OpenGLMsg(OpenGLMsg::End));
        return;
    }
    addMsg(new OpenGLMsg(OpenGLMsg::Tick));
}

void OpenGLControlThread::timerDone(int id)
{
    if (id == c_prepareTimerId) {
        addMsg(new OpenGLMsg(OpenGLMsg::Prepare));
        return;
    }
    if (id != c_frameTimerId)
        return;
    // The timer is armed for one shot and again after each tick, so the chain ends by itself once
    // m_quit is set.
    tick();
    if (!m_quit.load())
        timerStart(m_framePeriod, 1, c_frameTimerId);
}

void OpenGLControlThread::endAnimation()
{
    // Done even when no mutex is held, so that ticks still in the queue draw nothing.
    m_state = Idle;
    // Ends come from the timer, a new start and the quit; only the first
    // after a begin has a screen to give back.
    if (!m_holdingFrameBuffer)
        return;
    m_holdingFrameBuffer = false;
    if (m_glUsable.load()) {
        // Switches off all four arrays whichever effect ran; disabling one that is already off is
        // harmless in GL.
        glDisableVertexAttribArray(GlShaderProgram::c_vertex);
        glDisableVertexAttribArray(GlShaderProgram::c_colour);
        glDisableVertexAttribArray(GlShaderProgram::c_texCoord0);
        glDisableVertexAttribArray(GlShaderProgram::c_texCoord1);
    }
    GfFrameBuffer* fb = frameBuffer();
    if (fb == nullptr) {
        Logger::Instance()->Print(c_noFrameBuffer, "endAnimation");
        return;
    }
    // The frames moved the display's page: the frame buffer picks up from
    // the page shown now.
    fb->giveFrameBufferMutex(true);
    GfGraphic::getInstance()->SetAllInvalid();
}

// Filters on the sender's side: unless a page curl is running and not yet released, mouse events
// do not enter the queue at all.
void OpenGLControlThread::sendMouseEvent(uint32_t type, int x, int y)
{
    const int effect = m_effect.load();
    if (m_state.load() == Idle || (effect != PageCurl && effect != CurlDragged))
        return;
    if (type != 0x40 && type != 0x80 && type != 0x100)
        return;
    char payload[12];
    put<uint32_t>(payload, 0, type);
    put<int32_t>(payload, 4, x);
    put<int32_t>(payload, 8, y);
    addMsg(new OpenGLMsg(OpenGLMsg::Mouse, payload, sizeof payload));
}

void OpenGLControlThread::handleMouseEvent(const OpenGLMsg* msg)
{
    if (msg->getLength() < 12)
        return;
    const char* data = msg->getData();
    const uint32_t type = get<uint32_t>(data, 0);
    const int effect = m_effect.load();
    // The curl moves one way, from PageCurl to CurlDragged with 0x100 and on to CurlReleased with
    // 0x80. A release without a drag before it changes nothing, so the curl keeps running by time.
    if (type == 0x100 && (effect == PageCurl || effect == CurlDragged)) {
        m_curlX = get<int32_t>(data, 4);
        m_curlY = get<int32_t>(data, 8);
        m_effect = CurlDragged;
    } else if (type == 0x80 && effect == CurlDragged) {
        m_curlX = get<int32_t>(data, 4);
        m_curlY = get<int32_t>(data, 8);
        m_effect = CurlReleased;
    }
}

// Takes over the message: it is either queued, to be deleted after handling, or deleted here when
// the queue is over its limit and mustQueue does not ask for it.
void OpenGLControlThread::addMsg(OpenGLMsg* msg)
{
    if (msg == nullptr)
        return;
    if (m_queue.size() > c_maxWaiting && !mustQueue(msg)) {
        delete msg;
        Logger::Instance()->Print("%s(%d):Exceeded msg queue limit. Deleting", "addMsg", 2634);
        return;
    }
    m_queue.addMsg(msg);
}

// The GL library frees its compiler state in an exit handler it registers
// when the first context is made; a thread still compiling or drawing then
// reads freed memory. A handler registered after that context runs before the
// library's and ends this thread first.
void OpenGLControlThread::endBeforeGlAtExit()
{
    // Stored at each call, while the handler is registered once for the process and looks up the
    // object when it runs.
    s_atExit.store(this);
    static std::once_flag registered;
    std::call_once(registered, [] {
        std::atexit([] {
            if (OpenGLControlThread* thread = s_atExit.load()) {
                thread->stop();
                // The wait has a limit, so a thread that is stuck cannot hold up the end of the
                // process for good.
                thread->join(c_exitJoinMs);
            }
        });
    });
}

// Only asks: the thread ends when it gets to the message, and join() waits for that.
void OpenGLControlThread::stop()
{
    addMsg(new OpenGLMsg(OpenGLMsg::Quit));
}

bool OpenGLControlThread::join(int ms)
{
    // Checks a flag in steps of 2 ms, because a plain thread join has no time limit. With ms = 5
    // it looks at 0, 2, 4 and 6 and then gives up.
    for (int waited = 0; m_threadRunning.load(); waited += 2) {
        if (waited >= ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Out of its loop, the thread still ends: its per-thread buffers (the C
    // library's, the dynamic loader's) go only then, so a process that ends
    // before would leave them behind.
    if (!m_threadJoined.exchange(true))
        m_thread.join();
    return true;
}

OpenGLMsg* OpenGLControlThread::getMsg(int ms)
{
    return static_cast<OpenGLMsg*>(m_queue.getMsg(ms));
}
