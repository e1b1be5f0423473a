/*
 * Converts video frames in software: it cuts a crop window out of a YUV or RGB frame, scales and
 * turns it, and writes packed RGB3 or BGR4. A task is used in order: mxc_ipu_lib_task_init
 * allocates both frames and puts their addresses in the handle, the caller fills the input,
 * mxc_ipu_lib_task_buf_update converts it, and mxc_ipu_lib_task_uninit frees it all. ipuConvert
 * does the work and also runs on buffers of the caller's own, without a task. It first brings the
 * window to RGB, so scaling and turning deal with one layout.
 */
#include "platform/IpuTask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t c_i420 = ipuFourcc("I420");
constexpr uint32_t c_yv12 = ipuFourcc("YV12");
constexpr uint32_t c_nv12 = ipuFourcc("NV12");
constexpr uint32_t c_yuyv = ipuFourcc("YUYV");
constexpr uint32_t c_uyvy = ipuFourcc("UYVY");
constexpr uint32_t c_422p = ipuFourcc("422P");
constexpr uint32_t c_rgb3 = ipuFourcc("RGB3");
constexpr uint32_t c_bgr3 = ipuFourcc("BGR3");
constexpr uint32_t c_rgb4 = ipuFourcc("RGB4");
constexpr uint32_t c_bgr4 = ipuFourcc("BGR4");
// Frames beyond this side are refused: no IPU takes them and the sizes stay
// far from overflow.
constexpr int c_maxSide = 8192;

// Owns both frames. The handle points into these vectors, so they must keep their size from init
// to uninit; a reallocation would leave the caller with stale addresses.
struct Task {
    IpuInput input;
    IpuOutput output;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
};

