// What the emulated frame-buffer device remembers between requests and
// between processes: the variable screen information that matters here, the
// blank level and the size of the device memory. Kept as "key=value" lines
// in "<device path>.var", rewritten whole (temporary file and rename) on
// every change.
//
// It also tells a picture taker when the screen is at rest: the program
// notes each drawing pass that has put all it had to paint on the glass,
// and each pan marks the screen as changed since.
#pragma once

#include <cstdint>
#include <string>

struct FbEmulatedState {
    uint32_t xres = 800;
    uint32_t yres = 480;
    uint32_t xresVirtual = 800;
    uint32_t yresVirtual = 480;
    uint32_t xoffset = 0;
    uint32_t yoffset = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t blank = 0;
    uint32_t lineLength = 3200;
    uint32_t memoryLength = 0;
    // How the program turns its pages on this glass (degrees).
    uint32_t rotate = 0;
    // Drawing passes finished: each time the program had painted all it
    // had to paint and the last of it was on the glass.
    uint32_t passes = 0;
    // 1 once a pan has changed the screen after the last finished pass.
    uint32_t pending = 0;
    // The effects (popup slides, fades and drags, page transitions) still
    // running at the last finished pass.
    uint32_t effects = 0;

    // "<device>.var".
    static std::string pathFor(const std::string& devicePath);
    // The panel size from P7_FB_SIZE ("WIDTHxHEIGHT", default 800x480) with
    // the memory a triple-buffered screen and its off-screen buffers need.
    static FbEmulatedState fresh();
    // False when the file is missing or unreadable; state is then unchanged.
    bool load(const std::string& statePath);
    bool save(const std::string& statePath) const;
};
