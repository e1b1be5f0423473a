/*
 * Keeps one process-wide camera kit behind plain functions. qic_initialize creates the kit, the
 * caller fills in its device records, qic_config_commit builds a camera for each, and after
 * qic_start_capture the frames reach the module's callback through qic_getframe. Masks select
 * devices by their dev_id bits. The entry points take g_lock before they touch g_kit, and the
 * qic_change functions write the device record and, for size, rate and bitrate, the camera as
 * well.
 */
#include "platform/QicKit.h"

#include "kv/kvSysRoot.h"
#include "platform/QicCamera.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

struct Kit {
    qic_module module;
    std::vector<qic_dev> devices;
    std::vector<std::unique_ptr<QicCamera>> cameras;
    std::string text;
};

// Not recursive: code that holds it must not call another entry point.
std::mutex g_lock;
Kit* g_kit = nullptr;

// The index of each device in the mask that exists.
template <class Action> int forMasked(unsigned mask, Action action)
{
    // The caller holds g_lock. No kit or an empty mask is a failure, but bits that match no device
    // are ignored: mask 3 on a kit of one device acts on that device alone.
    if (!g_kit || mask == 0)
        return -1;
    int result = 0;
    // A failing device does not end the loop; the others are still handled and the result is -1.
    for (std::size_t i = 0; i < g_kit->devices.size(); ++i)
        if (mask & g_kit->devices[i].dev_id)
            if (action(i) != 0)
                result = -1;
    return result;
}

// Null before the first commit as well as for a device whose commit failed. The caller has already
// checked g_kit.
QicCamera* cameraOf(std::size_t index)
{
    return index < g_kit->cameras.size() ? g_kit->cameras[index].get() : nullptr;
}

// The member pointer says which control to write, so one function serves them all. The value is
// only recorded, and only for a device that is open.
int changeControl(unsigned mask, int qic_controls::*control, int value)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        if (!g_kit->devices[i].is_open)
            return -1;
        g_kit->devices[i].controls.*control = value;
        return 0;
    });
}

} // namespace

qic_module* qic_initialize(int num_devices)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // A second kit is refused until qic_release has removed the first.
    if (g_kit || num_devices < 1 || num_devices > 2)
        return nullptr;
    g_kit = new Kit;
    g_kit->devices.resize(static_cast<std::size_t>(num_devices));
    // Gives ids 1 and 2, so that a mask of 3 addresses both devices.
    for (int i = 0; i < num_devices; ++i)
        g_kit->devices[static_cast<std::size_t>(i)].dev_id = 1u << i;
    g_kit->module.num_devices = num_devices;
    g_kit->module.cam = g_kit->devices.data();
    return &g_kit->module;
}

int qic_config_commit()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_kit)
        return -1;
    // Destroying the old cameras stops their pipelines, so a repeated commit needs a new
    // qic_start_capture, and descriptors must be fetched again with qic_get_fd.
    g_kit->cameras.clear();
    int result = 0;
    for (qic_dev& device : g_kit->devices) {
        device.is_open = false;
        struct stat node { };
        const bool known = device.format == qicFourcc("YUYV") || device.format == qicFourcc("MPEG");
        // The device name must be an absolute path whose node exists under the kvSysPath mapping.
        if (!known || device.dev_name[0] != '/' || ::stat(kvSysPath(device.dev_name).c_str(), &node) != 0) {
            // The null entry keeps the indexes aligned: if device 0 fails and device 1 succeeds,
            // device 1's camera is still at index 1.
            g_kit->cameras.emplace_back();
            result = -1;
            continue;
        }
        QicCamera::Config config;
        config.h264 = device.format == qicFourcc("MPEG");
        config.width = device.width;
        config.height = device.height;
        config.fps = device.framerate;
        config.bitrate = device.bitrate;
        config.gop = device.gop;
        config.buffers = static_cast<unsigned>(device.num_mmap_buffer > 0 ? device.num_mmap_buffer : 1);
        g_kit->cameras.push_back(QicCamera::create(config));
        device.is_open = g_kit->cameras.back() != nullptr;
        if (!device.is_open)
            result = -1;
    }
    return result;
}

// Starting a camera that already streams succeeds and leaves its pipeline running.
int qic_start_capture(unsigned mask)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [](std::size_t i) {
        QicCamera* camera = cameraOf(i);
        if (!camera || camera->start() != 0)
            return -1;
        g_kit->devices[i].is_streaming = true;
        return 0;
    });
}

int qic_stop_capture(unsigned mask)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [](std::size_t i) {
        QicCamera* camera = cameraOf(i);
        if (!camera)
            return -1;
        camera->stop();
        g_kit->devices[i].is_streaming = false;
        return 0;
    });
}

