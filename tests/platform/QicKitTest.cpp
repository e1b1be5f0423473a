/*
 * Drives a two-camera capture kit through its C calls, with empty files as device nodes under a
 * temporary system root. Set-up fills both device records of the module and points its callback at
 * record(), which logs every frame in the Seen given as that device's user data. A test then
 * commits the configuration, starts capture, waits on a device's descriptor and calls
 * qic_getframe() to have the waiting frames delivered. Only one module can exist at a time, so
 * tear-down has to release it before the next test initialises its own.
 */
#include "platform/QicKit.h"
#include "support/TempSysRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Parallel lists with one entry for each delivered frame, so the same index describes the same
// frame in all three.
struct Seen {
    std::vector<unsigned> devices;
    std::vector<unsigned> lengths;
    std::vector<void*> users;
};

// A free function, since the kit takes a plain function pointer; the user pointer is its only way
// to the log.
void record(unsigned device, unsigned length, char* data, unsigned long, void* user)
{
    Seen* seen = static_cast<Seen*>(user);
    seen->devices.push_back(device);
    // A frame without data is logged as length 0, so a length check fails on it.
    seen->lengths.push_back(data ? length : 0);
    seen->users.push_back(user);
}

// The kit's module with both devices filled as the camera manager fills them.
class QicKit : public SysRootTest {
protected:
    void SetUp() override
    {
        sysroot.write("/dev/video0", "");
        sysroot.write("/dev/video1", "");
        module = qic_initialize(2);
        ASSERT_NE(module, nullptr);
        module->frame_callback = record;
        fill(module->cam[0], "/dev/video0", "YUYV", 320, 240, 5, &raw);
        fill(module->cam[1], "/dev/video1", "MPEG", 176, 144, 15, &h264);
        module->cam[1].bitrate = 250000;
        module->cam[1].gop = 15;
    }
    void TearDown() override { qic_release(); }
    // The array reference accepts only a four-character code with its terminator; any other length
    // fails to compile.
    static void fill(
        qic_dev& device, const char* path, const char (&format)[5], int width, int height, int fps, Seen* user)
    {
        std::snprintf(device.dev_name, sizeof device.dev_name, "%s", path);
        device.format = qicFourcc(format);
        device.width = static_cast<uint16_t>(width);
        device.height = static_cast<uint16_t>(height);
        device.framerate = static_cast<uint8_t>(fps);
        // WaitingFramesAreBoundedByTheBufferCount relies on this number.
        device.num_mmap_buffer = 3;
        device.user_data = user;
    }
    // Waits on the device's descriptor, as the capture loop does, and takes
    // its frames until count have come; false at the deadline.
    bool collect(unsigned mask, const Seen& seen, std::size_t count)
    {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (seen.devices.size() < count) {
            if (Clock::now() > end)
                return false;
            // The wait is cut into half seconds so that the deadline is looked at even when no
            // frame comes. A timeout just goes round again, while a failed qic_getframe() ends the
            // wait at once.
            pollfd wait { qic_get_fd(mask), POLLIN, 0 };
            if (::poll(&wait, 1, 500) > 0 && qic_getframe(mask) != 0)
                return false;
        }
        return true;
    }

    qic_module* module = nullptr;
    Seen raw;
    Seen h264;
};

TEST_F(QicKit, OneModuleAtATime)
{
    EXPECT_EQ(qic_initialize(2), nullptr);
    EXPECT_EQ(module->cam[0].dev_id, QIC_DEV_RAW);
    EXPECT_EQ(module->cam[1].dev_id, QIC_DEV_H264);
}

TEST_F(QicKit, DeviceNodesMustExistUnderTheSystemRoot)
{
    // Removed after initialisation but before the commit, which is where the missing node shows.
    // The commit reports failure yet leaves the first device open, so a failed commit does not
    // mean that nothing was opened.
    ASSERT_EQ(::unlink(sysroot.path("/dev/video1").c_str()), 0);
    EXPECT_NE(qic_config_commit(), 0);
    EXPECT_TRUE(module->cam[0].is_open);
    EXPECT_FALSE(module->cam[1].is_open);
    EXPECT_NE(qic_start_capture(QIC_DEV_H264), 0);
    EXPECT_EQ(qic_get_fd(QIC_DEV_H264), -1);
}

