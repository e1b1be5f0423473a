// The pipeline of a local camera source ("cam://..."): the camera manager's
// capture thread feeds two application sources. The raw YUYV pictures go
// through a preview branch (a leaky queue of 10) into the platform video
// sink, so the camera shows in the button's video window. The H.264 stream
// goes through a parser and a valve into an RTP branch (payload type 96)
// that ends in a UDP sink: at the panel's own discard port (127.0.0.1:9)
// while no call runs, at the peer during a video call (startSending), and
// with the valve shut again once the call ends (stopSending).
//
// Threads: start, play, stop and the sending operations take the decoder
// lock; the frames arrive on "cThreadCameraCapture" without it (appsrc is
// safe to push into from any thread). The capture ends before the pipeline
// goes, so no frame reaches a source that is gone.
#pragma once

#include "media/CameraFrameReceiver.h"
#include "media/IMXDecoder.h"

class IMXCameraEncoder : public IMXDecoder, public CameraFrameReceiver {
public:
    explicit IMXCameraEncoder(const char* url);
    IMXCameraEncoder();
    ~IMXCameraEncoder() override;

    int play() override;
    int start() override;
    int stop() override;
    // The camera's frame rate is its own: QoS never asks for a restart.
    bool isQosExceeded() override { return false; }
    GfImage* getSnapshot() override { return nullptr; }

    virtual bool startSending(GstPad* sinkPad);
    virtual bool startSending(const char* host, int port);
    virtual void stopSending();

    void pushYuvFrame(unsigned length, const char* data) override;
    void pushH264Frame(unsigned length, const char* data) override;

    const GfString& getName() const { return m_name; }

private:
    void setup();
    void createElements();
    void pushFrame(GstElement* source, unsigned length, const char* data, const char* failure);

    GstElement* m_yuvSrc = nullptr;
    GstElement* m_h264Src = nullptr;
    GfString m_name;
    GstElement* m_decodeBin = nullptr;
    GstElement* m_previewBin = nullptr;
    GstElement* m_rtpPay = nullptr;
    GstElement* m_udpSink = nullptr;
    GstElement* m_rtpParse = nullptr;
    GstPad* m_rtpEntry = nullptr;
};
