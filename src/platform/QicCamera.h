// One device of the camera-module kit on a host: a live GStreamer test
// source shaped as the device's format (YUYV pictures, or an H.264 byte
// stream of whole access units from openh264enc) whose frames wait in a queue
// of the device's buffer count, the oldest dropped when it is full. An
// eventfd counts the waiting frames, so the capture loop can wait on it as on
// a V4L2 node. GStreamer's streaming thread fills the queue; take() empties
// it on the caller's thread.
#pragma once

#include "kv/KvUniqueFd.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

class QicCamera {
public:
    struct Config {
        bool h264 = false;
        unsigned width = 0;
        unsigned height = 0;
        unsigned fps = 0;
        unsigned bitrate = 0;
        unsigned gop = 0;
        unsigned buffers = 0;
    };

    // Null when the descriptor cannot be had.
    static std::unique_ptr<QicCamera> create(const Config& config);
    ~QicCamera();
    QicCamera(const QicCamera&) = delete;
    QicCamera& operator=(const QicCamera&) = delete;

    int fd() const { return m_event.get(); }
    // Streams with the current configuration; 0, or -1 when the pipeline
    // cannot be built or played.
    int start();
    void stop();
    bool streaming() const { return m_pipeline != nullptr; }
    // Applied at once to a running encoder; the size and rate at the next start.
    void setBitrate(unsigned bitrate);
    void setFramerate(unsigned fps) { m_config.fps = fps; }
    void setSize(unsigned width, unsigned height);
    void requestKeyFrame();
    const Config& config() const { return m_config; }
    // The waiting frames, oldest first; the descriptor is no longer readable.
    std::deque<std::vector<char>> take();

private:
    QicCamera(const Config& config, int event);

public:
    // From the streaming thread.
    void put(std::vector<char> frame);

private:
    Config m_config;
    KvUniqueFd m_event;
    GstElement* m_pipeline = nullptr;
    GstElement* m_encoder = nullptr;
    std::mutex m_mutex;
    std::deque<std::vector<char>> m_frames;
};
