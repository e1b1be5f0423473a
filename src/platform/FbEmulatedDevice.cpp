#include "platform/FbEmulatedDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::unique_ptr<FbEmulatedDevice> FbEmulatedDevice::create(int fd, const std::string& path)
{
    const std::string statePath = FbEmulatedState::pathFor(path);
    FbEmulatedState state = FbEmulatedState::fresh();
    const bool known = state.load(statePath);
    // The memory's blocks are taken now, the file grown to it if shorter: a
    // shared mapping over a hole gets its block at the first write, and on a
    // file system without room that write ends the process with SIGBUS. So
    // a full file system refuses the device here (ENOSPC) instead.
    if (state.memoryLength > 0) {
        if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(state.memoryLength)); error != 0) {
            errno = error;
            return nullptr;
        }
    }
    // What an earlier opener drew is not this one's screen: it is not at
    // rest before this opener's own first finished pass.
    const bool resting = state.pending == 0;
    state.pending = 1;
    std::unique_ptr<FbEmulatedDevice> device(new FbEmulatedDevice(fd, statePath, state));
    if ((!known || resting) && device->store() != 0) {
        device->m_fd = -1; // the caller still owns it on failure
        return nullptr;
    }
    return device;
}

// The memory is a file here: the frame buffer's black fill of its pages
// would write-fault them in one at a time, some microseconds each; one
// request faults them all (a kernel without it leaves them to the fill).
void FbEmulatedDevice::prepareMapping(void* address, std::size_t length)
{
#ifdef MADV_POPULATE_WRITE
    ::madvise(address, length, MADV_POPULATE_WRITE);
#else
    (void)address;
    (void)length;
#endif
}

int FbEmulatedDevice::store()
{
    if (m_state.save(m_statePath))
        return 0;
    errno = EIO;
    return -1;
}

void FbEmulatedDevice::refresh()
{
    // Another opener (a transition renderer, fbshot, a test) may have
    // changed the device since: the state file is the device's truth.
    m_state.load(m_statePath);
}

int FbEmulatedDevice::blank(int level)
{
    refresh();
    if (level < FB_BLANK_UNBLANK || level > FB_BLANK_POWERDOWN) {
        errno = EINVAL;
        return -1;
    }
    m_state.blank = static_cast<uint32_t>(level);
    return store();
}

int FbEmulatedDevice::getFixedInfo(fb_fix_screeninfo* info)
{
    refresh();
    std::memset(info, 0, sizeof *info);
    std::strncpy(info->id, "emulated fb", sizeof info->id - 1);
    info->smem_start = c_physicalBase;
    info->smem_len = m_state.memoryLength;
    info->type = FB_TYPE_PACKED_PIXELS;
    info->visual = FB_VISUAL_TRUECOLOR;
    info->ypanstep = 1;
    info->line_length = m_state.lineLength;
    return 0;
}

int FbEmulatedDevice::getVarInfo(fb_var_screeninfo* info)
{
    refresh();
    std::memset(info, 0, sizeof *info);
    info->xres = m_state.xres;
    info->yres = m_state.yres;
    info->xres_virtual = m_state.xresVirtual;
    info->yres_virtual = m_state.yresVirtual;
    info->xoffset = m_state.xoffset;
    info->yoffset = m_state.yoffset;
    info->bits_per_pixel = m_state.bitsPerPixel;
    info->red = { 16, 8, 0 };
    info->green = { 8, 8, 0 };
    info->blue = { 0, 8, 0 };
    info->transp = { 24, 8, 0 };
    info->height = static_cast<uint32_t>(-1);
    info->width = static_cast<uint32_t>(-1);
    return 0;
}

int FbEmulatedDevice::putVarInfo(fb_var_screeninfo* info)
{
    refresh();
    // The panel's size is the glass's; a driver rounds the rest to what it
    // can show.
    if (info->xres != m_state.xres || info->yres != m_state.yres || info->bits_per_pixel != 32
        || info->xres_virtual < info->xres || info->yres_virtual < info->yres
        || static_cast<uint64_t>(info->xres_virtual) * 4 * info->yres_virtual > m_state.memoryLength
        || info->xoffset + info->xres > info->xres_virtual || info->yoffset + info->yres > info->yres_virtual) {
        errno = EINVAL;
        return -1;
    }
    m_state.xresVirtual = info->xres_virtual;
    m_state.yresVirtual = info->yres_virtual;
    m_state.xoffset = info->xoffset;
    m_state.yoffset = info->yoffset;
    m_state.lineLength = info->xres_virtual * 4;
    int result = store();
    if (result == 0)
        getVarInfo(info);
    return result;
}

int FbEmulatedDevice::pan(const fb_var_screeninfo* info)
{
    refresh();
    if (info->xoffset + m_state.xres > m_state.xresVirtual || info->yoffset + m_state.yres > m_state.yresVirtual) {
        errno = EINVAL;
        return -1;
    }
    m_state.xoffset = info->xoffset;
    m_state.yoffset = info->yoffset;
    m_state.pending = 1;
    return store();
}

int FbEmulatedDevice::notePassFinished(unsigned effects)
{
    refresh();
    ++m_state.passes;
    m_state.pending = 0;
    m_state.effects = effects;
    return store();
}

int FbEmulatedDevice::setLocalAlpha(const FbLocalAlpha&)
{
    // Nothing lies under the emulated screen for the alpha to reveal.
    return 0;
}

int FbEmulatedDevice::noteDisplayRotation(int degrees)
{
    refresh();
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
        errno = EINVAL;
        return -1;
    }
    m_state.rotate = static_cast<uint32_t>(degrees);
    return store();
}
