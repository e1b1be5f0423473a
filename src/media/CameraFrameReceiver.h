// What the camera manager hands its frames to (the camera encoder): a YUYV
// picture of the raw device, an H.264 access unit of the encoder device.
// Both are called on the capture thread and copy the bytes before returning.
#pragma once

class CameraFrameReceiver {
public:
    virtual ~CameraFrameReceiver() = default;
    virtual void pushYuvFrame(unsigned length, const char* data) = 0;
    virtual void pushH264Frame(unsigned length, const char* data) = 0;
};
