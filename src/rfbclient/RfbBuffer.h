// The remote-desktop client: one connection entry's frame buffer and what
// belongs to it.
//
// RfbBuffer owns the transport (RfbTcp: the socket, the transmit thread
// "RfbTcpTx" that connects, runs the handshake and sends queued client
// messages, and the receive thread "RfbTcpRx" that reads server messages) and
// the protocol (RfbProto: the RFB 3.3 handshake, the server messages and the
// client messages). The protocol hands each rectangle of an update to its
// decoder (DecodeRaw, DecodeCopy, DecodeRre, DecodeCorre, DecodeHextile,
// DecodeZrle), and the decoders write pixels only through the primitives
// here, which refuse any area outside the frame. The view attached last is
// told of state changes and, once per update, of the changed area.
//
// The buffer outlives its connections: a reconnection resizes (or clears) the
// same image, so the last picture stays visible while a connection is retried.
//
// Locks: the image mutex only keeps resize and reset from replacing or
// clearing the image while a view draws it; decoders write without it, so a
// draw during decoding may show a partly updated frame. The dirty rectangle
// has its own small lock because decoders and the view's update run on
// different threads. Lock order: the manager's data mutex, then the image
// mutex.
#pragma once

#include "base/GfString.h"
#include "graphics/GfRect.h"
#include "kv/KvHeld.h"
#include "kv/KvLockPtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class GfImage;
class RfbBufferView;
class RfbProto;
class RfbTcp;
struct KvMutex;

class RfbBuffer {
public:
    // Connection states.
    static constexpr int c_stateNone = 0;
    static constexpr int c_stateHostFailed = 2;
    static constexpr int c_stateServerError = 3;
    static constexpr int c_statePassword = 4;
    static constexpr int c_stateTerminated = 5;
    static constexpr int c_stateAttempting = 10;
    static constexpr int c_stateConnected = 11;
    static constexpr int c_pipeTextSize = 50;

    RfbBuffer(const GfString& host, unsigned port);
    ~RfbBuffer();
    RfbBuffer(const RfbBuffer&) = delete;
    RfbBuffer& operator=(const RfbBuffer&) = delete;

    // The status text a view shows for a state.
    static const char* stateText(int state);

    // A new black image of w x h, or only a reset when the size is unchanged.
    // False when the image could not be made.
    bool resize(int w, int h);
    void reset();

    // The decoders' primitives: 0, or 1 when there is no image or the area
    // does not lie wholly inside the frame (nothing is written then).
    int setRow(int x, int y, int w, const uint32_t* pixels);
    int setRect(int x, int y, int w, int h, const uint32_t* pixels);
    int fillRect(int x, int y, int w, int h, uint32_t colour);
    int copyRect(int dx, int dy, int w, int h, int sx, int sy);

    void updateView();
    void attachView(RfbBufferView* view);
    void detachView(RfbBufferView* view);
    // The view told about changes; null when none.
    RfbBufferView* attachedView() const { return m_view.load(); }
    void setState(int state);
    // Starts an attempt for a state of 9 or below.
    void connect();
    // Drops an open or attempted connection (state above 9).
    void dropConnection();

    void addDirty(int x, int y, int w, int h);
    void clearDirty();
    void setAllDirty();
    GfRect dirty() const;

    RfbTcp* tcp() const { return m_tcp.get(); }
    RfbProto* proto() const { return m_proto.get(); }
    int state() const { return m_state.load(); }
    GfImage* image() const { return m_image; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int pipeRead() const { return m_pipe[0]; }
    // What the receive thread last read from the pipe, always terminated.
    char* pipeText() { return m_pipeText; }
    // Wakes the receive thread, which then ends the connection.
    void wake(const GfString& text);
    void takeMutexImage();
    void giveMutexImage();

    // The pixel as the primitives store it: alpha 0xFF, blue bit 0 clear.
    static uint32_t stored(uint32_t value) { return (value & 0x00FFFFFEu) | 0xFF000000u; }
    // The stored pixel at x, y (tests and benchmarks); 0 outside the frame.
    uint32_t pixel(int x, int y) const;

private:
    bool inside(int x, int y, int w, int h) const;

    std::atomic<RfbBufferView*> m_view { nullptr };
    mutable std::mutex m_dirtyLock;
    GfRect m_dirty;
    GfRect m_bounds;
    GfImage* m_image = nullptr;
    std::unique_ptr<RfbTcp> m_tcp;
    std::unique_ptr<RfbProto> m_proto;
    int m_width = 0;
    int m_height = 0;
    KvMutexPtr m_imageMutex;
    std::atomic<int> m_state { c_stateNone };
    int m_pipe[2] = { -1, -1 };
    char m_pipeText[c_pipeTextSize + 1] = {};
};

// The image mutex held for one scope.
using RfbImageLock = KvHeld<&RfbBuffer::takeMutexImage, &RfbBuffer::giveMutexImage>;
