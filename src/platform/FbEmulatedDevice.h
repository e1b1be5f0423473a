// The frame-buffer device played on a regular file: the file is the device
// memory (sized to it on open), and the screen information, blank level and
// pan offsets are kept in FbEmulatedState beside it. It behaves as a strict
// driver would: the visible size is fixed, only 32 bits per pixel, a virtual
// screen must fit the memory and a pan must stay inside the virtual screen.
#pragma once

#include "platform/FbDevice.h"
#include "platform/FbEmulatedState.h"

class FbEmulatedDevice : public FbDevice {
public:
    // Takes the descriptor on success; null with errno otherwise.
    static std::unique_ptr<FbEmulatedDevice> create(int fd, const std::string& path);

    int blank(int level) override;
    int getFixedInfo(fb_fix_screeninfo* info) override;
    int getVarInfo(fb_var_screeninfo* info) override;
    int putVarInfo(fb_var_screeninfo* info) override;
    int pan(const fb_var_screeninfo* info) override;
    int setLocalAlpha(const FbLocalAlpha& alpha) override;
    // Only 0, 90, 180 and 270; anything else is EINVAL.
    int noteDisplayRotation(int degrees) override;
    int notePassFinished(unsigned effects) override;
    void prepareMapping(void* address, std::size_t length) override;

    // The device memory's made-up physical address.
    static constexpr unsigned long c_physicalBase = 0x10000000;

private:
    FbEmulatedDevice(int fd, std::string statePath, const FbEmulatedState& state)
        : FbDevice(fd)
        , m_statePath(std::move(statePath))
        , m_state(state)
    {
    }
    void refresh();
    int store();

    std::string m_statePath;
    FbEmulatedState m_state;
};
