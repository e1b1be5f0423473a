// A gst-launch-1.0 receiver of H.264 RTP whose decoded frames are counted.
#pragma once

#include "support/SenderProcess.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace cameratest {

// gst-launch-1.0 decoding H.264 RTP (payload type 96) from a UDP port into a
// fake sink that reports every frame; its lines go to a file, unbuffered.
class RtpReceiver {
public:
    RtpReceiver(uint16_t port, const std::string& logFile)
        : m_log(logFile)
        , m_process({ "stdbuf", "-oL", "gst-launch-1.0", "-v", "udpsrc", "port=" + std::to_string(port),
                        "caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=H264,payload=96", "!",
                        "rtph264depay", "!", "avdec_h264", "!", "fakesink", "silent=false", "sync=false" },
              logFile)
    {
    }
    bool started() const { return m_process.started(); }
    // Frames the decoder has handed to the sink so far.
    int frames() const
    {
        std::ifstream in(m_log);
        std::string line;
        int count = 0;
        while (std::getline(in, line))
            if (line.find("last-message = chain") != std::string::npos)
                ++count;
        return count;
    }
    std::string log() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_log;
    SenderProcess m_process;
};

} // namespace cameratest
