// The Linux frame-buffer device "/dev/fb0" as the frame buffer uses it: screen
// information, blanking, panning, the i.MX local-alpha request and mappings
// of its memory. Where the path is a character device the kernel's requests
// are used as they are. Where it is a regular file (a host under a system
// root), FbEmulatedDevice plays the device on that file: the file is the
// device memory, and the screen information, the blank level and the pan
// offsets live in a small text file beside it ("<path>.var"), which
// tools/fbshot reads to find the page on display.
//
// Results are those of the requests: 0, or -1 with errno.
#pragma once

#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The i.MX display driver's local-alpha record and request.
struct FbLocalAlpha {
    uint32_t enable;
    uint32_t alphaInPixel;
    uint32_t alphaPhysicalAddress0;
    uint32_t alphaPhysicalAddress1;
};
constexpr unsigned long c_fbSetLocalAlpha = 0xC0104626;

class FbDevice {
public:
    // Opens the device read-write; null with errno when it cannot be opened.
    // The path is a real path (already under the system root).
    static std::unique_ptr<FbDevice> open(const std::string& path);
    virtual ~FbDevice();
    FbDevice(const FbDevice&) = delete;
    FbDevice& operator=(const FbDevice&) = delete;

    virtual int blank(int level) = 0;
    virtual int getFixedInfo(fb_fix_screeninfo* info) = 0;
    virtual int getVarInfo(fb_var_screeninfo* info) = 0;
    // The device may adjust the values; they are written back into info.
    virtual int putVarInfo(fb_var_screeninfo* info) = 0;
    virtual int pan(const fb_var_screeninfo* info) = 0;
    // Returns once the page panned to is on the glass (the next vertical
    // blank); 0, or -1 where the device cannot tell, which callers take as
    // "shown at once".
    virtual int waitForVsync() { return 0; }
    virtual int setLocalAlpha(const FbLocalAlpha& alpha) = 0;
    // The program draws its pages turned by degrees (0, 90, 180, 270) for a
    // board whose glass is mounted turned. A kernel device needs nothing;
    // the emulated one keeps it, so that a picture of the device can be
    // turned back to what a person in front of the panel sees.
    // What a new mapping of the memory needs before it is drawn into.
    virtual void prepareMapping(void* address, std::size_t length)
    {
        (void)address;
        (void)length;
    }
    virtual int noteDisplayRotation(int degrees)
    {
        (void)degrees;
        return 0;
    }
    // A drawing pass has put all the program had to paint on the glass,
    // with effects (slides, fades, drags, transitions) still running. A
    // kernel device needs nothing; the emulated one keeps it for whoever
    // takes pictures of the screen and must know that it is at rest.
    virtual int notePassFinished(unsigned effects)
    {
        (void)effects;
        return 0;
    }

    // A shared read-write mapping of the device memory; MAP_FAILED on failure.
    void* map(std::size_t offset, std::size_t length);
    static int unmap(void* address, std::size_t length);

protected:
    explicit FbDevice(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};