// Frames are collected under the lock and delivered after it is released, so the callback may call
// other qic_ functions without a deadlock. If a selected device has no camera, the result is -1
// and no callback is made.
int qic_getframe(unsigned mask)
{
    // Carries its own copy of the id and user pointer, so delivery does not need g_kit, which may
    // be released meanwhile.
    struct Frames {
        unsigned device;
        void* user;
        std::deque<std::vector<char>> frames;
    };
    std::vector<Frames> taken;
    qic_frame_callback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const int result = forMasked(mask, [&](std::size_t i) {
            QicCamera* camera = cameraOf(i);
            if (!camera)
                return -1;
            taken.push_back({ g_kit->devices[i].dev_id, g_kit->devices[i].user_data, camera->take() });
            return 0;
        });
        if (result != 0)
            return result;
        callback = g_kit->module.frame_callback;
    }
    // Stamps count each device's frames over the process.
    static unsigned long stamps[2] = {};
    for (Frames& device : taken)
        for (std::vector<char>& frame : device.frames) {
            // Counting starts at 1 and goes on without a callback: two frames in one call and one
            // in the next get 1, 2 and 3.
            const unsigned long stamp = ++stamps[device.device == QIC_DEV_RAW ? 0 : 1];
            if (callback)
                callback(device.device, static_cast<unsigned>(frame.size()), frame.data(), stamp, device.user);
        }
    return 0;
}

// The kit is detached under the lock and deleted outside it, so stopping the pipelines does not
// hold up other callers, who already see no kit. Pointers from qic_initialize, qic_get_module and
// qic_print_config end here.
void qic_release()
{
    Kit* kit = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        kit = std::exchange(g_kit, nullptr);
    }
    delete kit;
}

qic_module* qic_get_module()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_kit ? &g_kit->module : nullptr;
}

int qic_get_fd(unsigned mask)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_kit)
        return -1;
    // Compared for equality, since a descriptor belongs to one device: a mask of 3 yields -1.
    for (std::size_t i = 0; i < g_kit->devices.size(); ++i)
        if (g_kit->devices[i].dev_id == mask)
            if (QicCamera* camera = cameraOf(i))
                return camera->fd();
    return -1;
}

// The returned text is valid until the next call that finds a kit, or until qic_release.
const char* qic_print_config(unsigned mask)
{
    std::lock_guard<std::mutex> lock(g_lock);
    static std::string empty;
    if (!g_kit)
        return empty.c_str();
    std::string text;
    forMasked(mask, [&](std::size_t i) {
        const qic_dev& device = g_kit->devices[i];
        char line[160];
        std::snprintf(line, sizeof line, "[%s %s %ux%u %u fps %u bit/s gop %u%s] ", device.dev_name,
            device.format == qicFourcc("MPEG") ? "H.264" : "YUYV", device.width, device.height, device.framerate,
            device.bitrate, device.gop, device.is_streaming ? " streaming" : "");
        text += line;
        return 0;
    });
    g_kit->text = text;
    return g_kit->text.c_str();
}

// The record feeds the next commit and the camera feeds its next start, so both are updated.
int qic_change_resolution(unsigned mask, unsigned width, unsigned height)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        g_kit->devices[i].width = static_cast<uint16_t>(width);
        g_kit->devices[i].height = static_cast<uint16_t>(height);
        if (QicCamera* camera = cameraOf(i))
            camera->setSize(width, height);
        return 0;
    });
}

int qic_change_framerate(unsigned mask, unsigned fps)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        g_kit->devices[i].framerate = static_cast<uint8_t>(fps);
        if (QicCamera* camera = cameraOf(i))
            camera->setFramerate(fps);
        return 0;
    });
}

// Unlike size and rate, this reaches a running encoder at once.
int qic_change_bitrate(unsigned mask, unsigned bitrate)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        g_kit->devices[i].bitrate = bitrate;
        if (QicCamera* camera = cameraOf(i))
            camera->setBitrate(bitrate);
        return 0;
    });
}

// Only the device record changes; the camera is not told.
int qic_change_stream_format(unsigned mask, unsigned format)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        g_kit->devices[i].stream_format = static_cast<uint8_t>(format);
        return 0;
    });
}

int qic_change_stream_size_format(unsigned mask, unsigned format)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(mask, [&](std::size_t i) {
        g_kit->devices[i].stream_size_format = static_cast<uint8_t>(format);
        return 0;
    });
}

// Fails unless the H.264 camera is streaming; only requests passed on are counted.
int qic_encoder_send_iframe()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return forMasked(QIC_DEV_H264, [](std::size_t i) {
        QicCamera* camera = cameraOf(i);
        if (!camera || !camera->streaming())
            return -1;
        ++g_kit->devices[i].controls.iframe_requests;
        camera->requestKeyFrame();
        return 0;
    });
}

int qic_change_brightness(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::brightness, value);
}

int qic_change_contrast(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::contrast, value);
}

int qic_change_hue(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::hue, value);
}

int qic_change_saturation(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::saturation, value);
}

int qic_change_sharpness(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::sharpness, value);
}

int qic_change_gamma(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::gamma, value);
}

int qic_change_backlight_compensation(unsigned mask, int value)
{
    return changeControl(mask, &qic_controls::backlight, value);
}

// Any non-zero automatic is stored as 1. The two writes lock separately, and the temperature is
// left alone when the first one fails.
int qic_change_white_balance(unsigned mask, int automatic, int temperature)
{
    const int result = changeControl(mask, &qic_controls::wb_auto, automatic != 0 ? 1 : 0);
    return result != 0 ? result : changeControl(mask, &qic_controls::wb_temp, temperature);
}
