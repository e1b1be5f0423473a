// The camera-module kit: the control library of the panel's USB camera, a
// camera chip that shows up as two V4L2 devices, a raw one ("/dev/video0",
// YUYV pictures) and an encoder one ("/dev/video1", an H.264 elementary
// stream). Callers fill the module record that qic_initialize returns, commit
// it, start capture on a device mask (1 raw, 2 H.264, 3 both), wait until a
// device's descriptor is readable and call qic_getframe, which hands every
// waiting frame to the module's frame callback on the calling thread.
//
// This host has no such camera: each device is a GStreamer test source
// (videotestsrc, for the encoder device through openh264enc) whose frames
// wait in a queue of the device's buffer count, oldest dropped, behind an
// eventfd that is readable while frames wait. A device opens only when its
// path exists under the system root, as a camera's node would. The image
// controls are kept in the device records as the camera would hold them.
//
// One module per process, as with the camera itself. Every operation takes
// the kit's lock; the frame callback runs without it.
#pragma once

#include <cstdint>

constexpr unsigned QIC_DEV_RAW = 1;
constexpr unsigned QIC_DEV_H264 = 2;
constexpr unsigned QIC_DEV_BOTH = 3;

// The four-character code of a format ("YUYV", "MPEG" for the H.264 stream).
constexpr uint32_t qicFourcc(const char (&code)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0]))
        | static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 8
        | static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 16
        | static_cast<uint32_t>(static_cast<unsigned char>(code[3])) << 24;
}

// Frame callback: device mask of the frame's device, length, bytes (valid
// only during the call), the device's frame stamp (its frame count), the
// device's user data.
using qic_frame_callback = void (*)(unsigned device, unsigned length, char* data, unsigned long stamp, void* user);
using qic_raw_callback = void (*)(char* data, unsigned length);
using qic_message_callback = void (*)(int level, char* text);

// What the camera applied of the image controls, per device.
struct qic_controls {
    int brightness = 0;
    int contrast = 0;
    int hue = 0;
    int saturation = 0;
    int sharpness = 0;
    int gamma = 0;
    int backlight = 0;
    int wb_auto = 0;
    int wb_temp = 0;
    int iframe_requests = 0;
};

struct qic_dev {
    char dev_name[64] = {};
    uint32_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t framerate = 0;
    uint32_t bitrate = 0;
    uint16_t gop = 0;
    uint16_t slice_size = 0;
    uint8_t is_demux = 0;
    uint8_t nalu_ref_idc = 0;
    uint8_t stream_format = 0;
    uint8_t stream_size_format = 0;
    int is_bind = 0;
    int num_mmap_buffer = 0;
    void* user_data = nullptr;
    // Filled by the kit.
    unsigned dev_id = 0;
    bool is_open = false;
    bool is_streaming = false;
    qic_controls controls;
};

struct qic_module {
    int num_devices = 0;
    qic_dev* cam = nullptr;
    qic_frame_callback frame_callback = nullptr;
    qic_raw_callback raw_callback = nullptr;
    qic_message_callback message_callback = nullptr;
    int keep_alive = 0;
    int debug_level = 0;
};

// The module with its device records (dev_id 1 and 2 for two devices), or
// null when one is in use already or the count is not 1 or 2.
qic_module* qic_initialize(int num_devices);
// Opens and configures the devices of the filled record; 0, or -1 when a
// device path is missing or a format is unknown.
int qic_config_commit();
int qic_start_capture(unsigned mask);
int qic_stop_capture(unsigned mask);
// Hands the waiting frames of the masked devices to the frame callback.
int qic_getframe(unsigned mask);
// Devices closed, module record freed.
void qic_release();
// The module in use (diagnostics); null without one.
qic_module* qic_get_module();
// The descriptor of one device (readable while frames wait); -1 without one.
int qic_get_fd(unsigned mask);
// A text describing the configured devices of the mask.
const char* qic_print_config(unsigned mask);
int qic_change_resolution(unsigned mask, unsigned width, unsigned height);
int qic_change_framerate(unsigned mask, unsigned fps);
int qic_change_bitrate(unsigned mask, unsigned bitrate);
int qic_change_stream_format(unsigned mask, unsigned format);
int qic_change_stream_size_format(unsigned mask, unsigned format);
int qic_encoder_send_iframe();
int qic_change_brightness(unsigned mask, int value);
int qic_change_contrast(unsigned mask, int value);
int qic_change_hue(unsigned mask, int value);
int qic_change_saturation(unsigned mask, int value);
int qic_change_sharpness(unsigned mask, int value);
int qic_change_gamma(unsigned mask, int value);
int qic_change_backlight_compensation(unsigned mask, int value);
int qic_change_white_balance(unsigned mask, int automatic, int temperature);
