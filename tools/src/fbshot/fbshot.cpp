// fbshot [-d DEVICE] [OUTPUT.png]
//
// Writes the page that the emulated frame-buffer device (a regular file
// "/dev/fb0" under the system root P7_SYSROOT, with its "<device>.var" state)
// shows at its pan offset as an RGB PNG, turned back by the display rotation
// the program noted on the device, so that it is what a person in front of
// the panel sees. Where the video plane beneath is emulated too ("fb1" beside
// "fb0", see platform/VideoPlane.h), each pixel's alpha lays the page over
// the plane as the display does; otherwise the alpha is not part of the
// picture on the glass and is dropped. Exit status 0, or 1 with a message.
#include "kv/kvSysRoot.h"
#include "platform/FbEmulatedState.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "fbshot: %s\n", message.c_str());
    return 1;
}

// The program draws its pages turned by the board's display rotation (the
// glass is mounted turned): the picture a person sees is the device's turned
// back. A quarter turn puts the page's top-left corner at the device's
// bottom-left, as the frame buffer draws it.
std::vector<unsigned char> turnBack(
    const std::vector<unsigned char>& rgb, uint32_t degrees, uint32_t* width, uint32_t* height)
{
    const uint32_t w = *width;
    const uint32_t h = *height;
    const bool sideways = degrees == 90 || degrees == 270;
    const uint32_t outWidth = sideways ? h : w;
    std::vector<unsigned char> out(rgb.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t tx = x;
            uint32_t ty = y;
            if (degrees == 180) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else if (degrees == 90) {
                tx = h - 1 - y;
                ty = x;
            } else if (degrees == 270) {
                tx = y;
                ty = w - 1 - x;
            }
            std::memcpy(&out[(static_cast<std::size_t>(ty) * outWidth + tx) * 3],
                &rgb[(static_cast<std::size_t>(y) * w + x) * 3], 3);
        }
    if (sideways) {
        *width = h;
        *height = w;
    }
    return out;
}

// The emulated video plane of the device: "fb1" beside "fb0", the screen's
// size in 32-bit words; empty when there is none.
std::vector<unsigned char> videoPlane(const std::string& device, uint32_t width, uint32_t height)
{
    const std::string suffix = "fb0";
    if (device.size() < suffix.size() || device.compare(device.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    std::ifstream in(device.substr(0, device.size() - 1) + "1", std::ios::binary);
    std::vector<unsigned char> plane(static_cast<std::size_t>(width) * height * 4);
    if (!in || !in.read(reinterpret_cast<char*>(plane.data()), static_cast<std::streamsize>(plane.size())))
        return {};
    return plane;
}

} // namespace

int main(int argc, char** argv)
{
    std::string device = kvSysPath("/dev/fb0");
    std::string output = "fbshot.png";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0 && i + 1 < argc)
            device = argv[++i];
        else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return std::printf("usage: fbshot [-d DEVICE] [OUTPUT.png]\n"), 0;
        else
            output = argv[i];
    }

    FbEmulatedState state;
    if (!state.load(FbEmulatedState::pathFor(device)))
        return fail("no emulated device state beside " + device);
    if (state.bitsPerPixel != 32 || state.xres == 0 || state.yres == 0 || state.lineLength < state.xres * 4)
        return fail("unexpected screen geometry in " + FbEmulatedState::pathFor(device));

    std::ifstream in(device, std::ios::binary);
    if (!in)
        return fail("cannot open " + device);
    const std::size_t rowBytes = static_cast<std::size_t>(state.lineLength);
    std::vector<unsigned char> rows(rowBytes * state.yres);
    in.seekg(static_cast<std::streamoff>(rowBytes * state.yoffset + state.xoffset * 4));
    if (!in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(rows.size())))
        return fail("the device is shorter than its page at offset " + std::to_string(state.yoffset));

    // Pixels are 0xAARRGGBB words, little-endian: bytes blue, green, red.
    const std::vector<unsigned char> plane = videoPlane(device, state.xres, state.yres);
    std::vector<unsigned char> rgb(static_cast<std::size_t>(state.xres) * 3 * state.yres);
    for (uint32_t y = 0; y < state.yres; ++y) {
        const unsigned char* src = rows.data() + rowBytes * y;
        const unsigned char* under
            = plane.empty() ? nullptr : plane.data() + static_cast<std::size_t>(state.xres) * 4 * y;
        unsigned char* dst = rgb.data() + static_cast<std::size_t>(state.xres) * 3 * y;
        for (uint32_t x = 0; x < state.xres; ++x, src += 4, dst += 3) {
            for (int c = 0; c < 3; ++c) {
                const unsigned top = src[2 - c];
                dst[c] = under ? static_cast<unsigned char>((top * src[3] + under[2 - c] * (255u - src[3]) + 127) / 255)
                               : static_cast<unsigned char>(top);
            }
            if (under)
                under += 4;
        }
    }

    uint32_t width = state.xres;
    uint32_t height = state.yres;
    if (state.rotate != 0)
        rgb = turnBack(rgb, state.rotate, &width, &height);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, output.c_str(), 0, rgb.data(), 0, nullptr))
        return fail("cannot write " + output + ": " + image.message);
    return 0;
}
