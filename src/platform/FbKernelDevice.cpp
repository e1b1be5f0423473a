/*
 * Passes each operation to the driver as one ioctl on the inherited descriptor, turning any
 * non-negative result into 0 and leaving errno as the failed request set it.
 */
#include "platform/FbKernelDevice.h"

#include <sys/ioctl.h>

int FbKernelDevice::blank(int level)
{
    return ::ioctl(m_fd, FBIOBLANK, level) < 0 ? -1 : 0;
}

int FbKernelDevice::getFixedInfo(fb_fix_screeninfo* info)
{
    return ::ioctl(m_fd, FBIOGET_FSCREENINFO, info) < 0 ? -1 : 0;
}

int FbKernelDevice::getVarInfo(fb_var_screeninfo* info)
{
    return ::ioctl(m_fd, FBIOGET_VSCREENINFO, info) < 0 ? -1 : 0;
}

int FbKernelDevice::putVarInfo(fb_var_screeninfo* info)
{
    return ::ioctl(m_fd, FBIOPUT_VSCREENINFO, info) < 0 ? -1 : 0;
}

int FbKernelDevice::pan(const fb_var_screeninfo* info)
{
    return ::ioctl(m_fd, FBIOPAN_DISPLAY, info) < 0 ? -1 : 0;
}

int FbKernelDevice::waitForVsync()
{
    __u32 screen = 0;
    return ::ioctl(m_fd, FBIO_WAITFORVSYNC, &screen) < 0 ? -1 : 0;
}

int FbKernelDevice::setLocalAlpha(const FbLocalAlpha& alpha)
{
    // The request gets a writable copy, so the caller's const record stays as it was even if the
    // driver writes back.
    FbLocalAlpha record = alpha;
    return ::ioctl(m_fd, c_fbSetLocalAlpha, &record) < 0 ? -1 : 0;
}