uint8_t clip(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// BT.601 with limited range, in integers scaled by 256; adding 128 rounds before the shift. Luma
// 16 gives black, and 235 with neutral chroma gives (298 * 219 + 128) >> 8 = 255. Values outside
// the range overshoot, as luma 255 does with 278, and need clip.
void yuvToRgb(int y, int u, int v, uint8_t* rgb)
{
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    rgb[0] = clip((c + 409 * e + 128) >> 8);
    rgb[1] = clip((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clip((c + 516 * d + 128) >> 8);
}

bool sizeOk(int width, int height)
{
    return width > 0 && height > 0 && width <= c_maxSide && height <= c_maxSide;
}

bool outputFormatOk(uint32_t fmt)
{
    return fmt == c_rgb3 || fmt == c_bgr4;
}

// One row of the crop window as packed RGB; the format is chosen once a
// row, not once a pixel.
bool rowToRgb(const IpuInput& input, const uint8_t* data, int row, uint8_t* out)
{
    const int w = input.width;
    const int h = input.height;
    const IpuCropWindow& crop = input.input_crop_win;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    // An odd width or height rounds up, so the last column or row has a chroma sample of its own:
    // width 5 gives 3. ipuFrameSize rounds the same way, and the two must agree or rows would be
    // read from the wrong place.
    const std::size_t chromaW = (w + 1) / 2;
    const std::size_t chromaH420 = (h + 1) / 2;
    const uint8_t* luma = data + static_cast<std::size_t>(row) * w;
    const int first = crop.pos_x;
    const int last = crop.pos_x + crop.win_w;
    switch (input.fmt) {
    case c_i420:
    case c_yv12: {
        const uint8_t* u = data + pixels + (row / 2) * chromaW;
        // The second chroma plane follows the whole first one. For a 5x3 frame the luma takes 15
        // bytes and each chroma plane 3 * 2 = 6, so the planes start at 15 and 21 and the frame
        // ends at 27.
        const uint8_t* v = data + pixels + chromaW * chromaH420 + (row / 2) * chromaW;
        // YV12 has the same layout with the V plane first.
        if (input.fmt == c_yv12)
            std::swap(u, v);
        for (int col = first; col < last; ++col, out += 3)
            yuvToRgb(luma[col], u[col / 2], v[col / 2], out);
        return true;
    }
    case c_nv12: {
        const uint8_t* uv = data + pixels + (row / 2) * (chromaW * 2);
        for (int col = first; col < last; ++col, out += 3)
            yuvToRgb(luma[col], uv[(col / 2) * 2], uv[(col / 2) * 2 + 1], out);
        return true;
    }
    case c_422p: {
        const uint8_t* u = data + pixels + static_cast<std::size_t>(row) * chromaW;
        const uint8_t* v = data + pixels + chromaW * h + static_cast<std::size_t>(row) * chromaW;
        for (int col = first; col < last; ++col, out += 3)
            yuvToRgb(luma[col], u[col / 2], v[col / 2], out);
        return true;
    }
    case c_yuyv:
    case c_uyvy: {
        const uint8_t* pairs = data + static_cast<std::size_t>(row) * chromaW * 4;
        const bool yuyv = input.fmt == c_yuyv;
        for (int col = first; col < last; ++col, out += 3) {
            // Two pixels share four bytes. Column 3 lies in the pair at byte 4, and its odd
            // position selects the second luma: byte 6 of the row in YUYV, byte 7 in UYVY.
            const uint8_t* pair = pairs + (col / 2) * 4;
            if (yuyv)
                yuvToRgb(pair[(col & 1) * 2], pair[1], pair[3], out);
            else
                yuvToRgb(pair[1 + (col & 1) * 2], pair[0], pair[2], out);
        }
        return true;
    }
    case c_rgb3:
    case c_rgb4:
    case c_bgr3:
    case c_bgr4: {
        const int bytes = input.fmt == c_rgb3 || input.fmt == c_bgr3 ? 3 : 4;
        const bool bgr = input.fmt == c_bgr3 || input.fmt == c_bgr4;
        const uint8_t* in = data + static_cast<std::size_t>(row) * w * bytes;
        for (int col = first; col < last; ++col, out += 3) {
            const uint8_t* p = in + static_cast<std::size_t>(col) * bytes;
            out[0] = p[bgr ? 2 : 0], out[1] = p[1], out[2] = p[bgr ? 0 : 2];
        }
        return true;
    }
    default:
        return false;
    }
}

// The crop window of the frame as packed RGB rows.
bool cropToRgb(const IpuInput& input, const uint8_t* data, std::vector<uint8_t>& rgb)
{
    const IpuCropWindow& crop = input.input_crop_win;
    const std::size_t rowBytes = static_cast<std::size_t>(crop.win_w) * 3;
    rgb.resize(rowBytes * crop.win_h);
    for (int row = 0; row < crop.win_h; ++row)
        if (!rowToRgb(input, data, crop.pos_y + row, rgb.data() + rowBytes * row))
            return false;
    return true;
}

// Where output pixel (x, y) lies in the picture before it is turned
// (width pw, height ph).
void unturn(int rot, int x, int y, int pw, int ph, int* px, int* py)
{
    // Case 4 is a quarter turn clockwise: with a picture 4 wide and 3 high, output (0, 0) takes
    // (0, 2), the bottom left corner. Case 7 turns the other way and starts from the top right.
    // Cases 1 and 2 mirror vertically and horizontally, and 3 does both.
    switch (rot) {
    case 1:
        *px = x, *py = ph - 1 - y;
        break;
    case 2:
        *px = pw - 1 - x, *py = y;
        break;
    case 3:
        *px = pw - 1 - x, *py = ph - 1 - y;
        break;
    case 4:
        *px = y, *py = ph - 1 - x;
        break;
    case 7:
        *px = pw - 1 - y, *py = x;
        break;
    default:
        *px = x, *py = y;
        break;
    }
}

bool quarterTurn(int rot)
{
    return rot >= 4 && rot <= 7;
}

} // namespace

// Zero means refused, for an unknown format as well as a bad size, and the callers test for it.
// NV12 at 1920x1080 takes 2073600 + 2 * 960 * 540 = 3110400 bytes.
std::size_t ipuFrameSize(uint32_t fmt, int width, int height)
{
    if (!sizeOk(width, height))
        return 0;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const std::size_t chromaW = (width + 1) / 2;
    switch (fmt) {
    case c_i420:
    case c_yv12:
    case c_nv12:
        return pixels + 2 * chromaW * ((height + 1) / 2);
    case c_422p:
        return pixels + 2 * chromaW * height;
    case c_yuyv:
    case c_uyvy:
        return chromaW * 4 * height;
    case c_rgb3:
    case c_bgr3:
        return pixels * 3;
    case c_rgb4:
    case c_bgr4:
        return pixels * 4;
    default:
        return 0;
    }
}

// The data must hold ipuFrameSize bytes and out must hold outStride bytes for each output row;
// neither can be checked here. Bytes between the end of a row and the stride are left as they
// were.
bool ipuConvert(
    const IpuInput& input, const uint8_t* data, const IpuOutput& output, uint8_t* out, std::size_t outStride)
{
    const IpuCropWindow& crop = input.input_crop_win;
    // The window must lie wholly inside the frame, because rowToRgb reads its columns without
    // checking them.
    if (ipuFrameSize(input.fmt, input.width, input.height) == 0 || !outputFormatOk(output.fmt)
        || !sizeOk(output.width, output.height) || !sizeOk(crop.win_w, crop.win_h) || crop.pos_x < 0 || crop.pos_y < 0
        || crop.pos_x + crop.win_w > input.width || crop.pos_y + crop.win_h > input.height)
        return false;
    std::vector<uint8_t> rgb;
    if (!cropToRgb(input, data, rgb))
        return false;
    const int cw = crop.win_w;
    const int ch = crop.win_h;
    const bool turned = quarterTurn(output.rot);
    // Size of the scaled picture before it is turned; a quarter turn swaps the sides.
    const int pw = turned ? output.height : output.width;
    const int ph = turned ? output.width : output.height;
    const int bytes = output.fmt == c_bgr4 ? 4 : 3;
    if (pw == cw && ph == ch && output.rot == 0) {
        // One to one: the converted rows as they are.
        for (int y = 0; y < ch; ++y) {
            const uint8_t* src = &rgb[static_cast<std::size_t>(y) * cw * 3];
            uint8_t* dst = out + static_cast<std::size_t>(y) * outStride;
            if (bytes == 3) {
                std::memcpy(dst, src, static_cast<std::size_t>(cw) * 3);
                continue;
            }
            for (int x = 0; x < cw; ++x, src += 3, dst += 4)
                dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 0xFF;
        }
        return true;
    }
    // Bilinear sampling with pixel centres matched, in 16.16 fixed point.
    const int64_t stepX = (static_cast<int64_t>(cw) << 16) / pw;
    const int64_t stepY = (static_cast<int64_t>(ch) << 16) / ph;
    for (int y = 0; y < output.height; ++y) {
        uint8_t* dst = out + static_cast<std::size_t>(y) * outStride;
        for (int x = 0; x < output.width; ++x, dst += bytes) {
            int px;
            int py;
            unturn(output.rot, x, y, pw, ph, &px, &py);
            // The half step and the 32768, half a source pixel, line up the centres. Going from 4
            // columns to 2 the step is 131072, so column 0 lands on 32768, midway between source
            // columns 0 and 1. Enlarging can land below 0 or past the last pixel, hence the clamp.
            int64_t fx = px * stepX + stepX / 2 - 32768;
            int64_t fy = py * stepY + stepY / 2 - 32768;
            fx = std::clamp<int64_t>(fx, 0, static_cast<int64_t>(cw - 1) << 16);
            fy = std::clamp<int64_t>(fy, 0, static_cast<int64_t>(ch - 1) << 16);
            const int x0 = static_cast<int>(fx >> 16);
            const int y0 = static_cast<int>(fy >> 16);
            const int x1 = std::min(x0 + 1, cw - 1);
            const int y1 = std::min(y0 + 1, ch - 1);
            // The fraction is cut to 8 bits, so the weights of each direction add up to 256 and
            // the products below fit an int.
            const int ax = static_cast<int>(fx & 0xFFFF) >> 8;
            const int ay = static_cast<int>(fy & 0xFFFF) >> 8;
            const uint8_t* p00 = &rgb[(static_cast<std::size_t>(y0) * cw + x0) * 3];
            const uint8_t* p01 = &rgb[(static_cast<std::size_t>(y0) * cw + x1) * 3];
            const uint8_t* p10 = &rgb[(static_cast<std::size_t>(y1) * cw + x0) * 3];
            const uint8_t* p11 = &rgb[(static_cast<std::size_t>(y1) * cw + x1) * 3];
            uint8_t c[3];
            for (int k = 0; k < 3; ++k) {
                const int top = p00[k] * (256 - ax) + p01[k] * ax;
                const int bottom = p10[k] * (256 - ax) + p11[k] * ax;
                // The four weights total 65536; the 32768 rounds, and four samples of 255 give
                // exactly 255.
                c[k] = static_cast<uint8_t>((top * (256 - ay) + bottom * ay + 32768) >> 16);
            }
            if (bytes == 4) {
                dst[0] = c[2], dst[1] = c[1], dst[2] = c[0], dst[3] = 0xFF;
            } else {
                dst[0] = c[0], dst[1] = c[1], dst[2] = c[2];
            }
        }
    }
    return true;
}

// Returns 0, or -1 for a bad argument or lack of memory. The handle is written after everything
// has succeeded, so a failed call leaves it untouched.
int mxc_ipu_lib_task_init(IpuInput* input, void* overlay, IpuOutput* output, int mode, IpuTaskHandle* handle)
{
    (void)overlay;
    (void)mode;
    if (!input || !output || !handle)
        return -1;
    const std::size_t inSize = ipuFrameSize(input->fmt, input->width, input->height);
    const std::size_t outSize = ipuFrameSize(output->fmt, output->width, output->height);
    if (inSize == 0 || outSize == 0 || !outputFormatOk(output->fmt))
        return -1;
    Task* task = new (std::nothrow) Task;
    if (!task)
        return -1;
    try {
        task->in.assign(inSize, 0);
        task->out.assign(outSize, 0);
    } catch (const std::bad_alloc&) {
        // The vectors report lack of memory by throwing; it is turned into the -1 of this
        // interface, and the task is freed first.
        delete task;
        return -1;
    }
    task->input = *input;
    task->output = *output;
    handle->priv = task;
    handle->inbuf_start = task->in.data();
    handle->ifr_size = static_cast<int>(inSize);
    handle->outbuf_start[0] = task->out.data();
    handle->outbuf_start[1] = nullptr;
    handle->ofr_size = static_cast<int>(outSize);
    return 0;
}

// Converts what the caller has put in the input buffer. The new addresses must be zero, as a task
// works on its own buffers. The conversion is finished and the callback has returned before this
// function does; its second argument is 0 for the single output buffer.
int mxc_ipu_lib_task_buf_update(IpuTaskHandle* handle, unsigned long newInput, unsigned long newOverlay,
    unsigned long newOverlayAlpha, IpuOutputCallback callback, void* argument)
{
    if (!handle || !handle->priv || newInput != 0 || newOverlay != 0 || newOverlayAlpha != 0)
        return -1;
    Task* task = static_cast<Task*>(handle->priv);
    const int bytes = task->output.fmt == c_bgr4 ? 4 : 3;
    if (!ipuConvert(task->input, task->in.data(), task->output, task->out.data(),
            static_cast<std::size_t>(task->output.width) * bytes))
        return -1;
    if (callback)
        callback(argument, 0);
    return 0;
}

// The buffer addresses from init end here. Resetting the handle makes a second call harmless,
// since it then deletes a null pointer.
void mxc_ipu_lib_task_uninit(IpuTaskHandle* handle)
{
    if (!handle)
        return;
    delete static_cast<Task*>(handle->priv);
    *handle = IpuTaskHandle();
}

// Memory belongs to the tasks and goes with them, so there is no shared pool to release.
int ipu_free_all_memory()
{
    return 0;
}
