// What the camera and video-call tests share: the camera's device nodes
// under the test's system root, a free UDP port on loopback, and a
// gst-launch-1.0 receiver of H.264 RTP whose decoded frames are counted.
#pragma once

#include "MediaTestSupport.h"
#include "media/IMXCameraManager.h"
#include "support/LoopbackPort.h"
#include "support/RtpReceiver.h"
#include "support/TempSysRoot.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace cameratest {

inline void installCamera(const TempSysRoot& root)
{
    root.write("/dev/video0", "");
    root.write("/dev/video1", "");
    root.write("/sys/class/gpio/gpio199/value", "");
}

inline uint16_t freeUdpPort()
{
    return freeLoopbackPort(SOCK_DGRAM);
}

// The camera has handed count more H.264 frames to its receiver.
inline bool cameraMoves(uint32_t count)
{
    auto frames = [] { return IMXCameraManager::statistics().h264Frames.load(); };
    const uint32_t from = frames();
    return eventually([&] { return frames() >= from + count; }, std::chrono::seconds(60));
}

// After sending stopped: the receiver's count once it stands still while the
// camera makes 30 more frames (a slow receiver may still decode what it had
// queued); -1 when frames keep coming.
inline int stillCount(const RtpReceiver& receiver)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int before = receiver.frames();
    while (std::chrono::steady_clock::now() < end) {
        if (!cameraMoves(30))
            return -1;
        const int now = receiver.frames();
        if (now == before)
            return now;
        before = now;
    }
    return -1;
}

} // namespace cameratest
