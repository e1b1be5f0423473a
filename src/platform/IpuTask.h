// The image-processing unit's task interface, done in software: one task
// takes a frame of a given size and pixel format, crops a window out of it,
// converts it to a packed RGB format, scales it to the output size and turns
// it by a rotation code, the way the i.MX IPU library's tasks do. The video
// sink draws every frame through it and snapshots are made with it.
//
// Formats are four-character codes ("I420", "NV12", "YUYV", "UYVY", "422P",
// "YV12", "RGB3", "BGR3", "RGB4", "BGR4"); YUV input is ITU-R BT.601 with
// studio range. Output formats: "RGB3" (bytes R, G, B) and "BGR4" (bytes B, G,
// R, 0xFF: the frame buffer's pixel words). Rotation codes: 0 none, 1
// vertical flip, 2 horizontal flip, 3 half turn, 4 quarter turn clockwise,
// 7 quarter turn anticlockwise; the output size is the size after turning.
// Results are 0 or more for success, negative for failure.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t ipuFourcc(const char code[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(code[0]))
        | static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8
        | static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16
        | static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

struct IpuCropWindow {
    int pos_x = 0;
    int pos_y = 0;
    int win_w = 0;
    int win_h = 0;
};

struct IpuInput {
    int width = 0;
    int height = 0;
    uint32_t fmt = 0;
    IpuCropWindow input_crop_win;
    // Physical addresses of caller-owned buffers; 0 lets the task allocate.
    unsigned long user_def_paddr[2] = { 0, 0 };
};

struct IpuOutput {
    int width = 0;
    int height = 0;
    uint32_t fmt = 0;
    int rot = 0;
    IpuCropWindow output_win;
    int show_to_fb = 0;
    int fb_disp = 0;
};

struct IpuTaskHandle {
    void* inbuf_start = nullptr;
    int ifr_size = 0;
    void* outbuf_start[2] = { nullptr, nullptr };
    int ofr_size = 0;
    // The task's own state.
    void* priv = nullptr;
};

using IpuOutputCallback = void (*)(void* argument, int index);

// Bytes of one frame of the format at that size; 0 for an unknown format or
// a size that does not fit it.
std::size_t ipuFrameSize(uint32_t fmt, int width, int height);

// overlay is unused (null). mode is accepted and ignored.
int mxc_ipu_lib_task_init(IpuInput* input, void* overlay, IpuOutput* output, int mode, IpuTaskHandle* handle);
// Converts the frame in the handle's input buffer into output buffer 0 and
// calls the callback with index 0 before it returns. The addresses must be 0
// (the handle's own buffers).
int mxc_ipu_lib_task_buf_update(IpuTaskHandle* handle, unsigned long newInput, unsigned long newOverlay,
    unsigned long newOverlayAlpha, IpuOutputCallback callback, void* argument);
void mxc_ipu_lib_task_uninit(IpuTaskHandle* handle);
// Releases what tasks of an earlier run left behind: nothing outlives a
// process here, so it only reports success.
int ipu_free_all_memory();

// One conversion without a task: input frame in data (of ipuFrameSize bytes),
// output written to out with the given row stride. False when a format or a
// size is not handled.
bool ipuConvert(
    const IpuInput& input, const uint8_t* data, const IpuOutput& output, uint8_t* out, std::size_t outStride);