TEST_F(QicKit, UnknownFormatIsRefused)
{
    module->cam[0].format = qicFourcc("MJPG");
    EXPECT_NE(qic_config_commit(), 0);
    EXPECT_FALSE(module->cam[0].is_open);
}

TEST_F(QicKit, EachDeviceDeliversItsOwnFrames)
{
    ASSERT_EQ(qic_config_commit(), 0);
    ASSERT_GE(qic_get_fd(QIC_DEV_RAW), 0);
    ASSERT_EQ(qic_start_capture(QIC_DEV_BOTH), 0);
    ASSERT_TRUE(collect(QIC_DEV_RAW, raw, 2));
    ASSERT_TRUE(collect(QIC_DEV_H264, h264, 3));
    for (std::size_t i = 0; i < raw.devices.size(); ++i) {
        EXPECT_EQ(raw.devices[i], QIC_DEV_RAW);
        // YUYV takes 2 bytes a pixel, so every raw frame is exactly 153600 bytes. Encoded frames
        // vary in size and are only checked for not being empty.
        EXPECT_EQ(raw.lengths[i], 320u * 240u * 2u);
    }
    for (std::size_t i = 0; i < h264.devices.size(); ++i) {
        EXPECT_EQ(h264.devices[i], QIC_DEV_H264);
        EXPECT_GT(h264.lengths[i], 0u);
    }
    EXPECT_EQ(qic_stop_capture(QIC_DEV_BOTH), 0);
    EXPECT_FALSE(module->cam[0].is_streaming);
}

TEST_F(QicKit, WaitingFramesAreBoundedByTheBufferCount)
{
    ASSERT_EQ(qic_config_commit(), 0);
    module->frame_callback = nullptr;
    ASSERT_EQ(qic_start_capture(QIC_DEV_H264), 0);
    // Let more frames come than the three buffers hold, then take them.
    pollfd wait { qic_get_fd(QIC_DEV_H264), POLLIN, 0 };
    ASSERT_GT(::poll(&wait, 1, 60000), 0);
    module->frame_callback = record;
    const auto end = Clock::now() + std::chrono::seconds(60);
    std::size_t taken = 0;
    while (taken < 5 && Clock::now() < end) {
        // At 15 frames a second about three frames fall due in this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::size_t before = h264.devices.size();
        ASSERT_EQ(qic_getframe(QIC_DEV_H264), 0);
        // One call may deliver several frames, but never more than the three buffers.
        EXPECT_LE(h264.devices.size() - before, 3u);
        taken = h264.devices.size();
    }
    EXPECT_GE(taken, 5u);
}

TEST_F(QicKit, ControlsAreKeptPerDevice)
{
    // Controls are refused until the commit has opened the devices.
    EXPECT_NE(qic_change_brightness(QIC_DEV_BOTH, 10), 0);
    ASSERT_EQ(qic_config_commit(), 0);
    EXPECT_EQ(qic_change_brightness(QIC_DEV_BOTH, 10), 0);
    EXPECT_EQ(qic_change_white_balance(QIC_DEV_RAW, 0, 4000), 0);
    EXPECT_EQ(module->cam[0].controls.brightness, 10);
    EXPECT_EQ(module->cam[1].controls.brightness, 10);
    EXPECT_EQ(module->cam[0].controls.wb_temp, 4000);
    EXPECT_EQ(module->cam[1].controls.wb_temp, 0);
    // The devices are open but capture was never started, so there is no stream to put a key frame
    // in.
    EXPECT_NE(qic_encoder_send_iframe(), 0);
    EXPECT_EQ(qic_change_bitrate(QIC_DEV_H264, 100000), 0);
    EXPECT_EQ(module->cam[1].bitrate, 100000u);
    EXPECT_NE(std::string(qic_print_config(QIC_DEV_BOTH)).find("/dev/video1 H.264 176x144"), std::string::npos);
}

} // namespace
