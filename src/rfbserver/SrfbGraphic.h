// The screen copier of one web-control client: a queue of changed screen
// rectangles, merged as they come, and a thread "SrfbGraphic" that answers the
// client's update requests one rectangle at a time, converted into the
// client's pixel format in a whole-screen buffer of its own.
#pragma once

#include "base/NamedThread.h"
#include "graphics/GfRect.h"
#include "rfbserver/SrfbPixels.h"
#include "rfbserver/rfbColorMode.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <semaphore>
#include <vector>

class SrfbProto;
class SrfbServerHost;

class SrfbGraphic : public SrfbPixelSource {
public:
    explicit SrfbGraphic(SrfbServerHost* host);
    ~SrfbGraphic() override;
    SrfbGraphic(const SrfbGraphic&) = delete;
    SrfbGraphic& operator=(const SrfbGraphic&) = delete;

    // Starts the thread for proto and queues the whole screen.
    void start(SrfbProto* proto);
    void stopThread();
    void AddInvalid(const GfRect& rect);
    void SetAllInvalid();
    void wake() { m_wake.release(); }
    void setColorMode(const rfbColorMode& mode);
    void setRequestRegion(const GfRect& region);

    SrfbPixels pixels() const override;
    int getInvalidCount() const;

    // Replaces a queued rectangle from index from by its bounding box with rect
    // when that wastes at most a sixth of their areas; true when one took it.
    static bool tryMerge(std::deque<GfRect>& queue, const GfRect& rect, size_t from);

private:
    void run();
    void process();
    bool getNextRect(GfRect& out);
    void copyScreen(const GfRect& rect);

    SrfbServerHost* m_host;
    SrfbProto* m_proto = nullptr;
    std::counting_semaphore<> m_wake { 0 };
    std::atomic<int> m_runState { 2 };
    NamedThread m_thread;
    mutable std::mutex m_dataLock;
    std::deque<GfRect> m_invalid;
    GfRect m_request;
    GfRect m_screen;
    int m_width = 0;
    int m_height = 0;
    // The buffer is written by the copier thread and replaced by the receive
    // thread on a format change: both under m_bufferLock.
    mutable std::mutex m_bufferLock;
    rfbColorMode m_mode;
    uint32_t m_bytesPerPixel = 0;
    std::vector<uint8_t> m_buffer;
};
