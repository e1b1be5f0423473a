// A real frame-buffer device: every operation is the kernel's request.
#pragma once

#include "platform/FbDevice.h"

// Owns the descriptor through the base class, which closes it. Rotation, finished passes and new
// mappings keep the base's versions, which do nothing.
class FbKernelDevice : public FbDevice {
public:
    explicit FbKernelDevice(int fd)
        : FbDevice(fd)
    {
    }

    int blank(int level) override;
    int getFixedInfo(fb_fix_screeninfo* info) override;
    int getVarInfo(fb_var_screeninfo* info) override;
    int putVarInfo(fb_var_screeninfo* info) override;
    int pan(const fb_var_screeninfo* info) override;
    int waitForVsync() override;
    int setLocalAlpha(const FbLocalAlpha& alpha) override;
};
